/*
 * Finds the language record for a file name, a "#!" line or a typed name, and decides what counts
 * as a word or identifier in a language. File lookups walk LANGUAGES in table order and go from
 * the most specific evidence to the least: whole name, name prefix, extension, and then the
 * interpreter, which is read only when the name gave PLAIN_TEXT. Results refer to the static
 * records themselves, so they can be compared by address. The identifier check peels sigils and
 * one suffix char off the text, then tests the rest with is_word_char.
 */
#include "zand-syntax/language.h"

#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <functional>

namespace zand::syntax {

namespace {

using platform::ascii_lower;
using platform::equals_ignoring_ascii_case;

bool contains(std::span<const std::string_view> list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

bool is_ascii_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

} // namespace

const Language* Language::by_name(std::string_view name) {
    for (const Language& language : LANGUAGES) {
        if (equals_ignoring_ascii_case(name, language.id) || equals_ignoring_ascii_case(name, language.name))
            return &language;
    }
    return nullptr;
}

std::optional<uint8_t> language_position(const Language& language) {
    const Language* p = &language;
    // std::less orders pointers into different objects, where a bare < is unspecified. PLAIN_TEXT
    // or a copied record therefore yields nullopt, and the subtraction below stays within one
    // array.
    if (std::less<const Language*>()(p, LANGUAGES.data()) ||
        !std::less<const Language*>()(p, LANGUAGES.data() + LANGUAGES.size()))
        return std::nullopt;
    return static_cast<uint8_t>(p - LANGUAGES.data());
}

const Language& language_for_file_name(std::string_view file_name) {
    for (const Language& language : LANGUAGES) {
        if (contains(language.file_names, file_name)) return language;
    }
    // A separate pass, so an exact name in a late record beats a prefix in an early one. Prefixes
    // in turn beat extensions: Dockerfile.py is a Dockerfile, not Python.
    for (const Language& language : LANGUAGES) {
        for (std::string_view prefix : language.file_name_prefixes) {
            if (file_name.starts_with(prefix)) return language;
        }
    }
    // A leading dot counts as well: .env has the extension env.
    size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return PLAIN_TEXT;
    std::string_view extension = file_name.substr(dot + 1);
    // No listed extension is longer than this; longer ones cannot match.
    constexpr size_t MAX_EXTENSION = 32;
    // The length limit also keeps the copy below inside buf. A name that ends in a dot has an
    // empty extension.
    if (extension.empty() || extension.size() > MAX_EXTENSION) return PLAIN_TEXT;
    char buf[MAX_EXTENSION];
    for (size_t i = 0; i < extension.size(); ++i)
        buf[i] = ascii_lower(extension[i]);
    std::string_view lowered(buf, extension.size());
    for (const Language& language : LANGUAGES) {
        if (contains(language.extensions, lowered)) return language;
    }
    return PLAIN_TEXT;
}

namespace {

// The next piece of `line` from byte `pos` between Unicode white space;
// empty when none is left. `pos` moves past the piece.
std::string_view next_piece(std::string_view line, size_t& pos) {
    // Leaves the byte length of the char in `len`, so both loops below step over whole UTF-8
    // chars.
    auto white_at = [&](size_t byte, size_t& len) {
        auto step = platform::utf8_decode(line, byte);
        len = step.len;
        return platform::is_white_space(step.cp);
    };
    size_t len = 0;
    while (pos < line.size() && white_at(pos, len))
        pos += len;
    size_t start = pos;
    while (pos < line.size() && !white_at(pos, len))
        pos += len;
    return line.substr(start, pos - start);
}

} // namespace

const Language& language_for_file(std::string_view file_name, std::string_view first_line) {
    const Language& by_file = language_for_file_name(file_name);
    if (&by_file != &PLAIN_TEXT) return by_file;
    if (first_line.size() < 2 || !first_line.starts_with("#!")) return PLAIN_TEXT;
    size_t pos = 2;
    std::string_view program = next_piece(first_line, pos);
    if (program.empty()) return PLAIN_TEXT;
    // /usr/bin/python3 becomes python3; a name without a slash is kept as it is.
    if (size_t slash = program.rfind('/'); slash != std::string_view::npos)
        program = program.substr(slash + 1);
    if (program == "env") {
        // Options such as -S are skipped; the piece after them is used whole.
        do {
            program = next_piece(first_line, pos);
        } while (!program.empty() && program.front() == '-');
        if (program.empty()) return PLAIN_TEXT;
    }
    // python3.12 → python, perl5 → perl.
    while (!program.empty() &&
           (is_ascii_digit(static_cast<unsigned char>(program.back())) || program.back() == '.'))
        program.remove_suffix(1);
    // Names are compared exactly, case included. A name made only of digits and dots is empty by
    // now and matches nothing.
    for (const Language& language : LANGUAGES) {
        if (contains(language.interpreters, program)) return language;
    }
    return PLAIN_TEXT;
}

bool languages_related(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // One group must hold both ids. html shares a group with css and another with javascript, yet
    // css and javascript are unrelated.
    return std::any_of(
        LANGUAGE_FAMILIES.begin(), LANGUAGE_FAMILIES.end(),
        [&](std::span<const std::string_view> family) { return contains(family, a) && contains(family, b); });
}

bool is_word_char(const Language& language, char32_t c) {
    if (c < 0x80) {
        if (is_ascii_letter(c) || is_ascii_digit(c) || c == '_') return true;
    } else if (platform::is_alphanumeric(c)) {
        return true;
    }
    return language.extra_word_chars.find(c) != Language::Chars::npos;
}

bool Language::word_lacks_sigil(std::string_view word) const {
    if (!case_insensitive_keywords) return false;
    // An empty word has no first char to decode and counts as having no sigil.
    if (word.empty()) return true;
    return word_prefix_chars.find(platform::utf8_decode(word, 0).cp) == Chars::npos;
}

bool is_identifier(const Language& language, std::string_view text) {
    std::u32string_view prefixes = language.word_prefix_chars;
    size_t pos = 0;
    while (pos < text.size()) {
        auto step = platform::utf8_decode(text, pos);
        // Sigils may repeat: for Ruby's @@count, `pos` ends at 2.
        if (prefixes.find(step.cp) == std::u32string_view::npos) break;
        pos += step.len;
    }
    size_t end = text.size();
    if (pos == end) return false;
    size_t last_len = platform::utf8_prev_len(text, end);
    if (language.word_suffix_chars.find(platform::utf8_decode(text, end - last_len).cp) !=
        std::u32string_view::npos) {
        end -= last_len;
        // Nothing is left between sigils and suffix, as in a lone "?" in Ruby.
        if (pos >= end) return false;
    }
    auto first = platform::utf8_decode(text, pos);
    char32_t c = first.cp;
    // Stricter than is_word_char, which accepts digits: x1 passes and 1x fails.
    bool starts = c < 0x80 ? (is_ascii_letter(c) || c == '_') : platform::is_alphabetic(c);
    if (!starts && language.extra_word_chars.find(c) == std::u32string_view::npos) return false;
    for (pos += first.len; pos < end;) {
        auto step = platform::utf8_decode(text, pos);
        if (!is_word_char(language, step.cp)) return false;
        pos += step.len;
    }
    return true;
}

} // namespace zand::syntax
