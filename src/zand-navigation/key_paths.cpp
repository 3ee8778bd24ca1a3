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

uint64_t keypath_scan_up(const platform::Rope& text, uint64_t line, uint64_t indent) {
    uint64_t count = 0;
    for (uint64_t above = std::min<uint64_t>(line, text.len_lines()); above-- > 0;) {
        std::optional<YamlLine> parsed = parse_yaml_line(text.line_string(size_t(above)));
        if (!parsed) continue;
        if (parsed->indent < indent) break;
        if (parsed->indent == indent) {
            if (!parsed->list_item) break;
            ++count;
        }
    }
    return count;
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
    std::string_view last = config::trim_white_space(current);
    if (!last.empty()) parts.emplace_back(last);
    return parts;
}

} // namespace zand::navigation
