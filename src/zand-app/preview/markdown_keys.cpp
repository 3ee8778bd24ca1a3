// Markdown-aware keys of the editable preview: Enter continues lists, task
// lists and quotes and closes an opened fence; Backspace and Tab work on
// list structure; Left and Right step over blank lines.

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/preview/state/preview_hits.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/source_edits.h"
#include "zand-config/white_space.h"
#include "zand-editor/document.h"
#include "zand-preview/markdown/markdown_chars.h"
#include "zand-preview/markdown/markdown_enter.h"
#include "zand-shell/shell.h"

#include <algorithm>
#include <vector>

namespace zand::app {

using preview::ItemKind;
using preview::LinePrefix;

namespace {

// Lines above the caret's that the parent and sibling searches look at.
constexpr uint64_t LINES_SEARCHED = 200;

bool is_space_or_tab(char c) {
    return c == ' ' || c == '\t';
}

// Where a slice of `text` starts within it.
size_t offset_in(std::string_view text, std::string_view slice) {
    return size_t(slice.data() - text.data());
}

std::string_view trim_end_blanks(std::string_view s) {
    while (!s.empty() && is_space_or_tab(s.back())) s.remove_suffix(1);
    return s;
}

size_t quote_depth(std::string_view quote) {
    return size_t(std::count(quote.begin(), quote.end(), '>'));
}

bool has_marker(const LinePrefix& p) {
    return p.kind != ItemKind::NotAnItem;
}

// Up to three spaces, one to six "#", a space, then only blanks.
bool heading_marker_only(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && i < 3 && s[i] == ' ') ++i;
    size_t hashes = 0;
    while (i < s.size() && s[i] == '#') ++i, ++hashes;
    if (hashes < 1 || hashes > 6 || i >= s.size() || s[i] != ' ') return false;
    return std::all_of(s.begin() + ptrdiff_t(i), s.end(), is_space_or_tab);
}

// The active rope document while the keys may act on it: large texts take
// none of them.
editor::Document* keyed_document(App& app) {
    editor::Document* doc = app.active_document();
    if (!doc || !doc->text().rope()) return nullptr;
    return doc;
}

// A press in the preview that has not moved the caret yet leaves its
// snapshot of exactly the current caret; structure keys wait for it.
bool caret_snapshot_pending(const editor::Document& doc) {
    const std::optional<editor::SelectionHistoryEntry>& pending = doc.pending_selection;
    return pending && pending->version == doc.version() && pending->selections.size() == 1 &&
           pending->selections[0] == doc.primary();
}

bool single_caret(const editor::Document& doc) {
    return doc.primary_anchor == doc.primary_head && doc.selection_snapshot().selections.size() == 1;
}

// The primary selection in bytes and the text around it on its lines.
struct SelectionContext {
    uint64_t start = 0, end = 0;  // bytes of the primary selection
    uint64_t line = 0;            // the line holding `start`
    uint64_t line_start = 0;      // its first byte
    std::string before;           // from `line_start` to `start`
    std::string after;            // from `end` to the end of its line, without the break
    uint64_t end_line_end = 0;    // the byte where `after` ends
};

SelectionContext selection_context(const editor::Document& doc) {
    const platform::Rope& rope = *doc.text().rope();
    const uint64_t chars = rope.len_chars();
    const uint64_t a = std::min<uint64_t>(doc.primary_anchor, chars);
    const uint64_t h = std::min<uint64_t>(doc.primary_head, chars);
    SelectionContext c;
    c.start = rope.char_to_byte(std::min(a, h));
    c.end = rope.char_to_byte(std::max(a, h));
    c.line = rope.byte_to_line(c.start);
    c.line_start = rope.line_to_byte(c.line);
    c.before = rope.slice_bytes(c.line_start, c.start);
    const uint64_t end_line = rope.byte_to_line(c.end);
    const std::string rest = rope.line_string(end_line);
    const uint64_t end_line_start = rope.line_to_byte(end_line);
    c.end_line_end = end_line_start + rest.size();
    c.after = c.end < c.end_line_end ? rest.substr(c.end - end_line_start) : std::string();
    return c;
}

// Whether the block holding the caret is edited as plain text; a document
// not parsed yet counts as text.
bool caret_in_text_block(const std::optional<MarkdownCaretBlock>& block) {
    return !block || block->inline_text;
}

// Finishes a key that changed the text or moved the caret.
bool taken(App& app) {
    note_preview_edit(app);
    app.caret_blink_start = shell::monotonic_now();
    app.needs_redraw = true;
    return true;
}

// Replaces bytes [start, end) by `text`, the caret `caret` bytes into it.
bool replace_with_caret(App& app, editor::Document& doc, uint64_t start, uint64_t end, std::string_view text,
                        uint64_t caret) {
    if (!replace_source_bytes(app, start, end, text)) return false;
    const platform::Rope& rope = *doc.text().rope();
    const uint64_t at = rope.byte_to_char(std::min<uint64_t>(start + caret, rope.len_bytes()));
    doc.set_selection(at, at);
    return taken(app);
}

// The closing line for a fence or "$$" opened before the caret. The lines
// below are read in growing batches, none at first: most lines open
// nothing, a closing line is usually near, and a longer look only happens
// while none has been found.
std::optional<preview::EnterInsertion> fence_completion(const platform::Rope& rope, const SelectionContext& c) {
    const uint64_t first = rope.byte_to_line(c.end) + 1;
    const uint64_t lines = rope.len_lines();
    std::vector<std::string> texts;
    std::vector<std::string_view> views;
    uint64_t wanted = 0;
    while (true) {
        const uint64_t until = std::min(lines, first + wanted);
        for (uint64_t l = first + texts.size(); l < until; ++l) texts.push_back(rope.line_string(l));
        views.assign(texts.begin(), texts.end());
        std::optional<preview::EnterInsertion> edit = preview::markdown_enter_edit(c.before, c.after, views);
        // Nothing found to close it within the lines read: more may.
        if (!edit || until == lines) return edit;
        wanted = std::max<uint64_t>(64, wanted * 4);
    }
}

// The nearest list item above `line`, at most LINES_SEARCHED lines up, for
// which `fits` holds.
template <typename Fits>
std::optional<std::string> item_above(const platform::Rope& rope, uint64_t line, Fits fits) {
    const uint64_t lowest = line > LINES_SEARCHED ? line - LINES_SEARCHED : 0;
    for (uint64_t l = line; l-- > lowest;) {
        std::string text = rope.line_string(l);
        LinePrefix p = preview::parse_markdown_line_prefix(text);
        if (has_marker(p) && fits(p)) return text;
    }
    return std::nullopt;
}

} // namespace

bool App::markdown_enter(bool shift) {
    editor::Document* doc = keyed_document(*this);
    if (!doc) return false;
    const platform::Rope& rope = *doc->text().rope();
    const SelectionContext c = selection_context(*doc);
    const std::optional<MarkdownCaretBlock> block = markdown_block_at_caret();

    // An opened fence or math block gets its closing line.
    const bool fence_applies = !shift && single_caret(*doc) && !caret_snapshot_pending(*doc) &&
                               (caret_in_text_block(block) || block->first_line) &&
                               c.before.find_first_of("$`~") != std::string::npos;
    if (fence_applies) {
        if (std::optional<preview::EnterInsertion> edit = fence_completion(rope, c))
            return replace_with_caret(*this, *doc, c.start, c.end, edit->before_caret + edit->after_caret,
                                      edit->before_caret.size());
    }

    if (!caret_in_text_block(block)) return false;
    if (shift) {
        const std::string text = preview::list_continuation_prefix(c.before);
        return replace_with_caret(*this, *doc, c.start, c.end, text, text.size());
    }

    const LinePrefix p = preview::parse_markdown_line_prefix(c.before);
    const bool content_blank = preview::is_blank(p.content);
    const bool after_blank = preview::is_blank(c.after);
    const bool marker = has_marker(p);
    const bool quoted = !p.quote.empty();
    const std::string quote(p.quote);
    const std::string next_marker = marker ? preview::next_list_marker(p.marker, p.gap, p.kind) : std::string();
    const std::string item_line = "\n" + quote + std::string(p.indent) + next_marker;
    const std::string quote_line = "\n" + std::string(trim_end_blanks(p.quote)) + "\n" + quote;

    uint64_t start = c.start, end = c.end;
    std::string text;
    if (marker && (!content_blank || !after_blank)) {
        text = item_line;
    } else if (!marker && quoted && (!content_blank || !after_blank)) {
        text = quote_line;
    } else if (!marker && !quoted && !content_blank) {
        text = "\n\n";
        // Before a following paragraph line the break is taken in, so one
        // blank line separates the two and the caret starts the next.
        const uint64_t end_line = rope.byte_to_line(c.end);
        if (c.end == c.end_line_end && end_line + 1 < rope.len_lines() &&
            !preview::is_blank(rope.line_string(end_line + 1)))
            end = rope.line_to_byte(end_line + 1);
    } else if (!marker && !quoted) {
        text = after_blank ? "\n" : "\n\n";
    } else if (!marker) {
        // An empty quoted line: one level less, and the last level ends.
        const std::string q(preview::strip_quote_markers(p.quote));
        start = c.line_start;
        text = q + "\n" + (q.empty() ? std::string() : q + " ");
    } else if (p.indent.empty()) {
        // An empty top-level item ends the list.
        start = c.line_start;
        text = std::string(trim_end_blanks(p.quote)) + "\n" + quote;
    } else {
        // An empty nested item moves out to its parent's level.
        const size_t depth = quote_depth(p.quote);
        const size_t indent = p.indent.size();
        std::optional<std::string> parent = item_above(rope, c.line, [&](const LinePrefix& q) {
            return quote_depth(q.quote) == depth && q.indent.size() < indent;
        });
        start = c.line_start;
        if (parent) {
            const LinePrefix q = preview::parse_markdown_line_prefix(*parent);
            text = quote + std::string(q.indent) + preview::next_list_marker(q.marker, q.gap, q.kind);
        } else {
            text = quote + next_marker;
        }
    }
    return replace_with_caret(*this, *doc, start, end, text, text.size());
}

bool App::markdown_backspace() {
    editor::Document* doc = keyed_document(*this);
    if (!doc || !single_caret(*doc) || caret_snapshot_pending(*doc)) return false;
    if (!caret_in_text_block(markdown_block_at_caret())) return false;
    const SelectionContext c = selection_context(*doc);
    const std::string_view before = c.before;
    const LinePrefix p = preview::parse_markdown_line_prefix(before);
    const uint64_t content = c.line_start + offset_in(before, p.content);

    if (heading_marker_only(p.content)) return replace_with_caret(*this, *doc, content, c.start, "", 0);
    if (!p.content.empty()) return false;
    switch (p.kind) {
    case ItemKind::TaskItem: {
        const uint64_t box = c.line_start + offset_in(before, p.gap) + p.gap.size();
        return replace_with_caret(*this, *doc, box, c.start, "", 0);
    }
    case ItemKind::PlainItem: {
        // The line stays aligned as a continuation of the item above.
        const uint64_t marker = c.line_start + offset_in(before, p.marker);
        const std::string spaces(c.start - marker, ' ');
        return replace_with_caret(*this, *doc, marker, c.start, spaces, spaces.size());
    }
    case ItemKind::NotAnItem:
        break;
    }
    if (p.quote.empty()) return false;
    const std::string_view q = preview::strip_quote_markers(p.quote);
    const std::string text = q.empty() ? std::string() : std::string(q) + " ";
    return replace_with_caret(*this, *doc, c.line_start, c.start, text, text.size());
}

bool App::markdown_indent_list_item(bool outdent) {
    editor::Document* doc = keyed_document(*this);
    if (!doc || caret_snapshot_pending(*doc)) return false;
    if (!caret_in_text_block(markdown_block_at_caret())) return false;
    const platform::Rope& rope = *doc->text().rope();
    const uint64_t chars = rope.len_chars();
    const uint64_t anchor = std::min<uint64_t>(doc->primary_anchor, chars);
    const uint64_t head = std::min<uint64_t>(doc->primary_head, chars);
    const uint64_t line = rope.char_to_line(head);
    if (rope.char_to_line(anchor) != line) return false;
    const std::string text = rope.line_string(line);
    const LinePrefix p = preview::parse_markdown_line_prefix(text);
    if (!has_marker(p)) return false;

    const size_t depth = quote_depth(p.quote);
    const size_t indent = p.indent.size();
    std::string new_indent;
    if (outdent) {
        std::optional<std::string> parent = item_above(rope, line, [&](const LinePrefix& q) {
            return quote_depth(q.quote) == depth && q.indent.size() < indent;
        });
        if (parent) new_indent = std::string(preview::parse_markdown_line_prefix(*parent).indent);
    } else {
        std::optional<std::string> above = item_above(rope, line, [&](const LinePrefix& q) {
            return quote_depth(q.quote) == depth && q.indent.size() <= indent;
        });
        if (!above) return false;
        const LinePrefix q = preview::parse_markdown_line_prefix(*above);
        // Under a parent the item is nested already.
        if (q.indent.size() < indent) return false;
        new_indent = std::string(q.indent) + std::string(q.marker.size() + q.gap.size(), ' ');
    }
    if (new_indent == p.indent) return false;

    const uint64_t line_start = rope.line_to_byte(line);
    const uint64_t from = line_start + offset_in(text, p.indent);
    // Indentation is ASCII: its bytes are chars.
    const uint64_t from_char = rope.byte_to_char(from);
    const int64_t delta = int64_t(new_indent.size()) - int64_t(p.indent.size());
    auto moved = [&](uint64_t at) {
        if (at < from_char) return at;
        return uint64_t(std::max<int64_t>(int64_t(from_char), int64_t(at) + delta));
    };
    if (!replace_source_bytes(*this, from, from + p.indent.size(), new_indent)) return false;
    doc->set_selection(moved(anchor), moved(head));
    return taken(*this);
}

bool App::markdown_arrow_key(bool right) {
    editor::Document* doc = keyed_document(*this);
    if (!doc) return false;
    const std::optional<MarkdownCaretBlock> block = markdown_block_at_caret();
    if (!block) return false;
    const bool shift = input_state.modifiers.shift;
    if (doc->primary_anchor != doc->primary_head && !shift) return false;
    const platform::Rope& rope = *doc->text().rope();
    const uint64_t chars = rope.len_chars();
    const uint64_t head = std::min<uint64_t>(doc->primary_head, chars);
    if (right ? head == chars : head == 0) return false;

    const uint64_t next = right ? head + 1 : head - 1;
    if (!block->inline_text) {
        const uint64_t at = rope.char_to_byte(next);
        const bool leaves = right ? at >= block->line_end : at < block->entry_start;
        if (!leaves) return false;
    }
    const uint64_t next_line = rope.char_to_line(next);
    auto blank = [&](uint64_t l) { return preview::is_blank(rope.line_string(l)); };
    if (!blank(next_line)) return false;

    uint64_t target = 0;
    if (right) {
        uint64_t l = next_line;
        while (l < rope.len_lines() && blank(l)) ++l;
        if (l == rope.len_lines()) return false;
        target = rope.line_to_char(l);
    } else {
        uint64_t l = next_line;
        while (l > 0 && blank(l)) --l;
        if (blank(l)) return false;
        const std::string text = rope.line_string(l);
        const std::string_view kept = config::trim_white_space(text);
        const uint64_t end = offset_in(text, kept) + kept.size();
        target = rope.byte_to_char(rope.line_to_byte(l) + end);
    }
    doc->set_selection(shift ? doc->primary_anchor : target, target);
    doc->commit_pending_selection();
    return taken(*this);
}

} // namespace zand::app
