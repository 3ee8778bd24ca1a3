#pragma once
// Running a chosen formatter or fixer: which program actually runs, its
// arguments, its environment and working folder, the document's text on its
// standard input, and what its exit and its output mean. Nothing here touches
// a document: the result is the list of changes that would turn its text
// into the tool's, which the window applies only if the text is unchanged.

#include "zand-core/text_change.h"
#include "zand-platform/process_runner.h"
#include "zand-tools/formatter_choice.h"
#include "zand-tools/login_environment.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::tools {

// What a run takes besides the choice.
struct FormatRunInput {
    // The document's text as it was when the run was prepared.
    std::string_view text;
    // The document's line ending: "\n", "\r\n" or "\r".
    std::string_view line_ending = "\n";
    std::chrono::nanoseconds timeout{std::chrono::seconds(30)};
};

// What an acceptable run printed.
struct FormatToolOutput {
    // Standard output: valid UTF-8, empty only when the text was empty.
    std::string output;
    // ESLint's report ("--fix-dry-run" among the words) rather than the text.
    bool eslint_report = false;
    // The tool's display name.
    std::string tool;
};

// Runs the tool of `choice` on `input.text` (blocking; never on the main
// thread). A choice with candidates first switches to the first candidate
// installed on PATH, or fails with NoneInstalled. Every failure is a
// FormatError with its message; a cancellation through `cancel` is Cancelled,
// without a transcript.
FormatResult<FormatToolOutput> run_format_tool(ToolEnvironment& tools, const FormatterChoice& choice,
                                               const FormatRunInput& input,
                                               std::shared_ptr<platform::ProcessCancel> cancel);

// A successful run.
struct FormatOutcome {
    // Turn the document's text into the tool's result, applied in order;
    // empty when the tool changed nothing.
    std::vector<core::TextChange> changes;
    // The tool's display name.
    std::string tool;
    // The sum of changed_line_count over the changes.
    uint64_t changed_lines = 0;
};

// Runs the tool (run_format_tool) and turns what it printed into the new
// text: ESLint's report through eslint_fix_output, then formatter_output_text
// and the line diff against `input.text`. Line endings alone never count as
// a change.
FormatResult<FormatOutcome> run_formatter(ToolEnvironment& tools, const FormatterChoice& choice,
                                          const FormatRunInput& input,
                                          std::shared_ptr<platform::ProcessCancel> cancel);

// The new text from a tool's text output: a leading byte-order mark dropped,
// every line break made `line_ending`.
std::string formatter_output_text(std::string_view output, std::string_view line_ending);
// The same, taking the output: LF output for an LF document is returned as
// it came, without a copy.
std::string formatter_output_text(std::string&& output, std::string_view line_ending);

// The changed lines of one change: the larger of the line counts of the
// removed and the inserted text, counted as a line iterator yields them (an
// empty text has none; a last line counts with or without its line break).
// A run's `changed_lines` is their sum over its changes.
uint64_t changed_line_count(std::string_view removed, std::string_view inserted);

// Every CR LF and every lone CR as LF.
std::string to_lf(std::string_view text);

// The settings page's installed-tool pick, never waiting: a choice without
// candidates as it is; the first candidate found on PATH; none while the
// login environment is still being captured; NoneInstalled when no
// candidate is installed.
std::optional<FormatResult<FormatterChoice>> pick_installed_formatter(ToolEnvironment& tools,
                                                                      const FormatterChoice& choice);

// The transcript of a failed run: the command line, the note with the exit
// status, a blank line and the standard error.
std::string format_exit_message(int wait_status, std::string_view tool, std::span<const std::string> args,
                                std::string_view file_name, std::string_view standard_error);

// The message of a tool that ended badly, from its standard error (the first
// meaningful line, its position named), else from its exit status.
std::string tool_failure_message(int wait_status, std::string_view tool, std::string_view standard_error,
                                 std::string_view file_name);

} // namespace zand::tools
