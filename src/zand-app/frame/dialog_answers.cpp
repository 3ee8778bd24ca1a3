/*
 * Builds the callbacks that turn a dialog's outcome into a user event. A function here captures
 * what the question was about and returns a closure over the pressed button's number and the check
 * box state, which yields an event, or nothing when the press calls for none. Plain confirmations
 * share one helper; questions that must report a refusal or read the check box build their own
 * closure.
 */
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/format/state/tool_answer.h"
#include "zand-app/workspace/state/close_answer.h"

#include <utility>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// Button 0 gives a copy of the payload as the event, any other nothing.
template <class Payload> DialogAnswer confirm_or_nothing(Payload payload) {
    // The lambda is not mutable, so the captured payload is const inside it and cannot be moved
    // out. Calling the answer again gives the same event.
    return [payload = std::move(payload)](uint64_t button, uint8_t) -> std::optional<UserEvent> {
        if (button != 0) return std::nullopt;
        return UserEvent(payload);
    };
}

} // namespace

DialogAnswer reopen_encoding_answer(uint64_t document, editor::TextEncoding encoding) {
    return confirm_or_nothing(UserEvent::ReopenWithEncoding{document, std::move(encoding)});
}

DialogAnswer terminal_paste_answer(std::string text, uint16_t terminal) {
    return confirm_or_nothing(UserEvent::TerminalInput{std::move(text), terminal});
}

DialogAnswer git_log_op_answer(GitLogOperation operation) {
    return confirm_or_nothing(UserEvent::GitLogOp{std::move(operation)});
}

DialogAnswer abort_operation_answer() {
    return confirm_or_nothing(UserEvent::AbortOperationConfirmed{});
}

DialogAnswer rollback_answer(std::vector<fs::path> paths) {
    return confirm_or_nothing(UserEvent::RollbackConfirmed{std::move(paths)});
}

DialogAnswer trash_answer(std::vector<fs::path> paths) {
    return confirm_or_nothing(UserEvent::TrashEntries{std::move(paths)});
}

DialogAnswer close_terminal_tab_answer(uint16_t terminal) {
    return confirm_or_nothing(UserEvent::CloseTerminalTab{terminal});
}

DialogAnswer replace_all_answer(uint64_t total) {
    return confirm_or_nothing(UserEvent::ReplaceAllConfirmed{total});
}

DialogAnswer worktree_elsewhere_answer(fs::path folder) {
    return confirm_or_nothing(UserEvent::FocusWindowWithFolder{std::move(folder)});
}

DialogAnswer tree_drop_answer(std::vector<fs::path> paths, fs::path destination) {
    return [paths = std::move(paths), destination = std::move(destination)](
               uint64_t button, uint8_t check) -> std::optional<UserEvent> {
        // The check state goes out only with button 0; any other press drops it together with the
        // paths.
        if (button != 0) return std::nullopt;
        return UserEvent(UserEvent::TreeDropAnswer{paths, destination, check != 0});
    };
}

DialogAnswer open_folder_answer(fs::path folder) {
    return [folder = std::move(folder)](uint64_t button, uint8_t check) -> std::optional<UserEvent> {
        // Buttons 0 and 1 both answer and differ only in the flag, false for 0 and true for 1.
        // From 2 up there is no event, even with the box ticked.
        if (button > 1) return std::nullopt;
        return UserEvent(UserEvent::OpenFolderAnswer{folder, button == 1, check != 0});
    };
}

DialogAnswer close_terminals_answer() {
    return [](uint64_t button, uint8_t) -> std::optional<UserEvent> {
        // A refusal is an event too: button 0 gives true, 1 or higher gives false.
        return UserEvent(UserEvent::CloseTerminalsAnswer{button == 0});
    };
}

DialogAnswer close_save_answer() {
    return [](uint64_t button, uint8_t) -> std::optional<UserEvent> {
        // Button 1 and numbers above 2 end as Cancel, so an unexpected button never picks Save or
        // DontSave.
        const CloseAnswer answer = button == 0   ? CloseAnswer::Save
                                   : button == 2 ? CloseAnswer::DontSave
                                                 : CloseAnswer::Cancel;
        return UserEvent(UserEvent::CloseContinue{answer});
    };
}

DialogAnswer save_conflict_answer(uint64_t document) {
    return [document](uint64_t button, uint8_t) -> std::optional<UserEvent> {
        // The codes do not follow the button order: button 0 stays 0, button 2 becomes 1, and
        // button 1 or any other becomes 2.
        uint32_t answer = button == 0 ? 0 : button == 2 ? 1 : 2;
        return UserEvent(UserEvent::SaveConflictAnswer{document, answer});
    };
}

DialogAnswer trust_answer(fs::path root, uint64_t fingerprint) {
    return [root = std::move(root), fingerprint](uint64_t button, uint8_t) -> std::optional<UserEvent> {
        // Here button 1 is the one that gives true; button 0, which confirms in trash_answer,
        // gives false.
        return UserEvent(UserEvent::RepositoryTrustAnswer{root, fingerprint, button == 1});
    };
}

DialogAnswer tool_choice_answer(ToolApprovalQuestion question) {
    // The cancel button is compared first, so it wins even where its number is 0.
    return [question = std::move(question)](uint64_t button, uint8_t) -> std::optional<UserEvent> {
        // A run question's cancel records nothing; otherwise the first
        // button allows and any other refuses.
        const ToolAnswer answer = button == question.cancel_button ? ToolAnswer::Cancel
                                  : button == 0                    ? ToolAnswer::Allow
                                                                   : ToolAnswer::Refuse;
        return UserEvent(UserEvent::ToolChoice{question, answer});
    };
}

DialogAnswer remove_worktree_answer(fs::path worktree, std::optional<std::string> branch,
                                    uint64_t remove_button) {
    return [worktree = std::move(worktree), branch = std::move(branch),
            remove_button](uint64_t button, uint8_t check) -> std::optional<UserEvent> {
        if (button != remove_button) return std::nullopt;
        // Without the tick the event carries no branch, even when one was captured.
        return UserEvent(UserEvent::RemoveWorktree{worktree, check != 0 ? branch : std::nullopt});
    };
}

} // namespace zand::app
