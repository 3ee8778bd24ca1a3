/*
 * Decides whether the user must be asked before a run, and what an earlier answer means. Three
 * builders look at the save setting, at the command and at the configuration its tool reads; each
 * gives an empty optional when there is nothing to ask, otherwise a check with the dialog's texts,
 * a key and, except for the save setting, a fingerprint. The caller hands the check and the answer
 * recorded under its key to approval_verdict. Since the fingerprint covers what was approved, an
 * edited command or configuration leads to a new question.
 */
#include "zand-tools/format_approval.h"

#include "zand-i18n/format_message.h"
#include "zand-platform/hash.h"
#include "zand-platform/path_display.h"
#include "zand-platform/utf8.h"
#include "zand-tools/executable_config.h"
#include "zand-tools/private_temp_folder.h"
#include "zand-tools/project_file.h"

namespace zand::tools {

namespace fs = std::filesystem;
using i18n::format_message_current;
using i18n::MessageArgs;

namespace {

// `path` relative to `folder` when it lies inside, else whole.
std::string shown_path(const fs::path& path, const fs::path& folder) {
    // The comparison is by text alone and touches no disk. With folder /w, /w/bin/fmt becomes
    // bin/fmt, while /opt/fmt becomes ../opt/fmt and is shown whole; an empty result means no
    // relative form exists.
    fs::path relative = path.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..") return platform::utf8_lossy(path.native());
    return platform::utf8_lossy(relative.native());
}

// The question about a program that came with a folder.
ApprovalRequest project_program_request(fs::path key, const fs::path& program, const fs::path& folder,
                                        bool offer_installed) {
    ApprovalRequest request;
    request.key = std::move(key);
    request.what = format_message_current("format-approval-project-tool",
                                          MessageArgs().set("tool", platform::path_file_name_lossy(program)));
    request.detail = format_message_current("format-approval-project-tool-detail",
                                            MessageArgs().set("path", shown_path(program, folder)));
    request.offer_installed = offer_installed;
    return request;
}

// The path the command's program stands for now, never waiting: a name
// stays a name until the login environment's PATH is known.
std::string program_path(ToolEnvironment& tools, const ToolSpec& program) {
    // Testing the presence first keeps the cached lookup from being reached while the answer is
    // pending. The result goes into the fingerprint, so a name that later stands for another path
    // no longer matches the recorded answer.
    if (program.kind == ToolSpec::Kind::Name && find_tool(tools, program) == ToolPresence::Found)
        if (auto found = find_tool_cached(tools, program)) return *found;
    return program.text;
}

} // namespace

uint64_t approval_fingerprint(std::string_view command_text, std::string_view program_path) {
    // The zero byte keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would
    // hash alike. Its length is given because a view built from the literal alone would end before
    // the zero.
    uint64_t hash = platform::fnv1a64(command_text);
    hash = platform::fnv1a64(std::string_view("\0", 1), hash);
    return platform::fnv1a64(program_path, hash);
}

std::optional<ApprovalCheck> on_save_approval(FormatTask task, bool save_step,
                                              std::optional<bool> project_on_save,
                                              std::optional<bool> user_on_save, const fs::path& folder) {
    // A project flag that is unset or false asks nothing, and a user flag that is unset or false
    // does not stand in for consent.
    if (!save_step || project_on_save != true || user_on_save == true) return std::nullopt;
    ApprovalCheck check;
    check.request.key = folder / ".zand" / (task == FormatTask::Fix ? "fixOnSave" : "formatOnSave");
    auto task_args = MessageArgs().set("task", task_word(task));
    check.request.what = format_message_current("format-approval-on-save-what", task_args);
    check.request.detail = format_message_current("format-approval-on-save-detail", task_args);
    check.request.allow_question = true;
    return check;
}

FormatResult<std::optional<ApprovalCheck>>
command_approval(ToolEnvironment& tools, const FormatterChoice& choice, const CommandOrigin& origin) {
    const ToolSpec& program = choice.command.program;
    // Tested before a question is built, so the user is not asked to allow a program that was not
    // found.
    if (program.kind == ToolSpec::Kind::Resolved && find_tool(tools, program) != ToolPresence::Found)
        return std::unexpected(FormatError::with_message(
            FormatErrorKind::ToolNotFound,
            format_message_current("format-tool-not-found",
                                   MessageArgs().set("tool", tool_display_name(choice.command)))));
    uint64_t fingerprint = approval_fingerprint(origin.text, program_path(tools, program));
    // This comes before the test of the program's kind, so a project command that runs a tool from
    // a folder raises one question rather than two; the tool's path is still part of the
    // fingerprint.
    if (origin.from_project_file && origin.folder) {
        ApprovalCheck check;
        check.request.key = *origin.folder / ".zand";
        check.request.what = format_message_current("format-approval-project-command",
                                                    MessageArgs().set("task", task_word(choice.task)));
        check.request.detail = format_message_current("format-approval-project-command-detail",
                                                      MessageArgs().set("command", origin.text));
        check.fingerprint = fingerprint;
        return check;
    }
    if (program.kind != ToolSpec::Kind::Resolved) return std::optional<ApprovalCheck>();
    ApprovalCheck check;
    check.request = project_program_request(program.folder, program.text, program.folder, program.in_project);
    check.fingerprint = fingerprint;
    return check;
}

std::optional<ApprovalCheck> executable_config_approval(const FormatterChoice& choice,
                                                        const std::optional<fs::path>& folder) {
    const CommandSource& source = choice.command.source;
    if (source.kind != CommandSource::Kind::Preset) return std::nullopt;
    std::span<const ExecutableConfig> configs = executable_configs(source.preset_name);
    if (configs.empty()) return std::nullopt;
    // Keyed by the nearest file; fingerprinted by every one from the
    // document's folder up, since the tool may load each of them.
    std::optional<ApprovalCheck> check;
    for (const fs::path& dir : upward_folders(document_folder(choice.command.file_path))) {
        for (const ExecutableConfig& config : configs) {
            fs::path path = dir / config.file;
            if (!is_regular_file_at(path)) continue;
            // Unreadable or oversized content still needs the question; its
            // fingerprint then changes as soon as it can be read.
            std::optional<std::string> content = read_project_file(path);
            if (content && !config_loads_code(config.kind, config.file, *content)) continue;
            std::string_view bytes = content ? std::string_view(*content) : std::string_view();
            // The nearest file sets the key and the texts; later ones only extend the hash. Their
            // paths go in too, so the same bytes moved to another folder count as a change.
            if (check) {
                // A change to any of them asks again.
                uint64_t hash = platform::fnv1a64(path.native(), *check->fingerprint);
                hash = platform::fnv1a64(std::string_view("\0", 1), hash);
                check->fingerprint = platform::fnv1a64(bytes, hash);
                continue;
            }
            check.emplace();
            // value_or returns a temporary, which this const reference keeps alive to the end of
            // the loop body. Without a window folder the path is shown relative to the folder
            // being searched.
            const fs::path& shown_in = folder.value_or(dir);
            if (config.kind == ExecutableConfig::Kind::Program) {
                check->request = project_program_request(path, path, shown_in, false);
            } else {
                check->request.key = path;
                check->request.what =
                    format_message_current("format-approval-project-tool",
                                           MessageArgs().set("tool", platform::path_file_name_lossy(path)));
                check->request.detail =
                    format_message_current("format-approval-project-config-detail",
                                           MessageArgs().set("path", shown_path(path, shown_in)));
            }
            // The path is left out of this first hash because it is already the key.
            check->fingerprint = platform::fnv1a64(bytes);
        }
    }
    return check;
}

ApprovalVerdict approval_verdict(const ApprovalCheck& check, const std::optional<RecordedAnswer>& recorded) {
    // Without a fingerprint any recorded answer counts, whatever it carries, and a refusal skips
    // the step instead of giving an error.
    if (!check.fingerprint) {
        if (!recorded) return {ApprovalOutcome::Ask, std::nullopt};
        return {recorded->run ? ApprovalOutcome::Run : ApprovalOutcome::Skip, std::nullopt};
    }
    // An answer given for another command text or program is no answer.
    if (!recorded || recorded->fingerprint != check.fingerprint) return {ApprovalOutcome::Ask, std::nullopt};
    if (recorded->run) return {ApprovalOutcome::Run, std::nullopt};
    // Only a refusal with a matching fingerprint gets this far, so changing a refused command
    // brings the question back.
    if (check.request.offer_installed) return {ApprovalOutcome::RunInstalled, std::nullopt};
    return {ApprovalOutcome::Declined,
            FormatError::with_message(FormatErrorKind::Failed,
                                      format_message_current("format-approval-declined",
                                                             MessageArgs().set("what", check.request.what)))};
}

} // namespace zand::tools
