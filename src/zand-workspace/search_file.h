#pragma once
// Searching one file for the project search: a file on disk (told text or
// binary, decoded or streamed in blocks) or an open document's text, giving
// one SearchMatch with a display preview per match and a FileMatches per
// file.
//
// No state of its own beyond the read buffer the caller owns (one per
// thread); any number of threads may search at once with their own buffers
// and matcher copies.

#include "zand-editor/document_text.h"
#include "zand-editor/find/search_matcher.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::workspace {

inline constexpr uint64_t SEARCH_FILE_SIZE_LIMIT = uint64_t(1) << 32;
inline constexpr uint64_t SEARCH_SMALL_FILE_LIMIT = 16u << 20;
inline constexpr size_t SEARCH_READ_BLOCK = 256u << 10;
inline constexpr size_t SEARCH_SNIFF_BYTES = 8192;
inline constexpr uint64_t SEARCH_LINE_LIMIT = 16u << 20;
inline constexpr size_t SEARCH_BUFFER_RETAIN = 1u << 20;
inline constexpr size_t PREVIEW_CONTEXT_CHARS = 24;
inline constexpr size_t PREVIEW_MIN_CHARS = 160;
inline constexpr size_t PREVIEW_MAX_CHARS = 640;

// One match: columns count chars from the start of the line where it starts.
struct SearchMatch {
    std::string preview;
    uint64_t line = 0;
    uint64_t start_column = 0;
    // For a match over lines: counted through the text with its breaks.
    uint64_t end_column = 0;
    // Bytes in `preview`; the end is the preview's length when the match
    // runs past it.
    uint64_t highlight_start = 0;
    uint64_t highlight_end = 0;
    bool operator==(const SearchMatch&) const = default;
};

// The matches of one file, in text order, never empty.
struct FileMatches {
    std::string path;  // absolute, as searched
    std::string label; // relative to the folder, "/" between components
    std::vector<SearchMatch> matches;
    // Some bytes were not valid text and were replaced: a replacement must
    // not be written back.
    bool lossy = false;
};

struct DiskMatches {
    std::vector<SearchMatch> matches;
    bool lossy = false;
};

// Seams for tests: the limits, and a size that stands in for the file's own.
struct SearchFileLimits {
    uint64_t size_limit = SEARCH_FILE_SIZE_LIMIT;
    uint64_t small_limit = SEARCH_SMALL_FILE_LIMIT;
    uint64_t line_limit = SEARCH_LINE_LIMIT;
    std::optional<uint64_t> reported_size;
};

// The preview of a line (valid UTF-8) for a match of bytes [start, end):
// from the first char that is not white space, 24 chars of context before
// the match ("…" in front when some were left out), at least 160 and at
// most 640 chars, control chars as spaces. Line and columns are left 0.
SearchMatch push_search_match(std::string_view line, size_t start, size_t end);

// The matches of one line (valid UTF-8) appended to `matches` until it
// holds `budget`; true when it does.
bool collect_line_matches(const editor::SearchMatcher& matcher, uint64_t line_number, std::string_view line,
                          std::vector<SearchMatch>& matches, size_t budget);

// The multi-line search over lines joined by "\n", with each line's char
// offset in the text with its own breaks.
std::vector<SearchMatch> find_text_matches(const editor::SearchMatcher& matcher,
                                           const editor::JoinedLines& joined, size_t budget);

// A decoded text's lines (LF, CR LF or a lone CR end one) joined by "\n".
editor::JoinedLines join_lines_with_starts(std::string_view text);

// collect_line_matches over each line of a decoded text.
std::vector<SearchMatch> search_decoded_lines(const editor::SearchMatcher& matcher, std::string_view text,
                                              size_t budget);

// An open document's text: line by line, or joined when the query spans lines.
std::vector<SearchMatch> search_open_document(const editor::SearchMatcher& matcher,
                                              const editor::DocumentText& text, size_t budget);

// A file on disk; nothing when it is skipped (unreadable, binary, too
// large) or cannot be read. `budget` is at least 1; `cancel` is read
// between blocks. The buffer is cleared first and released when it grew
// above 1 MiB.
std::optional<DiskMatches> search_file_on_disk(const editor::SearchMatcher& matcher, std::string& buffer,
                                               const std::string& path, size_t budget,
                                               const std::atomic<bool>* cancel,
                                               const SearchFileLimits& limits = {});

// The path relative to `root` (whole when not under it), components as
// lossy UTF-8 joined by "/".
std::string search_label(std::string_view root, std::string_view path);

// The matches as a file's group; nothing when there are none.
std::optional<FileMatches> make_file_matches(std::string_view root, std::string path,
                                             std::vector<SearchMatch> matches, bool lossy);

} // namespace zand::workspace
