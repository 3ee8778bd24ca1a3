#pragma once
// What reaches a window or the process from elsewhere: jobs and worker
// threads post these through the loop's proxy, modal dialogs hand them to
// the window at once. Four are the process's own (update note, update check
// due, update status, instance request); every other one goes to one
// window's `App::handle_user_event`, the job results on to
// `App::on_job_result`. A payload belongs to its event: the handler takes
// what it needs and the rest goes with the event.

#include "zand-app/app/state/command_line.h"
#include "zand-app/format/state/tool_answer.h"
#include "zand-app/workspace/state/close_answer.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-git/stash.h"
#include "zand-platform/channel.h"
#include "zand-pty/wire_types.h"
#include "zand-shell/shell.h"
#include "zand-tools/command_template.h"
#include "zand-tools/formatter_presets.h"

#include <cstdint>
#include <filesystem>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zand::app {

// The update machinery's state as every window shows it; Found,
// Downloading and Ready carry a version, InstallFailed the error.
struct UpdateStatus {
    enum Tag : uint8_t {
        Off = 0,
        Idle = 1,
        Checking = 2,
        Latest = 3,
        Found = 4,
        Failed = 5,
        Downloading = 6,
        Ready = 7,
        InstallFailed = 8,
    };
    uint8_t state = Off;
    std::string text;
    bool operator==(const UpdateStatus&) const = default;
};

// The address posted with an event: a window by its id, or the focused
// window (the first one when none has the focus).
struct EventTarget {
    enum class Kind : uint8_t { Window, Focused };
    Kind kind = Kind::Focused;
    uint32_t window = 0;
    static EventTarget of(uint32_t window) { return {Kind::Window, window}; }
    static EventTarget focused() { return {}; }
    bool operator==(const EventTarget&) const = default;
};

// What an approval question of the formatters asked: the run to prepare
// again once it is answered, and where its answer is recorded.
struct ToolApprovalQuestion {
    std::optional<tools::FormatRange> range;
    std::filesystem::path key;
    uint64_t document = 0;
    tools::FormatTask task = tools::FormatTask::Format;
    bool on_save = false;
    // What the answer is recorded with: the command it approves.
    std::optional<uint64_t> fingerprint;
    // The run question's cancel button; none for an allow question.
    std::optional<uint64_t> cancel_button;
};

// A background paste into the editor: the new paths, or the error text.
struct PasteResult {
    std::vector<std::filesystem::path> paths;
    std::optional<std::string> error;
};

// A copy of tree items: the copies made and the failures' texts.
struct TreeCopyResult {
    std::vector<std::filesystem::path> copies;
    std::vector<std::string> failures;
};

// An operation that waits for the user's answer before it starts: a
// detached checkout or a hard reset of a commit, or a stash drop.
struct GitLogOperation {
    enum class Kind : uint8_t { CheckoutCommit, ResetHard, DropStash };
    Kind kind = Kind::CheckoutCommit;
    // CheckoutCommit and ResetHard: the full commit id.
    std::string commit;
    // DropStash: the stash as the last status listed it.
    git::GitStash stash;

    static GitLogOperation checkout_commit(std::string commit) {
        return {Kind::CheckoutCommit, std::move(commit), {}};
    }
    static GitLogOperation reset_hard(std::string commit) { return {Kind::ResetHard, std::move(commit), {}}; }
    static GitLogOperation drop_stash(git::GitStash stash) { return {Kind::DropStash, {}, std::move(stash)}; }
};

struct UserEvent final : shell::UserPayload {
    // purpose: 0 open a file, 1 open a folder, 2 save as (of `document`).
    struct FileDialogResult {
        uint64_t purpose = 0;
        uint64_t document = 0;
        std::optional<std::filesystem::path> path;
    };
    struct GlobalSearchProgress {};
    struct FileIndexProgress {};
    // error: none when no file-chooser service answered.
    struct FileDialogFailed {
        uint64_t purpose = 0;
        uint64_t document = 0;
        std::optional<std::string> error;
    };
    struct UpdateNote {
        std::optional<std::string> note;
    };
    struct UpdateCheckDue {};
    // The desktop's light or dark preference, for every window.
    struct SystemAppearance {
        bool dark = false;
    };
    struct UpdateStatus {
        app::UpdateStatus status;
    };
    struct TrashEntries {
        std::vector<std::filesystem::path> paths;
    };
    struct CloseContinue {
        CloseAnswer answer = CloseAnswer::Cancel;
    };
    struct TreeDropAnswer {
        std::vector<std::filesystem::path> paths;
        std::filesystem::path destination;
        bool dont_ask = false;
    };
    struct OpenFolderAnswer {
        std::filesystem::path folder;
        bool new_window = false;
        bool remember = false;
    };
    struct FormatFinished {};
    struct ToolChoice {
        ToolApprovalQuestion question;
        ToolAnswer answer = ToolAnswer::Refuse;
    };
    struct RepositoryTrustAnswer {
        std::filesystem::path root;
        uint64_t fingerprint = 0;
        bool allowed = false;
    };
    struct FormatterToolsFound {};
    struct UsagesProgress {};
    struct WatchEvent {};
    struct LargeDocumentProgress {};
    // A hand-off request with its one-shot answer: the listener stops
    // waiting after 1.5 s, and then the send is refused.
    struct InstanceOpen {
        std::vector<OpenRequestEntry> entries;
        platform::OneshotSender<bool> reply;
    };
    struct FocusWindowWithFolder {
        std::filesystem::path folder;
    };
    // 0 compare, 1 overwrite, 2 cancel.
    struct SaveConflictAnswer {
        uint64_t document = 0;
        uint32_t answer = 2;
    };
    struct ReopenWithEncoding {
        uint64_t document = 0;
        editor::TextEncoding encoding;
    };
    struct PreviewReady {};
    struct PasteFinished {
        PasteResult result;
    };
    struct TreeCopyFinished {
        TreeCopyResult result;
    };
    struct GitStatusFinished {};
    struct FileDiffFinished {};
    struct DiffReady {};
    struct CommitJobFinished {};
    struct RollbackConfirmed {
        std::vector<std::filesystem::path> paths;
    };
    struct AbortOperationConfirmed {};
    struct ChangeMarkersReady {};
    struct GitResultsReady {};
    struct GitLogResultsReady {};
    // The window's terminal helper has new messages, or has ended.
    struct HelperMessage {};
    struct CloseTerminalTab {
        uint16_t terminal = 0;
    };
    struct CloseTerminalsAnswer {
        bool proceed = false;
    };
    struct TerminalInput {
        std::string text;
        uint16_t terminal = 0;
    };
    // Which of an error scan's candidate paths exist, in the order asked.
    struct ErrorPathsChecked {
        uint64_t check = 0;
        std::vector<uint8_t> exists;
    };
    struct GitLogOp {
        GitLogOperation operation;
    };
    struct RemoveWorktree {
        std::filesystem::path worktree;
        std::optional<std::string> branch;
    };
    struct BlameReady {};
    struct FileResultsReady {};
    struct TreeListingsReady {};
    struct SavesFinished {};
    struct LoadsFinished {};
    struct BackupWritten {};
    struct ReplaceResultsReady {};
    struct ReplaceAllConfirmed {
        uint64_t total = 0;
    };
    // After the 48: paths a second start hands over without waiting.
    struct OpenPaths {
        std::vector<std::string> paths;
    };
    // The addressed window, closed while others stayed, shows again.
    struct BringBackWindow {};
    // A path to open in the addressed window.
    struct OpenPath {
        std::filesystem::path path;
    };
    // The addressed window is asked to quit the program.
    struct CloseWindow {};
    // The settings page opens (a hidden window comes back for it), or
    // closes when it is open already.
    struct ToggleSettingsPage {};

    using Body =
        std::variant<FileDialogResult, GlobalSearchProgress, FileIndexProgress, FileDialogFailed, UpdateNote,
                     UpdateCheckDue, UpdateStatus, SystemAppearance, TrashEntries, CloseContinue,
                     TreeDropAnswer, OpenFolderAnswer, FormatFinished, ToolChoice, RepositoryTrustAnswer,
                     FormatterToolsFound, UsagesProgress, WatchEvent, LargeDocumentProgress, InstanceOpen,
                     FocusWindowWithFolder, SaveConflictAnswer, ReopenWithEncoding, PreviewReady,
                     PasteFinished, TreeCopyFinished, GitStatusFinished, FileDiffFinished, DiffReady,
                     CommitJobFinished, RollbackConfirmed, AbortOperationConfirmed, ChangeMarkersReady,
                     GitResultsReady, GitLogResultsReady, HelperMessage, CloseTerminalTab,
                     CloseTerminalsAnswer, TerminalInput, GitLogOp, RemoveWorktree, BlameReady,
                     FileResultsReady, TreeListingsReady, SavesFinished, LoadsFinished, BackupWritten,
                     ReplaceResultsReady, ReplaceAllConfirmed, OpenPaths, BringBackWindow, OpenPath,
                     CloseWindow, ErrorPathsChecked, ToggleSettingsPage>;

    UserEvent(EventTarget target_, Body body_) : target(target_), body(std::move(body_)) {}
    explicit UserEvent(Body body_) : body(std::move(body_)) {}
    EventTarget target;
    Body body;
};

// What a git job posts once its body has run: any of the window's events.
struct GitJobDone {
    template <class T>
        requires std::constructible_from<UserEvent::Body, T&&>
    GitJobDone(T&& done) : body(std::forward<T>(done)) {}
    UserEvent::Body body;
};

// Sends the event to the loop and wakes it; false once the loop has ended,
// the event then dropped with its payload.
inline bool post(const shell::LoopProxy& proxy, EventTarget target, UserEvent::Body body) {
    return proxy.send(std::make_unique<UserEvent>(target, std::move(body)));
}

} // namespace zand::app
