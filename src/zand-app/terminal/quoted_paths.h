#pragma once
// A file name typed into a terminal's shell as one word. The shell's line
// editor acts on control bytes before any quoting counts (Ctrl+U erases the
// opening quote, a line feed runs the line), so no control byte may leave:
// names holding one, or holding bytes that are not UTF-8, spell those bytes
// as escapes, which differ between shells.
//
// Shells also disagree on a backslash inside single quotes (fish reads \'
// and \\ there, POSIX shells keep both chars), so ' and \ are always written
// outside the quotes, after a backslash, where every shell agrees. The shell
// a tab names can be out of date (a shell that execs another keeps its
// process group), so each form is also safe, if not exact, in the others.

#include <cstdint>
#include <string>
#include <string_view>

namespace zand::app {

enum class ShellSyntax : uint8_t {
    Posix, // sh, bash, dash, ksh and kin, zsh: $'…' spells any byte (dash reads a wrong name)
    Fish,  // \xHH spells any byte outside quotes
    Other, // unknown: ! goes outside the quotes too (csh expands it inside)
};

// The syntax of a shell named by a program path or a process name (its file
// name counts); an unknown one gives Other.
ShellSyntax shell_syntax_of(std::string_view program);

// Appends `name` quoted for `shell`, then a space:
// - bare when every char is a Unicode letter or digit or one of
//   % + , - . / : = @ _ ~, the first is none of ~ = % and no ~ follows an
//   = or a : (shells would expand those);
// - `''` for the empty name;
// - a name that is valid UTF-8 without a char below U+0020, U+007F or
//   U+0080 to U+009F: runs of chars in single quotes, each ' and \ (and for
//   Other each !) between them after a backslash, so it's → 'it'\''s';
// - else, for Fish, the same with the bytes of those chars and of invalid
//   sequences as \xHH between the runs; for the others `$'…'`, those bytes
//   as \xHH, ' and \ after a backslash, other chars as they are.
void append_quoted_path(std::string& out, std::string_view name, ShellSyntax shell);
std::string quoted_path(std::string_view name, ShellSyntax shell);

} // namespace zand::app
