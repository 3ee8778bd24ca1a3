// draw_quick_open: the picker's card, its query field and its list of
// commands, files or symbols, or the places list it hosts. Rows are 24 px
// high and only the visible ones are painted; what a frame formats, matches
// or elides is kept in `App::quick_open_paint` for the next frame.

#include "zand-app/workspace/paint/quick_open_view.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/input/state/palette.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/workspace/state/quick_open_paint.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-navigation/outline_symbols.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"
#include "zand-workspace/line_column_suffix.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;

constexpr float CARD_RADIUS = 10;
constexpr float CARD_SHADOW_BLUR = 16;
constexpr float CARD_SHADOW_DROP = 4;
constexpr float FIELD_HEIGHT = 36;
// The field's 36 plus the 6 px gap above the list. LIST_MARGINS is this plus the 6 px below, so
// these three constants have to change together.
constexpr float LIST_TOP = 42;
constexpr float LIST_MARGINS = 48; // 6 px above the list and 6 below, below the field
constexpr float FIELD_LEFT = 40;   // the magnifier's room
// Taken off the query field's right end to leave room for the count. The count is not fitted to
// it: it is right-aligned and clipped to the whole field strip.
constexpr float COUNT_ROOM = 100;
constexpr float COUNT_RIGHT = 14;
constexpr float MAGNIFIER_X = 20;
constexpr float MAGNIFIER_RADIUS = 4.75f;
constexpr float MAGNIFIER_OFFSET = 1.5f;
// 5.75 / √2: the handle starts a pixel outside the circle on its diagonal.
constexpr float MAGNIFIER_HANDLE_START = 4.065864f;
constexpr float MAGNIFIER_HANDLE_END = 6;
constexpr float MAGNIFIER_STROKE = 1.5f;
constexpr float ROW_HEIGHT = 24;
constexpr float ROW_HIGHLIGHT_INSET = 6;
constexpr float ROW_HIGHLIGHT_RADIUS = 6;
constexpr float TEXT_LEFT = 40;
constexpr float ICON_LEFT = 14;
constexpr float ICON_HALF_HEIGHT = 7.5f;
constexpr float HINT_RIGHT = 14;
constexpr float FILE_RIGHT = 12;
constexpr float COMMAND_GAP = 16;
constexpr float FILE_GAP = 12;
constexpr float SECOND_TEXT_GAP = 8;
// The second text of a row needs more than this; at exactly 20 px it is left out, since too little
// of it would be readable.
constexpr float MIN_SECOND_TEXT_ROOM = 20;
// TEXT_LEFT plus 16: the name starts 40 px into the row, so taking 56 off its room ends it at
// least 16 px before the kind label.
constexpr float SYMBOL_NAME_RESERVE = 56;
// SECOND_TEXT_GAP before the container's name plus the same 16 px after it, before the kind label.
constexpr float SYMBOL_DETAIL_RESERVE = 24;
constexpr float PLACES_SLIDE = 4;
// Kept elisions before the memo starts over.
constexpr size_t ELISION_MEMO_LIMIT = 256;

// The numbers go into the key of the memoised count label, where Files with a match count uses its
// value plus 8. They must stay distinct from one another and from that sum.
enum class Mode : uint8_t { Files = 0, Commands = 1, Symbols = 2 };

// Looks at the first byte and nothing else, so an empty query, or one with a space before the '>',
// counts as a file query.
Mode mode_of(std::string_view query) {
    if (query.starts_with('>')) return Mode::Commands;
    if (query.starts_with('@')) return Mode::Symbols;
    return Mode::Files;
}

render::CornerRadii all_corners(float r) {
    return {r, r, r, r};
}

// Rectangles that do not meet give a width or height of zero, never a negative one, which is what
// for_each_row tests to skip a row.
render::Rect intersect(const render::Rect& a, const render::Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

const render::Color& color(const App& app, ThemeSlot slot) {
    return app.theme->color(slot);
}

float text_width(render::Canvas& canvas, std::string_view text, float size) {
    return canvas.fonts.text_width(UI_FONT, text, size);
}

// Draws `text` ending at `right`; returns its left edge.
float draw_right_aligned(render::Canvas& canvas, std::string_view text, float size, float right,
                         float baseline, const render::Color& colour, const render::Rect& clip) {
    const float left = right - text_width(canvas, text, size);
    canvas.draw_text(UI_FONT, false, false, text, size, left, baseline, colour, clip);
    return left;
}

// The first binding's keys of each command, made once: the table never
// changes while the process runs.
std::string_view command_hint(Command command) {
    // The table is filled on the first call. A command without a binding keeps an empty string,
    // which the caller takes as no hint; the range check below must come before the indexing.
    static const std::array<std::string, COMMAND_COUNT> hints = [] {
        std::array<std::string, COMMAND_COUNT> out;
        for (size_t id = 0; id < COMMAND_COUNT; ++id)
            if (const KeyBinding* binding = first_binding(Command(id))) out[id] = binding_text(*binding);
        return out;
    }();
    return is_command(command) ? std::string_view(hints[std::to_underlying(command)]) : std::string_view();
}

std::string_view symbol_kind_label(navigation::SymbolKind kind) {
    // The size counts on Section being the last kind. A kind added after it would be clamped to
    // Section and carry its label until this line is changed.
    constexpr size_t KINDS = size_t(navigation::SymbolKind::Section) + 1;
    static std::array<i18n::MessageSlots, KINDS> slots;
    const size_t k = std::min(size_t(kind), KINDS - 1);
    return i18n::cached_message(slots[k], navigation::symbol_kind_label_id(navigation::SymbolKind(k)));
}

// The texts fitted into widths, kept while they are asked for again.
struct Fitted {
    // The view points into the memo in QuickOpenPaint, not into the caller's text. The next
    // fit_text may clear or regrow that memo, so a fitted text has to be drawn before another one
    // is fitted.
    std::string_view text;
    bool elided = false;
};
Fitted fit_text(QuickOpenPaint& paint, render::Canvas& canvas, std::string_view text, float size,
                float room) {
    // Size and room are compared exactly, so a text is fitted anew whenever its row's free width
    // changes, as when the card is resized. Texts that fit uncut are kept as well, which spares
    // measuring them again.
    for (const QuickOpenPaint::Elision& e : paint.elisions)
        if (e.size == size && e.room == room && e.source == text) return {e.text, e.elided};
    if (paint.elisions.size() >= ELISION_MEMO_LIMIT) paint.elisions.clear();
    ElidedText fitted = elide_text(canvas, text, ElideMode::Middle, size, room);
    paint.elisions.push_back({std::string(text), size, room, uint8_t(ElideMode::Middle), fitted.elided(),
                              std::string(fitted.view())});
    const QuickOpenPaint::Elision& e = paint.elisions.back();
    return {e.text, e.elided};
}

// Forgets what belonged to another query.
void note_query(QuickOpenPaint& paint, std::string_view query) {
    // query_known tells an empty query already worked out from a memo that was never filled; the
    // strings alone would compare equal in both cases.
    if (paint.query_known && paint.query == query) return;
    paint.query.assign(query);
    paint.query_known = true;
    paint.commands.clear();
    // Characters are lowercased once per query, without the line and column suffix, so that a
    // query ending in a line number still highlights the path before it. An empty result makes the
    // file rows skip matching.
    paint.query_chars = workspace::lowercase_query_chars(workspace::split_line_column_suffix(query).first);
}

// The reference points into paint.commands and holds until another command is added or the query
// changes. The caller may call fit_text meanwhile, because that touches a different vector.
const QuickOpenPaint::CommandMatches& command_matches(QuickOpenPaint& paint, Command command) {
    for (const QuickOpenPaint::CommandMatches& m : paint.commands)
        if (m.command == command) return m;
    QuickOpenPaint::CommandMatches m;
    m.command = command;
    // Label and English name are matched apart because both are painted in the row, and positions
    // in one mean nothing in the other.
    for (uint32_t p : palette_match_positions(paint.query, command_label(command)))
        m.label.push_back(p);
    for (uint32_t p : palette_match_positions(paint.query, command_english_name(command)))
        m.english.push_back(p);
    paint.commands.push_back(std::move(m));
    return paint.commands.back();
}

// Files and symbols share `results`, which holds ids of whichever list the query's mode filtered;
// commands have rows of their own.
size_t row_count(const App& app, Mode mode) {
    return mode == Mode::Commands ? app.quick_open.command_rows.size() : app.quick_open.results.size();
}

size_t index_size(const App& app) {
    return app.quick_open.index_state.index ? app.quick_open.index_state.index->size() : 0;
}

std::string_view count_label(App& app, Mode mode) {
    const QuickOpenState& q = app.quick_open;
    const uint64_t language = uint64_t(i18n::current_ui_language());
    // Holds what the text depends on, so an equal key means the kept text still applies. With 12
    // of 340 files matched it is {8, 12, 340, language}; with no match count it is {0, 340, 0,
    // language}. The 8 keeps those two wordings apart even when their numbers agree.
    std::array<uint64_t, 4> key{};
    if (mode != Mode::Files)
        key = {uint64_t(mode), row_count(app, mode), 0, language};
    else if (q.matched_files)
        key = {uint64_t(mode) + 8, *q.matched_files, index_size(app), language};
    else
        key = {uint64_t(mode), index_size(app), 0, language};
    QuickOpenPaint& paint = app.quick_open_paint;
    // Both ends of both ranges are given, so a kept key of another length, such as an empty one,
    // simply counts as different. The returned view lasts until the label is next formatted.
    if (std::equal(key.begin(), key.end(), paint.count_key.begin(), paint.count_key.end()))
        return paint.count_text;
    i18n::MessageArgs args;
    std::string_view id;
    switch (mode) {
    case Mode::Commands:
        id = "workspace-picker-commands";
        args.set("count", key[1]);
        break;
    case Mode::Symbols:
        id = "workspace-picker-symbols";
        args.set("count", key[1]);
        break;
    case Mode::Files:
        if (q.matched_files) {
            id = "workspace-picker-files-matched";
            args.set("matched", key[1]).set("total", key[2]);
        } else {
            id = "workspace-picker-files";
            args.set("count", key[1]);
        }
        break;
    }
    paint.count_text = i18n::format_message_current(id, args);
    paint.count_key.assign(key.begin(), key.end());
    return paint.count_text;
}

void draw_magnifier(render::Canvas& canvas, const render::Color& colour, const render::Rect& clip, float cx,
                    float cy) {
    // The circle sits up and left of the centre and the handle runs down and right, which balances
    // the whole on (cx, cy). For cx 20 the circle's centre is at 18.5 and the handle goes from
    // about 22.57 to 26.
    const float ox = cx - MAGNIFIER_OFFSET, oy = cy - MAGNIFIER_OFFSET;
    const std::array<render::Shape, 2> shapes{
        render::circle_shape(ox, oy, MAGNIFIER_RADIUS),
        render::line_shape(ox + MAGNIFIER_HANDLE_START, oy + MAGNIFIER_HANDLE_START,
                           cx + MAGNIFIER_HANDLE_END, cy + MAGNIFIER_HANDLE_END)};
    canvas.stroke_shapes(shapes, colour, clip, MAGNIFIER_STROKE);
}

// The rows that meet the list, as [first, last).
struct VisibleRows {
    size_t first = 0, last = 0;
};
// Rounds outward so that rows cut by either edge count. A list 240 high scrolled by 30 gives
// floor(30 / 24) = 1 and ceil(270 / 24) = 12, rows 1 to 11. The bounds are clamped to the count
// while still doubles, since converting a negative or too large double to size_t is undefined.
VisibleRows visible_rows(const render::Rect& list, float scroll, size_t count) {
    if (!std::isfinite(scroll)) scroll = 0;
    const double first = std::max(std::floor(double(scroll) / ROW_HEIGHT), 0.0);
    const double last = std::max(std::ceil((double(list.height) + scroll) / ROW_HEIGHT), 0.0);
    return {size_t(std::min(first, double(count))), size_t(std::min(last, double(count)))};
}

// `top` is where the full row would start and may lie above the list; `clip` is the part inside
// it. Texts are placed by the first and cut by the second, so a half-scrolled row keeps its
// layout.
struct Row {
    size_t index = 0;
    float top = 0;
    render::Rect clip;
};

// Calls `paint_row` for each visible row after its highlight; it answers
// false for a row it leaves empty, which then gets no highlight either.
template <typename F>
void for_each_row(App& app, render::Canvas& canvas, const render::Rect& list, size_t count, F&& paint_row) {
    const VisibleRows rows = visible_rows(list, app.quick_open.scroll, count);
    // The same fallback as in visible_rows. If the two differed, the rows chosen would not be the
    // rows placed here.
    const float scroll = std::isfinite(app.quick_open.scroll) ? app.quick_open.scroll : 0;
    for (size_t i = rows.first; i < rows.last; ++i) {
        const float top = list.y + ROW_HEIGHT * float(i) - scroll;
        const Row row{i, top, intersect({list.x, top, list.width, ROW_HEIGHT}, list)};
        if (row.clip.width <= 0 || row.clip.height <= 0) continue;
        // Painted first under the texts, and only when the row has any.
        const bool selected = app.quick_open.selected == i;
        // Compared as a whole target, kind and row index, so hovering something else that carries
        // the same number lights no row.
        const bool hovered =
            app.frame.hover_target == PointerTarget{PointerTargetKind::QuickOpenRow, uint64_t(i), 0};
        // A highlighted row is asked twice: the probe says whether it has content and must draw
        // nothing, then the real call paints over the highlight. Other rows skip the probe.
        if (selected || hovered) {
            // Checked before painting so that an empty row stays empty.
            if (!paint_row(row, /*probe=*/true)) continue;
            // The fill leaves 6 px free at the sides and 1 px above and below, so it is 22 px high
            // in a 24 px row. A row both selected and hovered shows the selected colour.
            canvas.fill_rect_in_clip({list.x + ROW_HIGHLIGHT_INSET, top + 1,
                                      std::max(list.width - 2 * ROW_HIGHLIGHT_INSET, 0.0f), ROW_HEIGHT - 2},
                                     color(app, selected ? ThemeSlot::PressedFill : ThemeSlot::HoverFill),
                                     all_corners(ROW_HIGHLIGHT_RADIUS), row.clip);
        }
        (void)paint_row(row, /*probe=*/false);
    }
}

float ui_size(const App& app) {
    return app.fonts.ui_font_size;
}
float small_size(const App& app) {
    return app.fonts.ui_font_size_small;
}

// One message at the top of the list, on a row of its own.
void draw_list_message(App& app, render::Canvas& canvas, const render::Rect& list, std::string_view text) {
    // In a list lower than one row the text is centred in the height there is.
    const float size = ui_size(app);
    canvas.draw_text(UI_FONT, false, false, text, size, list.x + TEXT_LEFT,
                     ui_text_baseline(app, list.y + std::min(list.height, ROW_HEIGHT) / 2, size),
                     color(app, ThemeSlot::TextDim), list);
}

void draw_command_rows(App& app, render::Canvas& canvas, const render::Rect& list) {
    const QuickOpenState& q = app.quick_open;
    if (q.command_rows.empty()) {
        draw_list_message(app, canvas, list, ZAND_CACHED_MESSAGE("workspace-picker-no-matching-commands"));
        return;
    }
    QuickOpenPaint& paint = app.quick_open_paint;
    const float ui = ui_size(app), small = small_size(app);
    for_each_row(app, canvas, list, q.command_rows.size(), [&](const Row& row, bool probe) {
        const Command command = q.command_rows[row.index].command;
        // Checked before anything is looked up by the command, and before the probe is answered,
        // so an invalid one gets neither text nor highlight.
        if (!is_command(command)) return false;
        if (probe) return true;
        const render::Color& dim = color(app, ThemeSlot::TextDim);
        const float small_baseline = ui_text_baseline(app, row.top + ROW_HEIGHT / 2, small);
        const float right = list.x + list.width - HINT_RIGHT;
        // The row is filled from the right: whatever is drawn there moves `limit` left, and the
        // label gets what remains. In a list at x 0 and 600 wide, a 50 px hint spans 536 to 586
        // and leaves the limit at 520.
        float limit = right;
        if (std::string_view hint = command_hint(command); !hint.empty())
            limit =
                draw_right_aligned(canvas, hint, small, right, small_baseline, dim, row.clip) - COMMAND_GAP;
        // The tag stands on the first row alone, left of the key hint if there is one, and stands
        // for the recent commands as a group.
        if (row.index == 0 && q.recent_count > 0)
            limit = draw_right_aligned(canvas, ZAND_CACHED_MESSAGE("workspace-picker-recently-used"), small,
                                       limit, small_baseline, dim, row.clip) -
                    COMMAND_GAP;
        const QuickOpenPaint::CommandMatches& matches = command_matches(paint, command);
        // A long label is cut off at the limit, not elided, so its match positions stay valid and
        // it cannot run into the hint.
        const render::Rect label_clip =
            intersect(row.clip, {list.x, row.top, std::max(limit - list.x, 0.0f), ROW_HEIGHT});
        const float end = draw_match_highlighted_text(canvas, app, list.x + TEXT_LEFT, row.top, ROW_HEIGHT,
                                                      command_label(command), matches.label,
                                                      color(app, ThemeSlot::Text), label_clip, ui);
        // A label ending at 200 with the limit at 520 leaves 312 px for the English name. A
        // clipped label can end beyond the limit; the clamp then gives zero and the name is
        // dropped.
        const float room = std::max(limit - end - SECOND_TEXT_GAP, 0.0f);
        if (room > MIN_SECOND_TEXT_ROOM) {
            // Match positions refer to the full name. Once the middle is elided they would mark
            // the wrong letters, so a shortened name is drawn without highlights.
            const Fitted english = fit_text(paint, canvas, command_english_name(command), small, room);
            draw_match_highlighted_text(canvas, app, end + SECOND_TEXT_GAP, row.top, ROW_HEIGHT, english.text,
                                        english.elided ? std::span<const uint64_t>() : matches.english, dim,
                                        row.clip, small);
        }
        return true;
    });
}

// The x where a file icon's box starts vertically: the text centre of the
// row snapped to half pixels, less half the icon.
float file_icon_top(const App& app, float row_top) {
    const float ui = ui_size(app);
    // Half the mean of x-height and capital height, which is how far the middle of the letters
    // lies above the baseline. With 7 and 10 it is 4.25; a baseline at 100.1 gives 95.85, snapped
    // to 96, and the icon's top at 88.5.
    const float offset = (app.ui_font_metrics.x_height + app.ui_font_metrics.cap_height) / 4;
    const float baseline = ui_text_baseline(app, row_top + ROW_HEIGHT / 2, ui);
    return std::round(2 * (baseline - offset)) / 2 - ICON_HALF_HEIGHT;
}

void draw_file_rows(App& app, render::Canvas& canvas, const render::Rect& list) {
    const QuickOpenState& q = app.quick_open;
    const render::Rect message_row{list.x, list.y, list.width, std::min(list.height, ROW_HEIGHT)};
    auto message = [&](std::string_view text) {
        draw_centered_label(canvas, app, text, color(app, ThemeSlot::TextDim), list, list.x + TEXT_LEFT,
                            message_row.y, message_row.height);
    };
    if (!app.folder) return message(ZAND_CACHED_MESSAGE("workspace-picker-no-folder"));
    // The indexing message shows just while there is nothing to list; once the index has entries,
    // a running scan no longer hides them.
    if (q.index_state.scan_receiver && index_size(app) == 0)
        return message(ZAND_CACHED_MESSAGE("workspace-picker-indexing"));
    QuickOpenPaint& paint = app.quick_open_paint;
    if (q.results.empty()) {
        // With no file rows, a query carrying a line jump shows where it would go. This needs an
        // open document, without which the usual empty messages follow. The label is formatted
        // again when the jump's text changes.
        if (q.goto_line && app.active_document()) {
            if (!paint.goto_known || paint.goto_source != *q.goto_line) {
                paint.goto_source = *q.goto_line;
                paint.goto_label = goto_line_picker_label(*q.goto_line);
                paint.goto_known = true;
            }
            return message(paint.goto_label);
        }
        return message(index_size(app) > 0 ? ZAND_CACHED_MESSAGE("workspace-picker-no-matching-files")
                                           : ZAND_CACHED_MESSAGE("workspace-picker-folder-empty"));
    }
    if (!q.index_state.index) return;
    const workspace::FileIndex& index = *q.index_state.index;
    const float ui = ui_size(app), small = small_size(app);
    const bool dark = app.theme->dark != 0;
    for_each_row(app, canvas, list, q.results.size(), [&](const Row& row, bool probe) {
        const uint64_t id = q.results[row.index];
        // Tested before the cast below, which would otherwise wrap a large id round to some other
        // file's entry.
        if (id > UINT32_MAX) return false;
        const auto entry = workspace::index_entry_at(index, uint32_t(id));
        // An id the index has no entry for leaves its row blank, without a highlight, instead of
        // ending the list.
        if (!entry) return false;
        if (probe) return true;
        const std::string_view path = entry->first;
        // "src/app/main.cpp" splits into the name "main.cpp" and the folder "src/app". A path
        // without a slash is all name, and its empty folder ends the row early further down.
        const size_t slash = path.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        const std::string_view folder =
            slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);

        const FileIcon icon = file_icon_for_name(name);
        draw_file_icon(canvas, icon, file_icon_color(icon, dark), row.clip, list.x + ICON_LEFT,
                       file_icon_top(app, row.top));

        // Matched chars of the whole path, split between name and folder.
        paint.name_matched.clear();
        paint.folder_matched.clear();
        if (!paint.query_chars.empty()) {
            // positions and scratch live in the paint state so that their storage is reused from
            // row to row; positions has to be emptied first or the previous file's matches would
            // carry over.
            paint.positions.clear();
            const workspace::FuzzyMatch match =
                workspace::fuzzy_score(paint.query_chars, path, name, paint.scratch, &paint.positions);
            if (match.matched) {
                // Positions count characters, so the name's start is counted in characters too; a
                // byte offset would be off after any non-ASCII folder. In "src/app/main.cpp" the
                // name starts at 8: position 9 becomes 1 in the name, position 4 stays 4 in the
                // folder.
                const uint64_t name_start =
                    platform::utf8_char_count(path.substr(0, path.size() - name.size()));
                for (uint32_t p : paint.positions) {
                    if (p >= name_start)
                        paint.name_matched.push_back(p - name_start);
                    else
                        paint.folder_matched.push_back(p);
                }
            }
        }
        const render::Color& dim = color(app, ThemeSlot::TextDim);
        float limit = list.x + list.width - FILE_RIGHT;
        if (row.index == 0 && q.recent_count > 0)
            limit = draw_right_aligned(canvas, ZAND_CACHED_MESSAGE("workspace-picker-recently-opened"), small,
                                       limit, ui_text_baseline(app, row.top + ROW_HEIGHT / 2, small), dim,
                                       row.clip) -
                    FILE_GAP;
        // A name too long for the row keeps both of its ends.
        const Fitted shown_name =
            fit_text(paint, canvas, name, ui, std::max(limit - list.x - TEXT_LEFT, 0.0f));
        // Drawn before the folder is fitted, because that call may move the memo shown_name points
        // into. As with commands, an elided name loses its highlights.
        const float end =
            draw_match_highlighted_text(canvas, app, list.x + TEXT_LEFT, row.top, ROW_HEIGHT, shown_name.text,
                                        shown_name.elided ? std::span<const uint64_t>() : paint.name_matched,
                                        color(app, ThemeSlot::Text), row.clip, ui);
        if (folder.empty()) return true;
        const float room = std::max(limit - end - SECOND_TEXT_GAP, 0.0f);
        if (room <= MIN_SECOND_TEXT_ROOM) return true;
        // The folder takes the space the name left, so it is shortened or dropped before the name
        // gives up any room.
        const Fitted shown = fit_text(paint, canvas, folder, small, room);
        draw_match_highlighted_text(canvas, app, end + SECOND_TEXT_GAP, row.top, ROW_HEIGHT, shown.text,
                                    shown.elided ? std::span<const uint64_t>() : paint.folder_matched, dim,
                                    row.clip, small);
        return true;
    });
}

void draw_places(App& app, render::Canvas& canvas, const render::Rect& rect) {
    const QuickOpenState& q = app.quick_open;
    const float t = q.places_appear.progress(shell::monotonic_now());
    const float rest = 1 - t;
    // Starts 4 px off and eases out with the cube of what remains: halfway, 0.5 cubed times 4
    // leaves 0.5 px. The opacity below follows the square and is at 0.75 by then, so most of the
    // motion happens while the list is still faint.
    const float slide = rest * rest * rest * PLACES_SLIDE;
    render::Rect moved = rect;
    // A list placed above starts lower and rises into place; otherwise it starts higher and drops.
    moved.y += q.places_above ? slide : -slide;
    std::optional<ImeArea> caret;
    {
        // The braces limit the fade to the popup. The caret is declared outside them because its
        // area is still needed afterwards.
        OpacityScope fade(canvas, total_clamp(1 - rest * rest, 0, 1));
        std::optional<size_t> hovered;
        // The places list reuses the picker's row target, whose first value is the row, so one
        // hover kind serves both lists.
        if (app.frame.hover_target.kind == PointerTargetKind::QuickOpenRow)
            hovered = size_t(app.frame.hover_target.a);
        caret =
            app.draw_places_popup(canvas, moved, hovered, app.focus == Focus::QuickOpen && app.caret_visible);
    }
    if (caret) app.frame.ime_area = caret;
}

} // namespace

void draw_quick_open(App& app, render::Canvas& canvas) {
    const render::Rect card = app.layout.quick_open;
    // Written as a negated comparison so that a NaN size is turned away along with zero and
    // negative ones.
    if (!(card.width > 0) || !(card.height > 0)) return;
    // The places list takes the whole card, so neither the query field nor the count is painted
    // while it is open.
    if (app.quick_open.places_open()) return draw_places(app, canvas, card);

    const render::Theme& theme = *app.theme;
    const render::DeviceRoundedRect hole = render::snap_rounded_rect(card, canvas.scale, CARD_RADIUS);
    canvas.draw_shadow(card, theme.color(ThemeSlot::BoxShadow), hole, CARD_RADIUS, CARD_SHADOW_BLUR,
                       CARD_SHADOW_DROP);
    canvas.fill_rounded_rect({card.x - 1, card.y - 1, card.width + 2, card.height + 2},
                             theme.color(ThemeSlot::BoxRing), hole, CARD_RADIUS + 1);
    canvas.fill_rect_in_clip(card, theme.color(ThemeSlot::PopupBackground), all_corners(CARD_RADIUS),
                             canvas.clip);

    // A card lower than the field shrinks the field with it, which keeps the magnifier, count and
    // query centred in what is visible.
    const float fh = std::min(card.height, FIELD_HEIGHT);
    const render::Rect field{card.x, card.y, card.width, fh};
    const float cy = card.y + fh / 2;
    draw_magnifier(canvas, theme.color(ThemeSlot::TextDim), field, card.x + MAGNIFIER_X, cy);

    const Mode mode = mode_of(app.quick_open.query.text);
    // Has to run before any row is painted: the rows read the query characters and command
    // matches, which would otherwise still belong to the previous query.
    note_query(app.quick_open_paint, app.quick_open.query.text);
    const float small = small_size(app);
    draw_right_aligned(canvas, count_label(app, mode), small, card.x + card.width - COUNT_RIGHT,
                       ui_text_baseline(app, cy, small), theme.color(ThemeSlot::TextDim), field);

    const render::Rect query_rect{card.x + FIELD_LEFT, card.y,
                                  std::max(card.width - FIELD_LEFT - COUNT_ROOM, 0.0f), fh};
    if (auto caret = draw_text_field(app, canvas, query_rect, app.quick_open.query,
                                     ZAND_CACHED_MESSAGE("workspace-picker-placeholder"),
                                     app.focus == Focus::QuickOpen))
        app.frame.ime_area = ImeArea{caret->x, caret->y, caret->width, caret->height};

    // A card no higher than its field has no list, so neither divider nor rows are drawn.
    if (card.height <= FIELD_HEIGHT) return;
    canvas.fill_rect_in_clip({card.x + 1, card.y + FIELD_HEIGHT, card.width - 2, 1},
                             theme.color(ThemeSlot::Divider), {}, card);
    // A card 288 high has a list of 240, ten full rows, starting 42 px below the card's top.
    const render::Rect list{card.x, card.y + LIST_TOP, card.width,
                            std::max(card.height - LIST_MARGINS, 0.0f)};
    switch (mode) {
    case Mode::Symbols:
        return draw_symbol_list(app, canvas, field, list);
    case Mode::Commands:
        return draw_command_rows(app, canvas, list);
    case Mode::Files:
        return draw_file_rows(app, canvas, list);
    }
}

void draw_symbol_list(App& app, render::Canvas& canvas, const render::Rect&, const render::Rect& list) {
    const QuickOpenState& q = app.quick_open;
    // The messages go from cause to effect: no outline at all, a document too large for one, an
    // outline without symbols, and last a query that matches none. Testing `results` sooner would
    // blame the query for an empty outline.
    if (!q.symbols)
        return draw_list_message(app, canvas, list, ZAND_CACHED_MESSAGE("workspace-no-open-file"));
    if (q.symbols->too_large)
        return draw_list_message(app, canvas, list,
                                 ZAND_CACHED_MESSAGE("workspace-picker-symbols-too-large"));
    if (q.symbols->entries.empty())
        return draw_list_message(app, canvas, list, ZAND_CACHED_MESSAGE("workspace-picker-no-symbols"));
    if (q.results.empty())
        return draw_list_message(app, canvas, list,
                                 ZAND_CACHED_MESSAGE("workspace-picker-no-matching-symbols"));
    QuickOpenPaint& paint = app.quick_open_paint;
    const float ui = ui_size(app), small = small_size(app);
    const auto& entries = q.symbols->entries;
    for_each_row(app, canvas, list, q.results.size(), [&](const Row& row, bool probe) {
        const uint64_t id = q.results[row.index];
        // Results are indices into the outline's entries; one beyond the end leaves its row blank
        // instead of reading outside the vector.
        if (id >= entries.size()) return false;
        if (probe) return true;
        const navigation::OutlineSymbol& symbol = entries[size_t(id)];
        const render::Color& dim = color(app, ThemeSlot::TextDim);
        // Drawn first because its left edge bounds both texts to its left.
        const float kind_left = draw_right_aligned(
            canvas, symbol_kind_label(symbol.kind), small, list.x + list.width - HINT_RIGHT,
            ui_text_baseline(app, row.top + ROW_HEIGHT / 2, small), dim, row.clip);
        const Fitted name = fit_text(paint, canvas, symbol.name, ui,
                                     std::max(kind_left - list.x - SYMBOL_NAME_RESERVE, 0.0f));
        const float end = canvas.draw_text(UI_FONT, false, false, name.text, ui, list.x + TEXT_LEFT,
                                           ui_text_baseline(app, row.top + ROW_HEIGHT / 2, ui),
                                           color(app, ThemeSlot::Text), row.clip);
        if (!symbol.container) return true;
        // With the name ending at 200 and the kind label starting at 500, the container gets 276
        // px: it starts at 208 and ends by 484.
        const float room = std::max(kind_left - end - SYMBOL_DETAIL_RESERVE, 0.0f);
        if (room <= MIN_SECOND_TEXT_ROOM) return true;
        const Fitted detail = fit_text(paint, canvas, *symbol.container, small, room);
        canvas.draw_text(UI_FONT, false, false, detail.text, small, end + SECOND_TEXT_GAP,
                         ui_text_baseline(app, row.top + ROW_HEIGHT / 2, small), dim, row.clip);
        return true;
    });
}

std::string goto_line_picker_label(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return i18n::format_message_current("workspace-picker-goto-line",
                                            i18n::MessageArgs().set("line", text));
    return i18n::format_message_current(
        "workspace-picker-goto-line-column",
        i18n::MessageArgs().set("line", text.substr(0, colon)).set("column", text.substr(colon + 1)));
}

} // namespace zand::app
