/*
 * Makes one commit out of a request and reports the new short HEAD id or an error. git_commit_job
 * finds a git context and hands it to CommitSteps::run_all, which first builds the bytes of partly
 * chosen and staged files, then picks one of three routes: the whole index during an operation
 * such as a merge, a plain commit of whole files, or a private index when built bytes exist. The
 * third route writes blobs, fills the private index, commits from it and then brings the
 * repository's own index up to date, in that order. The steps share references to the request, so
 * it has to outlive them.
 */
#include "zand-git/commit.h"

#include "zand-config/white_space.h"
#include "zand-config/whole_file.h"
#include "zand-git/blob.h"
#include "zand-git/repository.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <system_error>
#include <type_traits>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::git {

using platform::ProcessCommand;

namespace {

// Both ranges are half open. Two non-empty ranges need a line in common, so [2, 4) and [4, 6) do
// not overlap, while the insertion [4, 4) does match [2, 4) because touching is enough for it.
bool ranges_overlap(uint64_t s, uint64_t e, uint64_t a, uint64_t b) {
    if (s < e && a < b) return a < e && s < b;
    // An empty range (an insertion) is matched by one that touches it.
    return a <= e && s <= b;
}

} // namespace

// Walks the hunks in order and copies old lines between them, then each hunk's old or new side.
// With old lines a, b, c, new lines a, B, c, d and the range [1, 2) excluded, it copies a, keeps
// b, copies c and takes the insertion d, giving a, b, c, d.
std::string apply_included_hunks(std::string_view old_text, std::string_view new_text,
                                 std::span<const ExcludedHunk> excluded) {
    // The lines are views into the two texts and are joined again without adding line ends, so
    // each line must still carry its own.
    std::vector<std::string_view> old_lines = core::split_lines(old_text), new_lines = core::split_lines(new_text);
    core::LineDiff hunks = core::diff_lines(old_lines, new_lines);
    std::string out;
    // A first guess at the size; the result can be longer, for instance when a deletion is left
    // out.
    out.reserve(new_text.size());
    // The first old line not yet dealt with. Old lines before it have been copied or replaced.
    uint64_t p = 0;
    auto append = [&](const std::vector<std::string_view>& lines, uint64_t from, uint64_t to) {
        for (uint64_t i = from; i < to; ++i)
            out += lines[i];
    };
    for (const core::DiffHunk& hunk : hunks) {
        append(old_lines, p, hunk.old_start);
        uint64_t key = core::hunk_key(old_lines, new_lines, hunk);
        bool left_out = false;
        // One matching entry, by key or by range, leaves the whole hunk out. Hunks are not split:
        // an entry touching one line of a ten-line hunk keeps all ten old lines.
        for (const ExcludedHunk& entry : excluded)
            left_out = left_out || entry.key == key || ranges_overlap(hunk.old_start, hunk.old_end, entry.start, entry.end);
        if (left_out)
            append(old_lines, hunk.old_start, hunk.old_end);
        else
            append(new_lines, hunk.new_start, hunk.new_end);
        // Moves past the old lines the hunk covered, so the next gap copy does not bring back
        // replaced ones. For an insertion old_end equals old_start and no old line is skipped.
        p = hunk.old_end;
    }
    // Copies what follows the last hunk; with no hunks at all this is the entire old text.
    append(old_lines, p, old_lines.size());
    return out;
}

// Diffs the blob in HEAD against the file as it is on disk now, not against the index. The first
// failure to read either side ends the build, so no half-built content reaches the commit.
GitResult<CommitContent> build_partial_text(const GitContext& context, std::string_view root,
                                            const PartialFile& file) {
    std::string_view last = platform::path_file_name(file.path);
    // For error messages alone, hence the lossy conversion; git and the file read get the
    // unchanged path. A path without a last component is shown whole.
    std::string name = platform::utf8_lossy(last.empty() ? std::string_view(file.path) : last);
    auto old_text = git_read_blob(context, root, "HEAD", file.path, std::make_shared<platform::ProcessCancel>());
    if (!old_text) return std::unexpected(std::move(old_text).error());
    auto new_text = config::read_whole_file(file.path);
    if (!new_text)
        return git_error(i18n::format_message_current(
            "git-read-file-failed", i18n::MessageArgs().set("name", name).set("error", new_text.error().text())));
    // A file that has no blob in HEAD is diffed against empty text, so its lines arrive as
    // insertions. The view points into old_text, which must stay alive until the result is built.
    std::string_view old_bytes = old_text->has_value() ? std::string_view(**old_text) : std::string_view();
    if (!platform::utf8_is_valid(old_bytes) || !platform::utf8_is_valid(*new_text))
        return git_error(i18n::format_message_current("git-commit-partial-not-utf8", i18n::MessageArgs().set("name", name)));
    return CommitContent{file.path, apply_included_hunks(old_bytes, *new_text, file.excluded_hunks)};
}

namespace {

// The private index of one commit: a name in a folder of its own, made with
// mkdtemp so that no file planted in the shared temporary folder can be read
// as the index. The file itself is left to git to create (an empty file is
// no valid index). Both go when this does.
class TemporaryIndex {
  public:
    static GitResult<TemporaryIndex> create() {
        // An unset and an empty TMPDIR are treated alike, so the folder never ends up relative to
        // the current directory because of an empty value.
        const char* base = std::getenv("TMPDIR");
        std::string folder = platform::path_join(base && *base ? base : "/tmp",
                                                 std::string(COMMIT_INDEX_FOLDER_PREFIX) +
                                                     std::to_string(::getpid()) + "-XXXXXX");
        // mkdtemp replaces the X characters in place, so from here on `folder` holds the real
        // name. On failure no TemporaryIndex exists yet and nothing has to be removed.
        if (!::mkdtemp(folder.data()))
            return git_error(i18n::format_message_current(
                "git-run-spawn-failed",
                i18n::MessageArgs().set("error", platform::Error::from_last_errno("mkdtemp", folder).text())));
        auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
        TemporaryIndex index;
        index.m_folder = folder;
        // A clock set before the epoch gives a negative count, which is written as 0.
        index.m_path = platform::path_join(folder, std::string(COMMIT_INDEX_PREFIX) + std::to_string(::getpid()) +
                                                       "-" + std::to_string(ns < 0 ? 0 : ns));
        return index;
    }
    // The source's folder name must be emptied explicitly: a moved-from string has no promised
    // value, and a name left behind would make the source's destructor delete the folder the new
    // object still uses.
    TemporaryIndex(TemporaryIndex&& other) noexcept
        : m_folder(std::exchange(other.m_folder, {})), m_path(std::move(other.m_path)) {}
    TemporaryIndex& operator=(TemporaryIndex&&) = delete;
    ~TemporaryIndex() {
        if (m_folder.empty()) return;
        // The error code overload reports failure without throwing a filesystem_error, which would
        // end the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    const std::string& path() const { return m_path; }

  private:
    TemporaryIndex() = default;
    std::string m_folder;
    std::string m_path;
};

// Runs `work` on a thread of its own, or on get() when no thread starts.
template <class Work> std::future<std::invoke_result_t<Work>> start_async(Work work) {
    try {
        // `work` is copied here, not moved, so it is still intact for the fallback below. The
        // future of a launched thread waits for it when destroyed; a deferred one that nobody asks
        // for never runs.
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

// Holds references and has const methods, so a helper thread can use it alongside the caller. Such
// a thread captures `this` and has to finish before the object goes.
struct CommitSteps {
    const GitContext& context;
    const CommitRequest& request;
    const std::string& root;

    ProcessCommand git(std::initializer_list<std::string_view> args, const TemporaryIndex* index = nullptr) const {
        ProcessCommand command = git_command(context, root);
        for (std::string_view arg : args)
            command.args.emplace_back(arg);
        // Without an index argument git works on the repository's own index; with one, the same
        // command reads and writes the private file instead.
        if (index) command.set_env("GIT_INDEX_FILE", index->path());
        return command;
    }
    // Adds paths at the end of the command, so `command` should already end in "--" to keep them
    // apart from options.
    ProcessCommand with_paths(ProcessCommand command, std::span<const std::string> paths) const {
        push_literal_pathspecs(command, paths, root);
        return command;
    }
    GitResult<std::string> run(ProcessCommand command, std::chrono::seconds timeout = GIT_LISTING_TIMEOUT) const {
        return git_run_capture(std::move(command), timeout, std::make_shared<platform::ProcessCancel>());
    }
    // --quiet: the summary git prints after a commit costs a diff of every
    // committed file (seconds for a large one), and nothing reads it.
    ProcessCommand commit_command(bool only, const TemporaryIndex* index) const {
        // The message comes through standard input, so its length and leading dashes do not
        // matter. The whitespace cleanup keeps lines that begin with "#", which git's default can
        // strip as comments when an editor is used.
        ProcessCommand command = git({"commit", "--file=-", "--cleanup=whitespace", "--quiet"}, index);
        if (request.amend) command.args.emplace_back("--amend");
        // With --only git takes the named files from the work tree and leaves other staged changes
        // out of the commit. A private index already describes the complete tree, so that route
        // names no paths.
        if (only) {
            command.args.insert(command.args.end(), {"--only", "--"});
            push_literal_pathspecs(command, request.paths, root);
        }
        return command;
    }

    // Stores the bytes as a blob in the object database and returns its id. --path names the file
    // whose attributes decide which conversions git applies, as the bytes themselves arrive
    // without a name.
    GitResult<std::string> hash_object(const CommitContent& content, const std::string& relative) const {
        platform::ProcessRequest hash;
        hash.command = git({"hash-object", "-w", "--stdin", "--path=" + relative});
        hash.command.stderr_mode = platform::StdioMode::Pipe;
        hash.input = content.bytes;
        hash.timeout = GIT_LISTING_TIMEOUT;
        auto result = platform::run_process(std::move(hash));
        if (!result) return std::unexpected(git_spawn_error(result.error()));
        if (!git_exited_ok(result->status)) return std::unexpected(git_failure_message(result->stderr));
        // git ends the id with a newline, which would corrupt the index record built from it.
        return std::string(config::trim_white_space(platform::utf8_lossy(result->stdout)));
    }

    // Sets index entries from update-index -z --index-info records.
    GitResult<void> update_entries(std::string entries, const TemporaryIndex* index) const {
        auto updated = git_run_capture(git({"update-index", "-z", "--index-info"}, index), GIT_LISTING_TIMEOUT,
                                       std::make_shared<platform::ProcessCancel>(), std::move(entries));
        if (!updated) return std::unexpected(std::move(updated).error());
        return {};
    }

    GitResult<void> commit_whole_index() const;
    GitResult<void> commit_whole_files() const;
    GitResult<std::string> short_head() const {
        return git_short_head(context, root, std::make_shared<platform::ProcessCancel>());
    }

    GitResult<TemporaryIndex> index_from_head() const;
    // Returns the new HEAD's short id.
    GitResult<std::string> commit_through_index(const std::vector<CommitContent>& contents,
                                                const TemporaryIndex& index) const;
    GitResult<std::string> run_all() const;
};

// A merge, cherry-pick or revert is concluded by committing the whole
// index, without --only.
GitResult<void> CommitSteps::commit_whole_index() const {
    // Git refuses a commit limited to paths during a merge, so the checked files are staged first.
    // --all also stages deletions, which covers the old path of a rename.
    if (!request.paths.empty()) {
        auto added = run(with_paths(git({"add", "--all", "--"}), request.paths));
        if (!added) return std::unexpected(std::move(added).error());
    }
    return git_run_with_stdin(git({"commit", "--file=-", "--cleanup=whitespace", "--quiet"}), request.message);
}

GitResult<void> CommitSteps::commit_whole_files() const {
    // --only rejects paths git does not know, so new files have to enter the index before the
    // commit.
    if (!request.untracked_paths.empty()) {
        auto added = run(with_paths(git({"add", "--"}), request.untracked_paths));
        if (!added) return std::unexpected(std::move(added).error());
    }
    auto committed = git_run_with_stdin(commit_command(true, nullptr), request.message);
    // The cleanup's own result is dropped so that the caller gets the reason the commit failed.
    if (!committed && !request.untracked_paths.empty()) {
        // The files leave the index again, as they were before.
        (void)run(with_paths(git({"rm", "--cached", "--quiet", "--ignore-unmatch", "--"}), request.untracked_paths));
    }
    return committed;
}

GitResult<TemporaryIndex> CommitSteps::index_from_head() const {
    auto created = TemporaryIndex::create();
    if (!created) return created;
    // A failed read-tree is an error only if HEAD does resolve. In a repository with no commit yet
    // rev-parse fails too, and the index is returned unfilled.
    if (auto tree = run(git({"read-tree", "HEAD"}, &*created)); !tree) {
        // Without any commit the index stays empty and this commit is the first.
        if (run(git({"rev-parse", "--verify", "--quiet", "HEAD"}), GIT_LOOKUP_TIMEOUT))
            return std::unexpected(std::move(tree).error());
    }
    return created;
}

GitResult<std::string> CommitSteps::commit_through_index(const std::vector<CommitContent>& contents,
                                                         const TemporaryIndex& index) const {
    std::vector<std::string> content_paths;
    for (const CommitContent& content : contents)
        content_paths.push_back(content.path);
    // Checked paths without built bytes; they are staged from the work tree as they are.
    std::vector<std::string> whole = paths_not_in_entries(request.paths, content_paths);
    if (!whole.empty()) {
        auto added = run(with_paths(git({"add", "--all", "--"}, &index), whole));
        if (!added) return std::unexpected(std::move(added).error());
    }
    // One record per file for update-index's -z --index-info: "mode oid TAB path NUL".
    std::string entries;
    for (const CommitContent& content : contents) {
        // Index entries are named relative to the repository root, while the request's paths are
        // absolute.
        auto relative = repo_relative_path(content.path, root);
        if (!relative) return std::unexpected(std::move(relative).error());
        auto oid = hash_object(content, *relative);
        if (!oid) return std::unexpected(std::move(oid).error());
        struct stat st;
        // One executable bit is enough: 0744 & 0111 is 0100, so the entry gets mode 100755. A file
        // that cannot be examined gets 100644.
        bool executable = ::stat(content.path.c_str(), &st) == 0 && (st.st_mode & 0111) != 0;
        entries += std::string(executable ? "100755 " : "100644 ") + *oid + "\t" + *relative + '\0';
    }
    // Passes a copy of the records, because the same ones go into the repository's index after the
    // commit.
    if (auto updated = update_entries(entries, &index); !updated) return std::unexpected(updated.error());
    auto committed = git_run_with_stdin(commit_command(false, &index), request.message);
    if (!committed) return std::unexpected(committed.error());
    // The new HEAD's name is read while the index is brought up to it.
    auto head = start_async([this] { return short_head(); });
    // What was committed no longer shows as staged; what was left out stays
    // in the work tree as unstaged changes. The files built here take their
    // committed entries directly: a reset would diff each against HEAD again.
    if (auto updated = update_entries(entries, nullptr); !updated) return std::unexpected(updated.error());
    if (!whole.empty()) {
        auto reset = run(with_paths(git({"reset", "--quiet", "--"}), whole));
        if (!reset) return std::unexpected(std::move(reset).error());
    }
    // Waits for the lookup started above; a failure there becomes the result.
    return head.get();
}

GitResult<std::string> CommitSteps::run_all() const {
    // A commit with partial content reads its private index from HEAD while
    // the texts are built; an early return waits for it and removes it.
    std::future<GitResult<TemporaryIndex>> private_index;
    // The same condition decides whether `contents` gets entries: each partial or staged file adds
    // one or ends the run. So the last branch below, taken with contents present, has a valid
    // future to wait on.
    if (!request.partial_files.empty() || !request.staged_paths.empty())
        private_index = start_async([this] { return index_from_head(); });
    std::vector<CommitContent> contents;
    for (const PartialFile& file : request.partial_files) {
        auto content = build_partial_text(context, root, file);
        if (!content) return std::unexpected(std::move(content).error());
        contents.push_back(std::move(*content));
    }
    for (const std::string& path : request.staged_paths) {
        auto staged = git_read_blob(context, root, "", path, std::make_shared<platform::ProcessCancel>());
        if (!staged) return std::unexpected(std::move(staged).error());
        contents.push_back({path, staged->value_or(std::string())});
    }
    if (auto trusted = git_require_trust(context, root); !trusted) return std::unexpected(trusted.error());
    std::optional<GitOperation> operation;
    if (auto git_dir = resolve_git_dir(root)) operation = git_operation_state(*git_dir);
    GitResult<void> committed;
    // A rebase is handled like no operation at all, and so is a git folder that could not be
    // resolved. The other operations need the whole index, which cannot be combined with built
    // contents.
    if (operation && operation != GitOperation::Rebase) {
        if (!contents.empty())
            return git_error(i18n::format_message_current(
                "git-commit-partial-during-operation",
                i18n::MessageArgs().set("operation", git_operation_label(*operation))));
        committed = commit_whole_index();
    } else if (contents.empty()) {
        committed = commit_whole_files();
    } else {
        // The private index lives in this block, so its folder is removed after the commit and the
        // update of the real index are over.
        auto index = private_index.get();
        if (!index) return std::unexpected(std::move(index).error());
        return commit_through_index(contents, *index);
    }
    if (!committed) return std::unexpected(std::move(committed).error());
    return short_head();
}

} // namespace

void git_commit_job(CommitRequest request) {
    CommitPanelResult::Commit result;
    result.root = request.job.root;
    auto context = git_context(*request.job.slot, request.job.environment);
    if (!context)
        result.outcome = std::unexpected(git_unusable_message(context.error()));
    else
        result.outcome = CommitSteps{*context, request, request.job.root}.run_all();
    // Moved only after run_all has returned, because the steps read the message through their
    // reference to the request.
    result.message = std::move(request.message);
    (void)request.job.sender.send(CommitPanelResult{std::move(result)});
}

} // namespace zand::git
