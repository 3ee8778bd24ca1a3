#pragma once
// Find usages: which occurrences of a word are real usages. An occurrence
// must be a whole word under the origin language's own word rules, must not
// lie in a comment, nor in a literal unless the search started in a
// style-sheet or markup document, must not be the name a definition on its
// line gives, and its file's language must be related to the origin's.
// Nothing is parsed; files are lexed line by line, once, up to their last hit.
//
// Threads: collect_usages runs on the find-usages worker; it reads only the
// snapshot of open documents (shared ropes) and the UsageWord, both read-only
// there. The other functions are pure and may run on any thread.

#include "zand-core/line_col.h"
#include "zand-navigation/definition_matcher.h"
#include "zand-navigation/place.h"
#include "zand-platform/path_set.h"
#include "zand-platform/rope.h"
#include "zand-workspace/file_matches.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zand::syntax {
struct Language;
}

namespace zand::navigation {

// A (line, column) position; the column counts the chars before it.
using UsagePosition = core::LineCol;

// The kind byte of a position no token covers.
inline constexpr uint8_t NO_TOKEN_KIND = 255;

// The open documents' texts by path, taken on the main thread.
using OpenDocumentsSnapshot = platform::PathMap<platform::Rope>;

// The word as the usages code reads it: its chars, its plain definition
// matcher (whose case folding it takes) and the language it was taken from.
UsageWord make_usage_word(std::string_view name, DefinitionMatcher matcher, const syntax::Language& language);

// Every whole-word occurrence of the word in a text, in text order.
std::vector<UsagePosition> rope_word_occurrences(const UsageWord& word, const platform::Rope& text);

// The token kind covering each position (NO_TOKEN_KIND where none, or where
// the line does not exist), in the caller's order. The text is lexed once, in
// line order, with a fresh state cache.
std::vector<uint8_t> token_kinds_at(const platform::Rope& text, const syntax::Language& language,
                                    std::span<const UsagePosition> positions);

// One flag per position: true for a usage.
std::vector<bool> classify_usages(const UsageWord& word, const syntax::Language& file_language,
                                  const platform::Rope& text, std::span<const UsagePosition> positions);

// One file's result with only its confirmed matches (as collect_usages
// below, over the given text); none when no match is left.
std::optional<workspace::FileMatches> keep_usages_in_text(workspace::FileMatches result,
                                                          const platform::Rope& text, const UsageWord& word,
                                                          bool classify);

// The file results that still hold a match once the non-usages are dropped
// (with classify) or the matches in comments and literals (without). A file
// that cannot be read, or is not UTF-8, keeps its matches.
std::vector<workspace::FileMatches> collect_usages(std::vector<workspace::FileMatches> results,
                                                   const UsageWord& word, bool classify,
                                                   const OpenDocumentsSnapshot& open_documents);

// Merges, in place, each place into the one before it when both are on the
// same line of the same file (by components), appending its highlights.
void merge_usage_results_by_file(std::vector<Place>& places);

} // namespace zand::navigation
