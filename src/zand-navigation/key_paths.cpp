/*
 * Breaks YAML and TOML text into the pieces a key path is built from. LinesUp loads a block of the
 * rope and hands out its lines from the bottom up. count_items_above pulls them through
 * parse_yaml_line until one ends the list, then seeks back so that its caller gets that line too.
 * The reading position lives in the LinesUp object, so a caller that shares it goes on where the
 * count stopped. split_toml_key works on a key alone.
 */
#include "zand-navigation/key_paths.h"

#include "zand-config/white_space.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::navigation {

namespace {

std::string_view trim_end_white_space(std::string_view text) {
    while (!text.empty()) {
        size_t len = platform::utf8_prev_len(text, text.size());
        platform::Utf8Step step = platform::utf8_decode(text, text.size() - len);
        if (!step.valid || !platform::is_white_space(step.cp)) break;
        text.remove_suffix(len);
    }
    return text;
}

std::optional<std::string> yaml_key(std::string_view rest) {
    if (rest.front() == '\'' || rest.front() == '"') {
        size_t close = rest.find(rest.front(), 1);
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return std::nullopt;
        return std::string(rest.substr(1, close - 1));
    }
    std::string_view key;
    if (size_t separator = rest.find(": "); separator != std::string_view::npos)
        key = rest.substr(0, separator);
    else if (rest.back() == ':')
        key = rest.substr(0, rest.size() - 1);
    else
        return std::nullopt;
    key = trim_end_white_space(key);
    if (key.empty() || std::string_view("[{!#&*>|").find(key.front()) != std::string_view::npos)
        return std::nullopt;
    return std::string(key);
}

} // namespace

std::optional<YamlLine> parse_yaml_line(std::string_view line) {
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(indent);
    if (rest.front() == '#') return std::nullopt;
    YamlLine out;
    out.indent = indent;
    out.key_column = indent;
    // A dash marks an item only before a space or at the end of the line, so "---" and "-1" are
    // none. "  - name: x" gets indent 2 and key column 4.
    if (rest == "-" || rest.starts_with("- ")) {
        size_t spaces = rest.find_first_not_of(' ', 1);
        if (spaces == std::string_view::npos) spaces = rest.size();
        out.list_item = true;
        out.key_column = indent + spaces; // the dash and the spaces after it
        rest = rest.substr(spaces);
        if (rest.empty()) return out;
    }
    out.key = yaml_key(rest);
    return out;
}

LinesUp::LinesUp(const platform::Rope& text, uint64_t below) : m_text(text) {
    seek(below);
}

void LinesUp::seek(uint64_t below) {
    m_below = std::min<uint64_t>(below, m_text.len_lines());
}

void LinesUp::fill(uint64_t line) {
    constexpr size_t BLOCK_BYTES = 65536;
    const size_t end = m_text.line_to_byte(size_t(line + 1));
    // Starting at the line that holds the byte 64 KiB before the end keeps the block from
    // beginning inside a line; a line longer than that is loaded whole.
    const uint64_t first =
        std::min<uint64_t>(m_text.byte_to_line(end > BLOCK_BYTES ? end - BLOCK_BYTES : 0), line);
    m_block = m_text.slice_bytes(m_text.line_to_byte(size_t(first)), end);
    m_spans.clear();
    m_first = first;
    size_t pos = 0;
    for (uint64_t at = first; at <= line; ++at) {
        size_t stop = m_block.find_first_of("\r\n", pos);
        if (stop == std::string::npos) stop = m_block.size();
        m_spans.emplace_back(pos, stop - pos);
        // CRLF is one break. The clamp below serves a last line without a break, where `pos` would
        // land one past the block.
        pos = stop + (m_block.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
        if (pos > m_block.size()) pos = m_block.size();
    }
}

std::optional<std::string_view> LinesUp::next() {
    if (m_below == 0) return std::nullopt;
    m_line = --m_below;
    if (m_line < m_first || m_line >= m_first + m_spans.size()) fill(m_line);
    auto [start, len] = m_spans[size_t(m_line - m_first)];
    return std::string_view(m_block).substr(start, len);
}

uint64_t count_items_above(LinesUp& lines, uint64_t indent) {
    uint64_t count = 0;
    while (std::optional<std::string_view> line = lines.next()) {
        std::optional<YamlLine> parsed = parse_yaml_line(*line);
        if (!parsed) continue;
        // Deeper lines are content of an item and are passed over. With "a:", "- x" and "- y"
        // above, the count is 2 and "a:" ends it; the seek makes "a:" the next line given.
        if (parsed->indent < indent || (parsed->indent == indent && !parsed->list_item)) {
            lines.seek(lines.line() + 1);
            break;
        }
        if (parsed->indent == indent) ++count;
    }
    return count;
}

uint64_t keypath_scan_up(const platform::Rope& text, uint64_t line, uint64_t indent) {
    LinesUp lines(text, line);
    return count_items_above(lines, indent);
}

std::vector<std::string> split_toml_key(std::string_view key) {
    std::vector<std::string> parts;
    std::string current;
    char quote = 0;
    for (char c : key) { // quotes and dots are ASCII: bytes serve
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                current += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '.') {
            parts.emplace_back(config::trim_white_space(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // An empty last part is dropped but an inner one stays: "a..b" gives three parts, "a." one.
    std::string_view last = config::trim_white_space(current);
    if (!last.empty()) parts.emplace_back(last);
    return parts;
}

} // namespace zand::navigation
