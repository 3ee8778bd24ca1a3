/*
 * Finds matches in a file or an open text and turns each into a SearchMatch with line, char
 * columns and a preview. search_file_on_disk reads the first block, turns down what it does not
 * search and picks a way: a Stream goes through the file block by block, while small files in
 * UTF-16, with invalid UTF-8 or under a multi-line matcher are decoded whole. Single-line searches
 * meet in collect_line_matches, multi-line ones in find_text_matches; both build previews with
 * push_search_match and stop at the budget.
 */
#include "zand-workspace/search_file.h"

#include "zand-editor/files/text_encoding.h"
#include "zand-editor/find/find_scan.h"
#include "zand-platform/path_components.h"
#include "zand-platform/unicode.h"
#include "zand-platform/unique_fd.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::workspace {

using namespace zand::editor;

using platform::utf8_count_char_starts;

namespace {

// Tabs, line breaks and the other control characters, 0x7F to 0x9F included. The preview shows
// each as one blank, which keeps it on a single line.
bool is_preview_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The prefilter runs only before a backtracking matcher: before any other
// it would repeat the search it guards.
bool line_prefiltered_out(const SearchMatcher& matcher, std::string_view line) {
    return matcher.engine() == MatcherEngine::Backtracking && !matcher.line_may_match(line);
}

} // namespace

// Builds only the preview and its highlight; the callers fill in line and columns. start and end
// are bytes in the line, the highlight is bytes in the preview. For "    foo(bar)" with the match
// at 8 to 11, first is 4, the preview is "foo(bar)" and the highlight is 4 to 7.
SearchMatch push_search_match(std::string_view line, size_t start, size_t end) {
    size_t first = 0;
    while (first < line.size()) {
        platform::Utf8Step step = platform::utf8_decode(line, first);
        if (!platform::is_white_space(step.cp)) break;
        // At least one byte, so that a step of length 0 cannot hold up the loop.
        first += std::max<size_t>(step.len, 1);
    }
    // A match inside the indentation moves to the first visible char, since the white space before
    // it is not shown.
    start = std::max(start, first);
    end = std::max(end, first);
    // 24 chars back from the match start, but not before `first`.
    size_t from = start;
    size_t back = 0;
    while (back < PREVIEW_CONTEXT_CHARS && from > first) {
        size_t len = platform::utf8_prev_len(line, from);
        // Goes back one char, but not past first and not by 0.
        from -= std::max<size_t>(std::min(len, from - first), 1);
        ++back;
    }
    SearchMatch m;
    // The ellipsis, three bytes long, marks text left out between the indentation and from; the
    // highlight offsets count it.
    if (from > first) m.preview = "\xE2\x80\xA6";
    bool have_start = false, have_end = false;
    size_t copied = 0;
    size_t at = from;
    while (at < line.size()) {
        // Copies PREVIEW_MIN_CHARS chars if the line has them; after that it goes on only up to
        // the match's end, and to PREVIEW_MAX_CHARS at most.
        if (copied >= PREVIEW_MIN_CHARS && (copied >= PREVIEW_MAX_CHARS || at >= end)) break;
        if (!have_start && at >= start) {
            // Taken from the preview's size and not computed from the line, since the ellipsis and
            // the replaced control characters can make the lengths differ.
            m.highlight_start = m.preview.size();
            have_start = true;
        }
        if (!have_end && at >= end) {
            m.highlight_end = m.preview.size();
            have_end = true;
        }
        platform::Utf8Step step = platform::utf8_decode(line, at);
        size_t len = std::max<size_t>(step.len, 1);
        if (is_preview_control(step.cp))
            m.preview += ' ';
        else
            m.preview.append(line.substr(at, len));
        at += len;
        ++copied;
    }
    // A mark the copy did not reach, as for a match that ends with the line or lies past the cut,
    // goes to the preview's end.
    if (!have_start) m.highlight_start = m.preview.size();
    if (!have_end) m.highlight_end = m.preview.size();
    return m;
}

// Appends the line's matches and returns true once the vector holds budget entries. The vector is
// shared by all lines of a search, so the budget is for the whole text and not for one line.
bool collect_line_matches(const SearchMatcher& matcher, uint64_t line_number, std::string_view line,
                          std::vector<SearchMatch>& matches, size_t budget) {
    if (matches.size() >= budget) return true;
    if (line_prefiltered_out(matcher, line)) return false;
    bool exhausted = false;
    // Chars are counted on from the previous match, so a line is counted once.
    size_t counted_byte = 0;
    uint64_t counted_chars = 0;
    // Relies on matches coming in ascending order without overlap. In "né = né" the second match
    // is bytes 6 to 9: 2 chars are already counted, the gap adds 3 and the match 2, so the columns
    // are 5 to 7.
    find_matches(matcher, line, [&](size_t from, size_t to) {
        counted_chars += utf8_count_char_starts(line.substr(counted_byte, from - counted_byte));
        uint64_t start_column = counted_chars;
        counted_chars += utf8_count_char_starts(line.substr(from, to - from));
        counted_byte = to;
        SearchMatch m = push_search_match(line, from, to);
        m.line = line_number;
        m.start_column = start_column;
        m.end_column = counted_chars;
        matches.push_back(std::move(m));
        if (matches.size() >= budget) {
            exhausted = true;
            return false;
        }
        return true;
    });
    return exhausted;
}

// Searches the joined lines as one text, so that a match can span lines. Both columns count from
// the start of the match's first line, so the end column can lie past that line's end.
std::vector<SearchMatch> find_text_matches(const SearchMatcher& matcher, const JoinedLines& joined,
                                           size_t budget) {
    std::vector<SearchMatch> matches;
    if (budget == 0) return matches;
    const std::string_view text = joined.text;
    JoinedCursor cursor(joined);
    find_matches(matcher, text, [&](size_t from, size_t to) {
        JoinedCursor::Position start = cursor.advance_to(from);
        JoinedCursor::Position end = cursor.advance_to(to);
        const uint64_t first_start =
            start.line < joined.line_starts.size() ? joined.line_starts[start.line] : 0;
        // The preview shows the first line, the match cut at its end; a match
        // that starts on a joining "\n" belongs to the line that it ends.
        size_t line_begin = 0;
        // At 0 the subtraction would wrap around and search the whole text.
        if (from > 0) {
            size_t lf = text.rfind('\n', from - 1);
            line_begin = lf == std::string_view::npos ? 0 : lf + 1;
        }
        size_t line_end = text.find('\n', from);
        if (line_end == std::string_view::npos) line_end = text.size();
        std::string_view line = text.substr(line_begin, line_end - line_begin);
        // In "ab\ncd" with a match at 1 to 4 the line is "ab", and the end is cut from 4 to 2.
        SearchMatch m = push_search_match(line, from - line_begin, std::min(to, line_end) - line_begin);
        m.line = start.line;
        m.start_column = start.char_offset - first_start;
        m.end_column = end.char_offset - first_start;
        matches.push_back(std::move(m));
        return matches.size() < budget;
    });
    return matches;
}

namespace {

// Small-mode lines: LF, CR LF or a lone CR ends one; the text after the
// last break is a line too.
template <class F> void for_each_small_line(std::string_view text, F&& f) {
    size_t at = 0;
    for (;;) {
        size_t brk = text.find_first_of("\r\n", at);
        if (brk == std::string_view::npos) {
            // Even an empty rest is passed on: "a\r\nb\n" gives "a", "b" and "". The callback's
            // answer no longer matters here.
            f(text.substr(at), text.size());
            return;
        }
        size_t next = brk + 1;
        if (text[brk] == '\r' && next < text.size() && text[next] == '\n') ++next;
        if (!f(text.substr(at, brk - at), next)) return;
        at = next;
    }
}

} // namespace

// The joined text has one "\n" for each break, while line_starts counts chars in the given text,
// where CR LF is two: "a\r\nb" gives the text "a\nb" and the starts 0 and 3.
JoinedLines join_lines_with_starts(std::string_view text) {
    JoinedLines joined;
    uint64_t chars = 0;
    size_t counted = 0;
    for_each_small_line(text, [&](std::string_view line, size_t next) {
        if (!joined.line_starts.empty()) joined.text += '\n';
        // The line is a view into text, so the difference of the pointers is its byte offset. Only
        // the chars since the previous line's start are counted.
        chars += utf8_count_char_starts(text.substr(counted, size_t(line.data() - text.data()) - counted));
        joined.line_starts.push_back(chars);
        counted = size_t(line.data() - text.data());
        joined.text.append(line);
        (void)next;
        return true;
    });
    return joined;
}

std::vector<SearchMatch> search_decoded_lines(const SearchMatcher& matcher, std::string_view text,
                                              size_t budget) {
    std::vector<SearchMatch> matches;
    uint64_t line = 0;
    for_each_small_line(text, [&](std::string_view part, size_t) {
        // The callback answers whether to go on, collect_line_matches whether the budget is used
        // up, hence the negation.
        return !collect_line_matches(matcher, line++, part, matches, budget);
    });
    return matches;
}

std::vector<SearchMatch> search_open_document(const SearchMatcher& matcher, const DocumentText& text,
                                              size_t budget) {
    if (matcher.multi_line) return find_text_matches(matcher, text.joined_line_text(), budget);
    std::vector<SearchMatch> matches;
    auto visit = [&](uint64_t line, uint64_t, std::string_view part) {
        return collect_line_matches(matcher, line, part, matches, budget) ? ScanStep::Stop
                                                                          : ScanStep::Continue;
    };
    const LargeText* large = text.large();
    // A large text is visited with its own line limit, any other without one.
    text.visit_lines(0, large ? large->line_byte_limit() : UINT64_MAX, visit);
    return matches;
}

namespace {

enum class StreamMode : uint8_t { Small, Large };
enum class ReadResult : uint8_t { Ok, Error };

// One read of up to min(remaining, one block) appended to the buffer; a read
// that returns nothing ends the file.
ReadResult read_file_head(int fd, std::string& buffer, uint64_t& remaining) {
    size_t want = size_t(std::min<uint64_t>(remaining, SEARCH_READ_BLOCK));
    if (want == 0) return ReadResult::Ok;
    size_t old = buffer.size();
    buffer.resize(old + want);
    ssize_t got;
    do {
        got = ::read(fd, buffer.data() + old, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // Back to the old length, so that the bytes resize added are not taken for file content.
        buffer.resize(old);
        return ReadResult::Error;
    }
    buffer.resize(old + size_t(got));
    // A read of 0 bytes means that the file ended before its reported size; remaining = 0 then
    // tells run that the end is reached.
    remaining = got == 0 ? 0 : remaining - uint64_t(got);
    return ReadResult::Ok;
}

// One pass over an open file whose first block is already in the buffer. Small mode ends lines at
// LF, CR LF or a lone CR and gives up on invalid UTF-8; large mode ends them at LF only, replaces
// invalid bytes and cuts long lines.
struct Stream {
    const SearchMatcher& matcher;
    std::string& buffer;
    int fd;
    // Bytes still to read, going by the size taken at the start; 0 means that the buffer holds the
    // end of the file.
    uint64_t remaining;
    size_t budget;
    const std::atomic<bool>* cancel;
    StreamMode mode;
    uint64_t line_limit;
    std::vector<SearchMatch> matches;
    bool lossy = false;
    // Small mode met bytes that are not UTF-8: the file is decoded instead.
    bool invalid_utf8 = false;
    // Zero-based number of the line the scan stands at. Each way through a block must leave it
    // right for the next block.
    uint64_t line = 0;
    // Holds the text that large_text returns for a line with invalid bytes; the next such line
    // overwrites it.
    std::string scratch;

    Stream(const SearchMatcher& m, std::string& b, int f, uint64_t rem, size_t bud,
           const std::atomic<bool>* c, StreamMode md, uint64_t limit)
        : matcher(m), buffer(b), fd(f), remaining(rem), budget(bud), cancel(c), mode(md), line_limit(limit) {}

    // Cut to at most the line limit, on a char boundary.
    std::string_view cut_line(std::string_view s) const {
        if (s.size() <= line_limit) return s;
        return s.substr(0, platform::utf8_floor_char_boundary(s, size_t(line_limit)));
    }

    // A large-mode line as text: invalid sequences as U+FFFD.
    std::string_view large_text(std::string_view raw) {
        // Cut first, so that neither the check nor the copy goes past the limit.
        raw = cut_line(raw);
        if (platform::utf8_is_valid(raw)) return raw;
        lossy = true;
        scratch = platform::utf8_lossy(raw);
        return scratch;
    }

    // Searches one line; true when the budget is exhausted.
    bool search_line(std::string_view text) {
        return collect_line_matches(matcher, line, text, matches, budget);
    }

    // Whether candidates can be looked up over a whole block, so that lines without one need not
    // be searched singly.
    bool has_fast_scan() const {
        return matcher.engine() == MatcherEngine::Substring || matcher.line_prefilter().has_value();
    }

    // The next candidate position at or after `from` in the block.
    size_t next_candidate(std::string_view block, size_t from) const {
        // The result is only a hint where to look: fast_scan still runs search_line on the
        // candidate's whole line.
        if (matcher.engine() == MatcherEngine::Substring) {
            const std::string& needle = matcher.needle();
            if (needle.empty()) return from;
            if (block.size() - from < needle.size()) return std::string_view::npos;
            const void* hit = memmem(block.data() + from, block.size() - from, needle.data(), needle.size());
            return hit ? size_t(static_cast<const char*>(hit) - block.data()) : std::string_view::npos;
        }
        platform::RegexSpan span = matcher.line_prefilter()->find_span(block, from);
        if (span.status == platform::RegexStatus::NoMatch) return std::string_view::npos;
        // A prefilter that gives up proves nothing: the line is searched.
        return span.status == platform::RegexStatus::Matched ? span.start : from;
    }

    // Line breaks in [from, to) by the mode's rules; the block holds whole lines.
    uint64_t count_breaks(std::string_view block, size_t from, size_t to) const {
        std::string_view part = block.substr(from, to - from);
        uint64_t n = platform::count_line_feeds(part);
        if (mode == StreamMode::Small) {
            // A CR counts only if no LF follows it, and the look ahead may go past the range into
            // the block. "a\r\nb\rc" has one LF and one lone CR, so two breaks.
            for (size_t at = part.find('\r'); at != std::string_view::npos; at = part.find('\r', at + 1))
                if (from + at + 1 >= block.size() || block[from + at + 1] != '\n') ++n;
        }
        return n;
    }

    // Searches a block of whole lines; `last` when it ends the file (the text
    // after its last break is a line too). True when the budget is exhausted.
    bool search_block(std::string_view block, bool last, bool more_may_follow) {
        const bool valid = platform::utf8_is_valid(block);
        // This ends the stream: run returns Failed, the matches so far are dropped and
        // search_file_on_disk decodes the whole file.
        if (mode == StreamMode::Small && !valid) invalid_utf8 = true;
        if (invalid_utf8) return false;
        bool fast = has_fast_scan() && valid;
        // In large mode a lone CR is text within its line and not a break; a block that has one
        // goes through every_line.
        if (fast && mode == StreamMode::Large) {
            for (size_t at = block.find('\r'); at != std::string_view::npos; at = block.find('\r', at + 1))
                if (at + 1 >= block.size() || block[at + 1] != '\n') {
                    fast = false;
                    break;
                }
        }
        if (fast) return fast_scan(block, last, more_may_follow);
        return every_line(block, last);
    }

    bool every_line(std::string_view block, bool last) {
        size_t at = 0;
        for (;;) {
            size_t brk = mode == StreamMode::Small ? block.find_first_of("\r\n", at) : block.find('\n', at);
            if (brk == std::string_view::npos) {
                // A block that does not end the file ends with LF, so the rest is empty here and
                // the next line starts in the next block.
                if (!last) return false;
                std::string_view rest = block.substr(at);
                return search_line(mode == StreamMode::Small ? rest : large_text(rest));
            }
            std::string_view raw = block.substr(at, brk - at);
            size_t next = brk + 1;
            if (mode == StreamMode::Small) {
                if (block[brk] == '\r' && next < block.size() && block[next] == '\n') ++next;
            } else if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
            }
            if (search_line(mode == StreamMode::Small ? raw : large_text(raw))) return true;
            ++line;
            at = next;
        }
    }

    bool fast_scan(std::string_view block, bool last, bool more_may_follow) {
        size_t at = 0; // start of the line `line`
        for (;;) {
            size_t cand = at < block.size() ? next_candidate(block, at) : std::string_view::npos;
            // A candidate at the very end belongs to the next block when one follows.
            if (cand != std::string_view::npos && cand >= block.size() && more_may_follow)
                cand = std::string_view::npos;
            if (cand == std::string_view::npos) {
                // The lines passed over still count, or the next block would start with a wrong
                // number.
                line += count_breaks(block, at, block.size());
                return false;
            }
            // The candidate's line.
            size_t begin = at;
            if (cand > at) {
                size_t prev = mode == StreamMode::Small ? block.find_last_of("\r\n", cand - 1)
                                                        : block.rfind('\n', cand - 1);
                if (prev != std::string_view::npos && prev >= at) begin = prev + 1;
                // A CR LF pair: the line starts after the LF.
                if (begin < block.size() && begin > at && block[begin - 1] == '\r' && block[begin] == '\n')
                    ++begin;
            }
            line += count_breaks(block, at, begin);
            // begin lies one past the candidate when that is the LF of a CR LF pair, hence the
            // max.
            size_t brk = mode == StreamMode::Small ? block.find_first_of("\r\n", std::max(begin, cand))
                                                   : block.find('\n', std::max(begin, cand));
            std::string_view raw;
            size_t next;
            if (brk == std::string_view::npos) {
                raw = block.substr(begin);
                next = block.size();
                if (!last) return false;
            } else {
                raw = block.substr(begin, brk - begin);
                next = brk + 1;
                if (mode == StreamMode::Small && block[brk] == '\r' && next < block.size() &&
                    block[next] == '\n')
                    ++next;
            }
            if (mode == StreamMode::Large && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            // This collects all matches of the line, so the scan goes on after it even if the line
            // holds further candidates.
            if (search_line(mode == StreamMode::Small ? raw : cut_line(raw))) return true;
            if (brk == std::string_view::npos) return false;
            ++line;
            at = next;
        }
    }

    enum class End : uint8_t { Done, Failed };

    // Feeds the file to search_block piece by piece. Done covers the end of the file, a used-up
    // budget and a cancel, so the matches may be partial; Failed means a read error or, in small
    // mode, invalid UTF-8.
    End run() {
        size_t pos = 0;
        // The UTF-8 byte order mark is passed over, so that it adds no column to the first line.
        if (buffer.starts_with("\xEF\xBB\xBF")) pos = 3;
        bool skipping = false; // the rest of a line past the line limit
        for (;;) {
            if (skipping) {
                size_t lf = buffer.find('\n', pos);
                if (lf == std::string::npos) {
                    if (remaining == 0) return End::Done;
                    // Nothing of the line's rest is needed, so the buffer does not grow with it.
                    buffer.clear();
                    pos = 0;
                    if (read_file_head(fd, buffer, remaining) == ReadResult::Error) return End::Failed;
                    continue;
                }
                pos = lf + 1;
                skipping = false;
            }
            // Taken anew in each pass, as a read may move the buffer's memory.
            std::string_view rest = std::string_view(buffer).substr(pos);
            const bool at_end = remaining == 0;
            std::string_view block;
            if (at_end) {
                block = rest;
            } else {
                size_t lf = rest.rfind('\n');
                if (lf == std::string_view::npos) {
                    // Small mode reads on until an LF or the end comes, so a file with only lone
                    // CRs as breaks is gathered whole before it is searched.
                    if (mode == StreamMode::Small || rest.size() <= line_limit) {
                        if (read_file_head(fd, buffer, remaining) == ReadResult::Error) return End::Failed;
                        continue;
                    }
                    // A line past the limit: its head is searched as one line.
                    if (search_line(large_text(rest))) return End::Done;
                    ++line;
                    buffer.clear();
                    pos = 0;
                    skipping = true;
                    if (cancelled()) return End::Done;
                    if (read_file_head(fd, buffer, remaining) == ReadResult::Error) return End::Failed;
                    continue;
                }
                // A cut after LF splits neither a UTF-8 sequence nor a CR LF pair.
                block = rest.substr(0, lf + 1);
            }
            if (search_block(block, at_end, !at_end)) return End::Done;
            if (invalid_utf8) return End::Failed;
            if (at_end) return End::Done;
            pos += block.size();
            if (cancelled()) return End::Done;
            // The unfinished line moves to the front and the next read continues it: after
            // "ab\ncd" the buffer keeps "cd", and reading "ef\n" makes it "cdef\n".
            buffer.erase(0, pos);
            pos = 0;
            if (read_file_head(fd, buffer, remaining) == ReadResult::Error) return End::Failed;
        }
    }

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// The whole file from its start; nothing when it cannot be read.
std::optional<std::string> read_whole(int fd, uint64_t size) {
    std::string bytes;
    try {
        bytes.reserve(size_t(size) + 1);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // Earlier reads have moved the file position.
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
    uint64_t remaining = size;
    while (remaining > 0) {
        size_t before = bytes.size();
        if (read_file_head(fd, bytes, remaining) == ReadResult::Error) return std::nullopt;
        // No growth means that the file ended early; what was read is used.
        if (bytes.size() == before) break;
    }
    return bytes;
}

bool decoded_lossy(const TextEncoding& encoding) {
    // Text shown with replacements (Lossy, Binary) must not be written back.
    return encoding.makes_read_only();
}

} // namespace

std::optional<DiskMatches> search_file_on_disk(const SearchMatcher& matcher, std::string& buffer,
                                               const std::string& path, size_t budget,
                                               const std::atomic<bool>* cancel,
                                               const SearchFileLimits& limits) {
    // The caller reuses the buffer from file to file. On any return its memory is given back if it
    // grew past SEARCH_BUFFER_RETAIN.
    struct Release {
        std::string& buffer;
        ~Release() {
            if (buffer.capacity() > SEARCH_BUFFER_RETAIN) std::string().swap(buffer);
        }
    } release{buffer};
    buffer.clear();
    budget = std::max<size_t>(budget, 1);
    // The file's type is known only after opening, so O_NONBLOCK keeps open from waiting on a FIFO
    // without a writer, and O_NOCTTY keeps a terminal from becoming the controlling one.
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) return std::nullopt;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    // Only regular files: a FIFO would block the reader.
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    const uint64_t size = limits.reported_size.value_or(uint64_t(st.st_size));
    if (size > limits.size_limit) return std::nullopt;
    uint64_t remaining = size;
    if (read_file_head(fd.get(), buffer, remaining) == ReadResult::Error) return std::nullopt;
    const bool utf16 = has_utf16_bom(buffer);
    // A zero byte near the start is taken as the sign of a binary file. UTF-16 is exempt, since
    // its ASCII characters contain zero bytes.
    if (!utf16 && std::memchr(buffer.data(), 0, std::min(buffer.size(), SEARCH_SNIFF_BYTES)))
        return std::nullopt;
    const bool small = size <= limits.small_limit;
    // Both cases need the whole text in memory, which is done only for small files.
    if (!small && (utf16 || matcher.multi_line)) return std::nullopt;

    auto decode_all = [&]() -> std::optional<DiskMatches> {
        std::optional<std::string> bytes = read_whole(fd.get(), size);
        if (!bytes) return std::nullopt;
        DetectedText decoded = detect_and_decode(*bytes);
        DiskMatches out;
        out.lossy = decoded_lossy(decoded.encoding);
        if (matcher.multi_line)
            out.matches = find_text_matches(matcher, join_lines_with_starts(decoded.text), budget);
        else
            out.matches = search_decoded_lines(matcher, decoded.text, budget);
        return out;
    };
    if (small && matcher.multi_line) return decode_all();
    if (!utf16) {
        Stream stream(matcher, buffer, fd.get(), remaining, budget, cancel,
                      small ? StreamMode::Small : StreamMode::Large, limits.line_limit);
        // A failed small stream falls through to decode_all, which starts over from the first
        // byte; a failed large one gives nothing.
        if (stream.run() == Stream::End::Done) return DiskMatches{std::move(stream.matches), stream.lossy};
    }
    if (!small) return std::nullopt;
    return decode_all();
}

// The path to show for a file, relative to the root: "/w/p" and "/w/p/src/a.cpp" give "src/a.cpp".
// Invalid UTF-8 is replaced, so the label cannot stand in for the path.
std::string search_label(std::string_view root, std::string_view path) {
    std::string label;
    std::string_view rest = path;
    if (platform::path_starts_with(path, root)) {
        // Skip the root's components.
        size_t skip = 0;
        platform::for_each_path_component(root, [&](std::string_view) { ++skip; });
        size_t seen = 0;
        platform::for_each_path_component(path, [&](std::string_view part) {
            if (seen++ < skip) return;
            if (!label.empty()) label += '/';
            platform::utf8_lossy_append(label, part);
        });
        return label;
    }
    platform::for_each_path_component(rest, [&](std::string_view part) {
        // Outside the root the whole path is shown, without its leading "/".
        if (part == "/") return;
        if (!label.empty()) label += '/';
        platform::utf8_lossy_append(label, part);
    });
    return label;
}

// No matches give no group, which search_one_file takes as nothing to send.
std::optional<FileMatches> make_file_matches(std::string_view root, std::string path,
                                             std::vector<SearchMatch> matches, bool lossy) {
    if (matches.empty()) return std::nullopt;
    FileMatches group;
    // The label is built before the path is moved into the group.
    group.label = search_label(root, path);
    group.path = std::move(path);
    group.matches = std::move(matches);
    group.lossy = lossy;
    return group;
}

} // namespace zand::workspace
