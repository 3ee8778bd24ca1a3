/*
 * Turns a one-line tool command into a program to run and its final argument list.
 * split_command_line cuts the line into words, resolve_command picks the program from the first
 * word and keeps the rest unexpanded in a ResolvedCommand, and build_command_arguments expands
 * them at the end. Between those two steps use_installed_tool may swap the program. The tool's
 * display name selects the row of RANGE_TOOLS that supplies selection arguments. Failures come
 * back as FormatError values.
 */
#include "zand-tools/command_template.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/executable_lookup.h"
#include "zand-platform/path_display.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-tools/private_temp_folder.h"

#include <cstdlib>
#include <filesystem>

namespace zand::tools {

using namespace zand::platform;

namespace {

FormatError failed(std::string_view message) {
    return FormatError::with_message(FormatErrorKind::Failed, std::string(message));
}

// Folders of the project where tools are installed, nearest first.
constexpr std::array<std::string_view, 3> PROJECT_TOOL_FOLDERS = {"node_modules/.bin", ".venv/bin",
                                                                  "venv/bin"};

// Each nonempty entry of `args` becomes one argument of its own, which is how swift-format gets
// its option and value as two separate words.
struct RangeTool {
    std::string_view tool;
    std::array<std::string_view, 2> args; // an empty second one is absent
};

constexpr std::array<RangeTool, 5> RANGE_TOOLS = {{
    {"clang-format", {"--lines={start-line}:{end-line}", ""}},
    {"swift-format", {"--lines", "{start-line}:{end-line}"}},
    {"prettier", {"--range-start={start-offset}", "--range-end={end-offset}"}},
    {"ruff", {"--range={start-line}:1-{end-line}:{end-column}", ""}},
    {"black", {"--line-ranges={start-line}-{end-line}", ""}},
}};

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would never end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// One pass with `word` as the word being built and `open` telling whether one has begun. Quotes do
// not end a word: a"b c"d gives the single word "ab cd".
FormatResult<std::vector<std::string>> split_command_line(std::string_view line,
                                                          std::optional<std::string_view> home) {
    std::vector<std::string> words;
    std::string word;
    bool open = false;
    size_t i = 0;
    auto next = [&](size_t at) { return utf8_decode(line, at); };
    while (i < line.size()) {
        Utf8Step step = next(i);
        char32_t c = step.cp;
        // Runs of blanks yield no empty words, because a word is stored only when `open` is set.
        // The clear is needed after the move, which leaves `word` with unspecified content.
        if (step.valid && is_white_space(c)) {
            if (open) words.push_back(std::move(word));
            word.clear();
            open = false;
            i += step.len;
        } else if (c == '"') {
            // Set before anything is read, so a pair of quotes with nothing between them still
            // counts as an empty word.
            open = true;
            ++i;
            for (;;) {
                if (i >= line.size())
                    return std::unexpected(
                        failed(ZAND_CACHED_MESSAGE("format-command-unclosed-double-quote")));
                if (line[i] == '"') {
                    ++i;
                    break;
                }
                // A backslash escapes just itself or a double quote here: "a\"b\n" becomes a"b\n,
                // with the last backslash and the n both kept.
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"')) {
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                // Any other backslash stays, and the next char is read as usual.
                size_t len = next(i).len;
                word.append(line.substr(i, len));
                i += len;
            }
        } else if (c == '\'') {
            // Nothing is escaped between single quotes, so the next single quote closes them
            // whatever stands before it.
            size_t close = line.find('\'', i + 1);
            if (close == std::string_view::npos)
                return std::unexpected(failed(ZAND_CACHED_MESSAGE("format-command-unclosed-single-quote")));
            word.append(line.substr(i + 1, close - i - 1));
            open = true;
            i = close + 1;
        } else if (c == '~' && !open && home && i + 1 < line.size() && line[i + 1] == '/') {
            // Consumes the tilde alone; the slash is copied on the next pass. With home "/home/u",
            // "~/x" becomes "/home/u/x", but "--dir=~/x" stays as written because its word is
            // already open.
            word += utf8_lossy(*home);
            open = true;
            ++i;
        } else {
            // Outside quotes a backslash lands here too and is kept as an ordinary char.
            word.append(line.substr(i, step.len));
            open = true;
            i += step.len;
        }
    }
    if (open) words.push_back(std::move(word));
    return words;
}

bool command_uses_file_placeholder(std::string_view command_line) {
    auto words = split_command_line(command_line, std::nullopt);
    if (!words) return false;
    for (size_t i = 1; i < words->size(); ++i) {
        if ((*words)[i] != "{file}") continue;
        // At i = 1 this is the program word, so "tool {file}" counts as reading from disk, while
        // "tool --stdin-filepath {file}" does not. The emptiness test must come before front().
        const std::string& before = (*words)[i - 1];
        if (before.empty() || before.front() != '-') return true;
    }
    return false;
}

std::optional<std::string> home_folder() {
    const char* home = std::getenv("HOME");
    // A HOME that is set but empty is still returned as a value, not as nullopt.
    return home ? std::optional<std::string>(home) : std::nullopt;
}

FormatResult<ResolvedCommand> resolve_command(std::string_view command_line, CommandSource source,
                                              std::string file_path, std::optional<std::string> base,
                                              std::optional<std::string> home) {
    auto split =
        split_command_line(command_line, home ? std::optional<std::string_view>(*home) : std::nullopt);
    if (!split) return std::unexpected(std::move(split).error());
    if (split->empty()) return std::unexpected(failed(ZAND_CACHED_MESSAGE("format-command-empty")));

    ResolvedCommand command;
    command.words = std::move(*split);
    command.file_path = std::move(file_path);
    command.source = std::move(source);
    const std::string& word = command.words.front();
    // The tilde is already expanded here, so "~/bin/fmt" with home "/home/u" takes the absolute
    // branch. Finding a slash also guarantees that front() has a char to read.
    if (word.find('/') != std::string::npos) {
        if (word.front() == '/') {
            command.program = ToolSpec::path(word);
        } else {
            std::filesystem::path folder =
                base ? std::filesystem::path(*base) : document_folder(command.file_path);
            command.program = ToolSpec::resolved((folder / word).string(), folder.string(), false);
        }
        return command;
    }
    // All three tool folders are tried in one folder before moving to the next, so the order of
    // upward_folders outweighs that of PROJECT_TOOL_FOLDERS.
    for (const std::filesystem::path& folder : upward_folders(document_folder(command.file_path))) {
        for (std::string_view tools : PROJECT_TOOL_FOLDERS) {
            std::filesystem::path candidate = folder / tools / word;
            if (is_executable_file(candidate.string())) {
                command.program = ToolSpec::resolved(candidate.string(), folder.string(), true);
                return command;
            }
        }
    }
    command.program = ToolSpec::name(word);
    return command;
}

std::string tool_display_name(const ResolvedCommand& command) {
    if (command.program.kind == ToolSpec::Kind::Name) return command.program.text;
    return path_file_name_lossy(command.program.text);
}

FormatResult<std::vector<std::string>> range_format_args(const ResolvedCommand& command) {
    std::string tool = tool_display_name(command);
    for (const RangeTool& entry : RANGE_TOOLS) {
        if (entry.tool != tool) continue;
        std::vector<std::string> args;
        for (std::string_view arg : entry.args)
            if (!arg.empty()) args.emplace_back(arg);
        return args;
    }
    return std::unexpected(FormatError::with_message(
        FormatErrorKind::Message,
        i18n::format_message_current("format-no-range", i18n::MessageArgs().set("tool", tool))));
}

void use_installed_tool(ResolvedCommand& command) {
    // Programs given with a slash are left alone, since they are not marked as in the project. The
    // words stay untouched, so the arguments can still be built afterwards.
    if (command.program.kind == ToolSpec::Kind::Resolved && command.program.in_project)
        command.program = ToolSpec::name(command.words.front());
}

void fill_rust_edition(std::string_view word, std::string_view file_path,
                       std::optional<std::string_view> edition, std::vector<std::string>& out) {
    constexpr std::string_view file = "{file}", rust_edition = "{rust-edition}";
    std::string_view edition_text = edition.value_or(DEFAULT_RUST_EDITION);
    std::string expanded;
    size_t at = 0;
    for (;;) {
        size_t f = word.find(file, at), r = word.find(rust_edition, at);
        if (f == std::string_view::npos && r == std::string_view::npos) break;
        // npos is the largest size_t, so this comparison also picks the right placeholder when
        // just one of them is left.
        bool is_file = f < r;
        size_t hit = is_file ? f : r;
        expanded.append(word.substr(at, hit - at));
        expanded.append(is_file ? file_path : edition_text);
        // Moves past the placeholder in `word`, not in the result. With the path "a{file}.rs",
        // "{file}:{rust-edition}" gives "a{file}.rs:2021" when no edition is set.
        at = hit + (is_file ? file.size() : rust_edition.size());
    }
    expanded.append(word.substr(at));
    out.push_back(std::move(expanded));
}

FormatResult<std::vector<std::string>> build_command_arguments(const ResolvedCommand& command,
                                                               const std::optional<FormatRange>& range,
                                                               std::optional<std::string_view> edition) {
    std::vector<std::string> range_args;
    if (range) {
        auto args = range_format_args(command);
        if (!args) return std::unexpected(std::move(args).error());
        range_args = std::move(*args);
        for (std::string& arg : range_args) {
            // The numbers go in before the path does, so a path that happens to contain
            // "{end-line}" keeps it. Words of the template itself do not get these number
            // placeholders replaced.
            replace_all(arg, "{start-line}", std::to_string(range->start_line));
            replace_all(arg, "{end-line}", std::to_string(range->end_line));
            replace_all(arg, "{end-column}", std::to_string(range->end_column));
            replace_all(arg, "{start-offset}", std::to_string(range->start_offset));
            replace_all(arg, "{end-offset}", std::to_string(range->end_offset));
        }
    }
    std::vector<std::string> out;
    // Starts at 1 because word 0 is the program. Each word yields exactly one argument, even when
    // it is empty or the path contains blanks.
    for (size_t i = 1; i < command.words.size(); ++i)
        fill_rust_edition(command.words[i], command.file_path, edition, out);
    for (const std::string& arg : range_args)
        fill_rust_edition(arg, command.file_path, edition, out);
    return out;
}

} // namespace zand::tools
