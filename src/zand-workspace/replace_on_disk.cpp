/*
 * Replaces a search's matches in a file through a Document opened just for that, and writes it
 * back. replace_in_file_on_disk opens the file and passes it to replace_and_save, which calls
 * apply_replacements and saves only if something was replaced and the file on disk still has the
 * stamp it was read with. Failures come back as errors that carry the text to show.
 */
#include "zand-workspace/replace_on_disk.h"

#include "zand-editor/document_list.h"
#include "zand-editor/find/search_state.h"
#include "zand-editor/open_document.h"
#include "zand-i18n/cached_message.h"

#include <algorithm>
#include <sys/stat.h>

namespace zand::workspace {

using namespace zand::editor;

namespace {

std::unexpected<Error> error_text(std::string text) {
    return std::unexpected(Error::from_string(std::move(text)));
}

// Whether the file still has the modification time and size the document
// read it with.
bool disk_matches_read(const Document& document) {
    struct stat st {};
    // A document without a path, or a file that stat no longer finds, counts as changed.
    if (!document.path || ::stat(document.path->c_str(), &st) != 0) return false;
    return FileTime::valid_modified_of(st) == document.disk_mtime &&
           uint64_t(st.st_size) == document.disk_size;
}

} // namespace

ErrorOr<uint64_t> apply_replacements(Document& document, const FindQuery& query, std::string_view replacement,
                                     std::span<const SearchMatch> matches) {
    const DocumentText& text = document.text();
    const uint64_t lines = text.len_lines();
    const uint64_t len = text.len_chars();
    std::vector<FindMatch> ranges;
    ranges.reserve(matches.size());
    for (const SearchMatch& m : matches) {
        // The file may have shrunk since the search.
        if (m.line >= lines || m.start_column > m.end_column) continue;
        // Columns count from the start of the match's line: a line starting at char 40 with
        // columns 3 to 8 gives chars 43 to 48. The end is checked against the text and not the
        // line, as a match may run over several lines.
        const uint64_t line_start = text.line_to_char(m.line);
        if (m.end_column > len - line_start) continue; // compared so that no sum overflows
        ranges.push_back({line_start + m.start_column, line_start + m.end_column});
    }
    // Sorting makes equal ranges neighbours, which unique needs to drop the repeats.
    std::sort(ranges.begin(), ranges.end());
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());

    SearchState state;
    state.query = query.text;
    state.case_sensitive = query.case_sensitive;
    state.whole_word = query.whole_word;
    state.regex = query.regex;
    state.replacement = std::string(replacement);
    return document.replace_all_matches(state, ranges);
}

ErrorOr<uint64_t> replace_and_save(Document& document, const FindQuery& query, std::string_view replacement,
                                   std::span<const SearchMatch> matches) {
    const uint64_t count = TRY(apply_replacements(document, query, replacement, matches));
    if (count == 0) return 0;
    // Compared after the edit and right before the write; on a mismatch only the document in
    // memory has changed.
    if (!disk_matches_read(document))
        return error_text(std::string(ZAND_CACHED_MESSAGE("editor-original-changed")));
    if (auto saved = document.write_to_disk(); !saved) return error_text(saved.error().text());
    return count;
}

ErrorOr<uint64_t> replace_in_file_on_disk(const std::filesystem::path& path, const FindQuery& query,
                                          std::string_view replacement,
                                          std::span<const SearchMatch> matches) {
    auto opened = open_document_now(path);
    if (!opened) return error_text(unsupported_file_for(opened.error()).fmt());
    return replace_and_save(*opened, query, replacement, matches);
}

} // namespace zand::workspace
