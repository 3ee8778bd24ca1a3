/*
 * Runs a formatter as a child process on a document's text and turns what it prints into text
 * changes. run_formatter drives the whole: run_format_tool settles the command, feeds the tool the
 * text with LF line breaks and judges its exit status, then the output gets the document's line
 * ending back and is compared with the original text. An error from any step is handed up
 * unchanged, with the tool's stderr boiled down to a short message and kept in full as a
 * transcript. pick_installed_formatter settles the choice between candidates separately and
 * reports when a lookup is still pending.
 */
#include "zand-tools/format_run.h"

#include "zand-core/diff_apply.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/ascii.h"
#include "zand-platform/path_display.h"
#include "zand-platform/utf8.h"
#include "zand-tools/eslint_output.h"
#include "zand-tools/install_hints.h"
#include "zand-tools/private_temp_folder.h"
#include "zand-tools/project_file.h"
#include "zand-tools/rust_edition.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace zand::tools {

namespace fs = std::filesystem;
using i18n::format_message_current;
using i18n::MessageArgs;

namespace {

FormatError error_of(FormatErrorKind kind, std::string message) {
    return FormatError::with_message(kind, std::move(message));
}

// A ToolNotFound error; a bare name the install hints know is carried along.
FormatError tool_not_found(const ToolSpec& program, std::string message) {
    FormatError error = error_of(FormatErrorKind::ToolNotFound, std::move(message));
    if (program.kind == ToolSpec::Kind::Name && has_install_hint(program.text)) {
        error.install_help = true;
        error.tool = program.text;
    }
    return error;
}

std::string plain_tool_not_found(std::string_view tool) {
    return format_message_current("format-tool-not-found", MessageArgs().set("tool", tool));
}

// A candidate of the installed-tool fallback as the choice it becomes. The
// lookup was on PATH, so a copy of the same name inside the project is not
// what runs: that one would need the user's approval first.
FormatResult<FormatterChoice> candidate_choice(const FormatterChoice& choice, const FormatterPreset& preset) {
    auto command =
        resolve_command(preset.command, {CommandSource::Kind::Preset, std::string(preset.name), {}},
                        choice.command.file_path, std::nullopt);
    if (!command) return std::unexpected(std::move(command).error());
    use_installed_tool(*command);
    FormatterChoice picked;
    picked.command = std::move(*command);
    // The candidates are not carried over: an empty list marks the choice as settled, so
    // run_format_tool runs it without searching again.
    picked.range = choice.range;
    picked.language = choice.language;
    picked.task = choice.task;
    return picked;
}

FormatError none_installed(const FormatterChoice& choice) {
    FormatError error =
        error_of(FormatErrorKind::NoneInstalled,
                 format_message_current("format-no-formatter-installed",
                                        MessageArgs()
                                            .set("language", choice.language)
                                            .set("names", join_preset_names(choice.candidates))));
    // The message names the presets, while this list holds the program words to look for.
    for (const FormatterPreset* preset : choice.candidates)
        error.candidates.emplace_back(preset_program(*preset));
    return error;
}

bool mentions_rust_edition(const ResolvedCommand& command, std::span<const std::string> range_args) {
    // The placeholder may be part of a longer word, so "--edition={rust-edition}" counts as well.
    // The answer spares other commands the search for an edition.
    auto has = [](const std::string& word) { return word.find("{rust-edition}") != std::string::npos; };
    return std::ranges::any_of(command.words, has) || std::ranges::any_of(range_args, has);
}

fs::path working_folder(std::string_view file_path) {
    // A document may have a path whose folder does not exist yet, and a process cannot start in a
    // missing folder. For /w/new/a.rs without /w/new, the tool runs in /w. The error_code form
    // makes a folder that cannot be examined count as absent instead of throwing.
    for (const fs::path& folder : upward_folders(document_folder(file_path))) {
        std::error_code ec;
        if (fs::is_directory(folder, ec)) return folder;
    }
    return fs::path("/");
}

FormatError process_failure(const platform::ProcessError& failure, const ToolSpec& program,
                            std::string_view tool, std::chrono::nanoseconds timeout) {
    switch (failure.kind) {
    case platform::ProcessErrorKind::Spawn:
        // This can happen although the lookup found the tool: it may have been removed since, or
        // be a script whose interpreter is missing.
        if (failure.error.code() == ENOENT) return tool_not_found(program, plain_tool_not_found(tool));
        if (failure.error.code() == EACCES)
            return error_of(FormatErrorKind::Failed,
                            format_message_current("format-no-permission", MessageArgs().set("tool", tool)));
        return error_of(
            FormatErrorKind::Failed,
            format_message_current("format-spawn-failed",
                                   MessageArgs().set("tool", tool).set("error", failure.error.text())));
    case platform::ProcessErrorKind::Timeout: {
        // Rounds to the nearest second, and a half goes to the even one: 1.5 s and 2.5 s both read
        // as 2.
        auto seconds = std::chrono::round<std::chrono::seconds>(timeout).count();
        return error_of(
            FormatErrorKind::Failed,
            format_message_current("format-timeout", MessageArgs().set("tool", tool).set("count", seconds)));
    }
    case platform::ProcessErrorKind::TooLarge:
        return error_of(FormatErrorKind::Failed,
                        format_message_current("format-output-too-large",
                                               MessageArgs().set("tool", tool).set("size", 64)));
    case platform::ProcessErrorKind::Cancelled:
        // The message stays empty because FormatError::text supplies the wording for this kind.
        return error_of(FormatErrorKind::Cancelled, {});
    }
    // Reached only by a kind outside the cases above; it keeps the function returning a value.
    return error_of(FormatErrorKind::Failed, {});
}

bool status_acceptable(int status, bool eslint) {
    // The exit code means something only after a normal exit, so a tool killed by a signal is
    // refused first. ESLint exits with 1 when problems remain after its fixes, and its report is
    // still usable; its code 2 is a real failure.
    if (!WIFEXITED(status)) return false;
    int code = WEXITSTATUS(status);
    return code == 0 || (eslint && code == 1);
}

// The lines of a text, without their line breaks; a final line break ends
// the last line rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into the given text, which must outlive them. "a\r\n\nb\n" gives "a", an
    // empty line and "b".
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // Without a final line break this lands one past the size, which ends the loop before
        // another find or substr.
        at = end + 1;
    }
    return lines;
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ESC "[" up to and including the next ASCII letter, and ESC with the
// character after it, removed.
std::string strip_escapes(std::string_view line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\x1b') {
            out += line[i];
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == '[') {
            // With ESC "[31m" before "error", j stops at the "m" and the loop's own increment
            // steps over it, leaving "error". A sequence that never reaches a letter takes the
            // rest of the line with it.
            size_t j = i + 2;
            while (j < line.size() && !is_ascii_letter(line[j]))
                ++j;
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

bool starts_with_caseless(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (platform::ascii_lower(text[i]) != platform::ascii_lower(prefix[i])) return false;
    return true;
}

bool all_digits(std::string_view text) {
    // An empty text must be refused explicitly, since all_of holds for an empty range; position_in
    // relies on this when nothing stands before the colon.
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Both numbers stay text because they are only put into a message, so a very long one cannot
// overflow.
struct Position {
    std::string line;
    std::string column;
};

// Finds the line and column a tool reports for its standard input. "<stdin>:3:14: unexpected"
// gives 3 and 14, while "<stdin>:3: unexpected" has no digits after the second colon and gives
// nothing. Only the first place of each marker is tried; when that does not fit, the next marker
// gets its turn.
std::optional<Position> position_in(std::string_view line) {
    for (std::string_view marker : {"<stdin>:", "<standard input>:", "stdin:"}) {
        size_t at = line.find(marker);
        if (at == std::string_view::npos) continue;
        std::string_view rest = line.substr(at + marker.size());
        size_t colon = rest.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view number = rest.substr(0, colon);
        // A line written as "+3" is read as 3.
        if (number.starts_with('+')) number.remove_prefix(1);
        std::string_view after = rest.substr(colon + 1);
        size_t digits = 0;
        while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9')
            ++digits;
        if (!all_digits(number) || digits == 0) continue;
        return Position{std::string(number), std::string(after.substr(0, digits))};
    }
    return std::nullopt;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a file name that itself holds the searched
    // words is not replaced again and the loop ends.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void copy_to_our_stderr(std::string_view tool, std::string_view standard_error) {
    // The lines are gathered first and written in one call, which keeps a tool's output together;
    // text that is not valid UTF-8 is made printable on the way.
    std::string out;
    for (std::string_view line : split_lines(standard_error))
        out.append("zand: ").append(tool).append(": ").append(platform::utf8_lossy(line)).append("\n");
    if (out.empty()) return;
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

} // namespace

uint64_t changed_line_count(std::string_view removed, std::string_view inserted) {
    auto lines = [](std::string_view text) -> uint64_t {
        uint64_t count = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // A CR directly before an LF is passed over so that the pair counts once, at its LF; a
            // lone CR counts by itself. "a\r\nb" has one break and an open last line, so 2 lines,
            // and an empty text has 0.
            if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
                ++count;
        }
        bool open_last = !text.empty() && text.back() != '\n' && text.back() != '\r';
        return count + (open_last ? 1 : 0);
    };
    // The larger side counts, so replacing three lines by one gives 3, and a pure insertion gives
    // the number of inserted lines.
    return std::max(lines(removed), lines(inserted));
}

std::string to_lf(std::string_view text) {
    // Copied in runs between CRs: tool output is megabytes, CRs are rare.
    size_t cr = text.find('\r');
    if (cr == std::string_view::npos) return std::string(text);
    std::string out;
    // The result is never longer than the input, since a CR or a CR LF pair becomes one byte:
    // "a\r\nb\rc" turns into "a\nb\nc".
    out.reserve(text.size());
    size_t start = 0;
    while (cr != std::string_view::npos) {
        out.append(text.substr(start, cr - start));
        out += '\n';
        start = cr + 1;
        if (start < text.size() && text[start] == '\n') ++start;
        // When the CR was the last byte, start equals the size; find then reports nothing and the
        // final substr is empty, both of which are allowed.
        cr = text.find('\r', start);
    }
    out.append(text.substr(start));
    return out;
}

std::string formatter_output_text(std::string_view output, std::string_view line_ending) {
    // The temporary string selects the overload taking an rvalue, so this does not call itself.
    return formatter_output_text(std::string(output), line_ending);
}

std::string formatter_output_text(std::string&& output, std::string_view line_ending) {
    const bool bom = std::string_view(output).starts_with("\xEF\xBB\xBF");
    // The common case, plain LF output for an LF document, keeps the tool's
    // bytes as they are.
    if (!bom && line_ending == "\n" && output.find('\r') == std::string::npos) return std::move(output);
    std::string_view text = output;
    if (bom) text.remove_prefix(3);
    // Everything goes to LF before the document's ending is put in; otherwise output that already
    // has CR LF would end up with CR CR LF in a CR LF document.
    std::string lf = to_lf(text);
    if (line_ending == "\n") return lf;
    std::string out;
    // Room for one extra byte per 16 is only an estimate for CR LF endings; text with shorter
    // lines makes the string grow.
    out.reserve(lf.size() + lf.size() / 16);
    size_t start = 0;
    for (size_t nl = lf.find('\n'); nl != std::string::npos; nl = lf.find('\n', start)) {
        out.append(std::string_view(lf).substr(start, nl - start));
        out.append(line_ending);
        start = nl + 1;
    }
    out.append(std::string_view(lf).substr(start));
    return out;
}

// Has three kinds of result: a settled choice, an error when none of the candidates is installed,
// and an empty optional when this cannot be told yet. A choice without candidates is already
// settled and comes back as it is.
std::optional<FormatResult<FormatterChoice>> pick_installed_formatter(ToolEnvironment& tools,
                                                                      const FormatterChoice& choice) {
    if (choice.candidates.empty()) return FormatResult<FormatterChoice>(choice);
    for (const FormatterPreset* preset : choice.candidates) {
        switch (find_tool_by_name(tools, preset_program(*preset))) {
        case ToolPresence::Found: {
            auto picked = candidate_choice(choice, *preset);
            // A command that cannot be resolved gives the empty optional here; run_format_tool
            // reports the error itself.
            if (!picked) return std::nullopt;
            return picked;
        }
        case ToolPresence::Pending:
            // The search stops instead of trying the next candidate, because the list is in order
            // of preference and this one may still turn out to be installed.
            return std::nullopt;
        case ToolPresence::NotFound:
            break;
        }
    }
    return FormatResult<FormatterChoice>(std::unexpected(none_installed(choice)));
}

std::string format_exit_message(int wait_status, std::string_view tool, std::span<const std::string> args,
                                std::string_view file_name, std::string_view standard_error) {
    std::string out = "$ ";
    out.append(tool);
    for (const std::string& arg : args) {
        out += ' ';
        // The quotes are there for the reader: the line is shown, not run, and an argument without
        // a space is printed as it is. A document "my file.ts" can read as: $ prettier
        // --stdin-filepath 'my file.ts' < my file.ts
        if (arg.find(' ') != std::string::npos)
            out.append("'").append(arg).append("'");
        else
            out.append(arg);
    }
    out.append(" < ").append(file_name).append("\n");
    std::string status =
        WIFEXITED(wait_status)
            ? format_message_current("format-exit-code", MessageArgs().set("code", WEXITSTATUS(wait_status)))
            : format_message_current("format-killed-by-signal");
    out.append(format_message_current("format-transcript-note", MessageArgs().set("status", status)));
    out.append("\n\n");
    out.append(platform::utf8_lossy(standard_error));
    return out;
}

std::string tool_failure_message(int wait_status, std::string_view tool, std::string_view standard_error,
                                 std::string_view file_name) {
    // Up to five lines that are not blank are kept. The first becomes the message, and the others
    // serve only the search for a position below.
    std::vector<std::string> lines;
    for (std::string_view raw : split_lines(standard_error)) {
        std::string line(trim_blank(strip_escapes(raw)));
        if (line.empty()) continue;
        lines.push_back(platform::utf8_lossy(line));
        if (lines.size() == 5) break;
    }
    if (lines.empty()) {
        // A tool that printed nothing is described by how it ended, and an exit code exists only
        // when no signal killed it.
        if (WIFSIGNALED(wait_status))
            return format_message_current("format-tool-exited", MessageArgs().set("tool", tool));
        return format_message_current("format-tool-error",
                                      MessageArgs().set("tool", tool).set("code", WEXITSTATUS(wait_status)));
    }
    std::string own_prefix;
    for (char c : tool)
        own_prefix += platform::ascii_lower(c);
    own_prefix += ':';
    // This is a view into the first kept line, so the list must not change until the text is
    // copied out below.
    std::string_view message = lines.front();
    // Prefixes can be stacked in any order, so passes repeat until one removes nothing. For the
    // tool prettier, "prettier: [ERROR] error: bad" loses the first two in one pass and "error:"
    // in the next, leaving "bad". Each removal shortens the message, so the loop ends.
    for (bool removed = true; removed;) {
        removed = false;
        for (std::string_view prefix :
             {std::string_view(own_prefix), std::string_view("error:"), std::string_view("[error]")}) {
            if (!starts_with_caseless(message, prefix)) continue;
            message = trim_blank(message.substr(prefix.size()));
            removed = true;
        }
    }
    std::string text(message);
    replace_all(text, "<standard input>", file_name);
    replace_all(text, "<stdin>", file_name);
    // The kept lines are searched rather than the text, where the markers have just been replaced
    // by the file name. The first position found is the one shown.
    for (const std::string& line : lines) {
        auto position = position_in(line);
        if (!position) continue;
        text.append(" ").append(format_message_current(
            "format-error-position",
            MessageArgs().set("line", position->line).set("column", position->column)));
        break;
    }
    return text;
}

FormatResult<FormatToolOutput> run_format_tool(ToolEnvironment& tools, const FormatterChoice& given,
                                               const FormatRunInput& input,
                                               std::shared_ptr<platform::ProcessCancel> cancel) {
    // 1. The installed-tool fallback settles on the first candidate on PATH.
    FormatterChoice fallback;
    const FormatterChoice* choice = &given;
    if (!given.candidates.empty()) {
        const FormatterPreset* found = nullptr;
        for (const FormatterPreset* preset : given.candidates) {
            if (find_tool_cached(tools, ToolSpec::name(std::string(preset_program(*preset))))) {
                found = preset;
                break;
            }
        }
        if (!found) return std::unexpected(none_installed(given));
        auto picked = candidate_choice(given, *found);
        if (!picked) return std::unexpected(std::move(picked).error());
        fallback = std::move(*picked);
        choice = &fallback;
    }
    const ResolvedCommand& command = choice->command;
    std::string tool = tool_display_name(command);

    // These arguments serve only the search for the edition placeholder, as
    // build_command_arguments gets the range itself. A command that cannot format a range fails
    // here, before its program is looked up.
    std::vector<std::string> range_args;
    if (choice->range) {
        auto args = range_format_args(command);
        if (!args) return std::unexpected(std::move(args).error());
        range_args = std::move(*args);
    }

    auto program = find_tool_cached(tools, command.program);
    if (!program) {
        const CommandSource& source = command.source;
        // A preset chosen for a reason names that reason, so the user learns why a tool they may
        // not know was expected.
        if (source.kind == CommandSource::Kind::Preset && source.reason)
            return std::unexpected(
                tool_not_found(command.program, format_message_current("format-preset-tool-not-found",
                                                                       MessageArgs()
                                                                           .set("preset", source.preset_name)
                                                                           .set("reason", *source.reason)
                                                                           .set("tool", tool))));
        return std::unexpected(tool_not_found(command.program, plain_tool_not_found(tool)));
    }

    std::optional<std::string> edition;
    if (mentions_rust_edition(command, range_args)) edition = document_rust_edition(command.file_path);
    auto args = build_command_arguments(command, choice->range, edition);
    if (!args) return std::unexpected(std::move(args).error());

    platform::ProcessRequest request;
    request.command = build_child_environment(tools, *program);
    // Copied rather than moved, since the transcript still needs the arguments after the run.
    request.command.args = *args;
    request.command.cwd = working_folder(command.file_path);
    request.command.set_env("ZAND_FILE", command.file_path);
    request.command.stderr_mode = platform::StdioMode::Pipe;
    // The tool sees LF whatever the document uses; run_formatter puts the document's ending back
    // afterwards.
    request.input = to_lf(input.text);
    request.timeout = input.timeout;
    request.cancel = std::move(cancel);
    auto ran = platform::run_process(std::move(request));
    if (!ran) return std::unexpected(process_failure(ran.error(), command.program, tool, input.timeout));

    // ESLint is recognised by this flag as a whole word, not by the program's name, so a custom
    // command with the flag has its output read as a report too.
    bool eslint = std::ranges::find(command.words, "--fix-dry-run") != command.words.end();
    std::string file_name = platform::path_file_name_lossy(command.file_path);
    // Captures by reference and is called only on failure, which must stay before the tool's name
    // and output are moved into the result.
    auto transcript = [&] { return format_exit_message(ran->status, tool, *args, file_name, ran->stderr); };
    if (!status_acceptable(ran->status, eslint)) {
        copy_to_our_stderr(tool, ran->stderr);
        FormatError error = error_of(FormatErrorKind::ToolFailed,
                                     tool_failure_message(ran->status, tool, ran->stderr, file_name));
        error.transcript = transcript();
        return std::unexpected(std::move(error));
    }
    // Taken at face value, empty output would delete the whole document. A transcript is attached
    // only when the tool wrote something to stderr that can explain it.
    if (ran->stdout.empty() && !input.text.empty()) {
        std::string message = format_message_current("format-no-output", MessageArgs().set("tool", tool));
        if (trim_blank(ran->stderr).empty())
            return std::unexpected(error_of(FormatErrorKind::Failed, std::move(message)));
        FormatError error = error_of(FormatErrorKind::ToolFailed, std::move(message));
        error.transcript = transcript();
        return std::unexpected(std::move(error));
    }
    // Checked before the output is compared or read as a report, so that invalid bytes do not
    // reach the document.
    if (!platform::utf8_is_valid(ran->stdout))
        return std::unexpected(
            error_of(FormatErrorKind::Failed,
                     format_message_current("format-output-not-utf8", MessageArgs().set("tool", tool))));
    return FormatToolOutput{std::move(ran->stdout), eslint, std::move(tool)};
}

FormatResult<FormatOutcome> run_formatter(ToolEnvironment& tools, const FormatterChoice& choice,
                                          const FormatRunInput& input,
                                          std::shared_ptr<platform::ProcessCancel> cancel) {
    auto printed = run_format_tool(tools, choice, input, std::move(cancel));
    if (!printed) return std::unexpected(std::move(printed).error());
    FormatOutcome outcome;
    outcome.tool = std::move(printed->tool);
    // Nothing printed for an empty document: nothing to change, not even for
    // ESLint, whose empty report would not read.
    if (printed->output.empty()) return outcome;
    std::string new_text;
    if (printed->eslint_report) {
        // The report is read against the same LF text that the tool was given.
        auto fixed = eslint_fix_output(printed->output, to_lf(input.text), outcome.tool);
        if (!fixed) return std::unexpected(std::move(fixed).error());
        new_text = formatter_output_text(*fixed, input.line_ending);
    } else {
        new_text = formatter_output_text(std::move(printed->output), input.line_ending);
    }
    // The comparison uses the original text with its own line endings, not the LF copy. For a CR
    // LF document "a\r\nb", the output "a\nb\n" has become "a\r\nb\r\n", so the first line stays
    // untouched.
    outcome.changes = core::diff_to_changes(input.text, new_text);
    for (const core::TextChange& change : outcome.changes) {
        // The line diff holds its removed texts as strings; another form is copied.
        std::string copy;
        const std::string* removed = change.removed.string();
        if (!removed) {
            // A removed text that cannot be turned into a string counts as empty, which leaves the
            // inserted lines to decide the count.
            copy = change.removed.to_string().value_or(std::string());
            removed = &copy;
        }
        outcome.changed_lines += changed_line_count(*removed, change.inserted);
    }
    return outcome;
}

} // namespace zand::tools
