// What edits made from the Markdown preview share: the caret's byte offset,
// a range replaced by its changed middle only, and the parsed block that
// holds the caret.

#include "zand-app/preview/source_edits.h"

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/preview/internal.h"
#include "zand-app/preview/state/preview_hits.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-editor/document.h"
#include "zand-editor/edit_action.h"
#include "zand-preview/markdown/markdown_document.h"

#include <algorithm>

namespace zand::app {

namespace {

// UTF-8 marks the second and later bytes of a character as 10xxxxxx: 0xA9 passes this test, while
// the lead byte 0xC3 does not.
bool continuation(char c) {
    return (uint8_t(c) & 0xC0) == 0x80;
}

// The longest common prefix of two texts, ending on a char boundary of both.
size_t common_prefix(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    // Bytes may agree inside a character: "é" (C3 A9) and "è" (C3 A8) share C3, so p is 1 until
    // the step back below makes it 0. Without that step the edit would split a character.
    size_t p = size_t(std::mismatch(a.begin(), a.begin() + ptrdiff_t(n), b.begin()).first - a.begin());
    while (p > 0 && ((p < a.size() && continuation(a[p])) || (p < b.size() && continuation(b[p])))) --p;
    return p;
}

// The longest common suffix of what follows `p` in both, starting on a
// char boundary of both.
size_t common_suffix(std::string_view a, std::string_view b, size_t p) {
    // The bytes already counted in the prefix are left out, or repeated text would be counted
    // twice. For "aa" becoming "aaa", p is 2 and the limit 0, which leaves a single "a" to insert
    // at 2.
    size_t limit = std::min(a.size(), b.size()) - p;
    size_t q = 0;
    while (q < limit && a[a.size() - 1 - q] == b[b.size() - 1 - q]) ++q;
    while (q > 0 && (continuation(a[a.size() - q]) || continuation(b[b.size() - q]))) --q;
    return q;
}

// Null also for a document whose text has no rope, so callers need just one check before they
// dereference the rope.
editor::Document* active_rope_document(App& app) {
    editor::Document* doc = app.active_document();
    if (!doc || !doc->text().rope()) return nullptr;
    return doc;
}

} // namespace

void note_preview_edit(App& app) {
    MarkdownPreviewState& md = app.previews->markdown_preview;
    md.caret_goal.reset();
    // `flip_task_box` compares this id with its document: on a match it leaves `task_scroll`
    // alone, otherwise it clears both and records a new scroll.
    if (const editor::Document* doc = app.active_document()) md.edited_from_preview = doc->id;
}

bool replace_source_bytes(App& app, uint64_t start, uint64_t end, std::string_view text) {
    editor::Document* doc = active_rope_document(app);
    if (!doc) return false;
    const platform::Rope& rope = *doc->text().rope();
    const uint64_t len = rope.len_bytes();
    // `start` is limited first because it is the lower bound for `end`. With 10 bytes, a range of
    // 12 to 5 becomes the empty range at 10.
    start = std::min(start, len);
    end = std::clamp(end, start, len);
    // Taken before the edit, since an unchanged version afterwards is how a refused edit is
    // recognised.
    const uint64_t version = doc->version();
    // A caret placed from the preview reaches the history before it goes.
    doc->commit_pending_selection();
    // Selections count chars while the arguments count bytes, so both ends are converted.
    const editor::Selection range{rope.byte_to_char(start), rope.byte_to_char(end)};
    doc->set_selections(std::span(&range, 1), 0);
    app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, std::string(text)));
    // Putting nothing into an empty range may leave the version as it was, yet counts as done.
    return doc->version() != version || (start == end && text.empty());
}

std::optional<uint64_t> caret_byte_offset(const App& app) {
    const editor::Document* doc = app.active_document();
    if (!doc || !doc->text().rope()) return std::nullopt;
    const platform::Rope& rope = *doc->text().rope();
    // `primary_head` is a char offset; it is limited to the text's length before the conversion to
    // bytes.
    return rope.char_to_byte(std::min<uint64_t>(doc->primary_head, rope.len_chars()));
}

// `old_text` must be what stands at byte `start`, because its length alone sets the replaced
// range. `caret` counts bytes from `start` in the new text.
bool App::replace_markdown_range(uint64_t start, std::string_view old_text, std::string_view new_text,
                                 uint64_t caret) {
    editor::Document* doc = active_rope_document(*this);
    if (!doc) return false;
    const size_t p = common_prefix(old_text, new_text);
    // For "one two" becoming "one big two", p is 4 and q is 3, so "big " is inserted at `start` +
    // 4 and the rest stays untouched.
    const size_t q = common_suffix(old_text, new_text, p);
    // Nothing differs: no edit, no empty undo step; the caret still moves.
    if (p + q < old_text.size() || p + q < new_text.size())
        replace_source_bytes(*this, start + p, start + old_text.size() - q,
                             new_text.substr(p, new_text.size() - q - p));
    const platform::Rope& rope = *doc->text().rope();
    // Converted only after the edit, as the offset refers to the text that now holds `new_text`.
    const uint64_t at = rope.byte_to_char(std::min<uint64_t>(rope.len_bytes(), start + caret));
    doc->set_selection(at, at);
    note_preview_edit(*this);
    needs_redraw = true;
    return true;
}

std::optional<MarkdownCaretBlock> App::markdown_block_at_caret() const {
    const editor::Document* doc = active_document();
    if (!doc || !doc->text().rope()) return std::nullopt;
    const MarkdownPreviewState& md = previews->markdown_preview;
    // The parse must be of this document but may be of an older version, which is why ends are
    // corrected below.
    if (!md.document || md.document_id != doc->id) return std::nullopt;
    const preview::MarkdownDocument& parsed = *md.document;
    const std::vector<preview::SourceRegion>& entries = parsed.source_regions;
    if (entries.empty()) return std::nullopt;
    const platform::Rope& rope = *doc->text().rope();
    const uint64_t len = rope.len_bytes();

    uint64_t h = *caret_byte_offset(*this);
    // During a text drag the start of the pressed selection decides the block, not the head.
    if (md.caret_drag && input_state.pointer_drag.kind == PointerDrag::Kind::PreviewText)
        h = rope.char_to_byte(std::min<uint64_t>(md.caret_drag->start, rope.len_chars()));

    // Ends move with what the text grew since the parse.
    const int64_t growth = int64_t(len) - int64_t(parsed.source_len);
    // If the parse saw 100 bytes and the text now has 103, an end at 40 becomes 43. Starts are
    // used as parsed.
    auto corrected = [&](uint64_t end) {
        return uint64_t(std::clamp<int64_t>(int64_t(end) + growth, 0, int64_t(len)));
    };
    // The top-level block holding a byte offset.
    auto block_of = [&](uint64_t at) -> std::optional<size_t> {
        // The search needs ranges sorted by start. With starts 0 and 20, offset 15 finds 20 and
        // steps back to 0; it belongs there if the corrected end is at least 15, the end itself
        // included.
        const auto& ranges = parsed.block_ranges;
        auto it = std::upper_bound(ranges.begin(), ranges.end(), at,
                                   [](uint64_t v, const preview::SourceRange& r) { return v < r.start; });
        if (it == ranges.begin()) return std::nullopt;
        --it;
        if (at > corrected(it->end)) return std::nullopt;
        return size_t(it - ranges.begin());
    };

    auto after = std::upper_bound(entries.begin(), entries.end(), h,
                                  [](uint64_t v, const preview::SourceRegion& e) { return v < e.start; });
    // At least one of the two exists, because an empty list has already returned.
    const preview::SourceRegion* previous = after == entries.begin() ? nullptr : &*(after - 1);
    const preview::SourceRegion* next = after == entries.end() ? nullptr : &*after;

    uint64_t entry_start = 0;
    bool inline_text = false, table = false;
    if (previous && h <= corrected(previous->end)) {
        entry_start = previous->start;
        inline_text = previous->is_text;
        table = previous->is_table;
    } else {
        std::optional<size_t> holder = block_of(h);
        // `holder` is tested by itself since two empty optionals would compare equal and pass for
        // a shared block.
        if (next && holder && block_of(next->start) == holder) {
            const uint64_t line_start = rope.line_to_byte(rope.byte_to_line(h));
            entry_start = std::min(next->start, line_start);
            inline_text = next->is_text;
            table = next->is_table;
        } else {
            // Outside the regions and not leading into one of the same block, the caret goes with
            // the region before it, or with the first one when none precedes it.
            entry_start = previous ? previous->start : next->start;
            inline_text = true;
        }
    }
    // Looked up from the entry rather than the caret, so a caret in a gap after a block still gets
    // that block.
    std::optional<size_t> block = block_of(entry_start);
    if (!block) return std::nullopt;

    MarkdownCaretBlock result;
    result.line = rope.byte_to_line(h);
    result.block = *block;
    result.block_start = parsed.block_ranges[*block].start;
    result.block_end = corrected(parsed.block_ranges[*block].end);
    result.entry_start = entry_start;
    // The last line has no following line to measure from, so it ends with the text.
    const uint64_t line_end = result.line + 1 < rope.len_lines()
                                  ? rope.line_to_byte(result.line + 1)
                                  : len;
    // The line's end before its break.
    uint64_t end = line_end;
    if (end > rope.line_to_byte(result.line)) {
        const std::string tail = rope.slice_bytes(end - std::min<uint64_t>(end, 2), end);
        if (!tail.empty() && tail.back() == '\n') --end;
        if (end > rope.line_to_byte(result.line) && tail.size() >= 2 && tail[tail.size() - 2] == '\r') --end;
    }
    // A caret between "\r" and "\n" stands past the trimmed end; the line then ends at the caret.
    result.line_end = std::max(end, h);
    result.version = doc->version();
    result.caret = h;
    result.inline_text = inline_text;
    result.table = table;
    result.first_line = rope.byte_to_line(entry_start) == result.line;
    return result;
}

} // namespace zand::app
