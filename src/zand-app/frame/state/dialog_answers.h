#pragma once
// The answers of the program's questions, one builder per question. Each
// answer owns copies of what its event needs. Three shapes: confirm or
// nothing (button 0 gives the event, any other button nothing); always an
// answer (every button gives the event, the choice coded in it); a
// particular button (the one recorded when the question was built).

#include "zand-app/frame/state/dialog.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// Confirm or nothing.
DialogAnswer reopen_encoding_answer(uint64_t document, editor::TextEncoding encoding);
DialogAnswer terminal_paste_answer(std::string text, uint16_t terminal);
// A detached checkout, a hard reset or a stash drop.
DialogAnswer git_log_op_answer(GitLogOperation operation);
DialogAnswer abort_operation_answer();
DialogAnswer rollback_answer(std::vector<std::filesystem::path> paths);
DialogAnswer trash_answer(std::vector<std::filesystem::path> paths);
DialogAnswer close_terminal_tab_answer(uint16_t terminal);
DialogAnswer replace_all_answer(uint64_t total);
DialogAnswer worktree_elsewhere_answer(std::filesystem::path folder);
// The check box is "don't ask again".
DialogAnswer tree_drop_answer(std::vector<std::filesystem::path> paths, std::filesystem::path destination);

// Button 0 opens here, button 1 in a new window, any other nothing; the
// check box remembers the choice.
DialogAnswer open_folder_answer(std::filesystem::path folder);

// Always an answer.
// Proceed with button 0.
DialogAnswer close_terminals_answer();
// Buttons save, cancel, don't save: 0 save, 1 don't save, 2 cancel; an
// unknown button cancels.
DialogAnswer close_save_answer();
// Buttons compare, cancel, overwrite: 0 compare, 1 overwrite, 2 cancel.
DialogAnswer save_conflict_answer(uint64_t document);
// Buttons deny, allow.
DialogAnswer trust_answer(std::filesystem::path root, uint64_t fingerprint);
// 2 (cancelled) for the question's `cancel_button`, else 1 (run) for button
// 0, else 0 (do not run).
DialogAnswer tool_choice_answer(ToolApprovalQuestion question);

// A particular button: `remove_button` removes the worktree, its branch too
// when one is offered and the check box is checked.
DialogAnswer remove_worktree_answer(std::filesystem::path worktree, std::optional<std::string> branch,
                                    uint64_t remove_button);

} // namespace zand::app
