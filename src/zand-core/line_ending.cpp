#include "zand-core/line_ending.h"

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
    while (p < end) {
        // Scan for the next CR or LF; memchr twice keeps the common case fast.
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t((lf ? lf : end) - p)));
        if (cr) {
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
        } else if (lf) {
            ++m_lf;
            p = lf + 1;
        } else {
            break;
        }
        if (lines() >= VOTE_LINES) return false;
    }
    return true;
}

LineEnding LineEndingTally::result() {
    if (m_pending_cr) {
        m_pending_cr = false;
        if (lines() < VOTE_LINES) ++m_cr;
    }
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
