// Front matter at the top of a Markdown document shows as a small table
// when it is a flat list of "key: value" lines; anything richer (nesting,
// lists, keys with spaces) stays a "yaml" code block.

#include "zand-preview/markdown/markdown_builder.h"
#include "zand-preview/markdown/markdown_chars.h"

#include "zand-config/white_space.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::preview {
namespace {

bool has_white_space(std::string_view s) {
    bool found = false;
    platform::utf8_for_each(
        s, [&](char32_t c, size_t, size_t) { found = found || platform::is_white_space(c); });
    return found;
}

// A value in matching quotes loses them ("x" → x); a lone quote stays.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

} // namespace

std::optional<block::Table> front_matter_table(std::string_view metadata) {
    std::vector<InlineText> keys, values;
    size_t pos = 0;
    while (pos <= metadata.size()) {
        size_t nl = metadata.find('\n', pos);
        if (nl == std::string_view::npos) nl = metadata.size();
        std::string_view line = metadata.substr(pos, nl - pos);
        if (nl < metadata.size() && line.ends_with('\r')) line.remove_suffix(1);
        pos = nl + 1;
        std::string_view trimmed = config::trim_white_space(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        if (line.front() == ' ' || line.front() == '\t' || line.front() == '-') return std::nullopt;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        std::string_view key = config::trim_white_space(line.substr(0, colon));
        if (key.empty() || has_white_space(key)) return std::nullopt;
        keys.push_back(plain_inline_text(key));
        values.push_back(plain_inline_text(unquote(config::trim_white_space(line.substr(colon + 1)))));
    }
    if (keys.empty()) return std::nullopt;
    block::Table table;
    table.alignments.assign(keys.size(), BlockAlignment::None);
    table.rows.push_back(std::move(keys));
    table.rows.push_back(std::move(values));
    table.header = true;
    return table;
}

} // namespace zand::preview
