/*
 * Runs one slice of a search over a document's lines and turns the byte offsets of matches into
 * document chars. find_scan_lines takes the start time and passes the FindScan to the line walk as
 * its visitor; each line it hands over passes the budget, then the prefilter, then the matcher,
 * and hits go to the caller's vectors. Patterns that cross line breaks use the other half:
 * joined_line_text builds one string and a table of line starts, and JoinedCursor maps ascending
 * offsets in it back to lines and chars.
 */
#include "zand-editor/find/find_scan.h"

#include "zand-editor/document_text.h"
#include "zand-platform/utf8.h"

#include <cstring>

namespace zand::editor {

ScanStep FindScan::operator()(uint64_t line, uint64_t line_start, std::string_view text) {
    return find_line_matches(*this, line, line_start, text);
}

size_t FindScan::next_candidate(std::string_view chunk, size_t from) const {
    if (matcher.is_regex() || use_prefilter) return from;
    const size_t at = matcher.finder().find(chunk, from);
    return at == platform::SubstringFinder::npos ? chunk.size() : at;
}

ScanStep find_line_matches(FindScan& scan, uint64_t line, uint64_t line_start, std::string_view text) {
    // A line refused here has not been searched, and the next slice resumes at it, so its matches
    // are neither lost nor found twice.
    if (scan.ends_before(line, line_start, text.size())) return ScanStep::Stop;
    if (scan.use_prefilter && !scan.matcher.line_may_match(text)) return ScanStep::Continue;

    // Chars are counted from the end of the previous match, so a line with
    // many matches is counted once.
    size_t counted_byte = 0;
    uint64_t counted_char = line_start;
    find_matches(scan.matcher, text, [&](size_t from, size_t to) {
        // With line_start 100 and the text "é=é", a match on the second "é" is bytes 3 to 5; two
        // chars come before it, so it is stored as 102 to 103.
        counted_char += platform::utf8_count_char_starts(text.substr(counted_byte, from - counted_byte));
        uint64_t s = counted_char;
        counted_char += platform::utf8_count_char_starts(text.substr(from, to - from));
        counted_byte = to;
        scan.matches.push_back({s, counted_char});
        if (scan.matched_lines.empty() || scan.matched_lines.back() != line)
            scan.matched_lines.push_back(line);
        // The cap counts what the caller's vector held before this slice too.
        if (scan.matches.size() >= MAX_FIND_MATCHES) {
            scan.too_many = true;
            return false;
        }
        return true;
    });
    if (scan.matcher.take_gave_up() && !scan.engine_failure) scan.engine_failure = line;
    return scan.too_many ? ScanStep::Stop : ScanStep::Continue;
}

namespace {

// Rope lines are searched whole; large-text lines up to the file's line limit.
uint64_t search_line_limit(const DocumentText& text) {
    const LargeText* large = text.large();
    return large ? large->line_byte_limit() : UINT64_MAX;
}

} // namespace

void find_scan_lines(FindScan& scan, const DocumentText& text, uint64_t first_line) {
    scan.start_instant = scan.clock();
    text.visit_lines(first_line, search_line_limit(text), scan);
}

JoinedLines DocumentText::joined_line_text() const {
    JoinedLines joined;
    auto join = [&](uint64_t line, uint64_t line_start, std::string_view text) {
        if (line > 0) joined.text.push_back('\n');
        joined.text.append(text);
        joined.line_starts.push_back(line_start);
        return ScanStep::Continue;
    };
    visit_lines(0, search_line_limit(*this), join);
    return joined;
}

JoinedCursor::Position JoinedCursor::advance_to(size_t byte) {
    const std::string_view text = m_joined.text;
    // The target is held between the last position and the end of the text, so the cursor never
    // moves back.
    byte = std::max(std::min(byte, text.size()), m_byte);
    for (;;) {
        // Only the bytes up to the target are looked at, so many matches on
        // one long line cost the line once.
        size_t lf = text.substr(m_byte, byte - m_byte).find('\n');
        if (lf == std::string_view::npos) break;
        m_line += 1;
        m_byte += lf + 1;
        m_line_byte = m_byte;
        // Taken from the table and not counted on, since the joined text has one '\n' per break
        // whatever the document has.
        m_char = m_line < m_joined.line_starts.size() ? m_joined.line_starts[m_line] : m_char;
    }
    const bool at_start = byte == m_line_byte;
    m_char += platform::utf8_count_char_starts(std::string_view(text).substr(m_byte, byte - m_byte));
    m_byte = byte;
    return {m_line, m_char, at_start};
}

} // namespace zand::editor
