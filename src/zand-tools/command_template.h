#pragma once
// Formatter and fixer command templates: one line such as
// "prettier --stdin-filepath {file}" split into words with shell-like quoting
// (no shell ever runs it), its program worked out, the arguments that format
// a selection added, and the placeholders expanded.

#include "zand-tools/format_error.h"
#include "zand-tools/login_environment.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::tools {

// Where a command came from: written by the user or the project, or a
// preset (with its display name and what made it apply).
struct CommandSource {
    enum class Kind : uint8_t { Custom, Preset };
    Kind kind = Kind::Custom;
    std::string preset_name;
    std::optional<std::string> reason;
    bool operator==(const CommandSource&) const = default;
};

struct ResolvedCommand {
    // The template's words: the program word as written, then the arguments
    // with their placeholders unexpanded.
    std::vector<std::string> words;
    ToolSpec program;
    // The document's path (for an unsaved one, the path invented for it).
    std::string file_path;
    CommandSource source;
};

// The selection to format: lines 1-based, the end column 1-based in chars of
// the end line, the offsets in UTF-16 code units from the start (a CRLF
// counting as one).
struct FormatRange {
    uint64_t start_line = 1;
    uint64_t end_line = 1;
    uint64_t end_column = 1;
    uint64_t start_offset = 0;
    uint64_t end_offset = 0;
};

// The edition put for "{rust-edition}" when the document has none.
inline constexpr std::string_view DEFAULT_RUST_EDITION = "2021";

// The words of a template. "~/" at the start of a word becomes `home` when
// one is given. Fails with "format-command-unclosed-single-quote" or
// "format-command-unclosed-double-quote" (kind Failed).
FormatResult<std::vector<std::string>> split_command_line(std::string_view command_line,
                                                          std::optional<std::string_view> home);

// Whether the program reads the document from disk: some word after the
// program word is exactly "{file}" and the word before it is not an option
// (empty, or not starting with "-"). False for a template that cannot be split.
bool command_uses_file_placeholder(std::string_view command_line);

// $HOME, when set.
std::optional<std::string> home_folder();

// Splits the template (with $HOME) and works out its program: an absolute
// word is a Path; a relative word with a "/" is Resolved against `base` (else
// the document's folder); a bare name found in "node_modules/.bin",
// ".venv/bin" or "venv/bin" of the document's folder or one above is
// Resolved inside the project; any other name is a Name. Fails with the
// split's error or "format-command-empty".
FormatResult<ResolvedCommand> resolve_command(std::string_view command_line, CommandSource source,
                                              std::string file_path, std::optional<std::string> base,
                                              std::optional<std::string> home = home_folder());

// The tool's name in messages: the word of a Name, else the path's last
// component (invalid UTF-8 replaced).
std::string tool_display_name(const ResolvedCommand& command);

// The arguments that restrict the tool to a selection, placeholders
// unexpanded; "format-no-range" (kind Message) for a tool without them.
FormatResult<std::vector<std::string>> range_format_args(const ResolvedCommand& command);

// The user declined the copy inside the project but accepts the installed
// one: a program found in the project becomes the bare name as written.
void use_installed_tool(ResolvedCommand& command);

// Appends `word` with every "{file}" and "{rust-edition}" expanded, left to
// right; inserted text is never scanned again.
void fill_rust_edition(std::string_view word, std::string_view file_path,
                       std::optional<std::string_view> edition, std::vector<std::string>& out);

// The argument list at run time: the words after the program word, then the
// range arguments with their numbers, each with "{file}" and "{rust-edition}"
// expanded.
FormatResult<std::vector<std::string>> build_command_arguments(const ResolvedCommand& command,
                                                               const std::optional<FormatRange>& range,
                                                               std::optional<std::string_view> edition);

} // namespace zand::tools
