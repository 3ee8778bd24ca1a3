#pragma once
// Diffs of one file against committed content: the work tree (or the open
// document) against HEAD, one file between a commit and its base, and the
// HEAD text the change markers compare a document with. Every side passes
// the same limits: at most GIT_DIFF_SIDE_LIMIT bytes, and not binary.
//
// The jobs block on git; each runs on a job thread of its own and touches
// only its request.

#include "zand-editor/files/text_encoding.h"
#include "zand-git/changed_files.h"
#include "zand-editor/diff_view.h"
#include "zand-git/log_stream.h"
#include "zand-platform/channel.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zand::git {

// The largest side diffed (16 MiB); one byte more is too large.
inline constexpr size_t GIT_DIFF_SIDE_LIMIT = 16'777'216;

enum class DiffSideCheck : uint8_t { Text, TooLarge, Binary };
// The size first, then looks_binary (which reads at most 8,192 bytes).
DiffSideCheck check_diff_side(std::string_view bytes);

// The open document a file diff takes its work-tree side from.
struct GitFileDiffDocument {
    editor::TextEncoding encoding;
    // A snapshot; the window's later edits make new ropes.
    platform::Rope text;
    const syntax::Language* language = nullptr;
    // The document's edit counter.
    uint64_t version = 0;
    // The text differs from what was last saved.
    bool modified = false;
};

// A diff of a file against HEAD.
struct GitFileDiff {
    editor::DiffView view;
    std::string path;
    // The work-tree side is the open document's text.
    bool from_document = false;
    // The request's document version (0 without a document).
    uint64_t document_version = 0;
};

struct GitFileDiffReply {
    // The window's placement values, as the request gave them.
    uint8_t mode = 0;
    uint64_t tab = 0;
    // A formatted message on failure.
    GitResult<GitFileDiff> outcome = git_error({});
    std::string root;
    std::string path;
    std::optional<std::string> head_id;
};

struct GitFileDiffRequest {
    platform::Sender<GitFileDiffReply> sender;
    // Request mode 0, 1 or 2 and the window's tab reference, both returned.
    uint8_t mode = 0;
    uint64_t tab = 0;
    // When the file is open in a tab (never a large-file document).
    std::optional<GitFileDiffDocument> document;
    std::string root;
    // Absolute.
    std::string path;
    // HEAD's commit id as the window last read it.
    std::optional<std::string> head_id;
    std::shared_ptr<GitContextSlot> slot;
    std::shared_ptr<tools::ToolEnvironment> environment;
};

// One message on the window's HEAD-text channel.
struct GitHeadTextReply {
    std::string path;
    // The change-marker generation of the request.
    uint64_t generation = 0;
    // None when HEAD has no usable version (absent, unreadable, too large,
    // binary) or git cannot be used.
    std::shared_ptr<const std::string> text;
};

struct GitHeadTextRequest {
    platform::Sender<GitHeadTextReply> sender;
    // The document's: HEAD's bytes are read in it.
    editor::TextEncoding encoding;
    std::string root;
    // Absolute.
    std::string path;
    uint64_t generation = 0;
    std::shared_ptr<GitContextSlot> slot;
    std::shared_ptr<tools::ToolEnvironment> environment;
};

struct GitCommitFileDiffRequest {
    // The commit's entry: its path, and its old path for a rename.
    GitChangedFile file;
    platform::Sender<GitLogResult> sender;
    std::string root;
    std::string commit;
    // Formatted by the history tab, returned with the result.
    std::string label;
    // The first parent or a commit chosen for comparison; none for a root commit.
    std::optional<std::string> base;
    std::shared_ptr<GitContextSlot> slot;
    std::shared_ptr<tools::ToolEnvironment> environment;
};

// Sends one GitFileDiffReply.
void git_file_diff_job(GitFileDiffRequest request);
// Sends one GitHeadTextReply.
void git_head_text_job(GitHeadTextRequest request);
// Sends one GitLogResult of the commit-file-diff kind.
void git_commit_file_diff_job(GitCommitFileDiffRequest request);

// The file at `revision` as text: none when it is not there; a formatted
// message (`name` in it) when the read fails, the content is too large or
// binary.
GitResult<std::optional<std::string>> load_commit_file_side(const GitContext& context, std::string_view root,
                                                            std::shared_ptr<platform::ProcessCancel> cancel,
                                                            std::string_view name, std::string_view revision,
                                                            std::string_view path);
// A commit side's title: "Empty · Before Root Commit" without a revision,
// else the revision's first 7 bytes, marked as missing without text.
std::string commit_side_title(const std::optional<std::string>& revision, bool has_text);

} // namespace zand::git
