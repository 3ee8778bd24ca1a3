#include "zand-navigation/key_path_at.h"

#include "zand-config/white_space.h"
#include "zand-navigation/key_paths.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::navigation {

namespace {

bool is_ascii_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool is_bare_key(std::string_view key) {
    if (key.empty()) return false;
    for (size_t pos = 0; pos < key.size();) {
        platform::Utf8Step step = platform::utf8_decode(key, pos);
        if (!step.valid) return false;
        char32_t c = step.cp;
        bool fits = is_ascii_letter(c) || c == U'_' || c == U'$' || (c >= 0x80 && platform::is_alphabetic(c));
        if (pos > 0)
            fits = fits || (c >= U'0' && c <= U'9') || c == U'-' || (c >= 0x80 && platform::is_numeric(c));
        if (!fits) return false;
        pos += step.len;
    }
    return true;
}

// The first `needle` outside quotes ('...' or "..."), as TOML keys quote.
size_t find_outside_quotes(std::string_view text, std::string_view needle) {
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (text.substr(i).starts_with(needle)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The trimmed name of a "[[name]]" line (trimmed text given).
std::string_view array_table_name(std::string_view trimmed) {
    std::string_view inner = trimmed.substr(2);
    return config::trim_white_space(inner.substr(0, find_outside_quotes(inner, "]]")));
}

uint64_t caret_line(const platform::Rope& text, uint64_t caret_char) {
    return text.char_to_line(size_t(std::min<uint64_t>(caret_char, text.len_chars())));
}

// False, adding nothing, when the key has more parts than a path may hold:
// a hostile line of dots would otherwise become millions of strings.
bool append_parts(std::vector<KeySegment>& segments, std::string_view dotted) {
    if (size_t(std::ranges::count(dotted, '.')) >= KEY_PATH_MAX_SEGMENTS) return false;
    for (std::string& part : split_toml_key(dotted))
        segments.emplace_back(std::move(part));
    return true;
}

} // namespace

std::string format_key_path(std::span<const KeySegment> segments) {
    std::string out;
    for (const KeySegment& segment : segments) {
        if (const uint64_t* index = std::get_if<uint64_t>(&segment)) {
            out += '[';
            out += std::to_string(*index);
            out += ']';
            continue;
        }
        const std::string& key = std::get<std::string>(segment);
        if (is_bare_key(key)) {
            if (!out.empty()) out += '.';
            out += key;
            continue;
        }
        out += "[\"";
        for (char c : key) {
            if (c == '\\' || c == '"') out += '\\';
            out += c;
        }
        out += "\"]";
    }
    return out;
}

std::vector<KeySegment> yaml_key_path_at(const platform::Rope& text, uint64_t caret_char) {
    std::vector<KeySegment> segments; // innermost first until the end
    LinesUp lines(text, caret_line(text, caret_char) + 1);

    // The innermost node: the nearest key line or list item at or above the caret.
    std::optional<YamlLine> node;
    while (std::optional<std::string_view> line = lines.next()) {
        node = parse_yaml_line(*line);
        if (node && (node->key || node->list_item)) break;
        node.reset();
    }
    if (!node) return {};

    // `current` is where the node found last sits: a key line's indentation,
    // or an open list item's dash. Ancestors sit left of it; a key at the
    // dash of an open item owns that item's list.
    bool item_open = node->list_item;
    uint64_t current = node->indent;
    if (node->key) segments.emplace_back(*node->key);
    // The count reads the siblings above, which the walk up would pass over.
    if (node->list_item) segments.emplace_back(count_items_above(lines, node->indent));

    while (current > 0 || item_open) {
        std::optional<std::string_view> line = lines.next();
        if (!line) break;
        std::optional<YamlLine> above = parse_yaml_line(*line);
        if (!above || !(above->key || above->list_item)) continue;
        if (above->list_item) {
            // Items at or right of the current dash are siblings or deeper;
            // an item whose content starts right of the node does not hold it.
            if (above->indent >= current || above->key_column > current) continue;
            // Its key is a parent only when the node sits right of it (or is
            // the list it owns); at the same column it is a sibling key.
            if (above->key && (above->key_column < current || item_open)) segments.emplace_back(*above->key);
            segments.emplace_back(count_items_above(lines, above->indent));
            current = above->indent;
            item_open = true;
        } else if (above->indent < current || (above->indent == current && item_open)) {
            segments.emplace_back(*above->key);
            current = above->indent;
            item_open = false;
        }
    }
    std::reverse(segments.begin(), segments.end());
    return segments;
}

std::vector<KeySegment> toml_key_path_at(const platform::Rope& text, uint64_t caret_char) {
    std::vector<KeySegment> segments;
    LinesUp lines(text, caret_line(text, caret_char) + 1);
    const std::string caret_text(lines.next().value_or(""));
    lines.seek(lines.line() + 1);

    while (std::optional<std::string_view> line = lines.next()) {
        std::string_view trimmed = config::trim_white_space(*line);
        if (!trimmed.starts_with('[')) continue;
        if (trimmed.starts_with("[[")) {
            std::string name(array_table_name(trimmed));
            const uint64_t header = lines.line();
            uint64_t index = 0;
            platform::RopeLines earlier = text.lines();
            for (uint64_t before = 0; before < header; ++before) {
                std::optional<std::string> above = earlier.next();
                if (!above) break;
                std::string_view above_trimmed = config::trim_white_space(*above);
                if (above_trimmed.starts_with("[[") && array_table_name(above_trimmed) == name) ++index;
            }
            if (!append_parts(segments, name)) return {};
            segments.emplace_back(index);
        } else {
            std::string_view inner = trimmed.substr(1);
            if (!append_parts(segments,
                              config::trim_white_space(inner.substr(0, find_outside_quotes(inner, "]")))))
                return {};
        }
        break;
    }

    std::string_view trimmed = config::trim_white_space(caret_text);
    if (!trimmed.starts_with('#') && !trimmed.starts_with('['))
        if (size_t equals = find_outside_quotes(trimmed, "="); equals != std::string_view::npos)
            if (!append_parts(segments, trimmed.substr(0, equals))) return {};
    return segments;
}

std::optional<std::string> key_path_at_caret(KeyPathCache& cache, uint64_t document_id, uint64_t version,
                                             std::string_view language_id, const platform::Rope& text,
                                             uint64_t caret_char) {
    const bool json = language_id == "json";
    if (!json && language_id != "yaml" && language_id != "toml") return std::nullopt;
    if (text.len_bytes() > KEY_PATH_MAX_BYTES) return std::nullopt;
    if (cache.document_id != document_id || cache.version != version || cache.language_id != language_id) {
        cache.entries.clear();
        cache.document_id = document_id;
        cache.version = version;
        cache.language_id = language_id;
    }
    for (const KeyPathCacheEntry& entry : cache.entries)
        if (entry.head == caret_char) return entry.result;

    std::vector<KeySegment> segments;
    if (json) {
        if (!cache.json || cache.json->document_id != document_id)
            cache.json = JsonKeyPathCache::new_cache(document_id);
        segments = json_key_path_scan(*cache.json, text, caret_char);
    } else if (language_id == "yaml") {
        segments = yaml_key_path_at(text, caret_char);
    } else {
        segments = toml_key_path_at(text, caret_char);
    }
    const bool too_large = segments.size() > KEY_PATH_MAX_SEGMENTS ||
                           std::ranges::any_of(segments, [](const KeySegment& segment) {
                               const std::string* key = std::get_if<std::string>(&segment);
                               return key && key->size() > KEY_PATH_MAX_KEY_BYTES;
                           });
    std::string formatted = too_large ? std::string() : format_key_path(segments);
    if (cache.entries.size() >= KEY_PATH_CACHED_CARETS) cache.entries.erase(cache.entries.begin());
    KeyPathCacheEntry& entry = cache.entries.emplace_back();
    entry.head = caret_char;
    if (!formatted.empty()) entry.result = std::move(formatted);
    ++cache.computations;
    return entry.result;
}

} // namespace zand::navigation
