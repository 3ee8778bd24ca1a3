#pragma once
// The static description of every language the editor colours, and the
// lookups that find one for a file, a first line or a typed name.
//
// Records are compile-time constants: nothing is allocated or read at start,
// and every lookup is a pure function safe on any thread. A `Language` is
// never copied; callers hold a `const Language&` to an entry of `LANGUAGES`
// or to `PLAIN_TEXT`.

#include "zand-platform/hash.h"
#include "zand-syntax/word_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace zand::syntax {

struct BlockComment {
    std::string_view open;
    std::string_view close;
};

struct DelimitedString {
    std::string_view open;
    std::string_view close;
    bool interpolates = false;
};

// Which tag lexer colours a markup language.
enum class MarkupKind : uint8_t {
    None = 0,
    Xml = 1,
    Html = 2, // with embedded script and style
};

// How raw strings open.
enum class RawStringStyle : uint8_t {
    None = 0,
    Rust = 1,  // r, # marks, quote; optional leading b
    Cpp = 2,   // R, quote, delimiter, (
    Swift = 3, // # marks, quote
};

// Which heredoc openers the language has.
enum class HeredocMode : uint8_t {
    None = 0,
    Shell = 1,    // <<, and <<- for a tab-indented terminator
    Squiggly = 2, // <<, <<~ and <<- (indented terminator, trailing blanks ignored)
    Triple = 3,   // <<< (terminator is the identifier at the start of its line)
};

// How `$`, `%`, `!` and `@` variables look.
enum class VariableStyle : uint8_t {
    None = 0,
    Shell = 1,
    Make = 2,
    Dollar = 3,   // $name, ${..}, $scope:name, $name{..}
    InString = 4, // $name inside strings only
    Ruby = 5,
    Batch = 6,
};

struct Language {
    using Words = std::span<const std::string_view>;
    // Lists of chars are Unicode scalar values; membership with `.find()`.
    using Chars = std::u32string_view;

    // Identity and file matching.
    std::string_view id{};      // unique, lower case ("python", "objective-cpp")
    std::string_view name{};    // unique display name ("Python", "C++")
    Words extensions{};         // without the dot, lower case
    Words file_names{};         // exact, case-sensitive
    Words file_name_prefixes{}; // "Dockerfile.", ...
    Words interpreters{};       // program names of a "#!" line

    // Words.
    Words keywords{}; // lower case where case_insensitive_keywords
    Words builtins{};
    Chars extra_word_chars{};  // word chars besides letters, digits and _
    Chars word_prefix_chars{}; // may lead an identifier (sigils)
    Chars word_suffix_chars{}; // may end one (? !)
    Chars surround_chars{};    // wrap a selection when typed over it
    Chars key_separators{};    // end a key at the start of a line

    // Comments and strings. An empty text or a zero char means "none".
    Words line_comments{}; // the first is what comment toggling inserts
    std::span<const BlockComment> block_comments{};
    std::string_view long_bracket_comment_prefix{}; // "--" (Lua), "#" (CMake)
    std::string_view line_string_prefix{};          // Zig's "\\"
    std::span<const DelimitedString> delimited_strings{};
    Words raw_string_prefixes{};
    std::string_view interpolation_open{}; // empty: no interpolation
    char32_t interpolation_close = 0;
    Words interpolation_prefixes{}; // empty: every non-raw " string interpolates
    bool single_quote_interpolation = false;
    char32_t escape_char = U'\\';

    // Indentation.
    std::string_view default_indent = "    ";
    Chars indent_triggers{};

    // Flags.
    bool case_insensitive_keywords = false;
    bool comment_needs_space = false;
    bool nested_block_comments = false;
    bool block_comments_at_line_start = false;
    bool double_quote_strings = false;
    bool triple_quote_strings = false;
    bool multiline_strings = false;
    bool single_quote_strings = false;
    bool doubled_quote_escape = false;
    bool single_quote_escapes = false;
    bool quote_after_word_is_text = false;
    bool backtick_strings = false;
    bool backtick_escapes = false;
    bool backtick_interpolation = false;
    bool regex_literals = false;
    bool is_markdown = false;
    bool numbers_and_calls = false;
    bool escape_outside_strings = false;
    bool annotations = false;
    bool attributes = false;
    bool preprocessor_lines = false;
    bool is_diff = false;
    bool section_headers = false;
    bool json_keys = false;
    bool sql_quoted_identifiers = false;
    bool is_stylesheet = false;
    bool symbols = false;
    bool yaml_block_scalars = false;
    bool prose_quote_check = false;
    bool percent_literals = false;
    bool tex_commands = false;
    bool capitalised_types = false;
    bool bang_macros = false;
    bool is_markup = false;
    MarkupKind markup_kind = MarkupKind::None;
    RawStringStyle raw_string_style = RawStringStyle::None;
    HeredocMode heredoc_mode = HeredocMode::None;
    VariableStyle variable_style = VariableStyle::None;

    // `keywords` and `builtins` as a hash table (see word_table.h).
    const WordTable* word_table = nullptr;

    bool has_interpolation() const { return !interpolation_open.empty(); }

    // Step 1 of word classification: a word of at most MAX_KEYWORD_LEN chars,
    // all ASCII, folded to lower case with case_insensitive_keywords, looked
    // up among the keywords, then the builtins. Anything else is None.
    WordKind word_kind(std::string_view word) const;
    WordKind word_kind(std::u32string_view word) const;

    // The language whose id or display name equals `name` ignoring ASCII
    // case; nullptr when none. Plain Text is never found.
    static const Language* by_name(std::string_view name);

    // Whether a name of this language is sought without regard to case: only
    // in languages whose names ignore case (case_insensitive_keywords), and
    // there only when the word does not start with a sigil (PHP's `$name`
    // stays exact while a function name matches in any case).
    bool word_lacks_sigil(std::string_view word) const;
};

inline constexpr size_t LANGUAGE_COUNT = 62;

// In lookup order: where two entries could match, the earlier one wins. A
// language's position here is what lexer states store (at most 254).
extern const std::array<Language, LANGUAGE_COUNT> LANGUAGES;

// The fallback: id "text", "Plain Text", nothing set, indent four spaces.
// Outside LANGUAGES.
extern const Language PLAIN_TEXT;

// Groups of related language ids (for find usages and similar).
extern const std::array<std::span<const std::string_view>, 7> LANGUAGE_FAMILIES;

// Position of `language` in LANGUAGES; none for PLAIN_TEXT.
std::optional<uint8_t> language_position(const Language& language);

// `file_name` is the last component of a path; PLAIN_TEXT when nothing
// matches (exact names, then prefixes, then the extension).
const Language& language_for_file_name(std::string_view file_name);

// As language_for_file_name; a Plain Text result falls back to the
// interpreter of a "#!" `first_line` (given without its line break).
const Language& language_for_file(std::string_view file_name, std::string_view first_line);

// The two ids are equal or share a group of LANGUAGE_FAMILIES.
bool languages_related(std::string_view a, std::string_view b);

// ASCII letters and digits, _, Unicode alphabetic or numeric chars, and the
// language's extra word chars.
bool is_word_char(const Language& language, char32_t c);

// Whether the whole of `text` (UTF-8) is one identifier of the language,
// sigils and a trailing ? or ! included where the language has them.
bool is_identifier(const Language& language, std::string_view text);

namespace word_detail {

// Folds (when asked), checks for ASCII and hashes in one pass over the word;
// the table's filter on length and first byte turns most words away first.
template <class CharT>
inline WordKind classify_ascii_word(const Language& language, std::basic_string_view<CharT> word) {
    const WordTable* table = language.word_table;
    if (table == nullptr || word.empty() || word.size() > MAX_KEYWORD_LEN) return WordKind::None;
    bool fold = language.case_insensitive_keywords;
    auto fold_char = [fold](uint32_t c) -> unsigned char {
        return static_cast<unsigned char>(fold && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    uint32_t first = static_cast<std::make_unsigned_t<CharT>>(word[0]);
    if (first >= 0x80 || !table->may_contain(word.size(), fold_char(first))) return WordKind::None;
    char buf[MAX_KEYWORD_LEN];
    uint32_t h = platform::FNV32_OFFSET;
    for (size_t i = 0; i < word.size(); ++i) {
        uint32_t c = static_cast<std::make_unsigned_t<CharT>>(word[i]);
        if (c >= 0x80) return WordKind::None;
        unsigned char b = fold_char(c);
        buf[i] = static_cast<char>(b);
        h = platform::fnv1a32_char(b, h);
    }
    return table->find_hashed(std::string_view(buf, word.size()), h);
}

} // namespace word_detail

// Inline: the lexers ask for every word of every line they colour, and the
// table's filter turns most words away before any call or hashing.
inline WordKind Language::word_kind(std::string_view word) const {
    return word_detail::classify_ascii_word(*this, word);
}

inline WordKind Language::word_kind(std::u32string_view word) const {
    return word_detail::classify_ascii_word(*this, word);
}

} // namespace zand::syntax
