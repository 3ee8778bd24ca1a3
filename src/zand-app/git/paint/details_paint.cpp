// The history tab's details pane: the selected commit (message,
// decorations, author, date, ids, changed files) with the key hints below
// it, or a comparison of two versions; it fades in when it starts showing
// another commit and keeps the previous one while the next one loads.

#include "zand-app/git/paint/details_paint.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/git_time.h"
#include "zand-app/git/operations.h"
#include "zand-app/git/paint/details_parts.h"
#include "zand-app/git/paint/message_layout.h"
#include "zand-app/git/paint/paint_basics.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using namespace std::chrono_literals;

// Lays the pane out from top to bottom by passing a running y, already shifted by the scroll
// offset, from one drawing function to the next. draw_git_log_details picks the comparison, the
// commit or the no-selection text, gathers text lines and file tips in a PaneRecords, and turns
// the final y into the largest scroll. update_git_details_shown comes before painting and starts
// the fade. It and the commit painter both ask stale_details_commit whether the previous commit
// still stands in for the selected one, so the fade begins when the commit on screen changes, not
// when the selection does.
constexpr uint8_t UI_FONT = render::SLOT_INTERFACE, MONO_FONT = render::SLOT_MONOSPACE;

constexpr auto FADE_DURATION = 120ms;
// The content's opacity factor when a fade begins. It rises to 1, so a new commit is never fully
// transparent.
constexpr float FADE_FROM = 0.4f;
constexpr float CONTENT_INSET = 18, HINT_BAR_HEIGHT = 30;
constexpr float TITLE_ROW = 24, BODY_ROW = 20, BODY_GAP = 4;
// A badge is 16 high and starts 3 below the top of its 24 high line. BADGES_BELOW counts from the
// top of the last badge line, so one line of badges takes 8 + 22 = 30 in all and two lines take
// 54.
constexpr float BADGE_GAP_ABOVE = 8, BADGE_LINE = 24, BADGE_HEIGHT = 16, BADGE_TOP = 3, BADGE_PADDING = 6,
                BADGE_RADIUS = 4, BADGE_SPACING = 6, BADGES_BELOW = 22;
constexpr float AUTHOR_GAP_ABOVE = 12, AUTHOR_ROW = 24, AVATAR_HALF = 7, NAME_OFFSET = 22, EMAIL_GAP = 6;
constexpr float LINE_ROW = 22, LABEL_GAP = 8, PARENTS_GAP = 16, OID_PAD = 2;
constexpr float SEPARATOR_GAP = 12, FILES_ERROR_ROW = 26;
constexpr float COMPARE_TITLE_ROW = 30, COMPARE_ROW = 24, COMPARE_VALUE_GAP = 10, COMPARE_HINTS = 20,
                COMPARE_HINTS_ROW = 30, COMPARE_SEPARATOR_GAP = 10, ACCENT_BADGE_ALPHA = 0.16f;
constexpr float SCROLL_END_MARGIN = 16;
constexpr int64_t SECONDS_PER_DAY = 86400, SECONDS_PER_HOUR = 3600;

// An unset deadline counts as not running, and so does one equal to `now`, which agrees with the
// `<=` test in stale_details_commit. While it runs, the painters leave out their loading labels,
// so a quick load shows none.
bool deadline_running(const App& app, shell::Instant now) {
    return app.git_log.git_details_deadline && *app.git_log.git_details_deadline > now;
}

// Integer division rounded towards minus infinity, for a nonzero `b`. C++ truncates towards zero,
// which would put the last second of 1969 on the same day as the first of 1970: -1 / 86400 is 0,
// but floor_div gives -1.
int64_t floor_div(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Exactly 40 hexadecimal digits: other names show as badges.
bool is_full_hex_id(std::string_view text) {
    return text.size() == 40 && git::is_full_commit_id(text);
}

// What a pass over the pane writes, handed to the window at its end.
struct PaneRecords {
    // The window's hit targets of this frame.
    std::vector<GitLogTargetArea>& targets;
    // Filled in paint order. A line's index here is also its index in the text selection, so
    // adding or reordering selectable lines shifts the indices of those after them.
    std::vector<DetailsTextLine> lines;
    std::vector<size_t> tips;
    // Stale details record their targets here, never in the window's list.
    std::vector<GitLogTargetArea> discarded;
};

// The whole pane, hint bar included, with the content column inset by 18 on both sides. A pane at
// x 500 and 300 wide gives content_x 518 and width 264.
struct PaneGeometry {
    render::Rect pane;
    float content_x = 0;
    float width = 0;
};

// Records just the visible part of `rect`, so content scrolled under the hint bar or out of the
// pane cannot be hit. A row 22 high at y 390 under a clip that ends at 400 gets a target 10 high,
// and one wholly outside gets none.
void add_target(std::vector<GitLogTargetArea>& targets, const render::Rect& clip, const render::Rect& rect,
                const GitLogTarget& target) {
    const render::Rect hit = render::intersect_clip(clip, rect);
    if (hit.width > 0 && hit.height > 0) targets.push_back({hit, target});
}

// The hints while the keyboard is in the changed-file list, shared by the commit's hint bar and
// the comparison. KeyHint owns its strings, hence the copies of the cached messages.
std::vector<KeyHint> file_list_hints() {
    return {{"\u2191\u2193", std::string(ZAND_CACHED_MESSAGE("git-log-hint-select-file"))},
            {"\u21A9", std::string(ZAND_CACHED_MESSAGE("git-log-hint-open-diff"))},
            {"\u2190", std::string(ZAND_CACHED_MESSAGE("git-log-hint-return"))}};
}

// Fixed to the bottom of the pane and independent of the scroll. draw_commit_details ends its clip
// at the top of this band, so the two never paint over each other.
void draw_hint_bar(App& app, render::Canvas& canvas, const PaneGeometry& g) {
    const render::Rect& pane = g.pane;
    const render::Rect band{pane.x, pane.y + pane.height - HINT_BAR_HEIGHT, pane.width, HINT_BAR_HEIGHT};
    canvas.fill_rect_in_clip({band.x, band.y, band.width, 1}, log_colour(app, ThemeSlot::Separator), {},
                             band);
    // The order is a priority: draw_key_hints drops hints from the end when they do not fit, so
    // going back outlasts the others in a narrow pane. That hint needs both somewhere to go back
    // to and a key bound to the command.
    std::vector<KeyHint> hints;
    if (!app.git_log.git_log_back.empty())
        if (const KeyBinding* back = first_binding(Command::GoBack))
            hints.push_back({binding_text(*back), std::string(ZAND_CACHED_MESSAGE("git-log-hint-go-back"))});
    if (app.git_log.git_details_file_focus) {
        for (KeyHint& hint : file_list_hints())
            hints.push_back(std::move(hint));
    } else {
        hints.push_back({"\u2192", std::string(ZAND_CACHED_MESSAGE("git-log-hint-file-list"))});
        hints.push_back({std::string(ZAND_CACHED_MESSAGE("git-log-hint-double-click")),
                         std::string(ZAND_CACHED_MESSAGE("git-log-hint-open-diff"))});
        hints.push_back({std::string(ZAND_CACHED_MESSAGE("git-log-hint-cmd-click")),
                         std::string(ZAND_CACHED_MESSAGE("git-log-hint-compare"))});
    }
    draw_key_hints(app, canvas, {g.content_x, band.y, g.width, HINT_BAR_HEIGHT}, hints, band);
}

// A short id in the monospace family, accent-coloured, brighter while its
// target is hovered; returns its end x.
float draw_oid_link(App& app, render::Canvas& canvas, std::vector<GitLogTargetArea>& targets,
                    const render::Rect& clip, std::string_view oid, float x, float y,
                    const GitLogTarget& target) {
    const float small = log_small_size(app);
    const std::string_view text = short_oid(oid);
    const float w = canvas.fonts.text_width(MONO_FONT, text, small);
    const bool hovered = PointerTarget::eq(app.frame.hover_target, PointerTarget::git_log(target));
    canvas.draw_text(MONO_FONT, false, false, text, small, x, mono_band_baseline(app, y, LINE_ROW, small),
                     log_colour(app, hovered ? ThemeSlot::Text : ThemeSlot::Accent), clip);
    // The hit area is 2 wider than the text on both sides, but the returned x leaves this padding
    // out, so the spacing between links is measured from the text alone.
    add_target(targets, clip, {x - OID_PAD, y, w + 2 * OID_PAD, LINE_ROW}, target);
    return x + w;
}

// The relative time after the date: only within the hour or when the
// commit's local day is today or yesterday.
std::optional<std::string> relative_date(const git::GitLogCommit& commit) {
    // The commit's date as a count of seconds on its own local clock, whereas commit.time is the
    // absolute time. Their difference is the commit's zone offset. A date that does not parse gets
    // no relative text.
    const std::optional<int64_t> local = parse_git_date_text(commit.date);
    if (!local) return std::nullopt;
    const int64_t now = unix_now();
    int64_t age = 0, local_now = 0;
    // Adding the age to the local date gives the present moment on the commit's clock, without
    // working out the zone. Times come from the repository and may be extreme, so a subtraction or
    // addition that overflows gives no relative text instead of undefined behaviour.
    if (__builtin_sub_overflow(now, commit.time, &age) || __builtin_add_overflow(*local, age, &local_now))
        return std::nullopt;
    // With local 90000, commit.time 82800 and now 170000, age is 87200 and local_now 177200. The
    // commit falls on day 1 and today is day 2, so it counts as yesterday although more than 24
    // hours have passed.
    const int64_t day = floor_div(*local, SECONDS_PER_DAY), today = floor_div(local_now, SECONDS_PER_DAY);
    // The hour test catches a commit made shortly before midnight and also rejects negative ages.
    // A commit dated in the future still passes when its local day is today.
    if ((age >= 0 && age < SECONDS_PER_HOUR) || day == today || day + 1 == today)
        return format_git_time(*local, commit.time, now);
    return std::nullopt;
}

// Draws the title pieces and then the body, and returns the y below the last one. A message
// without a body adds no gap. Pieces after the first of a wrapped line are marked as continuing
// it, so the selection can tell a wrap from a real line break.
float draw_message(App& app, render::Canvas& canvas, PaneRecords& records, const PaneGeometry& g,
                   const render::Rect& clip, std::string_view message, float y) {
    const float ui = log_ui_size(app), small = log_small_size(app);
    // Holding the shared pointer keeps this layout alive until the drawing ends, even if the cache
    // moves on to another message, width or size.
    const std::shared_ptr<const MessageLayout> layout =
        message_layout(app.git_log.git_details_layout_cache, canvas.fonts, message, g.width, ui, small);
    for (size_t i = 0; i < layout->title_pieces.size(); ++i) {
        draw_selectable_text(app, canvas, records.lines, {g.content_x, g.content_x, y, g.width, TITLE_ROW},
                             layout->piece(layout->title_pieces[i]),
                             {ui, log_colour(app, ThemeSlot::Text), i > 0, {}}, clip);
        y += TITLE_ROW;
    }
    if (layout->body_lines.empty()) return y;
    y += BODY_GAP;
    // `j` restarts with each line of the message, so its first piece begins a new line and the
    // rest continue it. Height is added per piece, not per line.
    for (const std::vector<ByteRange>& line : layout->body_lines)
        for (size_t j = 0; j < line.size(); ++j) {
            draw_selectable_text(app, canvas, records.lines, {g.content_x, g.content_x, y, g.width, BODY_ROW},
                                 layout->piece(line[j]),
                                 {small, log_colour(app, ThemeSlot::TextSecondary), j > 0, {}}, clip);
            y += BODY_ROW;
        }
    return y;
}

// Flows the badges from left to right and wraps them inside the content width. Here y is the top
// of the current badge line. A commit without badges returns y unchanged, so it leaves no gap.
float draw_decorations(App& app, render::Canvas& canvas, const PaneGeometry& g, const render::Rect& clip,
                       const git::GitLogCommit& commit, float y) {
    const std::vector<DecorationBadge> badges = decoration_badges(*app.theme, commit.refs);
    if (badges.empty()) return y;
    const float small = log_small_size(app);
    y += BADGE_GAP_ABOVE;
    float x = g.content_x;
    for (const DecorationBadge& badge : badges) {
        // The label gets the content width less the padding on both sides, so even the longest
        // name makes a badge that fits on a line of its own.
        const ElidedText label =
            elide_text(canvas, badge.label, ElideMode::End, small, g.width - 2 * BADGE_PADDING);
        const float w = canvas.fonts.text_width(UI_FONT, label.view(), small) + 2 * BADGE_PADDING;
        // The first test keeps a badge that already starts a line from wrapping again and leaving
        // an empty line. With content_x 18 and width 200, a badge 80 wide at x 150 would end at
        // 230, past 218, and moves down.
        if (x > g.content_x && x + w > g.content_x + g.width) {
            y += BADGE_LINE;
            x = g.content_x;
        }
        const float top = round_half_away(y + BADGE_TOP);
        canvas.fill_rect_in_clip({x, top, w, BADGE_HEIGHT}, badge.background,
                                 {BADGE_RADIUS, BADGE_RADIUS, BADGE_RADIUS, BADGE_RADIUS}, clip);
        canvas.draw_text(UI_FONT, false, false, label.view(), small, x + BADGE_PADDING,
                         ui_band_baseline(app, top, BADGE_HEIGHT, small), badge.foreground, clip);
        x += w + BADGE_SPACING;
    }
    return y + BADGES_BELOW;
}

// Two rows: avatar, name and email, then the date with its relative time. The name and email share
// one band but are separate selectable lines, so they are selected and copied apart.
float draw_author_and_date(App& app, render::Canvas& canvas, PaneRecords& records, const PaneGeometry& g,
                           const render::Rect& clip, const git::GitLogCommit& commit, float y) {
    const float small = log_small_size(app);
    draw_author_avatar(app, canvas, commit, clip, g.content_x + AVATAR_HALF, y + AUTHOR_ROW / 2);
    const float name_end = draw_selectable_text(
        app, canvas, records.lines, {g.content_x + NAME_OFFSET, g.content_x, y, g.width, AUTHOR_ROW},
        commit.author, {small, log_colour(app, ThemeSlot::Text), false, {}}, clip);
    // What the name leaves for the email, never below zero. With content_x 18, width 264 and a
    // name ending at 150, it is 282 - 150 - 6 = 126.
    const float room = std::max(g.content_x + g.width - name_end - EMAIL_GAP, 0.0f);
    const ElidedText email = elide_text(canvas, commit.email, ElideMode::End, small, room);
    std::optional<std::string> copy;
    // Selecting a shortened email must still copy the whole address, so the full text goes along
    // only when the painted one was cut.
    if (email.elided()) copy = commit.email;
    draw_selectable_text(app, canvas, records.lines,
                         {name_end + EMAIL_GAP, g.content_x, y, g.width, AUTHOR_ROW}, email.view(),
                         {small, log_colour(app, ThemeSlot::TextDim), false, std::move(copy)}, clip);
    y += AUTHOR_ROW;

    const float date_end = draw_selectable_text(
        app, canvas, records.lines, {g.content_x, g.content_x, y, g.width, LINE_ROW}, commit.date,
        {small, log_colour(app, ThemeSlot::TextSecondary), false, {}}, clip);
    // Drawn with plain draw_text and not recorded as a line, so the relative time cannot be
    // selected or copied with the date.
    if (std::optional<std::string> relative = relative_date(commit))
        canvas.draw_text(UI_FONT, false, false, *relative, small, date_end + LABEL_GAP,
                         ui_band_baseline(app, y, LINE_ROW, small), log_colour(app, ThemeSlot::TextDim),
                         clip);
    return y + LINE_ROW;
}

// Unlike the other blocks, this returns the top of its row, not the y below it;
// draw_commit_details adds the row height itself.
float draw_ids(App& app, render::Canvas& canvas, std::vector<GitLogTargetArea>& targets,
               const PaneGeometry& g, const render::Rect& clip, const git::GitLogCommit& commit, float y) {
    const float small = log_small_size(app);
    const float baseline = ui_band_baseline(app, y, LINE_ROW, small);
    float x = canvas.draw_text(UI_FONT, false, false, ZAND_CACHED_MESSAGE("git-log-details-commit"), small,
                               g.content_x, baseline, log_colour(app, ThemeSlot::TextDim), clip);
    x = draw_oid_link(app, canvas, targets, clip, commit.oid, x + LABEL_GAP, y,
                      git_log_target(GitLogTargetKind::CommitOid));
    if (commit.parents.empty()) return y;
    const std::string label = i18n::format_message_current(
        "git-log-details-parents", i18n::MessageArgs().set("count", double(commit.parents.size())));
    x = canvas.draw_text(UI_FONT, false, false, label, small, x + PARENTS_GAP, baseline,
                         log_colour(app, ThemeSlot::TextDim), clip);
    // The links stay on one row and do not wrap. Those of a merge with many parents that run past
    // the clip are cut, and add_target records nothing for a link wholly outside. The index k
    // tells links of this kind apart.
    for (size_t k = 0; k < commit.parents.size(); ++k)
        x = draw_oid_link(app, canvas, targets, clip, commit.parents[k], x + LABEL_GAP, y,
                          git_log_target(GitLogTargetKind::ParentLink, k));
    return y;
}

// The selected commit (or the one kept while it loads); returns the y below
// its content.
float draw_commit_details(App& app, render::Canvas& canvas, GitLogTab& tab, PaneRecords& records,
                          const PaneGeometry& g, shell::Instant now) {
    // Needs tab.selected to be set and within the rows, which draw_git_log_details checks first;
    // both are used here without a test.
    const render::Rect& pane = g.pane;
    const render::Rect clip{pane.x, pane.y, pane.width, std::max(pane.height - HINT_BAR_HEIGHT, 0.0f)};
    const size_t selected = *tab.selected;
    const std::optional<StaleDetails> stale =
        stale_details_commit(app.git_log.git_details_deadline, tab, tab.log.rows[selected].oid, now);
    const git::GitLogCommit& commit = tab.log.rows[stale ? stale->row : selected];
    // Details are used only if they belong to the commit being painted. tab.details may still
    // describe an earlier selection, whose files must not appear under this commit's heading.
    // Otherwise the record is null and just the row's own data is shown.
    const git::GitCommitDetails* record = stale                                           ? stale->record
                                          : tab.details && tab.details->oid == commit.oid ? &*tab.details
                                                                                          : nullptr;
    // While the previous commit is on screen, its links and files must not react to the pointer,
    // since their targets would be taken as the selected commit's. Its tips go to a local list for
    // the same reason. Its text lines are still recorded.
    std::vector<GitLogTargetArea>& targets = stale ? records.discarded : records.targets;
    std::vector<size_t> stale_tips;
    std::vector<size_t>& tips = stale ? stale_tips : records.tips;

    float y = pane.y + 8 + (log_row_height(app) - TITLE_ROW) / 2 - tab.details_scroll;
    // The row carries only the subject, so that stands in until the full message has arrived.
    const std::string_view message =
        record && record->message ? std::string_view(*record->message) : commit.subject;
    y = draw_message(app, canvas, records, g, clip, message, y);
    y = draw_decorations(app, canvas, g, clip, commit, y);
    y = draw_author_and_date(app, canvas, records, g, clip, commit, y + AUTHOR_GAP_ABOVE);
    y = draw_ids(app, canvas, targets, g, clip, commit, y);
    y += LINE_ROW;
    // With the id row at y 200, the steps around it give a separator at 234 and the file section
    // at 244.
    canvas.fill_rect_in_clip({g.content_x, y + SEPARATOR_GAP, g.width, 1},
                             log_colour(app, ThemeSlot::Separator), {}, clip);
    y += LINE_ROW;

    if (!record) return y;
    if (record->error) {
        draw_centered_small_label(canvas, app, *record->error, log_colour(app, ThemeSlot::Warning), clip,
                                  g.content_x, y, LINE_ROW);
        return y + FILES_ERROR_ROW;
    }
    // The label is held back while the deadline runs, but its height is returned either way, so
    // the largest scroll does not change when it appears.
    if (!record->files) {
        if (!deadline_running(app, now))
            draw_centered_small_label(canvas, app, ZAND_CACHED_MESSAGE("git-log-details-loading-files"),
                                      log_colour(app, ThemeSlot::TextDim), clip, g.content_x, y, LINE_ROW);
        return y + LINE_ROW;
    }
    // The scroll is added back, so the stored position does not depend on it: y 180 with a scroll
    // of 40 gives 180 + 26 + 40 = 246. The previous commit's list leaves it unset, because it is
    // not the list of the selected commit.
    if (!stale) app.git_log.git_details_first_file_top = y + CHANGED_FILES_HEADER_HEIGHT + tab.details_scroll;
    return draw_changed_files(app, canvas, *record->files, clip, targets, g.content_x, y, tips);
}

// An endpoint of a comparison: a full id as a short monospace id, any other
// name as a badge; returns its end x.
float draw_compare_value(App& app, render::Canvas& canvas, const render::Rect& clip, std::string_view text,
                         float x, float y) {
    const float small = log_small_size(app);
    if (is_full_hex_id(text)) {
        const std::string_view id = short_oid(text);
        return canvas.draw_text(MONO_FONT, false, false, id, small, x,
                                mono_band_baseline(app, y, LINE_ROW, small),
                                log_colour(app, ThemeSlot::Accent), clip);
    }
    // The name is not shortened here, so the badge grows with its text and the clip cuts what does
    // not fit.
    const float w = canvas.fonts.text_width(UI_FONT, text, small) + 2 * BADGE_PADDING;
    const float top = round_half_away(y + BADGE_TOP);
    canvas.fill_rect_in_clip({x, top, w, BADGE_HEIGHT},
                             at_alpha(log_colour(app, ThemeSlot::Accent), ACCENT_BADGE_ALPHA),
                             {BADGE_RADIUS, BADGE_RADIUS, BADGE_RADIUS, BADGE_RADIUS}, clip);
    canvas.draw_text(UI_FONT, false, false, text, small, x + BADGE_PADDING,
                     ui_band_baseline(app, top, BADGE_HEIGHT, small), log_colour(app, ThemeSlot::Accent),
                     clip);
    return x + w;
}

// Needs tab.compare to be set. The clip is the whole pane, because a comparison has no fixed hint
// bar: its hints sit between the two endpoints and the file list and scroll with them.
float draw_comparison(App& app, render::Canvas& canvas, GitLogTab& tab, PaneRecords& records,
                      const PaneGeometry& g, shell::Instant now) {
    const render::Rect& clip = g.pane;
    const GitLogCompare& compare = *tab.compare;
    const float ui = log_ui_size(app), small = log_small_size(app);
    float y = clip.y + 8 + (log_row_height(app) - TITLE_ROW) / 2 - tab.details_scroll;
    canvas.draw_text(UI_FONT, false, false, ZAND_CACHED_MESSAGE("git-compare-title"), ui, g.content_x,
                     ui_band_baseline(app, y, TITLE_ROW, ui), log_colour(app, ThemeSlot::Text), clip);
    y += COMPARE_TITLE_ROW;

    const std::pair<std::string_view, const std::string*> rows[] = {
        {ZAND_CACHED_MESSAGE("git-compare-old"), &compare.first},
        {ZAND_CACHED_MESSAGE("git-compare-new"), &compare.second},
    };
    for (const auto& [label, value] : rows) {
        const float label_end = canvas.draw_text(UI_FONT, false, false, label, small, g.content_x,
                                                 ui_band_baseline(app, y, LINE_ROW, small),
                                                 log_colour(app, ThemeSlot::TextDim), clip);
        const float value_end =
            draw_compare_value(app, canvas, clip, *value, label_end + COMPARE_VALUE_GAP, y);
        // Finds the endpoint's subject among the rows loaded so far, taking the first match. An
        // endpoint whose commit is not among them shows just its id or name.
        const auto match = std::ranges::find_if(
            tab.log.rows, [&](const git::GitLogCommit& row) { return commit_matches_ref(row, *value); });
        if (match != tab.log.rows.end()) {
            const float x = value_end + LABEL_GAP;
            const ElidedText subject = elide_text(canvas, match->subject, ElideMode::End, small,
                                                  std::max(g.content_x + g.width - x, 0.0f));
            canvas.draw_text(UI_FONT, false, false, subject.view(), small, x,
                             ui_band_baseline(app, y, LINE_ROW, small),
                             log_colour(app, ThemeSlot::TextSecondary), clip);
        }
        y += COMPARE_ROW;
    }

    std::vector<KeyHint> hints;
    if (app.git_log.git_details_file_focus) {
        hints = file_list_hints();
    } else {
        hints = {{"\u2192", std::string(ZAND_CACHED_MESSAGE("git-log-hint-file-list"))},
                 {"Esc", std::string(ZAND_CACHED_MESSAGE("git-log-hint-exit-compare"))},
                 {std::string(ZAND_CACHED_MESSAGE("git-log-hint-click")),
                  std::string(ZAND_CACHED_MESSAGE("git-log-hint-view-commit"))}};
    }
    draw_key_hints(app, canvas, {g.content_x, y, g.width, COMPARE_HINTS}, hints, clip);
    y += COMPARE_HINTS_ROW;
    canvas.fill_rect_in_clip({g.content_x, y, g.width, 1}, log_colour(app, ThemeSlot::Separator), {}, clip);
    y += COMPARE_SEPARATOR_GAP;

    // Draws one status line and moves y below it, so the returned y counts it towards the largest
    // scroll.
    auto line = [&](std::string_view text, ThemeSlot colour_slot) {
        draw_centered_small_label(canvas, app, text, log_colour(app, colour_slot), clip, g.content_x, y,
                                  LINE_ROW);
        y += LINE_ROW;
    };
    // The order matters: an error wins over any files, a missing list means the comparison still
    // runs, and an empty list means the versions are equal. While the deadline runs, the missing
    // list draws nothing and takes no height.
    if (compare.error) {
        line(*compare.error, ThemeSlot::Warning);
    } else if (!compare.files) {
        if (!deadline_running(app, now))
            line(ZAND_CACHED_MESSAGE("git-compare-comparing"), ThemeSlot::TextDim);
    } else if (!compare.files->empty()) {
        app.git_log.git_details_first_file_top = y + CHANGED_FILES_HEADER_HEIGHT + tab.details_scroll;
        y = draw_changed_files(app, canvas, *compare.files, clip, records.targets, g.content_x, y,
                               records.tips);
    } else {
        line(ZAND_CACHED_MESSAGE("git-compare-no-differences"), ThemeSlot::TextDim);
    }
    return y;
}

} // namespace

// Decides whether the pane goes on showing the previous commit. The returned record points into
// the tab's previous_details, so it must not be kept beyond a change to that field.
std::optional<StaleDetails> stale_details_commit(const std::optional<shell::Instant>& details_deadline,
                                                 const GitLogTab& tab, std::string_view selected_oid,
                                                 shell::Instant now) {
    // An error ends the wait just as files do; otherwise the old commit would hide it until the
    // deadline.
    if (tab.details && tab.details->oid == selected_oid && (tab.details->files || tab.details->error))
        return std::nullopt;
    if (!tab.previous_details || !details_deadline || *details_deadline <= now) return std::nullopt;
    // The rows may have changed since the previous commit was selected, so it is looked up again
    // by id. If it is gone there is no row to paint its author and refs from, and the selected
    // commit shows at once.
    const std::optional<size_t> row = find_log_row_by_oid(tab.log.rows, tab.previous_details->oid);
    if (!row) return std::nullopt;
    return StaleDetails{*row, &*tab.previous_details};
}

// Tracks the id of the commit on screen, not of the selected one. While the previous commit is
// kept, the id stays the same and no fade starts; once the details arrive or the deadline passes,
// it changes and the fade begins.
void update_git_details_shown(App& app, const GitLogTab& tab) {
    GitLogWindow& log = app.git_log;
    // Forgetting the id here means that the first commit shown after a comparison or an empty
    // selection appears without a fade.
    if (!tab.selected || *tab.selected >= tab.log.rows.size() || tab.compare) {
        log.git_details_shown_oid.reset();
        return;
    }
    const std::optional<StaleDetails> stale = stale_details_commit(
        log.git_details_deadline, tab, tab.log.rows[*tab.selected].oid, shell::monotonic_now());
    const std::string& shown = tab.log.rows[stale ? stale->row : *tab.selected].oid;
    if (!log.git_details_shown_oid) {
        log.git_details_shown_oid = shown;
    } else if (*log.git_details_shown_oid != shown) {
        log.git_details_fade = start_animation(app, FADE_DURATION);
        log.git_details_shown_oid = shown;
    }
}

void draw_git_log_details(App& app, render::Canvas& canvas, GitLogTab& tab, uint64_t,
                          const render::Rect& pane, std::vector<GitLogTargetArea>& targets) {
    GitLogWindow& log = app.git_log;
    const shell::Instant now = shell::monotonic_now();
    // A scroll that is not a number would hide the pane for good.
    if (!std::isfinite(tab.details_scroll)) tab.details_scroll = 0;
    // Cleared on each paint, so it has a value afterwards only if this pass reached a changed-file
    // list for the current selection or comparison.
    log.git_details_first_file_top.reset();
    PaneRecords records{targets, {}, {}, {}};
    const PaneGeometry g{pane, pane.x + CONTENT_INSET, pane.width - 2 * CONTENT_INSET};
    const bool selected = tab.selected && *tab.selected < tab.log.rows.size();

    std::optional<float> end;
    if (!tab.log.rows.empty()) {
        // Painted before the opacity is lowered, so the hints stay steady while the content above
        // them fades.
        if (!tab.compare && selected) draw_hint_bar(app, canvas, g);
        const float saved_opacity = canvas.opacity;
        // Multiplying keeps an opacity already set on the canvas. An eased progress of 0.5 gives
        // 0.4 + 0.6 * 0.5 = 0.7 of it. The saved value is restored below, so the fade does not
        // leak into later painting.
        if (log.git_details_fade.running())
            canvas.opacity *=
                FADE_FROM + (1 - FADE_FROM) * ease_out_cubic(log.git_details_fade.progress(now));
        if (tab.compare) {
            end = draw_comparison(app, canvas, tab, records, g, now);
        } else if (selected) {
            end = draw_commit_details(app, canvas, tab, records, g, now);
        } else {
            const render::Rect clip{pane.x, pane.y, pane.width,
                                    std::max(pane.height - HINT_BAR_HEIGHT, 0.0f)};
            draw_wrapped_text(app, canvas, {clip, clip}, ZAND_CACHED_MESSAGE("git-log-no-selection"),
                              ZAND_CACHED_MESSAGE("git-log-no-selection-detail"));
        }
        canvas.opacity = saved_opacity;
    }

    // The end is a scrolled position, so the scroll is added back before measuring. With pane.y
    // 100, height 430, scroll 50 and an end at 550, the limit is 550 + 50 - 100 + 16 - 400 = 116.
    // Without rows or a selection there is no end, and the limit is 0.
    log.git_details_max_scroll = end ? std::max(0.0f, *end + tab.details_scroll - pane.y + SCROLL_END_MARGIN -
                                                          (pane.height - HINT_BAR_HEIGHT))
                                     : 0.0f;
    // The content is already painted with the old offset, so a scroll cut back here, after the
    // content shrank, shows in the next paint.
    if (tab.details_scroll > log.git_details_max_scroll) tab.details_scroll = log.git_details_max_scroll;
    // Both lists are replaced even when nothing was painted, so no lines or tips of an earlier
    // frame remain.
    log.git_details_lines = std::move(records.lines);
    log.git_details_file_tips = std::move(records.tips);
}

} // namespace zand::app
