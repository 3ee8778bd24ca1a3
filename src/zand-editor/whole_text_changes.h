#pragma once
// Rewrites of a whole text as change lists: the leading blanks of every line
// to spaces or to tabs, and every line break to one kind. Each change's
// offset counts in the text as the earlier changes of its list left it, so a
// list applies as one undoable edit.

#include "zand-core/line_ending.h"
#include "zand-core/text_change.h"
#include "zand-platform/error.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <vector>

namespace zand::editor {

// Tab stops every `width` columns (1 to 8). To spaces: leading blanks that
// hold a tab become as many spaces as their width. To tabs: leading blanks
// other than tabs followed by fewer than `width` spaces become width / w tabs
// and width % w spaces. Lines without leading blanks are left alone.
std::vector<core::TextChange> indentation_changes(const platform::Rope& text, uint64_t width, bool to_tabs);

// Every break that is not already `target`'s text, replaced by it.
std::vector<core::TextChange> line_ending_changes(const platform::Rope& text, core::LineEnding target);

class Document;

// Applies a whole-text change list as one undoable edit that carries the
// primary selection through it, leaving that one selection; the document's
// refusal when it takes no edit. Nothing happens for an empty list.
platform::ErrorOr<void> apply_whole_text_changes(Document& doc, std::vector<core::TextChange> changes);

} // namespace zand::editor
