// App::draw_hunk_popup: one change of the active document against HEAD,
// with its old lines.

#include "zand-app/git/change_popup_view.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/change_popup_view.h"
#include "zand-app/git/changes.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-core/display_width.h"
#include "zand-editor/document.h"
#include "zand-git/change_markers.h"
#include "zand-i18n/format_message.h"
#include "zand-pty/wire_types.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"
#include "zand-syntax/lexer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr uint8_t EDITOR_FONT = render::SLOT_MONOSPACE;

// The popup's box, left of the blame column and within the text area.
constexpr float GUTTER_GAP = 2;
// Kept free right of the popup when its width is limited. The body's clip subtracts it too, where
// it covers TEXT_PADDING on both sides and leaves 8 pixels at the right edge.
constexpr float RIGHT_ROOM = 16;
constexpr float MIN_WIDTH = 360;
// A minimum: draw_hunk_popup rounds it up to whole editor rows, so at a line height of 20 the
// header is 2 rows, 40 pixels.
constexpr float HEADER_HEIGHT = 30;
constexpr float TEXT_PADDING = 8;
constexpr float CONTENT_ROOM = 24;
constexpr float BODY_RADIUS = 8;

// Header: the bar, the title, the base label and the toolbar.
constexpr float BAR_X = 12, BAR_WIDTH = 3, BAR_HEIGHT = 12, BAR_RADIUS = 1.5f;
constexpr float TITLE_X = 23;
constexpr float LABEL_GAP = 10;
constexpr float TOOLBAR_RIGHT = 6;
constexpr float POSITION_GAP = 4;
// The header's fixed widths besides its three labels: the gaps around them
// and the room the toolbar takes.
constexpr float HEADER_FIXED = TITLE_X + LABEL_GAP + 24 + 144 + 30;

constexpr float BUTTON_SIZE = 24;
constexpr float BUTTON_STEP = 26;
constexpr float BUTTON_RADIUS = 6;
constexpr float SEPARATOR_STEP = 10;
constexpr float SEPARATOR_HEIGHT = 14;

// Row contents.
constexpr float LINE_NUMBER_END = 18;
constexpr float MARKER_FROM = 7, MARKER_TO = 13, MARKER_STROKE = 1.25f;
constexpr float CHANGE_MIN_WIDTH = 2, CHANGE_INSET = 2, CHANGE_RADIUS = 3;

// Offsets from a group's fill slot (added, deleted or modified) to its other colours. They are
// added to a ThemeSlot, so the order of the slots within each group must match them.
constexpr size_t GROUP_BODY = 0, GROUP_CHANGE = 1, GROUP_MARK = 3;

// Stands for a document in no listed language.
constexpr uint8_t NO_LANGUAGE = UINT8_MAX;

// The value travels as the `kind` of a recorded button and of the hover target, so drawing and
// pointer handling must agree on it.
enum ToolKind : uint8_t {
    TOOL_PREVIOUS = 0,
    TOOL_NEXT = 1,
    TOOL_REVERT = 2,
    TOOL_COMPARE = 3,
    TOOL_CLOSE = 4
};

render::CornerRadii corners(float r) {
    return {r, r, r, r};
}

// Columns of the first `count` chars, with tab stops and wide chars.
uint64_t prefix_columns(std::u32string_view chars, uint64_t count, uint64_t tab_width) {
    // A tab's width depends on the column it starts at, so widths are summed from the line's
    // start. With tab stops every 4 columns, the first two chars of "a<tab>b" give 1 + 3 = 4. A
    // count past the end gives the whole line's width.
    uint64_t column = 0;
    for (size_t i = 0; i < chars.size() && i < count; ++i)
        column += core::char_display_width(chars[i], column, tab_width);
    return column;
}

// The old lines' rows: split, compared with the new lines and lexed as if
// they stood in place of the hunk.
ChangePopupModel build_model(editor::Document& doc, const core::DiffHunk& hunk, std::string_view head_text,
                             const ChangePopupKey& key) {
    ChangePopupModel model;
    model.key = key;
    model.lexed = true;
    // The inner minimum keeps a reversed range from wrapping around: it counts as zero lines. The
    // empty model returned then has `lexed` set, so it stays cached.
    const uint64_t old_count = hunk.old_end - std::min(hunk.old_start, hunk.old_end);
    if (old_count == 0) return model;
    std::string old_text = line_range_text(head_text, hunk.old_start, hunk.old_end);

    std::vector<std::vector<std::pair<uint64_t, uint64_t>>> changed;
    // A pure deletion has no new lines to compare with, so its rows get no marks for changed
    // parts.
    if (hunk.new_end > hunk.new_start) {
        const editor::DocumentText& text = doc.text();
        const uint64_t last = text.len_lines();
        // A line index at or past the line count stands for the end of the text. In a text of 10
        // lines, a hunk with new_end 10 reaches to len_chars().
        const uint64_t from = hunk.new_start >= last ? text.len_chars() : text.line_to_char(hunk.new_start);
        const uint64_t to = hunk.new_end >= last ? text.len_chars() : text.line_to_char(hunk.new_end);
        // The copy can yield nothing. The rows are then still built, just without marks for
        // changed parts.
        auto copy = doc.copy_range_capped(from, std::max(from, to));
        if (copy && *copy) changed = diff_two_texts(old_text, **copy);
    }

    // The old lines take the hunk's place, so lexing starts in the state the document has there,
    // for example inside a comment opened further up.
    syntax::LexState state = doc.lex_state_at(hunk.new_start);
    if (state == syntax::LEX_STATE_UNKNOWN) {
        // The rows are lexed from state 0 for now. The cleared flag makes draw_hunk_popup build
        // the model again on its next call, until the document knows the state.
        model.lexed = false;
        state = 0;
    }
    std::vector<char32_t> chars;
    std::string_view rest = old_text;
    // A final break makes no extra row: "a\nb\n" gives two rows, while an empty line between
    // breaks still gives one.
    while (!rest.empty() && model.rows.size() < CHANGE_POPUP_MAX_ROWS) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ChangePopupRow row;
        syntax::decode_line(line, chars);
        row.chars.assign(chars.begin(), chars.end());
        // A longer line keeps its chars but gets no tokens, and the lexer state passes over it
        // unchanged to the next row.
        if (chars.size() <= syntax::LEX_LINE_CHAR_LIMIT) {
            syntax::LexContext ctx(chars, doc.language(), &row.tokens);
            state = syntax::lex_chars(ctx, state);
        }
        // `changed` is indexed by old line. It may be shorter than the rows, and a row past its
        // end has no marks.
        if (model.rows.size() < changed.size()) row.changed = std::move(changed[model.rows.size()]);
        model.rows.push_back(std::move(row));
    }
    // Old lines without a row, which the popup announces in one closing line: 55 old lines with 40
    // rows kept leave 15.
    model.more = old_count > model.rows.size() ? old_count - model.rows.size() : 0;
    return model;
}

// Gathers an icon's lines and arcs so that one stroke call draws them in one colour and width.
// Shapes past the twelfth are dropped; the fullest icon, TOOL_COMPARE, uses 11, so a richer one
// needs a larger array.
struct Stroke {
    std::array<render::Shape, 12> shapes;
    size_t count = 0;
    void line(float x0, float y0, float x1, float y1) {
        if (count < shapes.size()) shapes[count++] = render::line_shape(x0, y0, x1, y1);
    }
    void arc(float cx, float cy, float r, float start, float end) {
        if (count < shapes.size()) shapes[count++] = render::arc_shape(cx, cy, r, start, end);
    }
    void draw(render::Canvas& canvas, const render::Color& colour, const render::Rect& clip,
              float width) const {
        canvas.stroke_shapes(std::span<const render::Shape>(shapes.data(), count), colour, clip, width);
    }
};

// Draws the icon centred on (bx, by). The two chevrons stroke themselves thinner and return; the
// other kinds break out of the switch to the shared stroke at the end.
void draw_tool_icon(render::Canvas& canvas, uint8_t kind, float bx, float by, const render::Color& colour,
                    const render::Rect& clip) {
    constexpr float PI = 3.14159265f, HALF_PI = PI / 2;
    constexpr float ARROW_STROKE = 1.2f, ICON_STROKE = 1.25f;
    Stroke s;
    switch (kind) {
    case TOOL_PREVIOUS:
        s.line(bx - 4, by + 2, bx, by - 2);
        s.line(bx, by - 2, bx + 4, by + 2);
        s.draw(canvas, colour, clip, ARROW_STROKE);
        return;
    case TOOL_NEXT:
        s.line(bx + 4, by - 2, bx, by + 2);
        s.line(bx, by + 2, bx - 4, by - 2);
        s.draw(canvas, colour, clip, ARROW_STROKE);
        return;
    case TOOL_REVERT:
        // From the lower right up, around a bevelled corner and left to the tip at (bx - 5, by -
        // 2), where the last two lines form the arrowhead.
        s.line(bx + 5, by + 5, bx + 5, by);
        s.line(bx + 5, by, bx + 4, by - 1.5f);
        s.line(bx + 4, by - 1.5f, bx + 2.5f, by - 2);
        s.line(bx + 2.5f, by - 2, bx - 5, by - 2);
        s.line(bx - 5, by - 2, bx - 2, by - 5);
        s.line(bx - 5, by - 2, bx - 2, by + 1);
        break;
    case TOOL_COMPARE: {
        // A rounded frame split down the middle, a dash in each half.
        const float x0 = bx - 6, y0 = by - 5.5f, x1 = bx + 6, y1 = by + 5.5f, r = 1.5f;
        s.line(x0 + r, y0, x1 - r, y0);
        // Angles are in radians with y growing downwards, so -HALF_PI points up and 0 points
        // right: this arc is the top right corner. The others follow clockwise.
        s.arc(x1 - r, y0 + r, r, -HALF_PI, 0);
        s.line(x1, y0 + r, x1, y1 - r);
        s.arc(x1 - r, y1 - r, r, 0, HALF_PI);
        s.line(x1 - r, y1, x0 + r, y1);
        s.arc(x0 + r, y1 - r, r, HALF_PI, PI);
        s.line(x0, y1 - r, x0, y0 + r);
        s.arc(x0 + r, y0 + r, r, -PI, -HALF_PI);
        s.line(bx, y0, bx, y1);
        s.line(bx - 3.5f, by, bx - 2.5f, by);
        s.line(bx + 2.5f, by, bx + 3.5f, by);
        break;
    }
    // TOOL_CLOSE lands here; so would a new kind without a case of its own, drawn as a cross.
    default:
        s.line(bx - 3.5f, by - 3.5f, bx + 3.5f, by + 3.5f);
        s.line(bx - 3.5f, by + 3.5f, bx + 3.5f, by - 3.5f);
        break;
    }
    s.draw(canvas, colour, clip, ICON_STROKE);
}

} // namespace

// Draws one button with its right edge at `x` and moves `x` left for the next, so callers go from
// right to left. A button at the end of its range is drawn faint and not recorded, so it has no
// box among `buttons`.
void draw_popup_tool_button(App& app, const PopupToolbar& toolbar, render::Canvas& canvas, float& x,
                            uint8_t kind) {
    const render::Theme& t = *app.theme;
    const render::Rect box{x - BUTTON_SIZE, toolbar.centre_y - BUTTON_SIZE / 2, BUTTON_SIZE, BUTTON_SIZE};
    // Moved before the enabled check, so that a disabled button keeps its place and the others
    // don't shift while stepping through the changes.
    x -= BUTTON_STEP;
    const float bx = box.x + BUTTON_SIZE / 2, by = toolbar.centre_y;
    bool enabled = true;
    if (kind == TOOL_PREVIOUS) enabled = toolbar.hunk_index > 0;
    // Adding to the index avoids a wrap that `hunk_count - 1` would have at zero. With 3 changes,
    // index 2 gives 3 < 3, and the button is off.
    if (kind == TOOL_NEXT) enabled = toolbar.hunk_index + 1 < toolbar.hunk_count;
    if (!enabled) {
        render::Color faint = t.color(ThemeSlot::TextDim);
        faint.a *= 0.5f;
        draw_tool_icon(canvas, kind, bx, by, faint, toolbar.clip);
        return;
    }
    const bool hovered =
        app.frame.hover_target == PointerTarget{PointerTargetKind::ChangePopupButton, kind, 0};
    if (hovered)
        canvas.fill_rect_in_clip(box, t.color(ThemeSlot::HoverFill), corners(BUTTON_RADIUS), toolbar.clip);
    draw_tool_icon(canvas, kind, bx, by, t.color(hovered ? ThemeSlot::Text : ThemeSlot::TextSecondary),
                   toolbar.clip);
    // `buttons` may be null for a caller that wants the drawing without hit boxes.
    if (toolbar.buttons) toolbar.buttons->push_back({box, kind});
}

// After a button, `x` lies 2 pixels left of its box. The line covers x - 4 to x - 3, and the next
// button ends at x - 10, which puts the line about midway.
void draw_popup_tool_separator(App& app, const PopupToolbar& toolbar, render::Canvas& canvas, float& x) {
    canvas.fill_rect_in_clip({x - 4, toolbar.centre_y - SEPARATOR_HEIGHT / 2, 1, SEPARATOR_HEIGHT},
                             app.theme->color(ThemeSlot::Separator), {}, toolbar.clip);
    x -= SEPARATOR_STEP;
}

// Copies the lines from `first` up to but not including `end`, counted from 0, with CR LF turned
// into LF. For "a\r\nb\nc", 0 to 2 gives "a\nb\n" and 2 to 3 gives "c", still without a break. A
// range past the end yields what lines there are.
std::string line_range_text(std::string_view text, uint64_t first, uint64_t end) {
    std::string out;
    uint64_t line = 0;
    size_t at = 0;
    while (line < end && at < text.size()) {
        size_t stop = text.find('\n', at);
        bool has_break = stop != std::string_view::npos;
        if (!has_break) stop = text.size();
        if (line >= first) {
            // `stop > at` keeps the look back inside this line; for a break at the very start of
            // the text, `stop - 1` would wrap. A CR on a last line without a break is content and
            // stays.
            size_t content_end = has_break && stop > at && text[stop - 1] == '\r' ? stop - 1 : stop;
            out.append(text.substr(at, content_end - at));
            if (has_break) out.push_back('\n');
        }
        at = has_break ? stop + 1 : text.size();
        ++line;
    }
    return out;
}

void App::draw_hunk_popup(render::Canvas& canvas) {
    // Cleared before any early return, so that a popup not painted this time leaves no box or
    // buttons from the last frame.
    change_popup_view.shown = false;
    change_popup_view.buttons.clear();
    if (!change_markers.popup) return;
    const git::ChangePopup& anchor = *change_markers.popup;
    editor::Document* doc = active_document();
    // The anchor belongs to one document. While another is active the popup isn't painted, but the
    // anchor stays.
    if (!doc || doc->id != anchor.document_id || !doc->path) return;
    const core::LineDiff& hunks = change_markers.hunks_of(doc->id);
    if (anchor.hunk_index >= hunks.size()) return;
    const core::DiffHunk& hunk = hunks[anchor.hunk_index];
    auto head = change_markers.head_texts.find(doc->path->string());
    if (head == change_markers.head_texts.end() || !head->second) return;
    const float L = fonts.editor_line_height;
    const float C = editor_char_width;
    // Also turns away a NaN; the row counts below divide by this height.
    if (!(L > 0)) return;

    // What the rows are built from. A field missing here would leave old rows on screen after that
    // input changed.
    ChangePopupKey key{doc->id,
                       doc->version(),
                       hunk.old_start,
                       hunk.old_end,
                       hunk.new_start,
                       hunk.new_end,
                       syntax::language_position(doc->language()).value_or(NO_LANGUAGE),
                       change_markers.generation};
    // A model lexed from a guessed state is rebuilt even when its key still matches.
    if (!change_popup_view.model || change_popup_view.model->key != key || !change_popup_view.model->lexed) {
        change_popup_view.model =
            std::make_shared<const ChangePopupModel>(build_model(*doc, hunk, *head->second, key));
        ++change_popup_view.model_builds;
    }
    const ChangePopupModel& model = *change_popup_view.model;
    const render::Theme& t = *theme;
    const Rect& gutter = layout.gutter;
    const Rect& text = layout.text_area;
    const float blame_width = blame_column_width();
    const uint64_t tab_width = document_tab_width(*doc);
    const bool old_empty = hunk.old_end <= hunk.old_start;
    const bool new_empty = hunk.new_end <= hunk.new_start;
    const ThemeSlot group = old_empty   ? ThemeSlot::AddedFill
                            : new_empty ? ThemeSlot::DeletedFill
                                        : ThemeSlot::ModifiedFill;

    // Labels, measured at the small size.
    const float small = fonts.ui_font_size_small;
    // An addition counts its new lines, anything else its old ones: 3 lines replaced by 5 are
    // titled with 3.
    const uint64_t count = old_empty ? hunk.new_end - hunk.new_start : hunk.old_end - hunk.old_start;
    std::string title = i18n::format_message_current(old_empty   ? "git-change-popup-added"
                                                     : new_empty ? "git-change-popup-deleted"
                                                                 : "git-change-popup-modified",
                                                     i18n::MessageArgs().set("count", double(count)));
    std::string base = old_empty ? i18n::format_message_current("git-change-popup-not-in-head")
                                 : short_head_id(change_markers).value_or("HEAD");
    std::string position = fmt::format("{} / {}", anchor.hunk_index + 1, hunks.size());
    auto measure = [&](std::string_view s) { return canvas.fonts.text_width(UI_FONT, s, small); };
    const float title_width = measure(title), base_width = measure(base), position_width = measure(position);

    // Geometry.
    const float x0 = gutter.x + blame_width + GUTTER_GAP;
    // Whole rows, so that the popup's lines fall on the same row grid as the document's text.
    const uint64_t header_rows = uint64_t(std::ceil(HEADER_HEIGHT / L));
    const uint64_t total_rows = header_rows + model.rows.size() + (model.more > 0 ? 1 : 0);
    std::array<std::u32string_view, CHANGE_POPUP_MAX_ROWS> lines{};
    for (size_t i = 0; i < model.rows.size() && i < lines.size(); ++i)
        lines[i] = model.rows[i].chars;
    const uint64_t widest = core::widest_line_columns(
                                std::span(lines.data(), std::min(model.rows.size(), lines.size())), tab_width)
                                .value_or(0);
    // The old text starts where the document's own text does, not at the popup's left edge, hence
    // the shift from x0. With x0 58, text.x 100 and 40 columns of 8 pixels: 320 + 100 + 8 + 24 -
    // 58 = 394.
    const float content = float(widest) * C + text.x + TEXT_PADDING + CONTENT_ROOM - x0;
    const float header = HEADER_FIXED + title_width + base_width + position_width;
    // The room in the text area is applied last and wins over MIN_WIDTH, so a narrow window gives
    // a popup under 360 pixels.
    const float W = std::min(std::max({content, header, MIN_WIDTH}), text.x + text.width - RIGHT_ROOM - x0);
    if (!(W > 0)) return;

    // Vertical anchor, in visual rows.
    const editor::VisualRowMap& rows = doc->rows();
    const uint64_t line_count = doc->text().len_lines();
    const uint64_t last_line = line_count - 1;
    auto row_after = [&](uint64_t line) { return rows.row_of_line(line) + 1 + rows.extra_rows_of(line); };
    const int64_t first = int64_t(rows.row_of_line(std::min(anchor.first_line, last_line)));
    int64_t after = first;
    if (anchor.end_line > anchor.first_line)
        after = int64_t(row_after(std::min(anchor.end_line, line_count) - 1));
    else if (anchor.first_line > last_line)
        after = int64_t(row_after(last_line));
    const float scroll = std::max(doc->scroll_y, 0.0f);
    // Rows that are wholly visible, the end excluded: scrolled by 2.5 rows, with a height of 400
    // and rows of 20, these are 3 and 22.
    const int64_t visible_first = int64_t(std::ceil(scroll));
    const int64_t visible_last = int64_t(std::floor(text.height / L + scroll));
    // Signed, because `first - R` goes below zero near the top of the document.
    const int64_t R = int64_t(total_rows);
    // Below the change if it fits, else above it, else pushed up from the bottom but never above
    // the first visible row, so the header stays in view. With rows 3 to 22 visible: 6 rows after
    // row 10 start at 10; a change at 17 to 20 puts them at 11; 15 rows for a change at 12 to 14
    // start at 7.
    int64_t start = 0;
    if (after + R <= visible_last)
        start = after;
    else if (first - R >= visible_first)
        start = first - R;
    else
        start = std::max(std::min(after, visible_last - R), visible_first);
    const float y0 = text.y + (float(start) - scroll) * L;

    const Rect box{x0, y0 + 1, W, float(R) * L - 2};
    draw_card(canvas, t, box, t.color(ThemeSlot::PopupBackground));
    change_popup_view.shown = true;
    change_popup_view.rect = box;

    // Header.
    const float band = float(header_rows) * L;
    const float cy = y0 + band / 2;
    canvas.fill_rect_in_clip({x0 + BAR_X, cy - BAR_HEIGHT / 2, BAR_WIDTH, BAR_HEIGHT},
                             t.color(group + GROUP_MARK), corners(BAR_RADIUS), box);
    const float header_baseline = ui_text_baseline(*this, cy, small);
    canvas.draw_text(UI_FONT, false, false, title, small, x0 + TITLE_X, header_baseline,
                     t.color(ThemeSlot::Text), box);
    canvas.draw_text(UI_FONT, false, false, base, small, x0 + TITLE_X + title_width + LABEL_GAP,
                     header_baseline, t.color(ThemeSlot::TextDim), box);
    PopupToolbar toolbar{cy, anchor.hunk_index, hunks.size(), box, &change_popup_view.buttons};
    // The toolbar is laid out from the right edge inwards, so these calls run opposite to the
    // reading order. The cursor left at the end places the position label.
    float cursor = x0 + W - TOOLBAR_RIGHT;
    draw_popup_tool_button(*this, toolbar, canvas, cursor, TOOL_CLOSE);
    draw_popup_tool_separator(*this, toolbar, canvas, cursor);
    draw_popup_tool_button(*this, toolbar, canvas, cursor, TOOL_COMPARE);
    draw_popup_tool_button(*this, toolbar, canvas, cursor, TOOL_REVERT);
    draw_popup_tool_separator(*this, toolbar, canvas, cursor);
    draw_popup_tool_button(*this, toolbar, canvas, cursor, TOOL_NEXT);
    draw_popup_tool_button(*this, toolbar, canvas, cursor, TOOL_PREVIOUS);
    canvas.draw_text(UI_FONT, false, false, position, small, cursor - POSITION_GAP - position_width,
                     header_baseline, t.color(ThemeSlot::TextSecondary), box);

    // An addition has no old lines: the popup is its header alone.
    if (old_empty) return;

    // Body: the old lines on the group's fill.
    const float b0 = y0 + band;
    const float box_bottom = box.y + box.height;
    // The fill stops above the closing line and doesn't reach the card's bottom, so it needs no
    // rounded corners.
    if (model.more > 0) {
        canvas.fill_rect_in_clip({x0, b0, W, float(model.rows.size()) * L}, t.color(group + GROUP_BODY), {},
                                 box);
    } else {
        const float height = box_bottom - b0;
        canvas.fill_rect_in_clip({x0, b0, W, height}, t.color(group + GROUP_BODY), corners(BODY_RADIUS), box);
        // Squares off the fill's upper corners where it meets the header; the lower ones stay
        // round like the card's.
        canvas.fill_rect_in_clip({x0, b0, W, std::min(height, BODY_RADIUS)}, t.color(group + GROUP_BODY), {},
                                 box);
    }
    const Rect clip{text.x + TEXT_PADDING, y0 + 1, x0 + W - RIGHT_ROOM - text.x, float(R) * L - 2};
    const float ascent = editor_font_metrics.ascent, descent = editor_font_metrics.descent;
    const float text_x = text.x + TEXT_PADDING;
    for (size_t k = 0; k < model.rows.size(); ++k) {
        const ChangePopupRow& row = model.rows[k];
        const float y = b0 + float(k) * L;
        // Centres ascent plus descent in the row and rounds to a whole pixel. With a row of 20,
        // ascent 12 and descent 4, the baseline is at y + 14.
        const float baseline = std::round(y + (L - (ascent + descent)) / 2 + ascent);
        // Numbered as in HEAD, not as in the edited text: with old_start 9, the second row shows
        // 11.
        std::string number = fmt::format("{}", hunk.old_start + 1 + k);
        canvas.draw_text(EDITOR_FONT, false, false, number, fonts.editor_font_size,
                         gutter.x + gutter.width - LINE_NUMBER_END - float(number.size()) * C, baseline,
                         t.color(ThemeSlot::LineNumber), box);
        const std::array<render::Shape, 1> marker{render::line_shape(
            gutter.x + blame_width + MARKER_FROM, y + L / 2, gutter.x + blame_width + MARKER_TO, y + L / 2)};
        canvas.stroke_shapes(marker, t.color(group + GROUP_MARK), box, MARKER_STROKE);
        // The ranges count chars, so they are turned into columns to allow for tabs and wide
        // chars. An empty range still shows as a mark of CHANGE_MIN_WIDTH. The fills come before
        // the glyphs so that the text lies on top.
        for (auto [s, e] : row.changed) {
            const float from = text_x + float(prefix_columns(row.chars, s, tab_width)) * C;
            const float to = text_x + float(prefix_columns(row.chars, e, tab_width)) * C;
            canvas.fill_rect_in_clip(
                {from, y + CHANGE_INSET, std::max(to - from, CHANGE_MIN_WIDTH), L - 2 * CHANGE_INSET},
                t.color(group + GROUP_CHANGE), corners(CHANGE_RADIUS), clip);
        }
        draw_glyph_row(*this, canvas, row.chars, row.tokens, text_x, baseline, tab_width, clip, 0);
    }
    if (model.more > 0) {
        std::string more = i18n::format_message_current("git-change-popup-more-lines",
                                                        i18n::MessageArgs().set("count", double(model.more)));
        const float more_y = b0 + float(model.rows.size()) * L;
        canvas.draw_text(UI_FONT, false, false, more, small, text_x,
                         ui_text_baseline(*this, more_y + L / 2, small), t.color(ThemeSlot::TextDim), clip);
    }
}

} // namespace zand::app
