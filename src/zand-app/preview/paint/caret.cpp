/*
 * Maps source byte offsets to places in the laid-out preview and paints marks there.
 * paint_preview_caret runs first for the split view, where a bar is drawn from the active
 * document's head, and then for the frame's own caret. For that caret, preview_caret_place yields
 * position and text style from the layout, and the painter draws either the composition text or
 * the blinking bar. The final position goes into the app's frame state as the input method area.
 */
#include "zand-app/preview/paint/caret.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

using render::Color;
using render::Rect;

namespace {

constexpr float MARKER_ALPHA = 0.7f;
// A caret with no text to measure is as tall as a line of body text.
constexpr float UNMAPPED_CARET_FACTOR = 0.85f * 1.4f;
// Divides a caret box's height back into a font size: a box 28 high gives size 20.
constexpr float LINE_FACTOR = 1.4f;
constexpr float BASELINE_FACTOR = 1.05f;

Color with_alpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}

// The block whose source range holds `offset`; the later block where two
// ranges touch.
std::optional<size_t> block_holding(const PreviewLayout& layout, uint64_t offset) {
    // Both ends of a range count as inside, so with ranges 0 to 10 and 10 to 20 the offset 10 fits
    // both, and walking backwards picks the second. An offset between ranges gives none.
    for (size_t i = layout.block_ranges.size(); i > 0; --i) {
        const auto& [start, end] = layout.block_ranges[i - 1];
        if (start <= offset && offset <= end) return i - 1;
    }
    return std::nullopt;
}

void paint_source_marker(App& app, render::Canvas& canvas, const PreviewCaretFrame& frame) {
    const MarkdownPreviewState& md = app.previews->markdown_preview;
    const editor::Document* doc = app.active_document();
    if (!doc || !doc->text().rope() || !md.document || md.document_id != doc->id) return;
    // The layout's offsets only fit the text they were parsed from; with a newer version the bar
    // would land at the wrong height.
    if (md.parsed_version != doc->version()) return;
    if (app.input_state.pointer_drag.kind == PointerDrag::Kind::PreviewText) return;
    const platform::Rope& rope = *doc->text().rope();
    // The head counts characters while the layout takes bytes. It is clamped to the rope's length
    // before the conversion.
    const uint64_t byte = rope.char_to_byte(std::min<uint64_t>(doc->primary_head, rope.len_chars()));
    const CaretBox box = frame.layout->position_of_offset(byte);
    if (!box.found) return;
    // The bar is 2 wide and centred in the left margin: with the column at 100 and a margin of 40
    // it spans 79 to 81.
    const Rect bar{frame.column_left - 0.5f * frame.margin - 1, frame.pane.y - frame.scroll + box.top, 2,
                   box.height};
    canvas.fill_rect_in_clip(bar, with_alpha(frame.theme->color(ThemeSlot::Accent), MARKER_ALPHA),
                             {1, 1, 1, 1}, frame.pane);
}

} // namespace

PreviewCaretPlace preview_caret_place(const PreviewCaretFrame& frame, uint64_t caret) {
    const PreviewLayout& layout = *frame.layout;
    PreviewCaretPlace place;
    const CaretBox box = layout.position_of_offset(caret);
    // These values stand when the layout has no box for the offset: the column's left edge, one
    // margin down.
    float x = 0, y = frame.margin;
    float height = std::round(frame.font_size * UNMAPPED_CARET_FACTOR);
    if (box.found) {
        x = box.x;
        y = box.top;
        height = box.height;
    }
    const std::optional<size_t> block = block_holding(layout, caret);
    // The animation's offsets may cover fewer blocks than the layout has; a block without one is
    // not shifted.
    if (block && *block < frame.offsets.size()) y += frame.offsets[*block];
    place.x = frame.column_left + x;
    place.y = frame.pane.y - frame.scroll + y;
    place.height = height;

    // A block that shows the composition itself leaves no overlay to draw.
    if (std::ranges::any_of(layout.blocks, [](const auto& b) { return b.second && b.second->flag; })) {
        // Position and height are already set, so the input method area still works; the style
        // fields keep their defaults.
        place.styled = false;
        return place;
    }
    place.size = height / LINE_FACTOR;
    if (!block || *block >= layout.blocks.size() || !layout.blocks[*block].second) return place;
    // Runs store their start relative to the block. The block's range holds the caret, so this
    // subtraction can't wrap.
    const uint64_t relative = caret - layout.block_ranges[*block].first;
    const TextRunPiece* style = nullptr;
    for (const PreviewPiece& piece : layout.blocks[*block].second->pieces) {
        if (piece.tag != PieceTag::SourceText) continue;
        const TextRunPiece& run = *piece.run();
        // Keeps the run with the greatest start not past the caret, whatever the piece order. With
        // runs at 0, 5 and 9, a caret at 7 takes the style of the run at 5; on equal starts the
        // later piece wins.
        if (run.source_start <= relative && (!style || run.source_start >= style->source_start)) style = &run;
    }
    if (style) {
        place.family = style->family;
        place.weight = style->weight;
        place.italic = style->italic;
        place.size = style->size;
    }
    return place;
}

void paint_preview_caret(App& app, render::Canvas& canvas, const PreviewCaretFrame& frame) {
    if (!frame.layout || !frame.theme) return;
    if (frame.split) paint_source_marker(app, canvas, frame);
    if (!frame.caret) return;
    const render::Theme& colors = *frame.theme;
    PreviewCaretPlace place = preview_caret_place(frame, *frame.caret);
    const std::string& preedit = app.input_state.preedit_editor;
    if (!preedit.empty()) {
        if (place.styled) {
            float width = 0;
            for (size_t at = 0; at < preedit.size();) {
                // The sum of advances sizes the background and the underline, and later moves the
                // caret past the composition.
                const platform::Utf8Step step = platform::utf8_decode(preedit, at);
                width +=
                    canvas.fonts.glyph_advance(place.family, place.weight != 0, step.cp, place.size).advance;
                at += step.len;
            }
            // The background must come before the text: it hides the preview's own text under the
            // composition.
            canvas.fill_rect_in_clip({place.x, place.y, width, place.height},
                                     colors.color(ThemeSlot::EditorBackground), {}, frame.pane);
            const float baseline = place.y + BASELINE_FACTOR * place.size;
            canvas.draw_text(place.family, place.weight != 0, place.italic != 0, preedit, place.size, place.x,
                             baseline, colors.color(ThemeSlot::Text), frame.pane);
            canvas.fill_rect_in_clip({place.x, baseline + 3, width, 1}, colors.color(ThemeSlot::Accent), {},
                                     frame.pane);
            place.x += width;
        }
    } else if (app.caret_visible) {
        const Rect bar{std::round(place.x) - 1, place.y + 1, 2, place.height - 2};
        canvas.fill_rect_in_clip(bar, colors.color(ThemeSlot::Cursor), {1, 1, 1, 1}, frame.pane);
    }
    // Set even while the blink hides the bar. After a styled composition it lies at the end of
    // that text.
    app.frame.ime_area = ImeArea{place.x, place.y, 2, place.height};
}

} // namespace zand::app
