#pragma once
// The find scan: the per-line matcher of the find bar (find_line_matches),
// fed by the line walks of both text forms (a rope's lines, or a large text
// streamed in blocks of 4 KiB doubling to 128 KiB with a carry for lines that
// cross blocks). One slice of the scan runs on the main thread until 8 ms
// have passed, which is measured only every 256th line or after 256 KiB, so
// the clock costs nothing per line; the next slice resumes at the line that
// was not searched. A slice also ends at a count of its work (lines and
// bytes), which keeps it well within a frame on a busy machine, where the
// wall clock also counts the time the thread waits for a core.
//
// Threads: main thread; the state lives on the caller's stack for one slice.

#include "zand-editor/document_text.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-editor/large_line_scan.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace zand::editor {

inline constexpr size_t MAX_FIND_MATCHES = 10000;
inline constexpr uint64_t FIND_CHECK_LINES = 256;
inline constexpr uint64_t FIND_CHECK_BYTES = 262144;
inline constexpr std::chrono::milliseconds FIND_SLICE{8};
// The most lines and bytes one slice passes over, searched or skipped: under
// 3 ms of a case-insensitive regular expression on short lines, which leaves
// room in a 10 ms frame for the waits of a busy machine.
inline constexpr uint64_t FIND_SLICE_LINES = 16384;
inline constexpr uint64_t FIND_SLICE_BYTES = 1048576;

// The work one slice may do. A slice always takes its first line, however
// long; after that it stops before the line that would pass `lines` lines or
// `bytes` bytes.
struct FindSliceBudget {
    uint64_t lines = FIND_SLICE_LINES;
    uint64_t bytes = FIND_SLICE_BYTES;
};

using FindInstant = std::chrono::steady_clock::time_point;
// The monotonic clock of the scan; tests put their own in its place.
using FindClock = std::function<FindInstant()>;

// The state of one slice of the find scan; the visitor of the line walks.
struct FindScan {
    FindScan(const SearchMatcher& m, std::vector<FindMatch>& found, std::vector<uint64_t>& lines,
             const FindClock& c, FindSliceBudget b = {})
        : matcher(m), matches(found), matched_lines(lines), clock(c), budget(b) {}

    const SearchMatcher& matcher;
    std::vector<FindMatch>& matches;
    std::vector<uint64_t>& matched_lines; // ascending, each once
    const FindClock& clock;
    FindSliceBudget budget;
    FindInstant start_instant{};
    uint64_t lines_seen = 0;
    uint64_t bytes_seen = 0;
    uint64_t bytes_since_check = 0;
    // The prefilter runs before a backtracking matcher only: before any
    // other it would repeat the search it guards.
    bool use_prefilter = false;
    std::optional<uint64_t> resume_line; // the slice ran out of time here
    uint64_t resume_char = 0;
    std::optional<uint64_t> engine_failure; // the first line the engine gave up on
    bool too_many = false;

    ScanStep operator()(uint64_t line, uint64_t line_start, std::string_view text);
    // For the walk of a large text: a substring finder searches a whole
    // chunk of the file at once, so lines without its needle are never
    // handed over one by one (SkipsLines).
    size_t next_candidate(std::string_view chunk, size_t from) const;
    ScanStep skip_line(uint64_t line, uint64_t line_start, size_t byte_len) {
        return ends_before(line, line_start, byte_len) ? ScanStep::Stop : ScanStep::Continue;
    }
    // The lines before a candidate may be passed over in runs (SkipsLineRuns)
    // when next_candidate searches.
    bool searches_chunks() const { return !matcher.is_regex() && !use_prefilter; }
    // The lines that may be passed over at once: as many as come before the
    // next line at which ends_before would look at the budget or the clock,
    // so runs end the slice on the very line that lines one by one would.
    LineRunAllowance run_allowance() const {
        // The first line of a slice, every FIND_CHECK_LINES-th line and the
        // first after FIND_CHECK_BYTES bytes go through ends_before.
        if (lines_seen == 0 || bytes_since_check >= FIND_CHECK_BYTES) return {};
        uint64_t lines = FIND_CHECK_LINES - 1 - lines_seen % FIND_CHECK_LINES;
        lines = std::min(lines, budget.lines > lines_seen ? budget.lines - lines_seen : 0);
        const uint64_t bytes = std::min(FIND_CHECK_BYTES - bytes_since_check,
                                        budget.bytes > bytes_seen ? budget.bytes - bytes_seen : 0);
        return {lines, bytes};
    }
    // The most a slice takes of a text: its budget's bytes and a line break
    // for each of its lines (ExpectsBytes). Its first line may be longer.
    uint64_t expected_bytes() const {
        return budget.bytes > UINT64_MAX - budget.lines ? UINT64_MAX : budget.bytes + budget.lines;
    }
    void skip_run(uint64_t lines, uint64_t bytes) {
        lines_seen += lines;
        bytes_seen += bytes;
        bytes_since_check += bytes;
    }

    // Whether the slice is out of budget or time before this line, which is
    // then where the next one resumes; the clock is read every
    // FIND_CHECK_LINES lines or FIND_CHECK_BYTES bytes. Runs for every line,
    // so it stays a few compares that the line walk inlines.
    bool ends_before(uint64_t line, uint64_t line_start, size_t byte_len) {
        lines_seen += 1;
        bytes_seen += byte_len;
        if ((lines_seen > budget.lines || bytes_seen > budget.bytes) && lines_seen > 1) [[unlikely]]
            return stop_before(line, line_start);
        if (lines_seen % FIND_CHECK_LINES == 0 || bytes_since_check >= FIND_CHECK_BYTES) [[unlikely]] {
            bytes_since_check = 0;
            if (clock() - start_instant >= FIND_SLICE) return stop_before(line, line_start);
        }
        bytes_since_check += byte_len;
        return false;
    }

  private:
    bool stop_before(uint64_t line, uint64_t line_start) {
        resume_line = line;
        resume_char = line_start;
        return true;
    }
};

// Searches one line (its text without its break, valid UTF-8) whose first
// char is `line_start` of the document; Stop when the slice is out of time
// or budget (before searching the line) or the matches reached
// MAX_FIND_MATCHES.
ScanStep find_line_matches(FindScan& scan, uint64_t line, uint64_t line_start, std::string_view text);

// One slice over a text from `first_line`: the start instant is taken here.
void find_scan_lines(FindScan& scan, const DocumentText& text, uint64_t first_line);

// Maps byte offsets of a joined text, ascending, to lines and document chars.
class JoinedCursor {
  public:
    explicit JoinedCursor(const JoinedLines& joined) : m_joined(joined) {}
    struct Position {
        uint64_t line = 0;
        uint64_t char_offset = 0;
        bool at_line_start = false;
    };
    // `byte` must not be before the last one asked for.
    Position advance_to(size_t byte);

  private:
    const JoinedLines& m_joined;
    size_t m_byte = 0;
    size_t m_line_byte = 0; // where the current line starts
    uint64_t m_line = 0;
    uint64_t m_char = 0;
};

} // namespace zand::editor
