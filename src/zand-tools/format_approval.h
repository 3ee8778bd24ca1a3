#pragma once
// Which runs the user must allow first, because a folder may come from
// anyone: a project's on-save setting, a tool that lives inside a folder, a
// command written in the project's `.zand/config.json`, and a preset whose
// tool would load executable configuration from the project. Pure decisions
// over their inputs: the window asks the question, records the answer in the
// state file and reads it back for the next run.
//
// Order of use while a run is prepared: on_save_approval before the document
// and the tool are looked at; after the choice, command_approval, then
// executable_config_approval. Each check's verdict comes from the answer
// recorded under its key (approval_verdict).

#include "zand-tools/formatter_choice.h"
#include "zand-tools/login_environment.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zand::tools {

// What the approval dialog shows, and the key its answer is recorded under.
struct ApprovalRequest {
    std::filesystem::path key;
    // `$what` of the question.
    std::string what;
    std::string detail;
    // Offer "format-approval-use-system".
    bool offer_installed = false;
    // An allow question (refusable) rather than a run question (cancellable).
    bool allow_question = false;
    bool operator==(const ApprovalRequest&) const = default;
};

// One approval a run needs.
struct ApprovalCheck {
    ApprovalRequest request;
    // What a recorded answer must carry to count, and what a new answer is
    // recorded with; none for the on-save check, which approves a setting
    // rather than a command.
    std::optional<uint64_t> fingerprint;
};

// The answer the state file holds under a check's key.
struct RecordedAnswer {
    bool run = false;
    std::optional<uint64_t> fingerprint;
};

enum class ApprovalOutcome : uint8_t {
    Run,
    // The project's tool was refused but its installed namesake accepted:
    // run with `use_installed_tool` applied.
    RunInstalled,
    // The project's on-save step was refused: the save goes on without it.
    Skip,
    // The error says what was not allowed.
    Declined,
    // No answer counts: open the dialog with the check's request.
    Ask,
};

struct ApprovalVerdict {
    ApprovalOutcome outcome = ApprovalOutcome::Ask;
    // For Declined: "format-approval-declined" (kind Failed).
    std::optional<FormatError> error;
};

// FNV-1a 64 over the command text, one zero byte and the program's path.
uint64_t approval_fingerprint(std::string_view command_text, std::string_view program_path);

// The project's on-save setting: needed when the run is a save step, the
// project turns the task's on-save flag on and the user's own flag is not
// true. Its key is `folder`/.zand/formatOnSave (or fixOnSave).
std::optional<ApprovalCheck> on_save_approval(FormatTask task, bool save_step,
                                              std::optional<bool> project_on_save,
                                              std::optional<bool> user_on_save,
                                              const std::filesystem::path& folder);

// Where the run's command comes from, for the checks of the command.
struct CommandOrigin {
    // The command text: the project's entry as written, the user's command,
    // or the preset's template.
    std::string text;
    // The command is the project file's `commands` / `fixCommands` entry.
    bool from_project_file = false;
    // The window's folder, when it has one.
    std::optional<std::filesystem::path> folder;
};

// A project command (keyed by `folder`/.zand) or a tool worked out inside a
// folder (keyed by that folder). Fails with "format-tool-not-found" (kind
// ToolNotFound, no tool names) when such a tool does not exist. Never waits
// for the login environment.
FormatResult<std::optional<ApprovalCheck>>
command_approval(ToolEnvironment& tools, const FormatterChoice& choice, const CommandOrigin& origin);

// The executable configuration a preset's tool would load from the project
// (".prettierrc.js", "eslint.config.mjs", ...), nearest folder first: keyed
// by that file's path, fingerprinted by its content. None for other presets,
// custom commands, and projects whose configuration is data only.
std::optional<ApprovalCheck> executable_config_approval(const FormatterChoice& choice,
                                                        const std::optional<std::filesystem::path>& folder);

// What the recorded answer (if any) means for the check.
ApprovalVerdict approval_verdict(const ApprovalCheck& check, const std::optional<RecordedAnswer>& recorded);

} // namespace zand::tools
