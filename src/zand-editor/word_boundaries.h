#pragma once
// Word boundaries over a document's text, rope or large, for word-wise caret
// moves, deletions and the selection of a word. Each reads only the chars of
// the offset's line that it walks over.

#include "zand-editor/document_text.h"

#include <cstdint>
#include <utility>

namespace zand::editor {

// Back over white space, then over one run of a single char class (word,
// other); at a line start, the end of the line before.
uint64_t word_start_before(const DocumentText& text, uint64_t offset);
// Forward over one run of the class at the offset (when not white space),
// then over white space; at a line's end, the start of the next line.
uint64_t word_end_after(const DocumentText& text, uint64_t offset);
// The run of one char class around the offset within its line, stepping
// over whole grapheme clusters (each of the class of its first char): that
// of the cluster at the offset, or of the cluster before it at the line's end
// or when only that one is a word cluster. An empty line gives (line start,
// line start).
std::pair<uint64_t, uint64_t> word_range_at(const DocumentText& text, uint64_t offset);

} // namespace zand::editor
