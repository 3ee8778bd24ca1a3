// One commit row of the history list: its highlight, graph cell, badges,
// subject with the filter's matches, author and shortened date; and the
// rules that place them.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/git_time.h"
#include "zand-app/git/paint/log_painting.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-workspace/fuzzy_score.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zand::app {

namespace {

constexpr float ROW_INSET = 4, ROW_RADIUS = 6;
constexpr float BADGE_PADDING = 12, BADGE_GAP = 6, BADGE_RADIUS = 4;
// Widths a badge may take, padding included. Below the minimum a badge is not squeezed further: it
// stays only if its whole label fits, otherwise it goes into the +N badge.
constexpr float BADGE_ROOM_MAX = 140, BADGE_ROOM_MIN = 64;
constexpr float SUBJECT_BADGE_GAP = 12;
constexpr float EXPANDED_END_FROM_DETAILS = 16;
constexpr float AUTHOR_NAME_X = 22, AUTHOR_NAME_MAX = 118, AVATAR_BOX = 16;
constexpr float TIME_WIDTH = 104;

// ASCII white space only, so a query of no-break spaces does not count as blank.
constexpr std::string_view BLANKS = " \t\n\r\f\v";

// Empty text is blank too, as the search then finds nothing.
bool blank(std::string_view text) {
    return text.find_first_not_of(BLANKS) == std::string_view::npos;
}

render::CornerRadii corners(float r) {
    return {r, r, r, r};
}

// Appends the folded form of `c`: ASCII letters lowered, chars from U+00C0
// on by their full lower-case mapping, the rest as they are.
void fold_char(char32_t c, std::u32string& out) {
    // ASCII and the range below U+00C0 are handled without encoding the char to a string and back.
    if (c < 0x80) {
        out.push_back(platform::ascii_lower(c));
        return;
    }
    if (c < 0xC0) {
        out.push_back(c);
        return;
    }
    // One char can fold to several: U+0130 becomes i and U+0307. That is why the result is decoded
    // in a loop instead of being taken as a single char.
    const std::string lower = platform::to_lower(platform::utf8_encode(c));
    for (size_t i = 0; i < lower.size();) {
        const platform::Utf8Step step = platform::utf8_decode(lower, i);
        out.push_back(step.cp);
        i += step.len;
    }
}

// The folded text, and for each folded char the byte where its source char
// starts, or none inside a char that folded to several.
struct Folded {
    std::u32string chars;
    // Has the same length as chars, so one index serves both.
    std::vector<size_t> source;
};
constexpr size_t INSIDE = SIZE_MAX;

// For the bytes C4 B0 78, which are U+0130 and x, chars becomes i, U+0307, x and source becomes 0,
// INSIDE, 2.
Folded fold(std::string_view text) {
    Folded f;
    for (size_t i = 0; i < text.size();) {
        const platform::Utf8Step step = platform::utf8_decode(text, i);
        const size_t before = f.chars.size();
        fold_char(step.cp, f.chars);
        // The new slots start as INSIDE and the next line gives the first of them its byte. The
        // size check there covers a char that folds to nothing, which has no slot to fill.
        f.source.resize(f.chars.size(), INSIDE);
        if (f.chars.size() > before) f.source[before] = i;
        i += step.len;
    }
    return f;
}

// Reads the whole text as a year with an optional sign. Empty text, trailing chars and a number
// too large for int64 give none.
std::optional<int64_t> read_year(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        const bool negative = text.front() == '-';
        // from_chars takes a minus but no plus, so the sign is removed by hand. The check for
        // another minus then refuses text such as --5, which from_chars would read as a negative
        // number.
        text.remove_prefix(1);
        int64_t v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || text.front() == '-')
            return std::nullopt;
        return negative ? -v : v;
    }
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// UTF-8 continuation bytes have the top bits 10. The end of the text is a boundary; a position
// beyond it is not.
bool char_boundary(std::string_view s, size_t byte) {
    return byte == s.size() || (byte < s.size() && (uint8_t(s[byte]) & 0xC0) != 0x80);
}

// Division rounds toward zero, so a negative remainder takes one more day off: -1 gives day -1,
// and -86400, with no remainder, gives -1 as well.
int64_t floor_days(int64_t seconds) {
    return seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
}

float ui_width(render::Canvas& canvas, std::string_view text, float size) {
    return canvas.fonts.text_width(render::SLOT_INTERFACE, text, size);
}

} // namespace

// A chosen branch alone does not count here, while a path does. In git_log_filter_chosen it is the
// other way round, so the two are not interchangeable.
bool git_log_filter_narrows(const git::GitLogFilter& filter) {
    return !blank(filter.query) || filter.author || filter.path;
}

bool git_log_filter_chosen(const git::GitLogFilter& filter) {
    return !blank(filter.query) || filter.branch || filter.author;
}

// Works from the right edge inwards. With lx 0, lw 620 and subject_x 42 the time ends at 608 and
// starts at 504, the author starts at 354 and the subject group must end by 342. The badge budget
// is then 0.45 of 300, which is 135.
CommitListColumns commit_list_columns(float lx, float lw, float subject_x, float row_height) {
    CommitListColumns c;
    c.subject_x = subject_x;
    // The author's name fades out as the list narrows from 620 to 500. Its column shrinks by the
    // same factor, from 150 to the 26 that hold the avatar.
    c.author_fade = total_clamp((lw - 500) / 120, 0, 1);
    c.time_right = lx + lw - 12;
    c.time_x = c.time_right - TIME_WIDTH;
    c.author_x = c.time_x - (124 * c.author_fade + 26);
    c.subject_limit = c.author_x - 12;
    c.badge_budget = std::max(0.0f, 0.45f * (c.subject_limit - subject_x));
    // The minimum holds even when the budget is zero, so the first badge keeps 64 in a very narrow
    // list.
    c.first_badge_limit = total_clamp(c.badge_budget, BADGE_ROOM_MIN, BADGE_ROOM_MAX);
    c.badge_height = std::min(row_height - 6, 18.0f);
    return c;
}

// Places badges in order until one no longer fits, then closes with a +N badge for that one and
// those after it. The first badge is placed whatever the budget, so the total can exceed the
// budget.
std::vector<FittedBadge> fit_decoration_badges(const render::Theme& theme, std::vector<DecorationBadge> badges,
                                               float budget, float first_limit,
                                               const std::function<float(std::string_view)>& measure,
                                               const std::function<std::string(std::string_view, float)>& elide) {
    std::vector<FittedBadge> out;
    out.reserve(badges.size());
    float used = 0;
    for (size_t k = 0; k < badges.size(); ++k) {
        DecorationBadge& badge = badges[k];
        std::string label;
        if (k == 0) {
            label = elide(badge.label, first_limit - BADGE_PADDING);
        } else {
            const size_t left = badges.size() - k;
            // Room is kept for the +N badge that would follow if the next ones do not fit. The
            // last badge has none after it and needs no reserve.
            const float reserve =
                left == 1 ? 0 : measure("+" + std::to_string(left - 1)) + BADGE_PADDING + BADGE_GAP;
            const float room = std::min(budget - used - reserve, BADGE_ROOM_MAX);
            // With budget 135, 68 used and 30 reserved, the room is 37. A badge 32 wide still goes
            // in whole, but one of 52 would have to be cut to less than 64, so the rest collapse.
            if (room < BADGE_ROOM_MIN && std::min(measure(badge.label) + BADGE_PADDING, BADGE_ROOM_MAX) > room) {
                // The count includes this badge: stopping at the second of three gives +2.
                std::string more = "+" + std::to_string(left);
                // Measured before the string is moved into the result; afterwards its contents
                // could not be relied on.
                const float width = measure(more) + BADGE_PADDING;
                const render::Color secondary = theme.color(ThemeSlot::TextSecondary);
                out.push_back({std::move(more), width, at_alpha(secondary, 0.16f), secondary});
                break;
            }
            label = elide(badge.label, std::max(room - BADGE_PADDING, 0.0f));
        }
        // Taken from the label after shortening, so a short name uses only what it needs and
        // leaves the rest to later badges.
        const float width = measure(label) + BADGE_PADDING;
        used += width + BADGE_GAP;
        out.push_back({std::move(label), width, badge.background, badge.foreground});
    }
    return out;
}

// Compares folded texts but returns byte ranges of the original, ascending and without overlap: aa
// in aaaa gives 0 to 2 and 2 to 4. An empty needle gives none.
std::vector<std::pair<size_t, size_t>> filter_match_ranges(std::string_view text, std::string_view needle) {
    std::vector<std::pair<size_t, size_t>> out;
    const std::u32string wanted = fold(needle).chars;
    if (wanted.empty()) return out;
    const Folded hay = fold(text);
    const size_t n = hay.chars.size();
    for (size_t p = 0; p + wanted.size() <= n;) {
        const size_t end = p + wanted.size();
        // A match has to cover whole source chars, since half a char cannot be marked. Searching i
        // in U+0130 finds nothing, because the match would end before the U+0307 of the same char.
        const bool ends_on_char = end == n || hay.source[end] != INSIDE;
        if (hay.source[p] != INSIDE && ends_on_char &&
            std::u32string_view(hay.chars).substr(p, wanted.size()) == wanted) {
            // The end is the byte where the next source char starts, which also covers chars whose
            // folded form has another byte length.
            out.emplace_back(hay.source[p], end == n ? text.size() : hay.source[end]);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

// A date such as 2024-03-05 14:07:09 +0100 becomes 03-05 14:07 within the current year and
// 2024-03-05 otherwise. Text under 16 bytes, or with a char lying across one of the checked cuts,
// comes back unchanged.
std::string shorten_commit_date(std::string_view date, int64_t commit_time, int64_t now) {
    if (date.size() < 16 || !char_boundary(date, 10) || !char_boundary(date, 11) || !char_boundary(date, 16))
        return std::string(date);
    // Now as the commit's zone reads it; the clock of this machine when the
    // text gives no zone.
    int64_t zoned = now;
    if (const std::optional<int64_t> local = parse_git_date_text(date)) {
        // The date as written minus the commit's real time is the zone's offset, for example 3600
        // for +0100. Adding it to now decides the year as that zone sees it, which matters around
        // New Year. If either step overflows, now is used unshifted.
        int64_t offset = 0, shifted = 0;
        if (!__builtin_sub_overflow(*local, commit_time, &offset) && !__builtin_add_overflow(now, offset, &shifted))
            zoned = shifted;
    }
    const std::optional<int64_t> year = read_year(date.substr(0, 4));
    if (year && *year == civil_from_days(floor_days(zoned)).year) {
        std::string out(date.substr(5, 5));
        out += ' ';
        out += date.substr(11, 5);
        return out;
    }
    return std::string(date.substr(0, 10));
}

// Settles the highlight first, because the graph cell needs its colour, then the badges, whose
// total width decides the room for the subject. The index i must be a valid row of the log.
// subject_tip is written only when a tip is needed, so the caller has to clear it.
void draw_commit_row(App& app, render::Canvas& canvas, const GitLogTab& tab, size_t i, float y,
                     const CommitRowFrame& frame, std::vector<GitLogTargetArea>& targets,
                     std::optional<size_t>& subject_tip) {
    const git::GitLogCommit& commit = tab.log.rows[i];
    const render::Rect& list = frame.list;
    const CommitListColumns& c = frame.columns;
    const float rh = frame.row_height;
    const float lx = list.x, dx = list.x + list.width;
    const float ui = log_ui_size(app), small = log_small_size(app);

    // While two refs are compared, the rows matching them are highlighted and the ordinary
    // selection is ignored.
    bool selected;
    if (tab.compare)
        selected = commit_matches_ref(commit, tab.compare->first) || commit_matches_ref(commit, tab.compare->second);
    else
        selected = tab.selected == i;
    // The avatar has a target of its own inside the row. Without it in this test the row would
    // lose its highlight while the pointer is on the avatar.
    const bool hovered = git_log_target_hovered(app, git_log_target(GitLogTargetKind::CommitRow, i)) ||
                         git_log_target_hovered(app, git_log_target(GitLogTargetKind::AuthorAvatar, i));

    const render::Rect row{lx + ROW_INSET, y, list.width - 2 * ROW_INSET, rh};
    std::optional<render::Color> fill;
    if (selected)
        fill =
            log_colour(app, frame.list_focused ? ThemeSlot::SelectionFocused : ThemeSlot::SelectionUnfocused);
    else if (hovered)
        fill = log_colour(app, ThemeSlot::HoverFill);
    if (fill) canvas.fill_rect_in_clip(row, *fill, corners(ROW_RADIUS), list);

    const std::vector<git::CommitGraphRow>& graph = tab.log.graph.rows();
    // The graph can hold fewer rows than the log; such a row is drawn without a graph cell.
    if (frame.graph && i < graph.size())
        draw_commit_graph_row(app, canvas, graph[i], commit, {list, i, y, rh, frame.highlighted, fill}, targets);

    // Badges and subject.
    const std::vector<FittedBadge> badges = fit_decoration_badges(
        *app.theme, decoration_badges(*app.theme, commit.refs), c.badge_budget, c.first_badge_limit,
        [&](std::string_view s) { return ui_width(canvas, s, small); },
        [&](std::string_view s, float w) {
            // Copied into a string because the view belongs to a temporary that ends with this
            // statement.
            return std::string(elide_text(canvas, s, ElideMode::End, small, w).view());
        });
    float badges_total = 0;
    for (const FittedBadge& b : badges)
        badges_total += b.width + BADGE_GAP;
    // Gaps lie between badges only, so the one after the last is taken off again.
    if (!badges.empty()) badges_total -= BADGE_GAP;
    const float gap = badges.empty() ? 0 : SUBJECT_BADGE_GAP;
    const float subject_width = ui_width(canvas, commit.subject, ui);
    float group_end = c.subject_limit;
    bool author_shown = true;
    // A hovered row too wide for its column spreads over the author and date. With the limit at
    // 342, a 300 wide subject at 42, 60 of badges and a gap of 12 need 414, so the group end moves
    // to 604 in a list 620 wide.
    if (hovered && gap + c.subject_x + subject_width + badges_total > c.subject_limit) {
        group_end = dx - EXPANDED_END_FROM_DETAILS;
        author_shown = false;
        // Even the spread row can be too narrow; only then is the tip with the full subject asked
        // for.
        if (subject_width > group_end - badges_total - gap - c.subject_x) subject_tip = i;
    }

    const float badge_top = y + std::round((rh - c.badge_height) / 2);
    const render::Rect badge_clip = clip_rect_to({lx, list.y, group_end - lx, list.height}, list);
    // Badges are set against the right end of the group, and the subject gets what is left.
    float bx = group_end - badges_total;
    for (const FittedBadge& b : badges) {
        canvas.fill_rect_in_clip({bx, badge_top, b.width, c.badge_height}, b.background, corners(BADGE_RADIUS),
                                 badge_clip);
        canvas.draw_text(render::SLOT_INTERFACE, false, false, b.label, small, bx + BADGE_PADDING / 2,
                         ui_band_baseline(app, badge_top, c.badge_height, small), b.foreground, badge_clip);
        bx += b.width + BADGE_GAP;
    }

    // Can be negative in a narrow list, so the clip below uses zero instead.
    const float subject_room = group_end - badges_total - gap - c.subject_x;
    const ElidedText subject = elide_text(canvas, commit.subject, ElideMode::End, ui, subject_room);
    const render::Rect subject_clip =
        clip_rect_to({lx, list.y, c.subject_x + std::max(subject_room, 0.0f) - lx, list.height}, list);
    if (!frame.filter_text.empty()) {
        const std::string_view shown = subject.view();
        // The search runs on the shortened text, so the ranges fit what is drawn; a match in the
        // part cut away gets no mark. The marks are painted before the text, which then lies on
        // top.
        for (const auto& [from, to] : filter_match_ranges(shown, frame.filter_text)) {
            const float before = ui_width(canvas, shown.substr(0, from), ui);
            const float width = ui_width(canvas, shown.substr(from, to - from), ui);
            canvas.fill_rect_in_clip({c.subject_x + before - 1, y + 5, width + 2, rh - 10},
                                     log_colour(app, ThemeSlot::MatchHighlight), corners(3), subject_clip);
        }
    }
    canvas.draw_text(render::SLOT_INTERFACE, false, false, subject.view(), ui, c.subject_x,
                     ui_band_baseline(app, y, rh, ui),
                     log_colour(app, commit.parents.size() >= 2 ? ThemeSlot::TextSecondary : ThemeSlot::Text),
                     subject_clip);

    // A spread row draws no avatar and records no target for it, as the subject now occupies that
    // place.
    if (author_shown) {
        const float middle = y + rh / 2;
        const render::Rect author_clip = clip_rect_to({c.author_x, y, c.time_x - 8 - c.author_x, rh}, list);
        draw_author_avatar(app, canvas, commit, author_clip, c.author_x + 8, middle);
        record_git_log_target(targets, {c.author_x, y, AVATAR_BOX, rh}, list,
                              git_log_target(GitLogTargetKind::AuthorAvatar, i));
        // At zero only the avatar is left. In between, the clip cuts the name as its column
        // shrinks: at 0.5 it is 80 wide, leaving 58 for the name.
        if (c.author_fade > 0) {
            const ElidedText name = elide_text(canvas, commit.author, ElideMode::End, small, AUTHOR_NAME_MAX);
            canvas.draw_text(render::SLOT_INTERFACE, false, false, name.view(), small,
                             c.author_x + AUTHOR_NAME_X, ui_band_baseline(app, y, rh, small),
                             at_alpha(log_colour(app, ThemeSlot::TextSecondary), c.author_fade), author_clip);
        }

        const std::string time = shorten_commit_date(commit.date, commit.time, frame.now);
        const float width = canvas.fonts.text_width(render::SLOT_MONOSPACE, time, small);
        canvas.draw_text(render::SLOT_MONOSPACE, false, false, time, small, c.time_right - width,
                         mono_band_baseline(app, y, rh, small), log_colour(app, ThemeSlot::TextDim),
                         clip_rect_to({c.time_x, y, c.time_right - c.time_x, rh}, list));
    }

    record_git_log_target(targets, row, list, git_log_target(GitLogTargetKind::CommitRow, i));
}

} // namespace zand::app
