// App::draw_find_bar: the find and replace bar at the top right of the
// editor area, over the window's find state.

#include "zand-app/editor/paint/find_bar.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/find_bar_layout.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/floating_box.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zand::app {

namespace {

using render::line_shape;

// The values are indices: into the tooltip table, into the rectangles of `find_bar_control_rect`,
// and in the pointer target that `hovered` compares. A new or moved control has to be changed in
// the enum and in both lists alike.
enum FindBarControl : uint8_t {
    REPLACE_TOGGLE = 0,
    MATCH_CASE = 1,
    WHOLE_WORD = 2,
    USE_REGEX = 3,
    PREVIOUS = 4,
    NEXT = 5,
    FILTER_LINES = 6,
    CLOSE = 7,
    REPLACE = 8,
    REPLACE_ALL = 9,
};

// `Command::None` means that no command's keys are added to the label; the close button still gets
// its key from `find_bar_tooltip`.
struct ControlSpec {
    std::string_view message;
    Command command;
};

// The buttons' tooltips, with the keys of the commands they stand for.
constexpr std::array<ControlSpec, FIND_BAR_CONTROLS> CONTROLS = {{
    {"workspace-find-toggle-replace", Command::None},
    {"workspace-find-match-case", Command::ToggleCaseSensitive},
    {"workspace-find-whole-word", Command::ToggleWholeWord},
    {"workspace-find-use-regex", Command::ToggleRegex},
    {"workspace-find-previous", Command::FindPrevious},
    {"workspace-find-next", Command::FindNext},
    {"workspace-find-filter-lines", Command::ShowOnlyMatchingLines},
    {"workspace-find-close", Command::None},
    {"workspace-find-replace", Command::ReplaceOne},
    {"workspace-find-replace-all", Command::ReplaceAll},
}};

// Both rows have this height, and the fields of both start at the same x, to the right of the
// replace toggle.
constexpr float ROW_HEIGHT = 36;
constexpr float FIELD_X = 36;
// The part of the first row the buttons keep; what is left is the query's.
constexpr float BUTTONS_WIDTH = 245;
// Space between the end of the query field and the count label.
constexpr float LABEL_GAP = 10;
// The replace field leaves room for its two buttons.
constexpr float REPLACE_FIELD_RESERVE = 100;
// Taller than one row by more than its edge: the replace row is open.
constexpr float ONE_ROW_LIMIT = 37;
// The rule between the rows starts at 36 and is 42 shorter than the bar, so it ends 6 px before
// the right edge.
constexpr float RULE_RESERVE = 42;
// The x counts from the bar's right edge. 10 above and 16 high leaves 10 below in a row of 36, so
// the divider is centred.
constexpr float DIVIDER_X = 114, DIVIDER_Y = 10, DIVIDER_HEIGHT = 16;
constexpr float CHEVRON_STROKE = 1.2f;
constexpr float ICON_STROKE = 1.25f;
// A count from this on is shown as "at least".
constexpr uint64_t COUNT_SHOWN_AS_MORE = 10'000;

// Compares with the target the frame already holds instead of testing the pointer against
// rectangles, so at most one control of the bar is hovered at a time.
bool hovered(const App& app, uint8_t control) {
    return app.frame.hover_target == PointerTarget{PointerTargetKind::FindBarButton, control};
}

// Hands the rectangle back unchanged and writes its middle to `cx` and `cy`, for the icons drawn
// around that point.
render::Rect centre_box(const render::Rect& r, float& cx, float& cy) {
    cx = r.x + r.width / 2;
    cy = r.y + r.height / 2;
    return r;
}

// The count label's text, none when there is nothing to say.
std::optional<std::string> count_label(const FindState& find) {
    // The order matters: an invalid pattern hides any count, a count is shown even while the
    // search goes on, and only without matches does the query's emptiness decide between no label
    // and a message.
    if (find.regex_error) return i18n::format_message_current("workspace-find-regex-invalid", {});
    const std::string_view searching = find.searching ? "…" : "";
    const bool more = find.capped || find.match_count >= COUNT_SHOWN_AS_MORE;
    // `current` counts from 0 and the label from 1: current 2 of 10,000 matches reads "3/10000+",
    // with "…" after it while the search is still running.
    if (find.match_count > 0 && find.current)
        return std::to_string(*find.current + 1) + "/" + std::to_string(find.match_count) +
               (more ? "+" : "") + std::string(searching);
    // Matches are known but none is the current one, so only their number is shown.
    if (find.match_count > 0)
        return i18n::format_message_current(
                   "workspace-find-count",
                   i18n::MessageArgs().set("count", find.match_count).set("more", more ? "+" : "")) +
               std::string(searching);
    // An empty query has no result to report, so it gets no label and the field keeps the full
    // width.
    if (!find.query_not_empty) return std::nullopt;
    return i18n::format_message_current(
        find.searching ? "workspace-find-searching" : "workspace-find-no-results", {});
}

// Filtering needs the lines of a text the window holds, and an editor
// taking the keys.
bool filter_lines_enabled(const App& app) {
    // Without an active document only the two focus conditions decide.
    const editor::Document* doc = app.active_document();
    if (doc && doc->text().is_large()) return false;
    return !app.preview_takes_input() && !app.markdown_preview_focused();
}

void stroke(render::Canvas& canvas, std::span<const render::Shape> shapes, const render::Color& color,
            float width) {
    canvas.stroke_shapes(shapes, color, canvas.clip, width);
}

} // namespace

// An index past the last control gives an empty rectangle, not an out-of-range read.
render::Rect find_bar_control_rect(const render::Rect& bar, uint8_t index) {
    // Painting, hover and presses share one layout.
    const FindBarLayout l = find_bar_layout(bar);
    // In the order of `FindBarControl`; a swap here would put one button's hover, icon and press
    // area on another's place.
    const std::array<render::Rect, FIND_BAR_CONTROLS> rects = {
        l.toggle_replace, l.match_case,   l.whole_word, l.use_regex, l.previous_match,
        l.next_match,     l.filter_lines, l.close,      l.replace,   l.replace_all,
    };
    return index < FIND_BAR_CONTROLS ? rects[index] : render::Rect{};
}

// The text is the label alone, or label, tab character and keys for the controls handled here.
// Other controls with a command leave the joining to `command_tooltip`.
std::string find_bar_tooltip(const App&, uint8_t index) {
    if (index >= FIND_BAR_CONTROLS) return {};
    const ControlSpec& c = CONTROLS[index];
    const std::string label = i18n::format_message_current(c.message, {});
    // Stepping and closing show the keys of the find field, whatever the
    // commands are bound to.
    if (index == PREVIOUS || index == NEXT || index == CLOSE) {
        // Enter steps to the next match, Shift+Enter to the previous one, and Esc closes.
        const KeyChord chord = index == CLOSE
                                   ? KeyChord::of_key(ChordKey::Esc, 0)
                                   : KeyChord::of_key(ChordKey::Enter, index == PREVIOUS ? CHORD_SHIFT : 0);
        return label + '\t' + chord.label();
    }
    return c.command == Command::None ? label : command_tooltip(label, c.command);
}

// Paints from back to front: the box first, then the parts on it, each hover box before its icon.
// The count label comes before the query field because its width decides how much room the field
// has left.
void App::draw_find_bar(render::Canvas& canvas) {
    const Rect bar = layout.find_bar;
    // A height of 0 means there is no bar to paint.
    if (!(bar.height > 0)) return;
    const render::Theme& t = *theme;
    const float x = bar.x, y = bar.y, w = bar.width;
    // In a bar 400 wide the query area is 400 - 245 = 155 and ends at x + 191. A bar narrower than
    // the buttons' share gets a width of 0, never a negative one.
    const float query_right = x + FIELD_X + std::max(w - BUTTONS_WIDTH, 0.0f);
    // At 400 wide the replace field gets 300. The width also serves as the switch: in a bar of 100
    // or less it is 0, so the replace row isn't painted even if the bar is tall enough.
    const float replace_width = bar.height > ONE_ROW_LIMIT ? std::max(w - REPLACE_FIELD_RESERVE, 0.0f) : 0.0f;
    const bool replace_open = replace_width > 0;
    const bool matches = find.match_count > 0;

    // 1. The box.
    draw_floating_box(*this, canvas, bar);

    // 2. The replace toggle: ">" closed, "v" open.
    {
        const Rect r = find_bar_control_rect(bar, REPLACE_TOGGLE);
        if (hovered(*this, REPLACE_TOGGLE)) draw_hover_box(*this, canvas, r, canvas.clip);
        const float cx = x + 18, cy = y + 18;
        const std::array closed{line_shape(cx - 2, cy - 4, cx + 2, cy),
                                line_shape(cx + 2, cy, cx - 2, cy + 4)};
        const std::array open{line_shape(cx + 4, cy - 2, cx, cy + 2), line_shape(cx, cy + 2, cx - 4, cy - 2)};
        stroke(canvas,
               replace_open ? std::span<const render::Shape>(open) : std::span<const render::Shape>(closed),
               t.color(ThemeSlot::TextSecondary), CHEVRON_STROKE);
    }

    // 3. The count label, right-aligned to the end of the query area.
    float field_right = query_right;
    if (std::optional<std::string> label = count_label(find)) {
        const float small = fonts.ui_font_size_small;
        const float width = canvas.fonts.text_width(render::SLOT_INTERFACE, *label, small);
        // Red for an invalid pattern, or for a query whose search has ended without a match; while
        // the search still runs the label stays dim, so it doesn't flash red on each new query.
        const bool alarm = find.regex_error || (!matches && !find.searching && find.query_not_empty);
        // The clip is the query area, so in a narrow bar a long label is cut at its left and
        // doesn't run over the replace toggle.
        const Rect clip{x + FIELD_X, y, std::max(w - BUTTONS_WIDTH, 0.0f), ROW_HEIGHT};
        canvas.draw_text(render::SLOT_INTERFACE, false, false, *label, small, query_right - width,
                         ui_text_baseline(*this, y + ROW_HEIGHT / 2, small),
                         t.color(alarm ? ThemeSlot::Error : ThemeSlot::TextDim), clip);
        // With a query area of 155 and a label 50 wide, the field keeps 155 - 50 - 10 = 95.
        field_right = query_right - width - LABEL_GAP;
    }

    // 4. The query field, taken out of the window while it paints so that
    // painting can read the rest of it.
    std::optional<Rect> caret;
    {
        // Until the text is moved back below, `find.query` is in a moved-from state: code that
        // paints the field must use the local one, and a return in between would lose what the
        // user typed.
        TextField query = std::move(find.query);
        const std::string placeholder = i18n::format_message_current("workspace-find-placeholder", {});
        caret = draw_text_field(*this, canvas,
                                {x + FIELD_X, y, std::max(field_right - x - FIELD_X, 0.0f), ROW_HEIGHT},
                                query, placeholder, focus == Focus::FindField);
        find.query = std::move(query);
    }

    // 5. The option toggles.
    auto toggle = [&](uint8_t control, bool on) {
        return SearchToggle{find_bar_control_rect(bar, control), on ? ToggleState::On : ToggleState::Off,
                            hovered(*this, control)};
    };
    draw_search_toggles(*this, canvas,
                        {toggle(MATCH_CASE, find.match_case), toggle(WHOLE_WORD, find.whole_word),
                         toggle(USE_REGEX, find.regex)},
                        bar);

    // 6. The divider before the navigation buttons.
    canvas.fill_rect_in_clip({x + w - DIVIDER_X, y + DIVIDER_Y, 1, DIVIDER_HEIGHT},
                             t.color(ThemeSlot::BoxRing), {}, canvas.clip);

    // 7. Previous and next, alive only with matches.
    const render::Color& match_ink = t.color(matches ? ThemeSlot::TextSecondary : ThemeSlot::TextDim);
    // y grows downwards, so with dy = 2 the middle point lies above the ends and the chevron
    // points up, for previous; -2 turns it down, for next.
    for (uint8_t control : {PREVIOUS, NEXT}) {
        float cx = 0, cy = 0;
        const Rect r = centre_box(find_bar_control_rect(bar, control), cx, cy);
        // Without matches the buttons show no hover box, to go with their dim ink.
        if (matches && hovered(*this, control)) draw_hover_box(*this, canvas, r, canvas.clip);
        const float dy = control == PREVIOUS ? 2 : -2;
        const std::array chevron{line_shape(cx - 4, cy + dy, cx, cy - dy),
                                 line_shape(cx, cy - dy, cx + 4, cy + dy)};
        stroke(canvas, chevron, match_ink, CHEVRON_STROKE);
    }

    // 8. Filter lines.
    {
        const bool enabled = filter_lines_enabled(*this);
        float cx = 0, cy = 0;
        const Rect r = centre_box(find_bar_control_rect(bar, FILTER_LINES), cx, cy);
        // The fill follows the option alone, so an active filter stays visible as on while the
        // button is disabled; only the hover box and the ink depend on `enabled`.
        if (find.filter_lines)
            canvas.fill_rect_in_clip(r, t.color(ThemeSlot::SelectionFocused),
                                     {HOVER_BOX_RADIUS, HOVER_BOX_RADIUS, HOVER_BOX_RADIUS, HOVER_BOX_RADIUS},
                                     canvas.clip);
        if (enabled && hovered(*this, FILTER_LINES)) draw_hover_box(*this, canvas, r, canvas.clip);
        const std::array funnel{line_shape(cx - 6, cy - 5, cx + 6, cy - 5),
                                line_shape(cx - 6, cy - 5, cx - 1.5f, cy + 0.5f),
                                line_shape(cx + 6, cy - 5, cx + 1.5f, cy + 0.5f),
                                line_shape(cx - 1.5f, cy + 0.5f, cx - 1.5f, cy + 5.5f),
                                line_shape(cx + 1.5f, cy + 0.5f, cx + 1.5f, cy + 4),
                                line_shape(cx + 1.5f, cy + 4, cx - 1.5f, cy + 5.5f)};
        // Disabled is tested first and so wins over the accent of an active filter.
        const ThemeSlot ink = !enabled            ? ThemeSlot::TextDim
                              : find.filter_lines ? ThemeSlot::Accent
                                                  : ThemeSlot::TextSecondary;
        stroke(canvas, funnel, t.color(ink), ICON_STROKE);
    }

    // 9. Close.
    {
        float cx = 0, cy = 0;
        const Rect r = centre_box(find_bar_control_rect(bar, CLOSE), cx, cy);
        if (hovered(*this, CLOSE)) draw_hover_box(*this, canvas, r, canvas.clip);
        const std::array cross{line_shape(cx - 3.5f, cy - 3.5f, cx + 3.5f, cy + 3.5f),
                               line_shape(cx - 3.5f, cy + 3.5f, cx + 3.5f, cy - 3.5f)};
        stroke(canvas, cross, t.color(ThemeSlot::TextSecondary), ICON_STROKE);
    }

    // 10. The replace row.
    if (replace_open) {
        canvas.fill_rect_in_clip({x + FIELD_X, y + ROW_HEIGHT, std::max(w - RULE_RESERVE, 0.0f), 1},
                                 t.color(ThemeSlot::BoxRing), {}, canvas.clip);
        // Moved out and back like the query above, with the same rule against leaving in between.
        TextField replace = std::move(find.replace);
        const std::string placeholder =
            i18n::format_message_current("workspace-find-replace-placeholder", {});
        std::optional<Rect> replace_caret =
            draw_text_field(*this, canvas, {x + FIELD_X, y + ROW_HEIGHT, replace_width, ROW_HEIGHT}, replace,
                            placeholder, focus == Focus::ReplaceField);
        find.replace = std::move(replace);
        // The query field's caret has precedence; the replace field's is taken only when the query
        // field returned none.
        if (!caret) caret = replace_caret;
        for (uint8_t control : {REPLACE, REPLACE_ALL}) {
            float cx = 0, cy = 0;
            const Rect r = centre_box(find_bar_control_rect(bar, control), cx, cy);
            // Replacing needs a match, so these two buttons share the ink and the hover condition
            // of previous and next.
            if (matches && hovered(*this, control)) draw_hover_box(*this, canvas, r, canvas.clip);
            draw_replace_icon(canvas, control == REPLACE_ALL, match_ink, canvas.clip, cx, cy);
        }
    }

    // 11. The input method's cursor area follows the field with the caret.
    if (caret) frame.ime_area = ImeArea{caret->x, caret->y, caret->width, caret->height};
}

} // namespace zand::app
