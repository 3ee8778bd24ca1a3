// The commit panel, painted whole every frame the sidebar shows it: header
// buttons, the list's state (loading, a problem, no changes, or the rows
// with their scrollbar), the operation and undo banners, the message box
// and the commit button. Painting rebuilds the panel's hit list, lays out
// the message for the field's caret moves and records which status it
// showed, so that presses never act on rows of a changed list.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/commit_list.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_view_state.h"
#include "zand-app/git/log/git_time.h"
#include "zand-app/git/paint/commit_panel_view.h"
#include "zand-app/git/paint/commit_rows_view.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/paint/sidebar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>

namespace zand::app {

namespace {

using K = CommitPanelTargetKind;

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float ROW = COMMIT_ROW_HEIGHT;
// Height of one text line. The fixed 10 added to a line's top elsewhere is half of this, so the
// two must change together.
constexpr float LINE = 20;
constexpr float RADIUS = 6;
constexpr float ICON_STROKE = 1.25f;
constexpr float PI = std::numbers::pi_v<float>;
constexpr auto MESSAGE_HEIGHT_DURATION = std::chrono::milliseconds(160);
// The scroll area kind of the change list's bar.
constexpr uint8_t CHANGE_LIST_SCROLL_AREA = 4;
// The sidebar's panels start below its header.
constexpr float PANEL_TOP = 46;
// A problem's lines start this far right of the warning icon's column.
constexpr float PROBLEM_INDENT = 18;

// True only when the pointer's target is this panel's target of the given kind, so a button under
// another hover target stays plain.
bool hovered(const App& app, K kind) {
    const PointerTarget& hover = app.frame.hover_target;
    return hover.kind == PointerTargetKind::GitPanel && hover.git_panel_target() == commit_target(kind);
}

float small_size(const App& app) {
    return app.fonts.ui_font_size_small;
}

// (x-height + cap height) / 4 at `size`, scaled from the interface size.
float optical_lift(const App& app, float size) {
    // The metrics belong to the interface size and are scaled to the asked size. Without a usable
    // interface size the ratio becomes 1 instead of a division by zero. With x-height 7 and cap
    // height 10 at size 14, text of size 14 is lifted by 4.25.
    const float ui = app.fonts.ui_font_size > 0 ? app.fonts.ui_font_size : size;
    return (app.ui_font_metrics.x_height + app.ui_font_metrics.cap_height) * (size / ui) / 4;
}

void stroke(render::Canvas& canvas, std::span<const render::Shape> shapes, const render::Color& c,
            const render::Rect& clip, float width = ICON_STROKE) {
    canvas.stroke_shapes(shapes, c, clip, width);
}

void draw_warning_icon(render::Canvas& canvas, const render::Color& c, const render::Rect& clip, float cx,
                       float cy) {
    const std::array<render::Shape, 4> shapes = {
        render::line_shape(cx, cy - 5, cx + 5.5f, cy + 4.5f),
        render::line_shape(cx + 5.5f, cy + 4.5f, cx - 5.5f, cy + 4.5f),
        render::line_shape(cx - 5.5f, cy + 4.5f, cx, cy - 5),
        render::line_shape(cx, cy - 1.5f, cx, cy + 1),
    };
    stroke(canvas, shapes, c, clip);
    canvas.fill_rect_in_clip({cx - 0.75f, cy + 2.25f, 1.5f, 1.5f}, c, radii(0.75f), clip);
}

// ---- the message's line layout ----

struct MessageStop {
    // In the displayed text (the message with the composition at the caret).
    size_t offset = 0;
    // Measured from the left edge of the text, as are the line widths, so painting adds the text's
    // left edge itself.
    float x = 0;
    uint32_t line = 0;
};

// At a wrap the end equals the next line's start, since no byte is dropped. At a line feed the
// next start lies beyond the feed, so the two differ. The selection code depends on this
// difference.
struct MessageLine {
    size_t start = 0;
    // Without the line feed that ends it.
    size_t end = 0;
    float width = 0;
};

// One layout for one wrap width. There is at least one line and one stop even for an empty text,
// and the stops rise by offset, which the binary search in stop_at needs.
struct CommitMessageLayout {
    std::string displayed;
    std::vector<MessageStop> stops;
    std::vector<MessageLine> lines;
    size_t composition_start = 0;
    size_t composition_length = 0;
};

CommitMessageLayout lay_out_message(const App& app, render::Canvas& canvas, float wrap_width, bool focused) {
    const TextField& field = app.git_fields.commit_message;
    const float size = app.fonts.ui_font_size;
    CommitMessageLayout out;
    // The caret is moved to a character boundary first, because the composition is spliced in
    // there and must not split a multi-byte character.
    const size_t caret = field.clamp_to_char(field.caret);
    // An unfocused field shows its text alone, as the composition belongs to whichever field has
    // the focus.
    const std::string_view composition = focused ? std::string_view(app.input_state.preedit_field) : "";
    out.displayed.reserve(field.text.size() + composition.size());
    out.displayed.append(field.text, 0, caret);
    out.displayed.append(composition);
    out.displayed.append(field.text, caret);
    out.composition_start = caret;
    out.composition_length = composition.size();
    const std::string_view text = out.displayed;

    float x = 0;
    uint32_t line = 0;
    out.lines.push_back({0, 0, 0});
    out.stops.push_back({0, 0, 0});
    for (size_t start = 0; start < text.size();) {
        size_t end = platform::next_grapheme_boundary(text, start);
        // Takes the rest of the text as one piece if the boundary search makes no progress, so the
        // loop ends.
        if (end <= start) end = text.size();
        const std::string_view grapheme = text.substr(start, end - start);
        // Searches the whole grapheme because a carriage return and line feed together form a
        // single one; comparing just the first byte would miss it.
        const bool line_feed = grapheme.find('\n') != std::string_view::npos;
        float w = 0;
        if (!line_feed)
            for (size_t i = 0; i < grapheme.size();) {
                const platform::Utf8Step step = platform::utf8_decode(grapheme, i);
                w += canvas.fonts.glyph_advance(UI_FONT, false, step.cp, size).advance;
                i += step.len;
            }
        // The test for x > 0 lets a grapheme wider than the box stay on a line of its own. Without
        // it such a grapheme would first leave an empty line behind.
        if (!line_feed && x > 0 && x + w > wrap_width) {
            // Breaks between graphemes, not at spaces.
            out.lines.back().end = start;
            out.lines.back().width = x;
            out.lines.push_back({start, start, 0});
            ++line;
            x = 0;
            // The stop at the break was recorded at the end of the old line. It is replaced, not
            // added to, so each offset keeps a single stop, and a caret there shows at the start
            // of the new line.
            out.stops.back() = {start, 0, line};
        }
        // The feed itself lies in neither line. For a text of one letter and a feed the lines are
        // 0 to 1 and 2 to 2, so the caret has an empty last line to stand on.
        if (line_feed) {
            out.lines.back().end = start;
            out.lines.back().width = x;
            out.lines.push_back({end, end, 0});
            ++line;
            x = 0;
        } else {
            x += w;
        }
        out.stops.push_back({end, x, line});
        start = end;
    }
    out.lines.back().end = text.size();
    out.lines.back().width = x;
    return out;
}

// The displayed offset of a message offset.
size_t displayed_offset(const CommitMessageLayout& layout, size_t offset) {
    // An offset at the composition's start stays in front of it and later ones move behind it.
    // With a start of 3 and a length of 2, offset 3 stays 3 and offset 4 becomes 6.
    return offset <= layout.composition_start ? offset : offset + layout.composition_length;
}

// The stop at a displayed offset (the last one at or before it).
const MessageStop& stop_at(const CommitMessageLayout& layout, size_t offset) {
    // Finds the first stop past the offset and steps back one. An offset inside a grapheme thus
    // resolves to the grapheme's start.
    auto it = std::upper_bound(layout.stops.begin(), layout.stops.end(), offset,
                               [](size_t value, const MessageStop& stop) { return value < stop.offset; });
    return it == layout.stops.begin() ? layout.stops.front() : *std::prev(it);
}

// The x of a displayed offset on a given line: a wrap boundary ends its
// line at the line's width.
float x_on_line(const CommitMessageLayout& layout, size_t offset, uint32_t line) {
    const MessageStop& stop = stop_at(layout, offset);
    if (stop.line == line) return stop.x;
    // A stop on a later line means the offset is the wrap boundary, which for this line is its
    // right end. A stop on an earlier line means the offset lies before this line, so the answer
    // is its left edge.
    return stop.line > line ? layout.lines[line].width : 0;
}

// Half of what the font leaves free in a 20 high line, plus 2. Size 14 gives 5, and sizes from 20
// up give 2. The wrap width and the text's left edge both use this, so lines break where they are
// painted.
float message_padding(const App& app) {
    return std::max(20 - app.fonts.ui_font_size, 0.0f) / 2 + 2;
}

// ---- painting steps ----

void draw_header_buttons(App& app, render::Canvas& canvas, const CommitPanelLayout& layout,
                         const render::Rect& side, std::vector<CommitHit>& hits) {
    const render::Rect clip = render::intersect_clip(canvas.clip, side);
    const std::array<std::pair<render::Rect, K>, 3> buttons = {{{layout.history_button, K::HistoryButton},
                                                                {layout.view_mode_button, K::ViewModeButton},
                                                                {layout.more_button, K::MoreButton}}};
    for (const auto& [rect, kind] : buttons) {
        const bool over = hovered(app, kind);
        // Only the More button can show as pressed, for as long as the sidebar's menu was opened
        // from it. With the pointer over it as well, the hover fill goes on top of the pressed
        // one.
        const bool menu_open = kind == K::MoreButton && app.sidebar.menu_opener == MENU_OPENER_COMMIT_MENU;
        if (menu_open)
            canvas.fill_rect_in_clip(rect, commit_color(app, ThemeSlot::PressedFill), radii(RADIUS), clip);
        if (over)
            canvas.fill_rect_in_clip(rect, commit_color(app, ThemeSlot::HoverFill), radii(RADIUS), clip);
        const render::Color ink =
            commit_color(app, over || menu_open ? ThemeSlot::Text : ThemeSlot::TextSecondary);
        const float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
        if (kind == K::HistoryButton) {
            // The arc begins at -135 degrees, where its point lies 5.5 * cos(45°) = 3.889 left of
            // and above the centre. The arrow head starts from that point, so a new radius means
            // new numbers here.
            const std::array<render::Shape, 6> icon = {
                render::arc_shape(cx, cy, 5.5f, -0.75f * PI, PI),
                render::line_shape(cx - 3.889f, cy - 3.889f, cx - 5.5f, cy - 2.475f),
                render::line_shape(cx - 5.5f, cy - 2.475f, cx - 5.5f, cy - 5.475f),
                render::line_shape(cx - 5.5f, cy - 2.475f, cx - 2.5f, cy - 2.475f),
                render::line_shape(cx, cy - 3.025f, cx, cy),
                render::line_shape(cx, cy, cx + 2.475f, cy + 1.65f),
            };
            stroke(canvas, icon, ink, clip);
        } else if (kind == K::ViewModeButton) {
            // The mode a click switches to.
            if (!app.commit_panel.flat) {
                std::array<render::Shape, 3> lines, dots;
                for (int i = 0; i < 3; ++i) {
                    const float y = cy - 4 + 4 * float(i);
                    lines[size_t(i)] = render::line_shape(cx - 2, y, cx + 6, y);
                    dots[size_t(i)] = render::line_shape(cx - 5.5f, y, cx - 5.5f, y);
                }
                stroke(canvas, lines, ink, clip);
                // The dots are lines of no length, so their size comes from the stroke width
                // alone.
                stroke(canvas, dots, ink, clip, 2);
            } else {
                const std::array<render::Shape, 6> tree = {
                    render::line_shape(cx - 6, cy - 4, cx + 6, cy - 4),
                    render::line_shape(cx - 4, cy - 4, cx - 4, cy + 4),
                    render::line_shape(cx - 4, cy, cx - 1.5f, cy),
                    render::line_shape(cx - 4, cy + 4, cx - 1.5f, cy + 4),
                    render::line_shape(cx + 0.5f, cy, cx + 6, cy),
                    render::line_shape(cx + 0.5f, cy + 4, cx + 6, cy + 4),
                };
                stroke(canvas, tree, ink, clip);
            }
        } else {
            const std::array<render::Shape, 3> dots = {render::line_shape(cx - 4.5f, cy, cx - 4.5f, cy),
                                                       render::line_shape(cx, cy, cx, cy),
                                                       render::line_shape(cx + 4.5f, cy, cx + 4.5f, cy)};
            stroke(canvas, dots, ink, clip, 2);
        }
        hits.push_back({rect, commit_target(kind)});
    }
}

// Reads git.status without a test, so the caller must have found it set. Without a toggle it
// paints just the rows in view from the current model; during one it walks the model kept by the
// animation and clips each row to its band.
void draw_change_list(App& app, render::Canvas& canvas, const CommitPanelLayout& layout,
                      std::vector<CommitHit>& hits) {
    const std::shared_ptr<const CommitListModel> built = app.commit_list_build();
    CommitPanel& panel = app.commit_panel;
    const render::Rect& l = layout.change_list;
    const Instant now = shell::monotonic_now();
    if (panel.toggle && panel.toggle->animation.expired(now)) panel.toggle.reset();
    // After these two checks a toggle that is still set has a running animation; in the other
    // cases the list is painted in its plain form below.
    if (panel.toggle && !panel.toggle->animation.running()) panel.toggle.reset();

    CommitRowContext context;
    // The context borrows the status, the root path and the model instead of copying them, so it
    // must not outlive this paint. The shared pointers held here keep the model alive meanwhile.
    context.status = &*app.git.status;
    context.root = app.git.repository_root ? std::string_view(app.git.repository_root->native()) : "";
    context.area = l;
    context.multi_selection = commit_list_has_multi_selection(app);
    const float s = panel.scroll;
    const render::Rect saved = canvas.clip;

    if (!panel.toggle) {
        context.model = built.get();
        const size_t rows = built->rows.size();
        // Whole rows scrolled past, with a negative scroll counted as none. Scrolled by two and a
        // half rows, painting starts at row 2, half a row above the list's top.
        const double first_f = std::floor(double(s) / ROW);
        const size_t first = first_f > 0 ? size_t(first_f) : 0;
        const size_t n = size_t(std::max(std::ceil(l.height / ROW), 0.0f));
        // The bound includes first + n because a list scrolled by part of a row shows a cut row at
        // both ends, one more than fits its height.
        for (size_t i = first; i <= first + n && i < rows; ++i)
            draw_commit_list_row(app, canvas, context, i, hits, l.y + ROW * float(i) - s);
        // The sticky rows come after the others so that they cover the rows scrolling beneath
        // them.
        draw_commit_sticky_rows(app, canvas, context, hits);
        return;
    }

    // A folder or group opening or closing: its block of rows slides open
    // or shut, the rows after it follow; only rows up to the toggled one
    // take presses meanwhile.
    const CommitToggleAnimation& toggle = *panel.toggle;
    // This model must contain the block's rows whether it opens or closes, since both directions
    // draw them; toggle.row and toggle.count are indexes into it and not into the model just
    // built.
    const std::shared_ptr<const CommitListModel> kept = toggle.model;
    context.model = kept.get();
    const float e = toggle.animation.eased(now);
    const float f = toggle.expanding ? e : 1 - e;
    // The height still folded away. For a block of 4 rows that is half open, 2 rows are hidden:
    // the block ends 2 rows below the toggled one and the rows after it move up by 2.
    const float hidden = (1 - f) * float(toggle.count) * ROW;
    const float block_top = l.y + ROW * float(toggle.row + 1) - s;
    const float block_bottom = block_top + ROW * float(toggle.count) - hidden;
    std::vector<CommitHit> discarded;
    for (size_t i = 0; i < kept->rows.size(); ++i) {
        float y = l.y + ROW * float(i) - s;
        float band_top = y, band_bottom = y + ROW;
        // Rows of the block keep their fully open places and are cut off at the block's moving
        // bottom edge, so they are uncovered from the top down.
        if (i > toggle.row && i <= toggle.row + toggle.count) {
            band_top = std::max(band_top, block_top);
            band_bottom = std::min(band_bottom, block_bottom);
        } else if (i > toggle.row + toggle.count) {
            y -= hidden;
            band_top = y;
            band_bottom = y + ROW;
        }
        band_top = std::max(band_top, l.y);
        band_bottom = std::min(band_bottom, l.y + l.height);
        // Skips rows outside the list or wholly folded away, which would otherwise be drawn with
        // an empty clip.
        if (!(band_bottom > band_top)) continue;
        // Each band is cut from the saved clip, not from the previous row's, as successive bands
        // hardly overlap and would soon leave nothing. The saved clip must be put back before the
        // sticky rows are drawn.
        canvas.clip = render::intersect_clip(saved, {l.x, band_top, l.width, band_bottom - band_top});
        draw_commit_list_row(app, canvas, context, i, i <= toggle.row ? hits : discarded, y);
        discarded.clear();
    }
    canvas.clip = saved;
    // These hits are dropped on return, so the sticky rows are seen but take no presses while the
    // block moves.
    std::vector<CommitHit> sticky_hits;
    draw_commit_sticky_rows(app, canvas, context, sticky_hits);
}

// Reads git.status and its operation unchecked; the caller tests both. The colour, the icon and
// the text's start all follow from whether unresolved conflicts remain.
void draw_operation_banner(App& app, render::Canvas& canvas, const CommitPanelLayout& layout,
                           const render::Rect& side, std::vector<CommitHit>& hits) {
    const git::GitStatus& status = *app.git.status;
    const bool conflicts = !status.unresolved_conflicts.empty();
    const render::Color tint = commit_color(app, conflicts ? ThemeSlot::GitConflict : ThemeSlot::Accent);
    const render::Rect& banner = layout.banner;
    canvas.fill_rect_in_clip(banner, faded(tint, 0.12f), radii(RADIUS), canvas.clip);
    const render::Rect clip = render::intersect_clip(canvas.clip, render::intersect_clip(side, banner));
    const float small = small_size(app);
    const std::string_view operation = git::git_operation_label(*status.operation);
    std::string text;
    // Three cases: conflicts left to resolve, with their count; entries still in the conflicts
    // group although none is unresolved; and an operation with neither.
    if (conflicts)
        text = i18n::format_message_current("git-operation-banner-conflicts",
                                            i18n::MessageArgs()
                                                .set("operation", operation)
                                                .set("count", double(status.unresolved_conflicts.size())));
    else if (std::any_of(status.entries.begin(), status.entries.end(),
                         [](const git::GitStatusEntry& e) { return change_group_of(e) == ChangeGroup::Conflicts; }))
        text = i18n::format_message_current("git-operation-banner-resolved",
                                            i18n::MessageArgs().set("operation", operation));
    else
        text = i18n::format_message_current("git-operation-banner", i18n::MessageArgs().set("operation", operation));
    const float baseline = ui_text_baseline(app, banner.y + banner.height / 2, small);
    float text_x = banner.x + 8;
    if (conflicts) {
        draw_warning_icon(canvas, tint, clip, banner.x + 14, pictogram_centre(app, baseline, small));
        text_x = banner.x + 26;
    }
    const render::Rect& abort = layout.abort_button;
    // The text is cut 4 short of the abort button and not elided. On a narrow banner the width
    // stops at zero instead of turning negative.
    const render::Rect text_clip =
        render::intersect_clip(clip, {text_x, banner.y, std::max(abort.x - 4 - text_x, 0.0f), banner.height});
    canvas.draw_text(UI_FONT, false, false, text, small, text_x, baseline, commit_color(app, ThemeSlot::Text),
                     text_clip);

    const bool over = hovered(app, K::AbortOperationButton);
    if (over) canvas.fill_rect_in_clip(abort, commit_color(app, ThemeSlot::HoverFill), radii(RADIUS), clip);
    const std::string_view label = ZAND_CACHED_MESSAGE("git-operation-abort");
    const float w = canvas.fonts.text_width(UI_FONT, label, small);
    canvas.draw_text(UI_FONT, false, false, label, small, std::round((abort.width - w) / 2 + abort.x),
                     ui_text_baseline(app, abort.y + abort.height / 2, small),
                     commit_color(app, over ? ThemeSlot::Text : ThemeSlot::TextSecondary), clip);
    hits.push_back({abort, commit_target(K::AbortOperationButton)});
}

// Placed from the right: the button is fixed by the layout, the time ends 8 before it, and the
// subject is elided to what is left.
void draw_undo_banner(App& app, render::Canvas& canvas, const CommitPanelLayout& layout, const render::Rect& side,
                      const git::LastCommitInfo& commit, std::vector<CommitHit>& hits) {
    const render::Rect& bar = layout.undo_bar;
    const render::Rect clip = render::intersect_clip(canvas.clip, render::intersect_clip(side, bar));
    canvas.fill_rect_in_clip(bar, commit_color(app, ThemeSlot::Separator), {}, clip);
    const float small = small_size(app);
    const float baseline = ui_text_baseline(app, bar.y + bar.height / 2, small);
    const render::Rect& undo = layout.undo_button;
    // Git's own date text when it cannot be read.
    const std::optional<int64_t> local = parse_git_date_text(commit.date);
    const std::string time = local ? format_git_time(*local, commit.time, unix_now()) : commit.date;
    const float time_w = canvas.fonts.text_width(UI_FONT, time, small);
    // A long time on a narrow bar stops at the left margin and runs on under the button's side
    // instead of leaving the bar on the left.
    const float time_x = std::max(bar.x + 8, undo.x - 8 - time_w);
    canvas.draw_text(UI_FONT, false, false, time, small, time_x, baseline,
                     commit_color(app, ThemeSlot::TextDim), clip);
    // The subject starts at 10, hence the further 2 taken off. With the bar at 0 and the time at
    // 200, the room is 182, so the subject ends at 192, again 8 before the time.
    const float room = std::max(time_x - 8 - (bar.x + 8), 0.0f) - 2;
    const ElidedText summary = elide_text(canvas, commit.subject, ElideMode::End, small, std::max(room, 0.0f));
    canvas.draw_text(UI_FONT, false, false, summary.view(), small, bar.x + 10, baseline,
                     commit_color(app, ThemeSlot::TextSecondary), clip);
    const bool over = hovered(app, K::UndoCommitButton);
    if (over) canvas.fill_rect_in_clip(undo, commit_color(app, ThemeSlot::HoverFill), radii(RADIUS), clip);
    const std::string_view label = ZAND_CACHED_MESSAGE("git-undo-commit");
    const float w = canvas.fonts.text_width(UI_FONT, label, small);
    canvas.draw_text(UI_FONT, false, false, label, small, std::round((undo.width - w) / 2 + undo.x),
                     ui_text_baseline(app, undo.y + undo.height / 2, small),
                     commit_color(app, over ? ThemeSlot::Text : ThemeSlot::TextSecondary), clip);
    hits.push_back({undo, commit_target(K::UndoCommitButton)});
}

// Takes the layout made by the caller for this frame. It first settles the scroll, then stores the
// positions in the field, and only then paints, because the stored top and the painted lines must
// use the same scroll. Each way out restores the clip.
void draw_message_box(App& app, render::Canvas& canvas, const CommitPanelLayout& layout,
                      const CommitMessageLayout& message, bool focused) {
    TextField& field = app.git_fields.commit_message;
    CommitPanel& panel = app.commit_panel;
    const render::Theme& theme = *app.theme;
    const float size = app.fonts.ui_font_size;
    const render::Rect& box = layout.message_box;
    const render::Rect& target = layout.message_target;
    draw_field_frame(theme, canvas, box,
                     commit_color(app, focused ? ThemeSlot::EditorBackground : ThemeSlot::PanelBackground),
                     focused, false);

    const float p = message_padding(app);
    const float text_left = target.x + p;
    const float text_width = std::max(target.width - 2 * p, 0.0f);
    const float area_top = target.y + 2;
    const float visible = std::max(target.height - 4, 0.0f);
    // Whole lines that fit, and at least one, so that a box still growing from a small height has
    // a line to keep the caret in.
    const float v = std::max(std::floor(visible / LINE), 1.0f);
    const render::Rect saved = canvas.clip;
    canvas.clip = render::intersect_clip(saved, box);
    const render::Rect area{text_left, area_top, text_width, visible};
    const render::Rect area_clip = render::intersect_clip(canvas.clip, area);

    // Keep the caret's line in view, unless only the wheel moved the text
    // since the last paint. That paint left its text and caret in the
    // field's layout: this field is only ever painted on rows, so the
    // single-row painter's measured size is free to hold the caret.
    const size_t caret_d = displayed_offset(message, field.clamp_to_char(field.caret)) + message.composition_length;
    // During a composition the caret stands behind it, which is why the composition's length was
    // added to the offset.
    const MessageStop& caret_stop = stop_at(message, caret_d);
    const float c = float(caret_stop.line);
    FieldLayout& painted = field.painted;
    float scroll = std::isfinite(painted.scroll) ? painted.scroll : 0;
    const bool unchanged = painted.measured_text && *painted.measured_text == message.displayed &&
                           painted.measured_font_size == float(field.caret);
    if (!unchanged) {
        if (scroll > c * LINE)
            scroll = c * LINE;
        else if (c >= v && c * LINE + LINE > v * LINE + scroll)
            scroll = (c - v + 1) * LINE;
    }
    // Also runs when only the wheel moved the text, so deleted lines or a taller box can't leave
    // the scroll past the end. Fewer lines than fit give zero.
    scroll = std::clamp(scroll, 0.0f, std::max(float(message.lines.size()) - v, 0.0f) * LINE);
    const float text_top = area_top - scroll;

    // Where the field's own caret moves and clicks find each position.
    painted.stops.clear();
    painted.stop_rows.clear();
    painted.measured_text = message.displayed;
    painted.measured_font_size = float(field.caret);
    // Turns displayed offsets back into message offsets. Positions within the composition have
    // none and are left out. With a start of 3 and a length of 2, stop 3 stays, 4 and 5 are
    // skipped and 6 becomes 4.
    for (const MessageStop& stop : message.stops) {
        const size_t d = stop.offset;
        size_t offset;
        if (d <= message.composition_start)
            offset = d;
        else if (d <= message.composition_start + message.composition_length)
            continue;
        else
            offset = d - message.composition_length;
        painted.stops.push_back({offset, stop.x});
        // One row for each stop, pushed together: the two lists are matched by index.
        painted.stop_rows.push_back(stop.line);
    }
    painted.left = text_left;
    // The scroll is already taken off the top, so a position's y is this top plus its row times
    // the row height.
    painted.top = text_top;
    painted.row_height = LINE;
    painted.scroll = scroll;

    const float lift = optical_lift(app, size);
    // Tests the displayed text, so a composition in an empty message hides the placeholder too.
    if (message.displayed.empty()) {
        const std::string placeholder =
            panel.amend ? std::string(ZAND_CACHED_MESSAGE("git-commit-message-amend-placeholder"))
                        : i18n::format_message_current("git-commit-message-placeholder",
                                                       i18n::MessageArgs().set("key", "Ctrl+Enter"));
        canvas.draw_text(UI_FONT, false, false, placeholder, size, text_left,
                         std::round(text_top + 10 + lift), commit_color(app, ThemeSlot::TextDim), area_clip);
        if (focused) {
            if (app.caret_visible)
                canvas.fill_rect_in_clip({text_left + 1, area_top + 2, 1.5f, 16},
                                         commit_color(app, ThemeSlot::Cursor), {}, area_clip);
            // Tells the input method where the text goes. It is set whenever the field has the
            // focus, also in the blink phase that hides the caret.
            app.frame.ime_area = ImeArea{text_left, area_top + 2, 2, 16};
        }
        canvas.clip = saved;
        return;
    }

    // Selection, one rectangle per visual line it touches.
    const size_t sel_a = displayed_offset(message, field.selection_start());
    const size_t sel_b = displayed_offset(message, field.selection_end());
    if (sel_a < sel_b) {
        const render::Color fill =
            commit_color(app, focused ? ThemeSlot::TextSelection : ThemeSlot::PressedFill);
        for (uint32_t i = 0; i < message.lines.size(); ++i) {
            const MessageLine& line = message.lines[i];
            const size_t next_start = i + 1 < message.lines.size() ? message.lines[i + 1].start : line.end;
            // A selection that ends exactly at the start of a line with text covers nothing of it
            // and is skipped. An empty line is kept, and the minimum width of 2 below makes it
            // visible.
            if (sel_b < line.start || sel_a > line.end || (sel_b == line.start && line.start != line.end))
                continue;
            // At a wrap a selection may start at the offset that ends this line and begins the
            // next. It belongs to the next one, so no sliver is drawn here.
            if (sel_a >= next_start && i + 1 < message.lines.size()) continue;
            const float x0 = x_on_line(message, std::max(sel_a, line.start), i);
            const float x1 = x_on_line(message, std::min(sel_b, line.end), i);
            // The extra 6 shows that the selection goes on past the line's end. It is the whole
            // width when only a line feed is selected.
            const bool continues = sel_b > line.end;
            const float w = std::max(x1 - x0 + (continues ? 6.0f : 0.0f), 2.0f);
            canvas.fill_rect_in_clip({text_left + x0, text_top + LINE * float(i) + 1, w, 18}, fill, radii(3),
                                     area_clip);
        }
    }

    const render::Color ink = commit_color(app, focused ? ThemeSlot::Text : ThemeSlot::TextSecondary);
    for (uint32_t i = 0; i < message.lines.size(); ++i) {
        const float top = text_top + LINE * float(i);
        if (!(top < area.y + area.height && top + LINE > area.y)) continue;
        const MessageLine& line = message.lines[i];
        std::string_view text = std::string_view(message.displayed).substr(line.start, line.end - line.start);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        canvas.draw_text(UI_FONT, false, false, text, size, text_left, std::round(top + 10 + lift), ink, area_clip);
    }

    // Underlines the composition. Its first line starts at the composition's start, its last stops
    // at the end, and lines between them run to the right edge of the text area.
    if (message.composition_length > 0) {
        const size_t a = message.composition_start, b = a + message.composition_length;
        const uint32_t first = stop_at(message, a).line, last = stop_at(message, b).line;
        for (uint32_t i = first; i <= last && i < message.lines.size(); ++i) {
            const float x0 = text_left + (i == first ? x_on_line(message, a, i) : 0);
            const float x1 = i == last ? text_left + x_on_line(message, b, i) : area.x + area.width;
            canvas.fill_rect_in_clip({x0, text_top + LINE * float(i) + 18, std::max(x1 - x0, 0.0f), 1},
                                     commit_color(app, ThemeSlot::Accent), {}, area_clip);
        }
    }

    if (focused) {
        const float caret_x = text_left + caret_stop.x;
        const float caret_y = float(caret_stop.line) * LINE + text_top + 2;
        if (!field.has_selection() && app.caret_visible) {
            const float room = std::max(text_width + 6, 0.0f);
            // Keeps the caret visible after a full line. With a text width of 100 the caret starts
            // at most 102 from the text's left, and its clip, 3 wider than the text on both sides,
            // reaches 103.
            const float x = std::min(caret_x, text_left - 3 + room - 2) + 1;
            canvas.fill_rect_in_clip(
                {x, caret_y, 1.5f, 16}, commit_color(app, ThemeSlot::Cursor), {},
                render::intersect_clip(canvas.clip, {text_left - 3, area_top, room, visible}));
        }
        app.frame.ime_area = ImeArea{caret_x, caret_y, 2, 16};
    }
    canvas.clip = saved;
}

// The spinner's turn counts from the first frame that shows it.
Instant spinner_origin() {
    static const Instant origin = shell::monotonic_now();
    return origin;
}

// Works out the state first, then paints the shared background, the hover overlays and the label
// from it. Both hits are recorded even when the button looks disabled, so whoever handles a press
// must check the state itself.
void draw_commit_buttons(App& app, render::Canvas& canvas, const CommitPanelLayout& layout,
                         const render::Rect& side, std::vector<CommitHit>& hits) {
    const CommitPanel& panel = app.commit_panel;
    const Instant now = shell::monotonic_now();
    const bool busy = panel.busy;
    const bool syncing = git_sync_running(app);
    const bool settled = !busy && !syncing;
    const std::optional<std::pair<uint32_t, uint32_t>> sync = commit_panel_sync_counts(app);
    const bool committed = app.git_view.committed_oid && now < app.git_view.committed_oid->until;
    // Sync counts enable the button by themselves. Otherwise there must be no commit or sync
    // running, a known status, and no text saying why a commit is blocked.
    const bool enabled = sync || (settled && app.git.status && !commit_blocker_text(app));
    // A running commit or sync and the short time after a commit keep the accent colour, although
    // the button can't be used for a new commit then.
    const bool disabled_look = settled && !committed && !enabled;

    const render::Color background =
        commit_color(app, disabled_look ? ThemeSlot::HoverFill : ThemeSlot::AccentStrong);
    const render::Color ink = commit_color(app, disabled_look ? ThemeSlot::TextDim : ThemeSlot::TextOnAccent);
    const render::Color overlay = disabled_look ? commit_color(app, ThemeSlot::HoverFill)
                                                : faded(commit_color(app, ThemeSlot::TextOnAccent), 0.12f);
    const render::Rect& commit = layout.commit_button;
    const render::Rect& options = layout.options_button;
    // One rounded rectangle spans both buttons, so they look like a single control split by the
    // thin line drawn further down.
    canvas.fill_rect_in_clip({commit.x, commit.y, options.x + options.width - commit.x, commit.height}, background,
                             radii(RADIUS), canvas.clip);
    if (settled && enabled && hovered(app, K::CommitButton))
        canvas.fill_rect_in_clip(commit, overlay, radii(RADIUS), canvas.clip);
    hits.push_back({commit, commit_target(K::CommitButton)});
    if (app.sidebar.menu_opener == MENU_OPENER_COMMIT_OPTIONS || (settled && hovered(app, K::CommitOptionsButton)))
        canvas.fill_rect_in_clip(options, overlay, radii(RADIUS), canvas.clip);
    hits.push_back({options, commit_target(K::CommitOptionsButton)});
    canvas.fill_rect_in_clip({options.x, options.y + 7, 1, std::max(options.height - 14, 0.0f)}, faded(ink, 0.3f),
                             {}, canvas.clip);
    {
        const float cx = options.x + options.width / 2, cy = options.y + options.height / 2;
        const std::array<render::Shape, 2> chevron = {render::line_shape(cx + 3, cy - 1.5f, cx, cy + 1.5f),
                                                      render::line_shape(cx, cy + 1.5f, cx - 3, cy - 1.5f)};
        stroke(canvas, chevron, ink, canvas.clip, 1.2f);
    }

    enum class Icon { None, Check, Sync, Spinner };
    std::string label;
    Icon icon = Icon::Check;
    const std::optional<git::GitOperation> operation =
        app.git.status ? app.git.status->operation : std::optional<git::GitOperation>();
    // The order decides which state wins: a commit just made, then a running sync, counts to sync,
    // an unfinished operation, amending, and the plain commit. The last branch is left for a
    // commit in progress, since a running sync was caught before it.
    if (settled && committed) {
        label = i18n::format_message_current("git-commit-button-committed",
                                             i18n::MessageArgs().set("oid", app.git_view.committed_oid->short_id));
    } else if (syncing) {
        label = ZAND_CACHED_MESSAGE("git-commit-button-syncing");
        icon = Icon::Spinner;
    } else if (settled && sync) {
        std::string counts;
        // Zero counts are left out: 2 and 0 give "2↑", while 2 and 3 give "2↑ 3↓".
        for (const auto& [count, arrow] : {std::pair{sync->first, "↑"}, std::pair{sync->second, "↓"}}) {
            if (count == 0) continue;
            if (!counts.empty()) counts += ' ';
            counts += std::to_string(count);
            counts += arrow;
        }
        label = i18n::format_message_current("git-commit-button-sync", i18n::MessageArgs().set("counts", counts));
        icon = Icon::Sync;
    } else if (settled && operation == git::GitOperation::Merge) {
        label = ZAND_CACHED_MESSAGE("git-commit-button-finish-merge");
    } else if (settled && operation == git::GitOperation::Rebase) {
        label = ZAND_CACHED_MESSAGE("git-commit-button-continue-rebase");
    } else if (settled && operation == git::GitOperation::CherryPick) {
        label = ZAND_CACHED_MESSAGE("git-commit-button-finish-cherry-pick");
    } else if (settled && operation == git::GitOperation::Revert) {
        label = ZAND_CACHED_MESSAGE("git-commit-button-finish-revert");
    } else if (settled && panel.amend) {
        label = ZAND_CACHED_MESSAGE("git-commit-button-amend");
    } else if (settled) {
        label = ZAND_CACHED_MESSAGE("git-commit-button");
    } else {
        label = ZAND_CACHED_MESSAGE("git-commit-button-committing");
        icon = Icon::None;
    }

    const float small = small_size(app);
    const float w = canvas.fonts.text_width(UI_FONT, label, small);
    const render::Rect clip = render::intersect_clip(canvas.clip, render::intersect_clip(side, commit));
    const float baseline = ui_text_baseline(app, commit.y + commit.height / 2, small);
    float text_x = std::round((commit.width - w) / 2 + commit.x);
    if (icon != Icon::None) {
        // Icon and label are centred as one block, with 16 set aside for the icon. On a button 200
        // wide, a label of 60 puts the icon at 62 and the text at 78.
        const float il = std::round((commit.width - 16 - w) / 2 + commit.x);
        const float cx = il + 5, cy = pictogram_centre(app, baseline, small);
        text_x = il + 16;
        if (icon == Icon::Check) {
            const std::array<render::Shape, 2> check = {render::line_shape(cx - 5, cy, cx - 1.5f, cy + 3.25f),
                                                        render::line_shape(cx - 1.5f, cy + 3.25f, cx + 5, cy - 3.5f)};
            stroke(canvas, check, ink, clip);
        } else if (icon == Icon::Sync) {
            // Here the arrow head sits at the arc's end, at 315 degrees, which is 3.889 right of
            // and above the centre.
            const std::array<render::Shape, 4> arrow = {
                render::arc_shape(cx, cy, 5.5f, 0, 1.75f * PI),
                render::line_shape(cx + 3.889f, cy - 3.889f, cx + 5.5f, cy - 2.475f),
                render::line_shape(cx + 5.5f, cy - 2.475f, cx + 5.5f, cy - 5.475f),
                render::line_shape(cx + 5.5f, cy - 2.475f, cx + 2.5f, cy - 2.475f)};
            stroke(canvas, arrow, ink, clip);
        } else {
            const double seconds = std::chrono::duration<double>(now - spinner_origin()).count();
            // One turn takes 0.8 seconds. Only the fraction of a turn is kept, in double until
            // then, so the angle stays exact however long the program runs.
            const float turn = float(std::fmod(1.25 * seconds, 1.0));
            const float a = turn * 2 * PI - PI;
            const std::array<render::Shape, 1> arc = {render::arc_shape(cx, cy, 5, a, a + 1.5f * PI)};
            stroke(canvas, arc, ink, clip);
        }
    }
    canvas.draw_text(UI_FONT, false, false, label, small, text_x, baseline, ink, clip);
}

} // namespace

// Wraps in a single pass, drawing a line as soon as the next character would not fit. Text beyond
// the list's height is cut by the clip, as there is no scrolling here.
void draw_commit_panel_message(App& app, render::Canvas& canvas, const CommitPanelLayout& layout,
                               std::string_view text, bool problem) {
    const render::Rect& a = layout.change_list;
    const float left = a.x + 16;
    // The minimum of 40 keeps some characters on each line in a very narrow sidebar; what sticks
    // out is clipped.
    const float wrap = std::max((a.x + a.width - 16) - left - (problem ? PROBLEM_INDENT : 0.0f), 40.0f);
    const float small = small_size(app);
    const render::Color ink = commit_color(app, problem ? ThemeSlot::Warning : ThemeSlot::TextDim);
    const float lift = optical_lift(app, small);
    const float x = left + (problem ? PROBLEM_INDENT : 0.0f);
    const render::Rect clip = render::intersect_clip(canvas.clip, a);
    // Broken between chars, line feeds measured like the rest.
    size_t line = 0, start = 0;
    float width = 0;
    // Draws from start up to the given end on the current line. It changes neither, so the caller
    // must advance both after a flush.
    auto flush = [&](size_t end) {
        const float top = a.y + 4 + LINE * float(line);
        canvas.draw_text(UI_FONT, false, false, text.substr(start, end - start), small, x,
                         std::round(top + 10 + lift), ink, clip);
    };
    for (size_t i = 0; i < text.size();) {
        const platform::Utf8Step step = platform::utf8_decode(text, i);
        const float w = canvas.fonts.glyph_advance(UI_FONT, false, step.cp, small).advance;
        // The test for i > start puts at least one character on each line, so one wider than the
        // wrap width doesn't cause an empty line.
        if (i > start && width + w > wrap) {
            flush(i);
            ++line;
            start = i;
            width = 0;
        }
        width += w;
        i += step.len;
    }
    if (start < text.size()) flush(text.size());
    if (problem) draw_warning_icon(canvas, ink, clip, left + 6, a.y + 4 + 10);
}

// Measures before it paints: the line count can change the message box's height, which moves the
// other parts, so the layout is taken again once the count is settled.
void App::draw_commit_panel(render::Canvas& canvas) {
    CommitPanel& panel = commit_panel;
    const render::Rect side = layout.sidebar;
    const bool focused = focus == Focus::GitPanelField;

    // 1-2. The message's lines; a new count eases the box to its new height
    // from the height on screen now.
    Instant now = shell::monotonic_now();
    {
        // The layout as it stands before this frame's line count is applied, needed both for the
        // wrap width and for the height to animate from.
        const CommitPanelLayout before = commit_panel_layout(now);
        const float wrap = std::max(before.message_box.width - 2 * message_padding(*this), 0.0f);
        const CommitMessageLayout probe = lay_out_message(*this, canvas, wrap, focused);
        const uint32_t lines = uint32_t(probe.lines.size());
        if (lines != panel.message_lines) {
            // Taking the height on screen, even in the middle of an earlier animation, avoids a
            // jump when lines are added in quick succession.
            const float start = before.message_box.height;
            panel.message_lines = lines;
            panel.message_height = CommitPanel::HeightAnimation{start, start_animation(*this, MESSAGE_HEIGHT_DURATION)};
        }
    }
    if (panel.message_height && panel.message_height->animation.expired(now)) panel.message_height.reset();
    const CommitPanelLayout parts = commit_panel_layout(now);
    const float wrap = std::max(parts.message_box.width - 2 * message_padding(*this), 0.0f);
    // Laid out again at the width of the final layout, since that is the box the text is painted
    // in and the probe served only to count lines.
    const CommitMessageLayout message = lay_out_message(*this, canvas, wrap, focused);

    // Hits gather in a local list and replace the panel's at the end, so the panel's own list is
    // not half filled during the paint.
    std::vector<CommitHit> painted;
    // 4. Header buttons.
    draw_header_buttons(*this, canvas, parts, side, painted);

    // 5-6. The list's state.
    if (!git.status) {
        if (git.status_error)
            draw_commit_panel_message(*this, canvas, parts,
                                      i18n::format_message_current("git-commit-view-problem",
                                                                   i18n::MessageArgs().set("problem", *git.status_error)),
                                      true);
        else
            draw_commit_panel_message(*this, canvas, parts, ZAND_CACHED_MESSAGE("git-commit-view-loading"), false);
    } else if (git.status->entries.empty()) {
        // The empty state is placed within the sidebar below its header and not within the change
        // list's area. The height stops at zero for a very low window.
        const render::Rect rect{side.x, PANEL_TOP, side.width, std::max(side.y + side.height - PANEL_TOP, 0.0f)};
        draw_wrapped_text(*this, canvas, {render::intersect_clip(canvas.clip, rect), rect},
                          ZAND_CACHED_MESSAGE("git-commit-view-empty"),
                          ZAND_CACHED_MESSAGE("git-commit-view-empty-detail"));
    } else {
        draw_change_list(*this, canvas, parts, painted);
    }
    {
        const size_t rows = git.status ? commit_list_build()->rows.size() : 0;
        const float h = parts.change_list.height;
        // When the rows don't fit, the content is one row taller than they are, so the last row
        // can be scrolled clear of the bottom edge: 30 rows that overflow count as 31. Rows that
        // fit give exactly the list's height.
        const float content = ROW * float(rows) > h ? h + std::max((float(rows) + 1) * ROW - h, 0.0f) : h;
        draw_scrollbar(*this, canvas, CHANGE_LIST_SCROLL_AREA, git.status_generation, parts.change_list,
                       panel.scroll, content);
    }

    // 7-8. Banners.
    if (git.status && parts.operation_banner && git.status->operation)
        draw_operation_banner(*this, canvas, parts, side, painted);
    // The layout may reserve the bar while no commit is found to show, and then nothing is painted
    // and no undo hit is recorded.
    if (parts.undo_banner)
        if (const git::LastCommitInfo* commit = undo_banner_commit(*this))
            draw_undo_banner(*this, canvas, parts, side, *commit, painted);

    // 9-10. The message and the buttons.
    draw_message_box(*this, canvas, parts, message, focused);
    draw_commit_buttons(*this, canvas, parts, side, painted);

    // 11.
    panel.hits = std::move(painted);
    // Must be set together with the hits: it names the status generation whose rows they point at.
    panel.painted_generation = git.status_generation;
}

} // namespace zand::app
