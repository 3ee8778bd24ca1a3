#include "zand-tools/executable_config.h"

#include "zand-config/json.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace zand::tools {

namespace {

using Kind = ExecutableConfig::Kind;
using config::JsonValue;

// Whose options a file holds: that decides the keys that load code.
enum class Dialect : uint8_t { Prettier, Eslint, RustToolchain };

enum class Syntax : uint8_t { Json, JsonOrYaml, Yaml, Json5, Toml };

Syntax syntax_of(std::string_view name) {
    if (name.ends_with(".json")) return Syntax::Json;
    if (name.ends_with(".json5")) return Syntax::Json5;
    if (name.ends_with(".yaml") || name.ends_with(".yml")) return Syntax::Yaml;
    if (name.ends_with(".toml") || name == "rust-toolchain") return Syntax::Toml;
    // ".prettierrc" and ".eslintrc": JSON, else YAML.
    return Syntax::JsonOrYaml;
}

constexpr std::array<std::string_view, 2> PRETTIER_KEYS = {"plugins", "parser"};
constexpr std::array<std::string_view, 3> ESLINT_KEYS = {"parser", "plugins", "extends"};
constexpr std::array<std::string_view, 1> TOOLCHAIN_KEYS = {"path"};

std::span<const std::string_view> code_keys(Dialect dialect) {
    switch (dialect) {
    case Dialect::Prettier:
        return PRETTIER_KEYS;
    case Dialect::Eslint:
        return ESLINT_KEYS;
    case Dialect::RustToolchain:
        return TOOLCHAIN_KEYS;
    }
    return {};
}

// The parsers Prettier has itself; any other name is a module to load.
constexpr std::array<std::string_view, 24> PRETTIER_PARSERS = {
    "acorn",   "angular",  "babel", "babel-flow", "babel-ts",       "css",        "espree", "flow",
    "glimmer", "graphql",  "html",  "json",       "json-stringify", "json5",      "jsonc",  "less",
    "lwc",     "markdown", "mdx",   "meriyah",    "scss",           "typescript", "vue",    "yaml",
};

bool is_prettier_parser(std::string_view name) {
    return std::ranges::find(PRETTIER_PARSERS, name) != PRETTIER_PARSERS.end();
}

// ESLint's own rule sets load nothing from the project.
bool is_eslint_set(std::string_view name) {
    return name.starts_with("eslint:");
}

// ---- JSON, read as the tools read it

bool member_names_code(Dialect dialect, std::string_view key, const JsonValue& value) {
    if (key == "plugins") return !(value.is_array() && value.as_array().empty());
    if (key == "parser")
        return !(dialect == Dialect::Prettier && value.is_string() && is_prettier_parser(value.as_string()));
    if (key == "extends") {
        auto own = [](const JsonValue& item) { return item.is_string() && is_eslint_set(item.as_string()); };
        if (value.is_string()) return !own(value);
        if (value.is_array()) return !std::ranges::all_of(value.as_array(), own);
        return true;
    }
    return true;
}

// Anywhere in the value: nested overrides load modules the same way.
bool json_names_code(Dialect dialect, const JsonValue& value) {
    if (value.is_array())
        return std::ranges::any_of(value.as_array(),
                                   [&](const JsonValue& item) { return json_names_code(dialect, item); });
    if (!value.is_object()) return false;
    std::span<const std::string_view> keys = code_keys(dialect);
    for (const auto& [key, member] : value.as_object()) {
        if (std::ranges::find(keys, key) != keys.end() && member_names_code(dialect, key, member))
            return true;
        if (json_names_code(dialect, member)) return true;
    }
    return false;
}

// ---- text, for the syntaxes read without a full reader

bool is_word_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '$';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Escapes that could spell a key in pieces ("\x70lugins", a line joined by
// a backslash): the key is not there to be seen.
bool has_spelling_escape(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\\') {
            char next = text[i + 1];
            if (next == 'x' || next == 'u' || next == 'U' || next == '\n' || next == '\r') return true;
        }
    return false;
}

// Each place `word` stands on its own.
template <class F> bool any_word(std::string_view text, std::string_view word, F&& f) {
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        size_t end = at + word.size();
        if (at > 0 && is_word_byte(text[at - 1])) continue;
        if (end < text.size() && is_word_byte(text[end])) continue;
        if (f(at, end)) return true;
    }
    return false;
}

bool contains_word(std::string_view text, std::string_view word) {
    return any_word(text, word, [](size_t, size_t) { return true; });
}

size_t line_end(std::string_view text, size_t at) {
    return std::min(text.find('\n', at), text.size());
}

// Each line in order, as its start and end offsets: every walk over a file
// is one pass, however its lines and keys are laid out.
template <class F> bool any_line(std::string_view text, F&& f) {
    for (size_t start = 0; start < text.size();) {
        size_t end = line_end(text, start);
        if (f(start, end)) return true;
        start = end + 1;
    }
    return false;
}

// A scalar standing alone at the start of `value`: quoted, or up to a blank
// or a flow separator; none for a quote that does not close on the line.
std::optional<std::string_view> leading_scalar(std::string_view value) {
    if (value.empty()) return std::nullopt;
    if (value[0] == '"' || value[0] == '\'') {
        size_t close = value.find(value[0], 1);
        if (close == std::string_view::npos) return std::nullopt;
        return value.substr(1, close - 1);
    }
    return value.substr(0, value.find_first_of(" \t,}]#\r"));
}

// The indentation of the next line after `end` (a line's end) that holds
// anything; none at the end of the text.
std::optional<size_t> indent_below(std::string_view text, size_t end) {
    for (size_t at = end; at < text.size(); at = line_end(text, at)) {
        ++at;
        size_t first = at;
        while (first < text.size() && is_blank(text[first]))
            ++first;
        if (first >= text.size()) return std::nullopt;
        if (text[first] == '\n' || text[first] == '\r' || text[first] == '#') continue;
        return first - at;
    }
    return std::nullopt;
}

bool value_is_harmless(Dialect dialect, std::string_view key, std::string_view value) {
    if (key == "plugins") {
        if (!value.starts_with('[')) return false;
        size_t next = value.find_first_not_of(" \t", 1);
        return next != std::string_view::npos && value[next] == ']';
    }
    if (key == "parser") {
        if (dialect != Dialect::Prettier) return false;
        std::optional<std::string_view> name = leading_scalar(value);
        return name && is_prettier_parser(*name);
    }
    if (key == "extends") {
        if (!value.starts_with('[')) {
            std::optional<std::string_view> name = leading_scalar(value);
            return name && is_eslint_set(*name);
        }
        size_t close = value.find(']');
        if (close == std::string_view::npos) return false;
        std::string_view items = value.substr(1, close - 1);
        while (!items.empty()) {
            size_t comma = std::min(items.find(','), items.size());
            std::string_view item = items.substr(0, comma);
            item.remove_prefix(std::min(item.find_first_not_of(" \t"), item.size()));
            std::optional<std::string_view> name = leading_scalar(item);
            if (!item.empty() && !(name && is_eslint_set(*name))) return false;
            items.remove_prefix(std::min(comma + 1, items.size()));
        }
        return true;
    }
    return false;
}

// Whether a key that can name code appears with a value that is not plainly
// harmless; a mention that is no simple key (a comment, a value, a key of
// another form) counts too. A plain value on a key's line goes on when the
// next line that holds anything is indented past the key.
bool text_names_code(Dialect dialect, std::string_view text) {
    if (has_spelling_escape(text)) return true;
    return any_line(text, [&](size_t start, size_t end) {
        std::string_view line = text.substr(start, end - start);
        std::optional<std::optional<size_t>> below;
        for (std::string_view key : code_keys(dialect)) {
            bool found = any_word(line, key, [&](size_t at, size_t after) {
                if (after < line.size() && (line[after] == '"' || line[after] == '\'')) ++after;
                while (after < line.size() && is_blank(line[after]))
                    ++after;
                if (after >= line.size() || (line[after] != ':' && line[after] != '=')) return true;
                ++after;
                while (after < line.size() && is_blank(line[after]))
                    ++after;
                if (!value_is_harmless(dialect, key, line.substr(after))) return true;
                if (!below) below = indent_below(text, end);
                return *below && **below > at;
            });
            if (found) return true;
        }
        return false;
    });
}

std::string_view without_bom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

// Whether a YAML file's one document is a mapping (anything else, a string
// above all, names a shared configuration).
bool yaml_is_mapping(std::string_view text) {
    text = without_bom(text);
    for (size_t at = 0; at < text.size(); at = line_end(text, at) + 1) {
        std::string_view line = text.substr(at, line_end(text, at) - at);
        line.remove_prefix(std::min(line.find_first_not_of(" \t\r"), line.size()));
        while (!line.empty() && (line.back() == '\r' || is_blank(line.back())))
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#' || line[0] == '%' || line == "---") continue;
        if (line[0] == '{') return true;
        size_t colon;
        if (line[0] == '"' || line[0] == '\'') {
            size_t close = line.find(line[0], 1);
            if (close == std::string_view::npos) return false;
            colon = line.find_first_not_of(" \t", close + 1);
            if (colon == std::string_view::npos || line[colon] != ':') return false;
        } else {
            if (std::string_view("-[]!&*?|>@`,#").find(line[0]) != std::string_view::npos) return false;
            colon = line.find(':');
            while (colon != std::string_view::npos && colon + 1 < line.size() && !is_blank(line[colon + 1]))
                colon = line.find(':', colon + 1);
            if (colon == std::string_view::npos || line.substr(0, colon).find('#') != std::string_view::npos)
                return false;
        }
        return colon + 1 == line.size() || is_blank(line[colon + 1]);
    }
    return true;
}

// Whether a JSON5 (or broken JSON) file starts with an object.
bool starts_with_object(std::string_view text) {
    text = without_bom(text);
    size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++at;
        } else if (text.substr(at).starts_with("//")) {
            at = line_end(text, at);
        } else if (text.substr(at).starts_with("/*")) {
            size_t close = text.find("*/", at + 2);
            if (close == std::string_view::npos) return false;
            at = close + 2;
        } else {
            return c == '{';
        }
    }
    return true;
}

// An options file; `string_is_module`: a file that is one string names a
// shared configuration to load.
bool options_load_code(Dialect dialect, Syntax syntax, std::string_view content, bool string_is_module) {
    if (syntax == Syntax::Json || syntax == Syntax::JsonOrYaml) {
        if (auto parsed = config::json_parse(content)) {
            if (parsed->value.is_string()) return string_is_module;
            return json_names_code(dialect, parsed->value);
        }
        // What the codec cannot read is looked at as text.
        syntax = syntax == Syntax::Json ? Syntax::Json5 : Syntax::Yaml;
    }
    if (string_is_module) {
        if (syntax == Syntax::Yaml && !yaml_is_mapping(content)) return true;
        if (syntax == Syntax::Json5 && !starts_with_object(content)) return true;
    }
    return text_names_code(dialect, content);
}

// The options under one key of "package.json"; a file the codec cannot read
// counts when it mentions the key.
bool package_json_loads_code(Dialect dialect, std::string_view key, std::string_view content) {
    auto parsed = config::json_parse(content);
    if (!parsed) return contains_word(content, key);
    const JsonValue* options = parsed->value.find(key);
    if (!options) return false;
    if (options->is_string()) return dialect == Dialect::Prettier;
    return json_names_code(dialect, *options);
}

// "package.yaml" counts when its top level has a "prettier" key.
bool package_yaml_loads_code(std::string_view content) {
    if (has_spelling_escape(content)) return true;
    std::string_view text = without_bom(content);
    constexpr std::string_view KEY = "prettier";
    bool mapping = false;
    bool module = any_line(text, [&](size_t start, size_t end) {
        std::string_view line = text.substr(start, end - start);
        bool quoted = !line.empty() && (line[0] == '"' || line[0] == '\'');
        size_t at = quoted ? 1 : 0;
        if (line.substr(at, KEY.size()) != KEY) return false;
        at += KEY.size();
        if (quoted) {
            if (at >= line.size() || line[at] != line[0]) return false;
            ++at;
        } else if (at < line.size() && is_word_byte(line[at])) {
            return false;
        }
        while (at < line.size() && is_blank(line[at]))
            ++at;
        if (at >= line.size() || line[at] != ':') return false;
        ++at;
        while (at < line.size() && is_blank(line[at]))
            ++at;
        mapping = true;
        // A mapping below or in braces; anything else is a module's name.
        return at < line.size() && line[at] != '\r' && line[at] != '#' && line[at] != '{';
    });
    return module || (mapping && text_names_code(Dialect::Prettier, text));
}

using Config = ExecutableConfig;
constexpr auto PROGRAM = Kind::Program;
constexpr Config PRETTIER_CONFIGS[] = {
    {".prettierrc.js", PROGRAM},
    {".prettierrc.cjs", PROGRAM},
    {".prettierrc.mjs", PROGRAM},
    {".prettierrc.ts", PROGRAM},
    {".prettierrc.mts", PROGRAM},
    {".prettierrc.cts", PROGRAM},
    {"prettier.config.js", PROGRAM},
    {"prettier.config.cjs", PROGRAM},
    {"prettier.config.mjs", PROGRAM},
    {"prettier.config.ts", PROGRAM},
    {"prettier.config.mts", PROGRAM},
    {"prettier.config.cts", PROGRAM},
    {".prettierrc", Kind::PrettierOptions},
    {".prettierrc.json", Kind::PrettierOptions},
    {".prettierrc.json5", Kind::PrettierOptions},
    {".prettierrc.yaml", Kind::PrettierOptions},
    {".prettierrc.yml", Kind::PrettierOptions},
    {".prettierrc.toml", Kind::PrettierOptions},
    {"package.json", Kind::PrettierPackageJson},
    {"package.yaml", Kind::PrettierPackageYaml},
};
constexpr Config ESLINT_CONFIGS[] = {
    {"eslint.config.js", PROGRAM},
    {"eslint.config.mjs", PROGRAM},
    {"eslint.config.cjs", PROGRAM},
    {"eslint.config.ts", PROGRAM},
    {"eslint.config.mts", PROGRAM},
    {"eslint.config.cts", PROGRAM},
    {".eslintrc.js", PROGRAM},
    {".eslintrc.cjs", PROGRAM},
    {".eslintrc", Kind::EslintOptions},
    {".eslintrc.json", Kind::EslintOptions},
    {".eslintrc.yaml", Kind::EslintOptions},
    {".eslintrc.yml", Kind::EslintOptions},
    {"package.json", Kind::EslintPackageJson},
};
// The toolchain proxy reads these from its working folder up.
constexpr Config RUSTFMT_CONFIGS[] = {
    {"rust-toolchain.toml", Kind::RustToolchain},
    {"rust-toolchain", Kind::RustToolchain},
};

} // namespace

std::span<const ExecutableConfig> executable_configs(std::string_view preset_name) {
    if (preset_name == "Prettier") return PRETTIER_CONFIGS;
    if (preset_name == "ESLint") return ESLINT_CONFIGS;
    if (preset_name == "rustfmt") return RUSTFMT_CONFIGS;
    return {};
}

bool config_loads_code(Kind kind, std::string_view file_name, std::string_view content) {
    switch (kind) {
    case Kind::Program:
        return true;
    case Kind::PrettierOptions:
        return options_load_code(Dialect::Prettier, syntax_of(file_name), content, true);
    case Kind::PrettierPackageJson:
        return package_json_loads_code(Dialect::Prettier, "prettier", content);
    case Kind::PrettierPackageYaml:
        return package_yaml_loads_code(content);
    case Kind::EslintOptions:
        return options_load_code(Dialect::Eslint, syntax_of(file_name), content, false);
    case Kind::EslintPackageJson:
        return package_json_loads_code(Dialect::Eslint, "eslintConfig", content);
    case Kind::RustToolchain:
        return text_names_code(Dialect::RustToolchain, content);
    }
    return true;
}

} // namespace zand::tools
