/*
 * Gives the texts that belong to each line ending, picks a text's line ending by vote, and
 * measures or rewrites breaks. For the vote, a tally is fed the text's pieces in order and then
 * asked once for its result. Its counts and its pending CR carry over from piece to piece, so a CR
 * LF split between two pieces still counts as one break.
 */
#include "zand-core/line_ending.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zand::core {

namespace {
struct LineEndingForms {
    std::string_view text, name, label;
};
// Indexed by the enum's value.
constexpr LineEndingForms FORMS[] = {
    {"\n", "lf", "LF"},
    {"\r\n", "crlf", "CRLF"},
    {"\r", "cr", "CR"},
};
// A value outside the enum's range falls back to the LF row instead of reading past the table.
const LineEndingForms& forms(LineEnding e) {
    auto i = size_t(e);
    return FORMS[i < std::size(FORMS) ? i : 0];
}
} // namespace

std::string_view line_ending_text(LineEnding e) {
    return forms(e).text;
}
std::string_view line_ending_name(LineEnding e) {
    return forms(e).name;
}
std::string_view line_ending_label(LineEnding e) {
    return forms(e).label;
}

namespace detail {

bool LineEndingTally::feed(std::string_view piece) {
    const char* p = piece.data();
    const char* end = p + piece.size();
    // The first byte of this piece settles a CR left by the last one: an LF completes the pair and
    // is consumed, any other byte stays to be scanned. An empty piece leaves the CR pending.
    if (m_pending_cr && p < end) {
        m_pending_cr = false;
        if (*p == '\n') {
            ++m_crlf;
            ++p;
        } else {
            ++m_cr;
        }
        if (lines() >= VOTE_LINES) return false;
    }
    // The text is searched a window at a time, so the vote stops soon after
    // its last line; in a window the next LF and the next CR are each searched
    // for again only once passed, so every byte is looked at once per kind.
    constexpr size_t WINDOW = 65536;
    while (p < end) {
        const char* stop = end - p > ptrdiff_t(WINDOW) ? p + WINDOW : end;
        auto find = [&](char c) { return static_cast<const char*>(std::memchr(p, c, size_t(stop - p))); };
        const char* lf = find('\n');
        const char* cr = find('\r');
        while (lf || cr) {
            if (cr && (!lf || cr < lf)) {
                // Tested against the end of the piece, not of the window: at a window's last byte
                // cr[1] is still readable.
                if (cr + 1 == end) {
                    m_pending_cr = true;
                    return true;
                }
                if (cr[1] == '\n') {
                    ++m_crlf;
                    p = cr + 2;
                } else {
                    ++m_cr;
                    p = cr + 1;
                }
            } else {
                ++m_lf;
                p = lf + 1;
            }
            if (lines() >= VOTE_LINES) return false;
            if (p >= stop) break;
            if (lf && lf < p) lf = find('\n');
            if (cr && cr < p) cr = find('\r');
        }
        // A CR LF across the window's edge leaves p at stop + 1; going back to stop would count
        // its LF again.
        p = std::max(p, stop);
    }
    return true;
}

LineEnding LineEndingTally::result() {
    if (m_pending_cr) {
        m_pending_cr = false;
        if (lines() < VOTE_LINES) ++m_cr;
    }
    // With 3 CR, 3 CR LF and 1 LF, CR fails its strict test and CRLF wins.
    if (m_cr > m_crlf && m_cr > m_lf) return LineEnding::Cr;
    if (m_crlf > m_lf) return LineEnding::CrLf;
    return LineEnding::Lf;
}

} // namespace detail

LineEnding vote_line_ending(std::string_view text) {
    detail::LineEndingTally tally;
    tally.feed(text);
    return tally.result();
}

size_t line_break_len(std::string_view line) {
    if (line.empty()) return 0;
    if (line.back() == '\n') return line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1;
    return line.back() == '\r' ? 1 : 0;
}

} // namespace zand::core

namespace zand::core {

std::string normalize_line_breaks(std::string_view text, std::string_view line_ending) {
    if (line_ending == "\n" && text.find('\r') == std::string_view::npos) return std::string(text);
    std::string out;
    // Only a first guess: "a\nb" grows from 3 to 4 bytes when the breaks become CR LF.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // Skips the LF of a pair, so that CR LF yields one break and not two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.append(line_ending);
        } else if (c == '\n') {
            out.append(line_ending);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace zand::core
