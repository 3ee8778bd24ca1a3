// Pointer handling of the Markdown preview: which region a point is on,
// presses with click counting, drags with automatic scrolling, the
// secondary press and "Show in Source". In the preview edited in place a
// press puts the document's caret into the source behind the point; in
// the others it selects the preview's own plain text.

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/internal.h"
#include "zand-app/preview/state/preview_hits.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-editor/word_boundaries.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-pty/wire_types.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zand::app {

namespace {

// Presses this far beside the content column still count as on it.
constexpr float COLUMN_SLACK = 12;
// A drag beyond the viewport scrolls at most this much per pointer move.
constexpr float DRAG_SCROLL_STEP = 60;
// A double press in the preview's text looks this many chars either way.
constexpr uint64_t WORD_REACH = 64;
// Alphanumerics from here on (CJK and beyond) form words of their own.
constexpr char32_t WIDE_SCRIPTS = 0x2E80;

bool holds(float x, float y, float left, float top, float width, float height) {
    return x >= left && y >= top && x < left + width && y < top + height;
}

bool holds(const render::Rect& r, float x, float y) {
    return holds(x, y, r.x, r.y, r.width, r.height);
}

// 0 for chars that join no word, 1 for ASCII letters, digits, "_" and the
// alphanumerics below WIDE_SCRIPTS, 2 for the alphanumerics from there on.
uint8_t preview_word_class(char32_t c) {
    const bool ascii_word = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    if (ascii_word || c == U'_') return 1;
    if (!platform::is_alphanumeric(c)) return 0;
    return c < WIDE_SCRIPTS ? 1 : 2;
}

// The run of chars of the class of the char at `at` around it, within
// WORD_REACH chars either way; a char of no class alone.
PreviewTextSelection preview_word_at(const PreviewLayout& layout, uint64_t at) {
    const uint64_t total = layout.text_len;
    const uint64_t from = at > WORD_REACH ? at - WORD_REACH : 0;
    const uint64_t to = std::min(at + WORD_REACH, total);
    const std::string window = at < to ? layout.text_between(from, to) : std::string();
    std::vector<char32_t> chars;
    chars.reserve(size_t(to - from));
    for (size_t i = 0; i < window.size();) {
        const platform::Utf8Step step = platform::utf8_decode(window, i);
        chars.push_back(step.cp);
        i += step.len;
    }
    const size_t i = size_t(at - from);
    const uint8_t cls = i < chars.size() ? preview_word_class(chars[i]) : 0;
    if (cls == 0) return {at, std::min(at + 1, std::max(total, at))};
    size_t start = i, end = i + 1;
    while (start > 0 && preview_word_class(chars[start - 1]) == cls)
        --start;
    while (end < chars.size() && preview_word_class(chars[end]) == cls)
        ++end;
    return {from + start, from + end};
}

// The source byte offset of a hit: the block's source start, plus the
// offset within it for a hit in source-mapped text.
std::optional<uint64_t> hit_source_byte(const PreviewLayout& layout, const PreviewHit& hit) {
    if (hit.kind == PreviewHit::Nothing || hit.block >= layout.block_ranges.size()) return std::nullopt;
    const uint64_t start = layout.block_ranges[size_t(hit.block)].first;
    return hit.kind == PreviewHit::Source ? start + hit.source_offset : start;
}

editor::Document* active_rope_document(App& app) {
    editor::Document* doc = app.active_document();
    return doc && doc->text().rope() ? doc : nullptr;
}

uint64_t char_of_byte(const editor::Document& doc, uint64_t byte) {
    const platform::Rope& rope = *doc.text().rope();
    return rope.byte_to_char(std::min(byte, rope.len_bytes()));
}

void set_single_selection(editor::Document& doc, uint64_t anchor, uint64_t head) {
    const editor::Selection one{anchor, head};
    doc.set_selections(std::span(&one, 1), 0);
}

// A press in the preview edited in place: the caret, a word or a line of
// the source behind the point.
void press_in_source(App& app, float x, float y, uint8_t count) {
    MarkdownPreviewState& md = app.previews->markdown_preview;
    md.selection.reset();
    md.caret_goal.reset();
    app.needs_redraw = true;
    if (!md.layout) return;
    const std::optional<uint64_t> byte = hit_source_byte(*md.layout, app.preview_hit_at(x, y));
    editor::Document* doc = active_rope_document(app);
    if (!byte || !doc) return;
    const editor::DocumentText& text = doc->text();
    const uint64_t c = char_of_byte(*doc, *byte);
    doc->push_selection_history();
    doc->commit_pending_selection();
    PreviewCaretDrag drag{0, 0, false, x, y};
    if (count == 2) {
        auto [start, end] = editor::word_range_at(text, c);
        set_single_selection(*doc, start, end);
        drag = {start, end, true, x, y};
    } else if (count == 3) {
        const uint64_t line = text.char_to_line(c);
        const uint64_t start = text.line_to_char(line);
        const uint64_t end = line + 1 < text.len_lines() ? text.line_to_char(line + 1) : text.len_chars();
        set_single_selection(*doc, start, end);
        drag = {start, end, true, x, y};
    } else {
        const uint64_t anchor = app.input_state.modifiers.shift ? doc->primary_anchor : c;
        set_single_selection(*doc, anchor, c);
        drag = {anchor, c, false, x, y};
    }
    md.caret_drag = drag;
    app.input_state.pointer_drag = PointerDrag{};
    app.input_state.pointer_drag.kind = PointerDrag::Kind::PreviewText;
    md.edited_from_preview = doc->id;
    app.restart_caret_blink();
}

// A press in a preview that is read: a point, a word or an extension of the
// preview's own text selection.
void press_in_text(App& app, float x, float y, uint8_t count) {
    MarkdownPreviewState& md = app.previews->markdown_preview;
    md.focused = true;
    app.needs_redraw = true;
    const PreviewHit hit = md.layout ? app.preview_hit_at(x, y) : PreviewHit{};
    if (hit.kind == PreviewHit::Nothing) {
        md.selection.reset();
        return;
    }
    const uint64_t i = hit.text_offset;
    if (count >= 2)
        md.selection = preview_word_at(*md.layout, i);
    else if (app.input_state.modifiers.shift && md.selection)
        md.selection->head = i;
    else
        md.selection = PreviewTextSelection{i, i};
    app.input_state.pointer_drag = PointerDrag{};
    app.input_state.pointer_drag.kind = PointerDrag::Kind::PreviewText;
}

} // namespace

std::optional<size_t> MarkdownPreviewState::region_at(float x, float y) const {
    if (!holds(viewport, x, y)) return std::nullopt;
    for (size_t i = 0; i < regions.size(); ++i) {
        const PreviewRegion& r = regions[i];
        if (holds(x, y, r.x, r.y, r.width, r.height)) return i;
    }
    return std::nullopt;
}

bool MarkdownPreviewState::region_is_action(size_t index) const {
    if (index >= regions.size()) return false;
    std::string_view action = regions[index].action;
    if (!action.starts_with(PREVIEW_ACTION_MARK)) return false;
    action.remove_prefix(1);
    static constexpr std::array<std::string_view, 4> OWN = {"copy:", "details:", "table:", "task:"};
    return std::ranges::any_of(OWN, [&](std::string_view name) { return action.starts_with(name); });
}

std::optional<uint64_t> App::preview_region_at(float x, float y) const {
    return previews->markdown_preview.region_at(x, y);
}

bool App::is_preview_action_region(uint64_t region) const {
    return previews->markdown_preview.region_is_action(size_t(region));
}

void App::press_in_markdown_preview(float x, float y) {
    MarkdownPreviewState& md = previews->markdown_preview;
    const bool editable = markdown_preview_focused();
    if (md.layout) {
        const float left = md.layout->column_left - COLUMN_SLACK;
        const float right = md.layout->column_left + md.layout->key.column_width + COLUMN_SLACK;
        // Beside the column: the margins focus a preview that is read, and
        // edit nothing.
        if (x < left || x > right) {
            if (!editable) {
                md.focused = true;
                needs_redraw = true;
            }
            return;
        }
    }
    const uint8_t count = note_click(x, y);
    if (editable)
        press_in_source(*this, x, y, count);
    else
        press_in_text(*this, x, y, count);
}

void App::drag_in_markdown_preview(float x, float y) {
    MarkdownPreviewState& md = previews->markdown_preview;
    const float top = md.viewport.y, bottom = md.viewport.y + md.viewport.height;
    if (y < top)
        scroll_preview_by(std::min(top - y, DRAG_SCROLL_STEP));
    else if (y > bottom)
        scroll_preview_by(-std::min(y - bottom, DRAG_SCROLL_STEP));
    needs_redraw = true;
    if (!(md.viewport.height >= 1) || !std::isfinite(y)) return;
    y = std::clamp(y, top, bottom - 1);
    if (!md.layout) return;

    if (markdown_preview_focused()) {
        editor::Document* doc = active_rope_document(*this);
        if (!md.caret_drag || !doc) return;
        const std::optional<uint64_t> byte = hit_source_byte(*md.layout, preview_hit_at(x, y));
        if (!byte) return;
        const editor::DocumentText& text = doc->text();
        const uint64_t r = std::min(char_of_byte(*doc, *byte), text.len_chars());
        const PreviewCaretDrag& pressed = *md.caret_drag;
        if (!pressed.word_mode)
            set_single_selection(*doc, pressed.start, r);
        else if (r < pressed.start)
            set_single_selection(*doc, pressed.end, editor::word_range_at(text, r).first);
        else
            set_single_selection(*doc, pressed.start, editor::word_range_at(text, r).second);
        restart_caret_blink();
        return;
    }
    if (!md.selection) return;
    const PreviewHit hit = preview_hit_at(x, y);
    if (hit.kind != PreviewHit::Nothing) md.selection->head = hit.text_offset;
}

bool App::markdown_preview_context_press(float x, float y) {
    MarkdownPreviewState& md = previews->markdown_preview;
    if (!holds(md.viewport, x, y) || md.region_at(x, y)) return false;
    editor::Document* doc = active_document();
    const PreviewHit hit = md.layout ? preview_hit_at(x, y) : PreviewHit{};
    const std::optional<uint64_t> byte = md.layout ? hit_source_byte(*md.layout, hit) : std::nullopt;
    if (markdown_preview_focused()) {
        md.source_jump = byte;
        if (byte && doc && doc->text().rope()) {
            const uint64_t c = char_of_byte(*doc, *byte);
            const uint64_t lo = std::min(doc->primary_anchor, doc->primary_head);
            const uint64_t hi = std::max(doc->primary_anchor, doc->primary_head);
            if (c < lo || c > hi) set_single_selection(*doc, c, c);
        }
    } else {
        md.focused = true;
        // A layout of an older text would send "Show in Source" astray.
        const bool current = doc && md.parsed_version == doc->version();
        md.source_jump = current ? byte : std::nullopt;
        const bool inside = hit.kind != PreviewHit::Nothing && md.selection &&
                            hit.text_offset >= std::min(md.selection->anchor, md.selection->head) &&
                            hit.text_offset <= std::max(md.selection->anchor, md.selection->head);
        if (!inside) md.selection.reset();
    }
    needs_redraw = true;
    return true;
}

void App::reveal_preview_in_source() {
    MarkdownPreviewState& md = previews->markdown_preview;
    const std::optional<uint64_t> byte = std::exchange(md.source_jump, std::nullopt);
    if (!byte) return;
    const editor::Document* doc = active_document();
    if (doc && doc->has_preview_kind() && doc->preview_mode() == editor::PreviewMode::Preview)
        apply_preview_mode(editor::PreviewMode::Split);
    md.focused = false;
    place_caret_at_byte(*this, *byte);
}

} // namespace zand::app
