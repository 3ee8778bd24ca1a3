// The window takes in what its jobs finished: each completion event names a
// channel, which is drained without waiting; one event may find several
// results, a later one none.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace zand::app {

// Takes in finished background work on behalf of the window. The type of the event picks the
// branch, and the results themselves wait in channels, from which each one is moved into the
// method that applies it. A job built by channel_job sends its result before it posts its event,
// so the result is already there when the event is handled. The rest of the code makes a waker
// that brings other threads' progress back through this same dispatch, and compares and names
// repositories.
void App::on_job_result(UserEvent& event) {
    using E_ = UserEvent;
    // The lambda's parameter has no name because only its type counts: the branch is chosen at
    // compile time for each alternative of the body, and nothing is read from the event.
    std::visit(
        [&]<class E>(E&) {
            if constexpr (std::is_same_v<E, E_::GitStatusFinished>) {
                apply_status_results();
            } else if constexpr (std::is_same_v<E, E_::FileDiffFinished>) {
                drain_channel(results.file_diff.receiver,
                              [&](git::GitFileDiffReply r) { apply_file_diff_reply(std::move(r)); });
            } else if constexpr (std::is_same_v<E, E_::CommitJobFinished>) {
                drain_channel(results.commit.receiver,
                              [&](git::CommitPanelResult r) { apply_commit_result(std::move(r)); });
                // Set whether or not the drain found a result, so an event whose results an
                // earlier one already took still asks for a frame.
                needs_redraw = true;
            } else if constexpr (std::is_same_v<E, E_::ChangeMarkersReady>) {
                // HEAD texts first: the hunks that follow are computed
                // against them.
                drain_channel(results.head_texts.receiver,
                              [&](git::GitHeadTextReply r) { apply_head_text_reply(std::move(r)); });
                drain_channel(results.change_hunks.receiver,
                              [&](editor::ChangeHunksResult r) { apply_change_hunks(std::move(r)); });
                // The jobs the editor area starts answer on the change
                // markers' own channels.
                change_markers.apply_results([&](uint64_t id) {
                    // Tells whether a document with this id is still open, as it may have been
                    // closed while its job ran.
                    return std::any_of(documents.documents.begin(), documents.documents.end(),
                                       [id](const editor::Document& d) { return d.id == id; });
                });
                needs_redraw = true;
            } else if constexpr (std::is_same_v<E, E_::GitResultsReady>) {
                apply_operation_results();
            } else if constexpr (std::is_same_v<E, E_::GitLogResultsReady>) {
                drain_channel(results.history.receiver,
                              [&](git::GitLogResult r) { apply_git_log_result(std::move(r)); });
                needs_redraw = true;
            } else if constexpr (std::is_same_v<E, E_::BlameReady>) {
                drain_channel(results.blame.receiver,
                              [&](git::BlameReply r) { apply_blame_reply(std::move(r)); });
                needs_redraw = true;
            } else if constexpr (std::is_same_v<E, E_::FileResultsReady>) {
                drain_file_results();
            } else if constexpr (std::is_same_v<E, E_::TreeListingsReady>) {
                drain_tree_listings();
            } else if constexpr (std::is_same_v<E, E_::SavesFinished>) {
                drain_channel(results.saves.receiver,
                              [&](SaveJobResult r) { on_save_finished(std::move(r)); });
            } else if constexpr (std::is_same_v<E, E_::LoadsFinished>) {
                drain_channel(results.loads.receiver,
                              [&](editor::LoadJobResult r) { apply_load_result(std::move(r)); });
                // Work queued for documents closed meanwhile goes unrun.
                std::erase_if(after_load_actions, [&](const AfterLoadAction& a) {
                    // Asked after the drain, so the check sees the document list as the applied
                    // loads left it.
                    return documents.find_by_id(a.document_id) == nullptr;
                });
            } else if constexpr (std::is_same_v<E, E_::BackupWritten>) {
                // Asks for a report only if one is ready, so the window does not stall on a backup
                // still being written.
                poll_backup_result(ReportWait::IfReady);
            } else if constexpr (std::is_same_v<E, E_::ReplaceResultsReady>) {
                take_replace_results();
            }
            // Any other event is no job's result: nothing happens.
        },
        event.body);
}

std::optional<platform::MainWake> App::main_wake() const {
    // Without a proxy there is no loop to post to, so callers must be ready to get no waker.
    if (!proxy) return std::nullopt;
    // The closure copies the proxy and the window's id and does not hold the App itself, so it can
    // be called from another thread or after the window has gone. A failed post is ignored. The
    // event it posts leads to drain_file_results above.
    return platform::MainWake([proxy = *proxy, id = window_id] {
        (void)post(proxy, EventTarget::of(id), UserEvent::FileResultsReady{});
    });
}

bool repository_matches(const std::optional<std::filesystem::path>& window_root,
                        std::string_view result_root) {
    // With no folder open nothing matches, not even an empty result root.
    return window_root && platform::paths_equal(window_root->native(), result_root);
}

// Only the last component is kept, so "/src/zand" shows as "zand". Two repositories in different
// folders can share a name: tell them apart by path, not by this text.
std::string repository_display_name(const std::filesystem::path& root) {
    return platform::path_file_name_lossy(root);
}

} // namespace zand::app
