// Quoting a file name for the terminal's shell.

#include "zand-app/terminal/quoted_paths.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::app {

namespace {

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// ASCII chars no shell gives a meaning inside a word (~ and = only at its
// start, which form_of quotes).
constexpr std::string_view BARE_SYMBOLS = "%+,-./:=@_~";

bool is_bare_char(char32_t c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
               BARE_SYMBOLS.find(char(c)) != std::string_view::npos;
    return platform::is_alphanumeric(c);
}

enum class Form : uint8_t { Bare, SingleQuoted, AnsiC };

Form form_of(std::string_view name) {
    bool bare = !name.empty() && name.front() != '~' && name.front() != '=';
    for (size_t i = 0; i < name.size();) {
        platform::Utf8Step step = platform::utf8_decode(name, i);
        if (!step.valid || is_control(step.cp)) return Form::AnsiC;
        bare = bare && is_bare_char(step.cp);
        i += step.len;
    }
    return bare ? Form::Bare : Form::SingleQuoted;
}

void append_hex_byte(std::string& out, unsigned char b) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    out += "\\x";
    out += DIGITS[b >> 4];
    out += DIGITS[b & 0xF];
}

} // namespace

void append_quoted_path(std::string& out, std::string_view name) {
    switch (form_of(name)) {
    case Form::Bare:
        out += name;
        break;
    case Form::SingleQuoted:
        out += '\'';
        for (size_t start = 0;;) {
            size_t quote = name.find('\'', start);
            out += name.substr(start, quote - start);
            if (quote == std::string_view::npos) break;
            out += "'\\''";
            start = quote + 1;
        }
        out += '\'';
        break;
    case Form::AnsiC:
        out += "$'";
        for (size_t i = 0; i < name.size();) {
            platform::Utf8Step step = platform::utf8_decode(name, i);
            if (!step.valid || is_control(step.cp)) {
                for (size_t k = 0; k < step.len; ++k)
                    append_hex_byte(out, static_cast<unsigned char>(name[i + k]));
            } else {
                if (step.cp == '\'' || step.cp == '\\') out += '\\';
                out += name.substr(i, step.len);
            }
            i += step.len;
        }
        out += '\'';
        break;
    }
    out += ' ';
}

std::string quoted_path(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 8);
    append_quoted_path(out, name);
    return out;
}

} // namespace zand::app
