/*
 * Runs the jobs that compare a file's HEAD blob with its work-tree state or a commit's blob with
 * its base's, and one that only fetches the HEAD text. Each job takes its request by value, gets a
 * git context from the slot in the request, reads blobs and sends one reply through the request's
 * sender. Blobs and files on disk pass one size and binary check before they are decoded, while an
 * open document's text is taken as it is. The diff jobs return failures as finished user messages;
 * the HEAD text job just leaves its text unset.
 */
#include "zand-git/file_diff.h"

#include "zand-config/whole_file.h"
#include "zand-editor/document_paths.h"
#include "zand-editor/files/original_file.h"
#include "zand-editor/open_document.h"
#include "zand-git/blob.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_display.h"

#include <cerrno>
#include <sys/stat.h>

namespace zand::git {

using namespace zand::editor;
using namespace zand::platform;

// Size is tested first, so the binary test only sees input within the limit. A side of exactly
// GIT_DIFF_SIDE_LIMIT bytes still passes.
DiffSideCheck check_diff_side(std::string_view bytes) {
    if (bytes.size() > GIT_DIFF_SIDE_LIMIT) return DiffSideCheck::TooLarge;
    if (looks_binary(bytes)) return DiffSideCheck::Binary;
    return DiffSideCheck::Text;
}

namespace {

GitError named_message(std::string_view id, std::string_view name) {
    return {i18n::format_message_current(id, i18n::MessageArgs().set("name", std::string(name)))};
}

GitError named_error(std::string_view id, std::string_view name, std::string_view error) {
    return {i18n::format_message_current(
        id, i18n::MessageArgs().set("name", std::string(name)).set("error", std::string(error)))};
}

// The refusal of a side that is too large or binary, if any.
std::optional<GitError> side_refusal(std::string_view bytes, std::string_view name) {
    switch (check_diff_side(bytes)) {
    case DiffSideCheck::TooLarge:
        return named_message("git-diff-too-large", name);
    case DiffSideCheck::Binary:
        return named_message("git-diff-binary", name);
    case DiffSideCheck::Text:
        break;
    }
    return std::nullopt;
}

// A text shorter than count comes back whole, because substr clamps the length. The cut counts
// bytes, which suits ASCII commit ids but could split a multi-byte char in other text.
std::string first_bytes(std::string_view text, size_t count) {
    return std::string(text.substr(0, count));
}

constexpr size_t SHORT_ID_BYTES = 7;

// The work-tree side of a file diff before it becomes a snapshot.
struct WorkTreeSide {
    std::string title;
    platform::Rope text;
    // Set on every path that returns a side, so file_diff dereferences it without a check.
    const syntax::Language* language = nullptr;
    // None for a deleted file.
    std::optional<TextEncoding> encoding;
    // True only when reading the file failed with ENOENT; the text is then empty.
    bool deleted = false;
};

GitResult<WorkTreeSide> read_work_tree_side(const GitFileDiffRequest& request, std::string_view name,
                                            std::optional<off_t> size_on_disk) {
    WorkTreeSide side;
    // An open document wins over the disk, so unsaved edits show in the diff; neither the size
    // limit nor the binary test applies to it. Its language falls back to the one for the file
    // name when it has none.
    if (request.document) {
        const GitFileDiffDocument& document = *request.document;
        side.title = document.modified ? ZAND_CACHED_MESSAGE("git-diff-side-worktree-unsaved")
                                    : ZAND_CACHED_MESSAGE("git-diff-side-worktree");
        side.text = document.text;
        side.language = document.language ? document.language : &syntax::language_for_file_name(name);
        side.encoding = document.encoding;
        return side;
    }
    side.language = &syntax::language_for_file_name(name);
    // A file known to be too large is refused without reading it.
    if (size_on_disk && *size_on_disk > off_t(GIT_DIFF_SIDE_LIMIT))
        return std::unexpected(named_message("git-diff-too-large", name));
    auto bytes = config::read_whole_file(request.path);
    if (!bytes) {
        // Only ENOENT counts as a deletion, which is a valid side to compare. Any other error,
        // such as a denied permission, ends the diff with a message.
        if (bytes.error().code() != ENOENT)
            return std::unexpected(named_error("git-read-file-failed", name, bytes.error().text()));
        side.title = ZAND_CACHED_MESSAGE("git-diff-side-worktree-deleted");
        side.deleted = true;
        return side;
    }
    // The bytes are checked even after the size test above: the file may have grown since stat, or
    // its size may be unknown.
    if (auto refused = side_refusal(*bytes, name)) return std::unexpected(std::move(*refused));
    DetectedText decoded = decode_bytes_to_string(*bytes);
    side.title = ZAND_CACHED_MESSAGE("git-diff-side-worktree");
    side.text = platform::Rope(decoded.text);
    side.encoding = decoded.encoding;
    return side;
}

GitResult<GitFileDiff> file_diff(const GitFileDiffRequest& request) {
    auto context = git_context(*request.slot, request.environment);
    if (!context) return std::unexpected(git_unusable_message(context.error()));
    std::string name = path_file_name_lossy(request.path);

    struct stat info;
    std::optional<off_t> size_on_disk;
    // A failed stat is not an error here, since the file may be deleted or exist only as an open
    // document. The size then stays unset and the read decides. A directory at this path is
    // refused as a submodule.
    if (::stat(request.path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return std::unexpected(named_message("git-diff-submodule", name));
        if (S_ISREG(info.st_mode)) size_on_disk = info.st_size;
    }

    // The result has two levels: an error ends the diff, while an empty optional means HEAD has no
    // such file, and the left side becomes an empty snapshot marked missing.
    auto head = git_read_blob(*context, request.root, "HEAD", request.path, std::make_shared<platform::ProcessCancel>());
    if (!head) return std::unexpected(named_error("git-diff-head-unreadable", name, head.error().message));
    if (*head)
        if (auto refused = side_refusal(**head, name)) return std::unexpected(std::move(*refused));

    auto work_tree = read_work_tree_side(request, name, size_on_disk);
    if (!work_tree) return std::unexpected(std::move(work_tree).error());

    // HEAD is decoded only after the work-tree side is read, because it uses that side's encoding.
    // Detecting each side separately could pick two encodings and show unchanged lines as
    // different. A deleted file has no encoding, so detection then runs on HEAD's own bytes.
    std::string head_text;
    if (*head)
        head_text = work_tree->encoding ? decode_with_encoding(**head, *work_tree->encoding).text
                                        : decode_bytes_to_string(**head).text;
    // A head id of 1a2b3c4d5e gives the title "HEAD · 1a2b3c4".
    std::string head_title;
    if (!*head)
        head_title = ZAND_CACHED_MESSAGE("git-diff-side-head-missing");
    else if (request.head_id)
        head_title = "HEAD · " + first_bytes(*request.head_id, SHORT_ID_BYTES);
    else
        head_title = "HEAD";

    // Both sides share this language, so one set on the open document also applies to the HEAD
    // text.
    const syntax::Language& language = *work_tree->language;
    TextSnapshot left = TextSnapshot::new_snapshot(head_title, head_text, std::nullopt, language);
    left.missing = !*head;
    std::optional<std::filesystem::path> canonical;
    if (!work_tree->deleted) canonical = canonicalize_lenient(request.path);
    TextSnapshot right = TextSnapshot::new_snapshot(work_tree->title, {}, std::move(canonical), language);
    // The snapshot is created empty and the rope moved in afterwards, so a document's text need
    // not be flattened into one string.
    right.text = std::move(work_tree->text);
    right.missing = work_tree->deleted;

    // The version is 0 when there is no document; the flag before it tells that case from a
    // document at version 0.
    GitFileDiff diff{editor::DiffView::new_view(std::move(left), std::move(right)), request.path,
                     request.document.has_value(), request.document ? request.document->version : 0};
    return diff;
}

} // namespace

void git_file_diff_job(GitFileDiffRequest request) {
    GitFileDiffReply reply;
    reply.mode = request.mode;
    reply.tab = request.tab;
    reply.outcome = file_diff(request);
    // These moves must come after file_diff, which reads the same fields by reference.
    reply.root = std::move(request.root);
    reply.path = std::move(request.path);
    reply.head_id = std::move(request.head_id);
    // The document's text is not held while the window reads the reply.
    request.document.reset();
    (void)request.sender.send(std::move(reply));
}

void git_head_text_job(GitHeadTextRequest request) {
    GitHeadTextReply reply;
    reply.generation = request.generation;
    if (auto context = git_context(*request.slot, request.environment)) {
        auto head = git_read_blob(*context, request.root, "HEAD", request.path,
                                  std::make_shared<platform::ProcessCancel>());
        // An unreadable blob, a file absent from HEAD and a refused side all leave the text unset,
        // yet the reply still goes out with its generation and path. Decoding follows the encoding
        // named in the request instead of detecting one.
        if (head && *head && check_diff_side(**head) == DiffSideCheck::Text)
            reply.text = std::make_shared<const std::string>(decode_with_encoding(**head, request.encoding).text);
    }
    reply.path = std::move(request.path);
    (void)request.sender.send(std::move(reply));
}

// A path absent from the revision is a success holding an empty optional, distinct from a failed
// read or a refused side. The name is used only in messages; the blob is found by revision and
// path.
GitResult<std::optional<std::string>> load_commit_file_side(const GitContext& context, std::string_view root,
                                                            std::shared_ptr<platform::ProcessCancel> cancel,
                                                            std::string_view name, std::string_view revision,
                                                            std::string_view path) {
    auto bytes = git_read_blob(context, root, revision, path, std::move(cancel));
    if (!bytes) return std::unexpected(named_error("git-read-file-failed", name, bytes.error().message));
    if (!*bytes) return std::optional<std::string>();
    if (auto refused = side_refusal(**bytes, name)) return std::unexpected(std::move(*refused));
    return std::optional<std::string>(decode_bytes_to_string(**bytes).text);
}

// No revision means the side before a root commit. With revision 1a2b3c4d5e the title is 1a2b3c4
// when the file exists there, otherwise a message containing that short id.
std::string commit_side_title(const std::optional<std::string>& revision, bool has_text) {
    if (!revision) return std::string(ZAND_CACHED_MESSAGE("git-diff-side-before-root"));
    std::string short_id = first_bytes(*revision, SHORT_ID_BYTES);
    if (has_text) return short_id;
    return i18n::format_message_current("git-diff-side-commit-missing", i18n::MessageArgs().set("commit", short_id));
}

namespace {

GitResult<std::unique_ptr<editor::DiffView>> commit_file_diff(const GitCommitFileDiffRequest& request) {
    auto context = git_context(*request.slot, request.environment);
    if (!context) return std::unexpected(git_unusable_message(context.error()));
    std::string name = path_file_name_lossy(request.file.path);
    // When an old path is given, the base blob is looked up under it, while the name and language
    // come from the new path.
    const std::string& before_path = request.file.old_path ? *request.file.old_path : request.file.path;
    // Stays empty both without a base and when the base lacks the file; only the second case marks
    // the left side missing.
    std::optional<std::string> before;
    if (request.base) {
        auto loaded = load_commit_file_side(*context, request.root, std::make_shared<platform::ProcessCancel>(), name,
                                            *request.base, before_path);
        if (!loaded) return std::unexpected(std::move(loaded).error());
        before = std::move(*loaded);
    }
    auto after = load_commit_file_side(*context, request.root, std::make_shared<platform::ProcessCancel>(), name,
                                       request.commit, request.file.path);
    if (!after) return std::unexpected(std::move(after).error());

    const syntax::Language& language = syntax::language_for_file_name(name);
    TextSnapshot left = TextSnapshot::new_snapshot(commit_side_title(request.base, before.has_value()),
                                                   before ? *before : std::string_view(), std::nullopt, language);
    // The empty side before a root commit is no missing file.
    left.missing = request.base && !before;
    std::optional<std::string> commit = request.commit;
    TextSnapshot right = TextSnapshot::new_snapshot(commit_side_title(commit, after->has_value()),
                                                    *after ? **after : std::string_view(), std::nullopt, language);
    // The commit itself has no such file, as after a deletion, so the right side is empty and
    // marked missing.
    right.missing = !*after;
    return std::make_unique<editor::DiffView>(editor::DiffView::new_view(std::move(left), std::move(right)));
}

} // namespace

void git_commit_file_diff_job(GitCommitFileDiffRequest request) {
    GitCommitFileDiffResult result;
    result.outcome = commit_file_diff(request);
    // Root and label go back with failures too; they are moved only once the diff has finished
    // reading the request.
    result.root = std::move(request.root);
    result.label = std::move(request.label);
    (void)request.sender.send(GitLogResult{std::move(result)});
}

} // namespace zand::git
