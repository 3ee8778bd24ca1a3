#pragma once
// What the files of formatting share of the window, and no other room calls.

#include "zand-app/app/app.h"
#include "zand-tools/format_approval.h"

namespace zand::app {

// Settles the document, the command, the tool and the approvals, then
// starts the run; also merges into a run in flight, or asks a question
// whose answer prepares the run again. The error says why not.
tools::FormatResult<void> prepare_format(App& app, tools::FormatTask task, uint64_t id, bool save_step,
                                         std::optional<tools::FormatRange> range);
// None for the active tab's document (the user sees it) and for no
// document; else its display name.
std::optional<std::string> tab_display_name(const App& app, uint64_t id);
// The approval question (format/format_approval.cpp): pending, or
// "format-approval-needed" when no dialog can open.
tools::FormatResult<void> ask_format_approval(App& app, tools::FormatTask task, uint64_t id, bool on_save,
                                              std::optional<tools::FormatRange> range,
                                              const tools::ApprovalRequest& request,
                                              std::optional<uint64_t> fingerprint);
// The step `task` ended (with its note, if any): the next step, else
// the write, its notes and the close that waited for it.
void continue_save_after_format(App& app, tools::FormatTask task, uint64_t id,
                                std::optional<std::string> note);

} // namespace zand::app
