#pragma once
// Replacing find results as one undoable edit: the targets are found again in
// the current text (each only when it is still exactly a match of the query),
// each gets its replacement text (for a regular expression with the regex
// toggle: "\n" as the document's line ending, "$1" and "${name}" as groups),
// and the replacements become one edit step that never merges with another.
//
// Threads: main thread only.

#include "zand-core/edit_history.h"
#include "zand-editor/document_text.h"
#include "zand-editor/find/search_state.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::editor {

class Document;

// "\\" gives one backslash, "\n" the line ending, "\t" a TAB; any other
// backslash stays as written.
std::string unescape_replacement(std::string_view replacement, std::string_view line_ending);

// The template with its "$" references filled from a match: "$$" is one "$";
// "$name" (the longest run of ASCII letters, digits and "_") or "${name}" is
// the group of that name, or of that number when it is all digits (0: the
// whole match); a group that does not exist or took no part is empty; a "$"
// before anything else, or a "${" without its "}", stays as written.
std::string expand_replacement(std::string_view replacement, const platform::Regex& regex,
                               std::string_view haystack, const platform::RegexMatch& match);

// The targets (sorted) that are still matches of the state's query, each with
// its replacement text; the state's matcher must be current.
std::vector<Replacement> collect_replacements(const SearchState& state, const Document& document,
                                              std::span<const FindMatch> targets);

// One edit step for a non-empty list of replacements, the caret after it at
// (anchor_after, head_after). A replaced text over `limit` bytes fails the
// whole replace with the text of "editor-replace-too-long".
ErrorOr<core::EditStep> replace_matches(const Document& document, std::span<const Replacement> replacements,
                                        uint64_t anchor_after, uint64_t head_after,
                                        uint64_t limit = LARGE_REPLACE_LIMIT);

} // namespace zand::editor
