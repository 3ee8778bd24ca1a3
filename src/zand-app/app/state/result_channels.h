#pragma once
// The window's result channels: one unbounded channel per kind of result,
// made with the window. The window keeps each receiver and clones the sender
// into every job it starts, so a result only ever comes back to the window
// that asked for it. Replace jobs get a one-message channel each.
//
// Threads: jobs send from any thread; the main thread receives.

#include "zand-app/git/state/diff_rebuild_job.h"
#include "zand-app/preview/state/preview_messages.h"
#include "zand-app/workspace/state/tree_jobs.h"
#include "zand-app/workspace/state/replace_jobs.h"
#include "zand-editor/files/file_jobs.h"
#include "zand-editor/files/save_job.h"
#include "zand-editor/job_generations.h"
#include "zand-editor/line_diff_job.h"
#include "zand-git/blame.h"
#include "zand-git/commit.h"
#include "zand-git/file_diff.h"
#include "zand-git/log_stream.h"
#include "zand-git/operations.h"
#include "zand-git/status.h"
#include "zand-platform/channel.h"
#include "zand-platform/main_wake.h"
#include "zand-tools/format_run.h"
#include "zand-workspace/directory_listing.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

// A large document's background save reports on the save channel.
using editor::SaveJobResult;
// The message of the format jobs: which document, and what the run gave.
struct FormatJobResult {
    uint64_t document = 0;
    tools::FormatResult<tools::FormatOutcome> result;
};

// The running Replace All: its job's one report comes on `receiver`;
// `total` is the number of matches the user confirmed.
struct RunningReplaceAll {
    platform::Receiver<ReplaceAllReport> receiver;
    uint64_t total = 0;
};

template <class T> struct ResultChannel {
    ResultChannel() {
        auto channel = platform::make_channel<T>();
        sender = std::move(channel.sender);
        receiver = std::move(channel.receiver);
    }
    // Cloned into each job.
    platform::Sender<T> sender;
    platform::Receiver<T> receiver;
};

// Takes every message waiting, without blocking, and hands each to `apply`
// in the order they were sent (each applied in full before the next is
// taken); the count taken. Empty or disconnected ends the drain.
template <class T, class F> size_t drain_channel(platform::Receiver<T>& receiver, F&& apply) {
    size_t taken = 0;
    for (;;) {
        platform::Received<T> got = receiver.try_recv();
        if (!got) return taken;
        ++taken;
        apply(std::move(*got.value));
    }
}

struct ResultChannels {
    ResultChannel<git::GitStatusResult> status;
    ResultChannel<git::GitFileDiffReply> file_diff;
    ResultChannel<git::CommitPanelResult> commit;
    ResultChannel<git::GitJobResult> git_results;
    ResultChannel<git::GitLogResult> history;
    ResultChannel<git::BlameReply> blame;
    ResultChannel<git::GitHeadTextReply> head_texts;
    ResultChannel<editor::ChangeHunksResult> change_hunks;
    ResultChannel<editor::FileJobResult> file_results;
    ResultChannel<TreeListingJobResult> tree_listings;
    ResultChannel<SaveJobResult> saves;
    ResultChannel<editor::LoadJobResult> loads;
    ResultChannel<PreviewImageResult> document_previews;
    ResultChannel<PreviewImageResult> svg_panes;
    ResultChannel<ImageRenderResult> image_renders;
    ResultChannel<MarkdownPreviewMessage> markdown;
    ResultChannel<TablePreviewResult> tables;
    ResultChannel<FormatJobResult> format;
    // The re-diffs of followed documents (the diff tabs' refresh results).
    ResultChannel<DiffRefreshResult> diff_view;
    // One receiver per replace job still running, each for one message.
    std::vector<platform::Receiver<ReplaceJobResult>> replaces;

    // A replace job's channel: the window keeps its receiver.
    platform::OneshotSender<ReplaceJobResult> replace_channel() {
        auto channel = platform::make_oneshot_channel<ReplaceJobResult>();
        replaces.push_back(std::move(channel.receiver));
        return std::move(channel.sender);
    }
    // Present while a Replace All changes files on disk.
    std::optional<RunningReplaceAll> replace_all;
};

// The generations of the window's change-marker jobs (the file jobs keep
// theirs on the window: `App::file_checks`, `App::file_reads`). A result
// counts only from the newest job for its document.
struct JobGenerationSet {
    editor::JobGenerations change_markers;
};

// Whether a repository job's result is for the window's repository: the
// window has one and its root equals the result's, component by component.
bool repository_matches(const std::optional<std::filesystem::path>& window_root,
                        std::string_view result_root);
// The `$name` of the notices about a repository: its root's last component
// when that is a plain name, else the whole path; invalid UTF-8 replaced.
std::string repository_display_name(const std::filesystem::path& root);

} // namespace zand::app
