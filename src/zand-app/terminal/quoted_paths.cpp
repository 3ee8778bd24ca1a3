// Quoting a file name for the terminal's shell.

#include "zand-app/terminal/quoted_paths.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::app {

namespace {

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// ASCII chars no shell gives a meaning inside a word (~ = % only where
// form_of quotes them).
constexpr std::string_view BARE_SYMBOLS = "%+,-./:=@_~";

bool is_bare_char(char32_t c) {
    if (c < 0x80)
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
               BARE_SYMBOLS.find(char(c)) != std::string_view::npos;
    return platform::is_alphanumeric(c);
}

enum class Form : uint8_t { Bare, Quoted, Escaped };

// A leading ~ or = expands (home folder, command path), as does a ~ after
// = or : in a word that looks like an assignment; fish expands a leading %.
Form form_of(std::string_view name) {
    bool bare = !name.empty() && name.front() != '~' && name.front() != '=' && name.front() != '%';
    char32_t previous = 0;
    for (size_t i = 0; i < name.size();) {
        platform::Utf8Step step = platform::utf8_decode(name, i);
        if (!step.valid || is_control(step.cp)) return Form::Escaped;
        bare = bare && is_bare_char(step.cp) && !(step.cp == '~' && (previous == '=' || previous == ':'));
        previous = step.cp;
        i += step.len;
    }
    return bare ? Form::Bare : Form::Quoted;
}

void append_hex_byte(std::string& out, unsigned char b) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    out += "\\x";
    out += DIGITS[b >> 4];
    out += DIGITS[b & 0xF];
}

// Calls `emit(bytes, escape)` for each char in order, `escape` set for the
// bytes of a control char or of an invalid sequence.
template <class Emit> void for_each_char(std::string_view name, Emit emit) {
    for (size_t i = 0; i < name.size();) {
        platform::Utf8Step step = platform::utf8_decode(name, i);
        emit(name.substr(i, step.len), !step.valid || is_control(step.cp));
        i += step.len;
    }
}

void append_ansi_c(std::string& out, std::string_view name) {
    out += "$'";
    for_each_char(name, [&](std::string_view c, bool escape) {
        if (escape) {
            for (char b : c)
                append_hex_byte(out, static_cast<unsigned char>(b));
            return;
        }
        if (c == "'" || c == "\\") out += '\\';
        out += c;
    });
    out += '\'';
}

// Quoted runs never touch: no '' appears inside quotes, which zsh's
// RC_QUOTES would read as a quote.
void append_runs(std::string& out, std::string_view name, ShellSyntax shell) {
    bool open = false;
    auto close = [&] {
        if (open) out += '\'';
        open = false;
    };
    for_each_char(name, [&](std::string_view c, bool escape) {
        if (escape) {
            close();
            for (char b : c)
                append_hex_byte(out, static_cast<unsigned char>(b));
        } else if (c == "'" || c == "\\" || (c == "!" && shell == ShellSyntax::Other)) {
            close();
            out += '\\';
            out += c;
        } else {
            if (!open) out += '\'';
            open = true;
            out += c;
        }
    });
    close();
}

} // namespace

ShellSyntax shell_syntax_of(std::string_view program) {
    std::string_view name = program.substr(program.rfind('/') + 1);
    if (name.starts_with('-')) name.remove_prefix(1); // a login shell's argv[0]
    if (name == "fish") return ShellSyntax::Fish;
    for (std::string_view posix : {"sh", "bash", "rbash", "dash", "ash", "ksh", "ksh93", "mksh", "lksh", "oksh",
                                   "pdksh", "yash", "zsh"})
        if (name == posix) return ShellSyntax::Posix;
    return ShellSyntax::Other;
}

void append_quoted_path(std::string& out, std::string_view name, ShellSyntax shell) {
    Form form = form_of(name);
    if (form == Form::Bare) {
        out += name;
    } else if (name.empty()) {
        out += "''";
    } else if (form == Form::Escaped && shell != ShellSyntax::Fish) {
        append_ansi_c(out, name);
    } else {
        append_runs(out, name, shell);
    }
    out += ' ';
}

std::string quoted_path(std::string_view name, ShellSyntax shell) {
    std::string out;
    out.reserve(name.size() + 8);
    append_quoted_path(out, name, shell);
    return out;
}

} // namespace zand::app
