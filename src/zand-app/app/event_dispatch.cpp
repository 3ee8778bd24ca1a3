// What reaches a window from elsewhere: each event goes to its handler with
// its payload moved in; whatever the handler leaves goes with the event.

#include "zand-app/app/app.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-platform/folder_watch.h"

#include <type_traits>
#include <utility>

namespace zand::app {

namespace {
// The events whose results wait on a channel of the window.
template <class E>
constexpr bool is_job_result =
    std::is_same_v<E, UserEvent::GitStatusFinished> || std::is_same_v<E, UserEvent::FileDiffFinished> ||
    std::is_same_v<E, UserEvent::CommitJobFinished> || std::is_same_v<E, UserEvent::ChangeMarkersReady> ||
    std::is_same_v<E, UserEvent::GitResultsReady> || std::is_same_v<E, UserEvent::GitLogResultsReady> ||
    std::is_same_v<E, UserEvent::BlameReady> || std::is_same_v<E, UserEvent::FileResultsReady> ||
    std::is_same_v<E, UserEvent::TreeListingsReady> || std::is_same_v<E, UserEvent::SavesFinished> ||
    std::is_same_v<E, UserEvent::LoadsFinished> || std::is_same_v<E, UserEvent::BackupWritten> ||
    std::is_same_v<E, UserEvent::ReplaceResultsReady>;
} // namespace

// Runs one event through the handler for its type. Handlers get their data in one of two ways:
// from the event's own fields, often moved out, or from the window's state when the event is
// merely a signal. After the call the event may hold moved-from fields, so the caller must not
// read its payload again.
void App::handle_user_event(UserEvent& event) {
    using E_ = UserEvent;
    // The lambda is instantiated once per event type, and `if constexpr` drops the branches that
    // do not match. That is why a branch may name fields such as `e.paths` that other types lack.
    // The static_assert in the last branch stops the build when a type is neither handled nor
    // listed there.
    std::visit(
        [&]<class E>(E& e) {
            if constexpr (is_job_result<E>) {
                // These types share one handler, so it gets the whole event rather than `e` and
                // can still tell which kind arrived.
                on_job_result(event);
            } else if constexpr (std::is_same_v<E, E_::FileDialogResult>) {
                on_file_dialog_result(e.purpose, e.document, std::move(e.path));
            } else if constexpr (std::is_same_v<E, E_::GlobalSearchProgress>) {
                // Nothing from the event is passed on; it only tells the window to poll the
                // search.
                poll_global_search();
            } else if constexpr (std::is_same_v<E, E_::FileIndexProgress>) {
                poll_file_index();
            } else if constexpr (std::is_same_v<E, E_::FileDialogFailed>) {
                // Counterpart of the dialog's result: the same purpose and document identify the
                // request, with an error in place of the path.
                on_file_dialog_failed(e.purpose, e.document, std::move(e.error));
            } else if constexpr (std::is_same_v<E, E_::TrashEntries>) {
                trash_entries(std::move(e.paths));
            } else if constexpr (std::is_same_v<E, E_::CloseContinue>) {
                // Only the answer travels with the event; which close it belongs to has to come
                // from what the window keeps.
                continue_close(e.answer);
            } else if constexpr (std::is_same_v<E, E_::TreeDropAnswer>) {
                // The next move is not asked about: the setting is written
                // before the drop, so a failing drop still keeps it.
                if (e.dont_ask) {
                    settings.tree.confirm_drag_and_drop = false;
                    save_settings();
                }
                // Runs whether or not the setting changed; the box only affects later moves.
                tree_drop(std::move(e.paths), std::move(e.destination));
            } else if constexpr (std::is_same_v<E, E_::OpenFolderAnswer>) {
                // The remember flag goes along to the handler, whereas the tree drop above stores
                // its answer before acting.
                open_folder_from_prompt(std::move(e.folder), e.new_window, e.remember);
            } else if constexpr (std::is_same_v<E, E_::FormatFinished>) {
                on_format_result();
            } else if constexpr (std::is_same_v<E, E_::ToolChoice>) {
                remember_tool_choice(std::move(e.question), e.answer);
            } else if constexpr (std::is_same_v<E, E_::RepositoryTrustAnswer>) {
                apply_trust_answer(std::move(e.root), e.fingerprint, e.allowed);
            } else if constexpr (std::is_same_v<E, E_::FormatterToolsFound>) {
                // The login environment is known now: the formatter rows can
                // say which tools exist.
                if (frame.settings_page_open) {
                    // With the page closed there are no rows on screen to update, so neither the
                    // refresh nor a new frame is asked for.
                    refresh_formatter_rows(true);
                    needs_redraw = true;
                }
            } else if constexpr (std::is_same_v<E, E_::UsagesProgress>) {
                advance_place_search();
            } else if constexpr (std::is_same_v<E, E_::WatchEvent>) {
                // The event's content is not used here; it only arms the debounce, and the
                // reaction to the change is left to that.
                arm_watch_debounce();
            } else if constexpr (std::is_same_v<E, E_::LargeDocumentProgress>) {
                // Whatever the event's name suggests, what it sets off here is the taking in of
                // standard-input chunks.
                apply_stdin_chunks();
            } else if constexpr (std::is_same_v<E, E_::FocusWindowWithFolder>) {
                (void)focus_window_with_folder(std::move(e.folder));
            } else if constexpr (std::is_same_v<E, E_::SaveConflictAnswer>) {
                on_save_conflict_answer(e.document, e.answer);
            } else if constexpr (std::is_same_v<E, E_::ReopenWithEncoding>) {
                reopen_with_encoding(e.document, e.encoding);
            } else if constexpr (std::is_same_v<E, E_::PreviewReady>) {
                take_preview_results();
            } else if constexpr (std::is_same_v<E, E_::PasteFinished>) {
                on_paste_job_done(std::move(e.result));
            } else if constexpr (std::is_same_v<E, E_::TreeCopyFinished>) {
                finish_tree_copy(std::move(e.result));
            } else if constexpr (std::is_same_v<E, E_::DiffReady>) {
                drain_diff_results();
            } else if constexpr (std::is_same_v<E, E_::RollbackConfirmed>) {
                rollback_checked_changes(std::move(e.paths));
            } else if constexpr (std::is_same_v<E, E_::AbortOperationConfirmed>) {
                // The operation is fixed here, since the event only confirms that the running one
                // is to be aborted.
                start_git_remote_op(GitRemoteOp::Abort);
            } else if constexpr (std::is_same_v<E, E_::HelperMessage>) {
                handle_helper_message();
            } else if constexpr (std::is_same_v<E, E_::CloseTerminalTab>) {
                // The tab is found by the id in the event, so the answer still means the same
                // terminal if another tab has become active meanwhile.
                close_terminal_tab_by_id(e.terminal);
            } else if constexpr (std::is_same_v<E, E_::CloseTerminalsAnswer>) {
                // No pending close any more: the answer is moot.
                std::optional<CloseRequest> request =
                    std::exchange(pending_close.terminal_programs_answer, {});
                // The exchange has already emptied the slot, so a second answer finds no request
                // and does nothing. A refusal drops the close as well: the slot is cleared
                // whatever the answer. Going ahead does not close at once but hands the same
                // request to the check for unsaved documents, so terminals are settled before
                // documents.
                if (request && e.proceed) confirm_close_unsaved(std::move(*request));
            } else if constexpr (std::is_same_v<E, E_::TerminalInput>) {
                send_text_to_terminal(std::move(e.text), e.terminal);
            } else if constexpr (std::is_same_v<E, E_::ErrorPathsChecked>) {
                // The check goes back with its results, so the handler can match them to the scan
                // that asked.
                finish_error_scan(e.check, std::move(e.exists));
            } else if constexpr (std::is_same_v<E, E_::GitLogOp>) {
                start_git_log_checkout_op(std::move(e.operation));
            } else if constexpr (std::is_same_v<E, E_::RemoveWorktree>) {
                remove_worktree(std::move(e.worktree), std::move(e.branch));
            } else if constexpr (std::is_same_v<E, E_::ReplaceAllConfirmed>) {
                // Only the total comes from the confirmation; what to search for and what to put
                // in its place are not carried by the event.
                run_replace_all(e.total);
            } else if constexpr (std::is_same_v<E, E_::InstanceOpen>) {
                // The process answers these; one that strays here is refused,
                // so the second start opens its files itself.
                (void)std::move(e.reply).send(false);
            } else if constexpr (std::is_same_v<E, E_::BringBackWindow>) {
                bring_back_window();
            } else if constexpr (std::is_same_v<E, E_::OpenPath>) {
                open_path(e.path);
            } else if constexpr (std::is_same_v<E, E_::CloseWindow>) {
                request_window_close();
            } else if constexpr (std::is_same_v<E, E_::ToggleSettingsPage>) {
                // A page that is open in a hidden window cannot be seen, so the toggle shows it
                // instead of closing it. Only an open page in a window that is not hidden is
                // closed.
                if (!frame.settings_page_open || hidden) {
                    // The window is brought back before the page opens, so the page does not open
                    // in a window that is still hidden.
                    bring_back_window();
                    open_settings_page();
                } else {
                    close_settings_page();
                }
            } else {
                // The other events of the process: nothing for a window.
                static_assert(std::is_same_v<E, E_::UpdateNote> || std::is_same_v<E, E_::UpdateCheckDue> ||
                              std::is_same_v<E, E_::UpdateStatus> || std::is_same_v<E, E_::SystemAppearance> ||
                              std::is_same_v<E, E_::OpenPaths>);
            }
        },
        event.body);
}

} // namespace zand::app
