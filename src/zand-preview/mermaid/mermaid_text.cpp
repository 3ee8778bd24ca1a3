/*
 * Reads mermaid text by byte offset: white space is skipped or trimmed, words are cut out, and
 * texts are searched for with the bytes looked at charged to a ParseCost. The white space helpers
 * build on white_space_len, whose 0 means both "not white space" and "end of text".
 * StatementSearch keeps one remembered range per needle, so asking for the same needle from rising
 * offsets doesn't read the same bytes again.
 */
#include "zand-preview/mermaid/mermaid_text.h"

#include "zand-config/white_space.h"
#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::preview {

// ASCII is answered from the byte alone. A longer sequence counts only when it decodes as valid
// UTF-8, so broken bytes are never taken for white space.
size_t white_space_len(std::string_view text, size_t pos) {
    if (pos >= text.size()) return 0;
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) return platform::is_ascii_white_space(byte) ? 1 : 0;
    auto step = platform::utf8_decode(text, pos);
    return step.valid && platform::is_white_space(step.cp) ? step.len : 0;
}

size_t skip_white_space(std::string_view text, size_t pos) {
    while (size_t len = white_space_len(text, pos))
        pos += len;
    return pos;
}

std::string_view trim_mermaid(std::string_view text) {
    // Most lines and labels are ASCII at their ends: trim that here and
    // leave other characters to the full White_Space test.
    while (!text.empty() && platform::is_ascii_white_space(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && platform::is_ascii_white_space(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty() ||
        (static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80))
        return text;
    return config::trim_white_space(text);
}

std::string_view first_word(std::string_view text) {
    size_t end = 0;
    while (end < text.size() && white_space_len(text, end) == 0)
        end += static_cast<unsigned char>(text[end]) < 0x80 ? 1 : platform::utf8_decode(text, end).len;
    return text.substr(0, end);
}

// Charges the bytes from `from` to the end of the match, or to the end of the text when there is
// none. With `from` 2 and a two-byte needle found at 5, that is 7 - 2 = 5.
size_t find_counted(std::string_view text, std::string_view needle, size_t from, ParseCost& cost) {
    size_t at = text.find(needle, from);
    cost.bytes_searched +=
        (at == std::string_view::npos ? text.size() : at + needle.size()) - std::min(from, text.size());
    return at;
}

namespace {

// Indexed by Needle, so the order must follow the enum. SlashOrBackslash and DashPair have no
// entry and must be handled in matches() before its default case.
constexpr std::string_view NEEDLE_TEXTS[] = {")))", "))", "])", "]]", ")]", "}}", "/]",
                                             "\\]", "}",  ")",  "]",  "\"", "|"};

bool is_link_char(char c) {
    return c == '-' || c == '.' || c == '=';
}

} // namespace

bool StatementSearch::matches(Needle needle, size_t at) const {
    switch (needle) {
    case Needle::SlashOrBackslash:
        return m_text[at] == '/' || m_text[at] == '\\';
    case Needle::DashPair:
        return at + 1 < m_text.size() && is_link_char(m_text[at]) &&
               (is_link_char(m_text[at + 1]) || m_text[at + 1] == '>');
    default:
        return m_text.substr(at).starts_with(NEEDLE_TEXTS[size_t(needle)]);
    }
}

// In `A((x) & B((y))`, DoubleParen from 0 is found at 12; asking from 5 then returns 12 without a
// scan, while 13 lies past it and scans afresh.
size_t StatementSearch::find(Needle needle, size_t from) {
    constexpr size_t none = std::string_view::npos;
    Known& known = m_known[size_t(needle)];
    if (known.from != none && from >= known.from && (known.found == none || from <= known.found))
        return known.found;
    // Before what is known, only the bytes up to it need a look.
    bool before_known = known.from != none && from < known.from;
    size_t end = before_known ? known.from : m_text.size();
    for (size_t at = from; at < end; ++at) {
        ++m_cost.bytes_searched;
        if (matches(needle, at)) {
            known = {from, at};
            return at;
        }
    }
    // Nothing starts in [from, known.from), so the two ranges join and the earlier answer holds
    // for both.
    if (before_known) {
        known.from = from;
        return known.found;
    }
    known = {from, none};
    return none;
}

} // namespace zand::preview
