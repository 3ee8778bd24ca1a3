#pragma once
// Replacing in a file that is open in no tab (the project search's
// replace-all): the file is opened into a document of its own, the search's
// matches there are replaced as one edit, and the document is saved when
// anything changed. The document never becomes a tab.
//
// Threads: any thread; the document is the caller's alone.

#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-workspace/search_file.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace zand::workspace {

using editor::Document;
using editor::FindQuery;
using platform::ErrorOr;

// The number of replacements made and saved, or the text of why none could
// be: the file's placeholder text when it can't be opened as text, a
// read-only reason, a replace error, or the save's error.
ErrorOr<uint64_t> replace_in_file_on_disk(const std::filesystem::path& path, const FindQuery& query,
                                          std::string_view replacement, std::span<const SearchMatch> matches);

// The replacing and saving of replace_in_file_on_disk on a document it
// opened: nothing is written when nothing was replaced, and nothing when the
// file changed on disk since the document read it (its stamp differs, or it
// is gone), so another program's write is never overwritten.
ErrorOr<uint64_t> replace_and_save(Document& document, const FindQuery& query, std::string_view replacement,
                                   std::span<const SearchMatch> matches);

// Replaces the query's matches at the project search's places (line and
// char columns; places past the text's end, or given twice, are dropped)
// as Document::replace_all_matches does.
ErrorOr<uint64_t> apply_replacements(Document& document, const FindQuery& query, std::string_view replacement,
                                     std::span<const SearchMatch> matches);

} // namespace zand::workspace
