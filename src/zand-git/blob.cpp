/*
 * Asks git for one file's content at a revision and sorts the result three ways: the bytes, a
 * successful "nothing there", or an error. Git's exit status picks the candidates for absence and
 * its error text decides, so the command's language setting and the phrases matched here must stay
 * in step.
 */
#include "zand-git/blob.h"

#include "zand-git/parse.h"
#include "zand-git/repository.h"
#include "zand-platform/utf8.h"

#include <sys/wait.h>

namespace zand::git {

bool git_blob_absent(std::string_view stderr_text, std::string_view revision) {
    std::string text = platform::utf8_lossy(stderr_text);
    bool absent = false;
    for_each_output_line(text, [&](std::string_view line) {
        // The prefix ties the phrases to git's own fatal line about a path, so the same words in
        // another message don't count.
        if (!line.starts_with("fatal: path '")) return;
        for (std::string_view phrase : {"' does not exist", "' exists on disk, but not in", "' is in the index, but not at stage"})
            if (line.find(phrase) != std::string_view::npos) absent = true;
    });
    // A repository without commits can't resolve HEAD, which counts as absent. Any other revision
    // git can't resolve stays an error.
    if (!absent && revision == "HEAD") absent = text.find("fatal: invalid object name 'HEAD'") != std::string::npos;
    return absent;
}

GitResult<std::optional<std::string>> git_read_blob(const GitContext& context, std::string_view root,
                                                    std::string_view revision, std::string_view path,
                                                    std::shared_ptr<platform::ProcessCancel> cancel) {
    auto relative = repo_relative_path(path, root);
    if (!relative) return std::unexpected(std::move(relative).error());
    platform::ProcessRequest request;
    request.command = git_command(context, root);
    // An empty revision yields ":src/a.cpp", git's syntax for the index entry; "HEAD" yields
    // "HEAD:src/a.cpp".
    request.command.args.insert(request.command.args.end(),
                                {"cat-file", "--filters", "--end-of-options", std::string(revision) + ":" + *relative});
    // The absent cases are recognised by git's English wording.
    request.command.set_env("LC_ALL", "C");
    // The error text is needed below, both to recognise absence and to build the failure message.
    request.command.stderr_mode = platform::StdioMode::Pipe;
    request.timeout = GIT_LOOKUP_TIMEOUT;
    request.cancel = std::move(cancel);
    auto result = platform::run_process(std::move(request));
    if (!result) return std::unexpected(git_spawn_error(result.error()));
    // An empty file returns an engaged optional holding an empty string, distinct from the absent
    // case.
    if (git_exited_ok(result->status)) return std::optional<std::string>(std::move(result->stdout));
    if (WIFEXITED(result->status) && WEXITSTATUS(result->status) == 128 && git_blob_absent(result->stderr, revision))
        return std::optional<std::string>();
    return std::unexpected(git_failure_message(result->stderr));
}

} // namespace zand::git
