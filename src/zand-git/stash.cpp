/*
 * Asks git for the stash list in a format with 0x1F between the fields and cuts each line of the
 * reply into a record; the cutting needs only text, so it works without git.
 */
#include "zand-git/stash.h"

#include "zand-git/parse.h"
#include "zand-platform/utf8.h"

namespace zand::git {

std::vector<GitStash> parse_stash_list(std::string_view output) {
    std::vector<GitStash> stashes;
    std::string text = platform::utf8_lossy(output);
    for_each_output_line(text, [&](std::string_view line) {
        // For "stash@{0}", 0x1F, "abc", 0x1F, "WIP", first is 9 and second is 13. Later separators
        // are not looked for, and a return here leaves only this line out.
        size_t first = line.find('\x1f');
        if (first == std::string_view::npos) return;
        size_t second = line.find('\x1f', first + 1);
        if (second == std::string_view::npos) return;
        stashes.push_back({std::string(line.substr(0, first)), std::string(line.substr(first + 1, second - first - 1)),
                           std::string(line.substr(second + 1))});
    });
    return stashes;
}

GitResult<std::vector<GitStash>> git_stash_list(const GitContext& context, std::string_view root,
                                                std::shared_ptr<platform::ProcessCancel> cancel) {
    platform::ProcessCommand command = git_command(context, root);
    command.args.insert(command.args.end(), {"stash", "list", "--format=%gd%x1f%H%x1f%gs"});
    auto output = git_run_capture(std::move(command), GIT_LISTING_TIMEOUT, std::move(cancel));
    if (!output) return std::unexpected(std::move(output).error());
    return parse_stash_list(*output);
}

} // namespace zand::git
