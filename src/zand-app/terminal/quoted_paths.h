#pragma once
// A file name typed into a terminal's shell as one word. The shell's line
// editor acts on control bytes before any quoting counts (Ctrl+U erases the
// opening quote, a line feed runs the line), so no control byte may leave:
// names holding one, or holding bytes that are not UTF-8, are written in the
// `$'…'` form with those bytes as `\xHH`. Bash and zsh read back the exact
// bytes; other shells read a wrong name, never a command.

#include <string>
#include <string_view>

namespace zand::app {

// Appends `name` quoted for a POSIX shell, then a space:
// - bare when every char is a Unicode letter or digit or one of
//   % + , - . / : = @ _ ~ (and the first is neither ~ nor =, which the
//   shell would expand);
// - `''` for the empty name;
// - else in single quotes, each ' written '\'';
// - a name that is not valid UTF-8 or holds a char below U+0020, U+007F or
//   U+0080 to U+009F: `$'…'`, each byte of those chars and of invalid
//   sequences as \xHH, ' and \ after a backslash, other chars as they are.
void append_quoted_path(std::string& out, std::string_view name);
std::string quoted_path(std::string_view name);

} // namespace zand::app
