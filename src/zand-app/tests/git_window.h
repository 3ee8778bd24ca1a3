#pragma once
// A window with a loop to post to, on a real repository in a temporary
// folder (its own home, no system config), with the repository's status,
// branches and worktrees read as the status handling installs them: what the
// create form's and the worktrees' tests share.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-git/testing/test_support.h"
#include "zand-platform/signals.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <string>

namespace zand::app::test {

struct GitWindow {
    git::test::EnglishMessages english;
    shell::FakeShell shell;
    PostedEvents loop;
    App app = App::create(loop.proxy(), BenchRun{}, config::Settings{});

    GitWindow() {
        platform::ignore_sigpipe();
        app.window_id = 5;
    }
    // Works in `root` of `repo` (the repository's root, or one of its
    // worktrees) with the fixture's git and environment.
    void use(git::test::GitFixture& repo, const std::string& root = {}) {
        app.git.repository_root = root.empty() ? repo.root() : root;
        (void)repo.context();
        app.git.context_slot = repo.slot();
        app.git.environment = repo.tools();
        read_status(repo);
    }
    void read_status(git::test::GitFixture& repo) {
        git::GitStatusRequest request;
        request.root = app.git.repository_root->native();
        request.full_listing = true;
        request.slot = repo.slot();
        request.environment = repo.tools();
        git::GitStatusResult result = git::git_status_run(request);
        ASSERT_TRUE(result.outcome) << result.outcome.error().message;
        ASSERT_TRUE(result.refs);
        app.apply_status(std::move(*result.outcome), std::move(result.refs));
    }
    // Handles posted events until the running operation has ended.
    void finish() {
        while (app.git.busy_operation)
            for (auto& event : loop.wait_for(1))
                app.handle_user_event(*event);
    }
    std::string info() const { return app.notices.info.text.value_or(""); }
    std::string error() const { return app.notices.error.text.value_or(""); }
    std::vector<std::filesystem::path> new_windows() const {
        std::vector<std::filesystem::path> out;
        for (const AppRequest& request : *app.shared->requests.borrow())
            if (auto* open = std::get_if<OpenInNewWindowRequest>(&request)) out.push_back(open->folder.value_or(""));
        return out;
    }
};

} // namespace zand::app::test
