// What the first window takes from the command line after it is built: the
// standard-input tab, the waited tabs and their end, and the last session's
// other windows; closing tabs through the save question.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/entry.h"
#include "zand-app/app/one_off_window.h"
#include "zand-app/app/state/stdin_document.h"
#include "zand-app/app/state/window_documents.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/first_window.h"
#include "zand-app/workspace/state/close_answer.h"
#include "zand-config/settings.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace zand::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string text_of(const editor::Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

std::vector<uint64_t> ids_of(const App& app) {
    std::vector<uint64_t> ids;
    for (const editor::Document& doc : app.documents.documents)
        ids.push_back(doc.id);
    return ids;
}

// Replaces the document's text as one edit.
void set_text(editor::Document& doc, std::string_view text) {
    uint64_t end = platform::Rope(text).len_chars();
    (void)doc.replace_text_as_edit(text, doc.disk_mtime, end, end, editor::ForceConflict::No);
}

// A pipe holding `input`, its writing end closed: the reader meets the end.
int pipe_with(std::string_view input) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    EXPECT_EQ(::write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    ::close(fds[1]);
    return fds[0];
}

// Takes what the reader sends until it is done.
void drain_stdin(App& app) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (app.stdin_document && std::chrono::steady_clock::now() < deadline) {
        app.apply_stdin_chunks();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(app.stdin_document) << "the reader never finished";
}

class OneOffWindow : public ::testing::Test {
  protected:
    void SetUp() override { i18n::set_current_ui_language(i18n::UiLanguage::EnUS); }

    fs::path file(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    // The first window as the entry builds it from `args`.
    App first_window(const CommandLine& line) {
        std::ostringstream err;
        auto documents = build_first_window_documents(line, config::AppState{}, err, std::nullopt);
        EXPECT_TRUE(documents) << err.str();
        App app = App::create(std::move(*documents), std::nullopt, BenchRun{}, config::Settings{});
        app.diagnostics = &diagnostics;
        return app;
    }

    test_support::TempDir dir;
    std::ostringstream diagnostics;
};

TEST_F(OneOffWindow, StandardInputFillsItsOwnTab) {
    struct Case {
        const char* input;
        bool wait;
        bool with_file;
    };
    const Case cases[] = {
        {"a\nb\n", false, false},
        {"", false, false},
        // `-w -`: the waited tabs are the file and the standard input's.
        {"x", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        CommandLine line;
        line.read_stdin = true;
        line.wait = c.wait;
        if (c.with_file) line.files = {{std::nullopt, std::nullopt, file("a.txt", "file text").string()}};
        App app = first_window(line);
        int fd = pipe_with(c.input);
        set_up_one_off_window(app, line, fd);
        ASSERT_TRUE(app.stdin_document);
        drain_stdin(app);
        ::close(fd);

        ASSERT_TRUE(app.documents.active);
        const editor::Document& tab = app.documents.documents[*app.documents.active];
        EXPECT_EQ(tab.display_name(), "Standard Input");
        EXPECT_FALSE(tab.path);
        EXPECT_EQ(text_of(tab), c.input);
        EXPECT_EQ(app.documents.documents.size(), c.with_file ? 2u : 1u);
        if (c.wait) {
            std::vector<uint64_t> all = ids_of(app);
            EXPECT_EQ(app.wait_ids, (std::set<uint64_t>(all.begin(), all.end())));
        } else {
            EXPECT_FALSE(app.wait_ids);
        }
        EXPECT_EQ(diagnostics.str(), "");
    }
}

// The reader wakes the first window, registered as window 0 after it
// started, through the loop.
TEST_F(OneOffWindow, StandardInputReachesTheWindowThroughTheLoop) {
    shell::FakeShell fake;
    std::ostringstream host_diagnostics;
    AppHost host(fake.proxy(), Persistence{}, host_diagnostics);
    CommandLine line;
    line.read_stdin = true;
    App app = first_window(line);
    app.proxy = fake.proxy();
    int fd = pipe_with("a\nb\n");
    set_up_one_off_window(app, line, fd);
    register_window(host, 0, std::move(app));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    ASSERT_TRUE(fake.run([&](shell::ShellEvent&& e, shell::ActiveLoop& loop) {
        bool idle = std::holds_alternative<shell::AboutToWait>(e);
        host.handle_event(std::move(e), loop);
        // Keeps the loop turning until the reader is done.
        if (idle && host.windows[0].stdin_document && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            fake.push_window_event(0, shell::FocusChanged{true});
        }
    }));
    ::close(fd);
    const App& window = host.windows[0];
    EXPECT_FALSE(window.stdin_document);
    ASSERT_EQ(window.documents.documents.size(), 1u);
    EXPECT_EQ(text_of(window.documents.documents[0]), "a\nb\n");
}

TEST_F(OneOffWindow, WaitingEndsWhenTheLastWaitedTabCloses) {
    CommandLine line;
    line.wait = true;
    line.files = {{4, 2, file("a.txt", "1\n2\n3\n4\nline five\n").string()},
                  {std::nullopt, std::nullopt, file("b.txt", "b").string()}};
    App app = first_window(line);
    set_up_one_off_window(app, line);
    EXPECT_FALSE(app.stdin_document);
    ASSERT_EQ(app.documents.documents.size(), 2u);
    uint64_t a = app.documents.documents[0].id, b = app.documents.documents[1].id;
    // `a.txt:5:3`: the caret on the fifth line before its third char.
    EXPECT_EQ(app.documents.documents[0].primary().head, 8u + 2u);
    ASSERT_EQ(app.wait_ids, (std::set<uint64_t>{a, b}));

    // A tab opened later does not hold the window.
    app.documents.new_untitled();
    app.close_tabs_by_id(std::vector<uint64_t>{a});
    EXPECT_FALSE(app.close_resume);
    EXPECT_TRUE(app.wait_ids);
    app.close_tabs_by_id(std::vector<uint64_t>{b});
    EXPECT_TRUE(app.close_resume);
    EXPECT_FALSE(app.wait_ids);
    EXPECT_EQ(app.documents.documents.size(), 1u);

    // Without a wait set, closing every tab marks nothing.
    App plain = first_window(CommandLine{});
    plain.documents.new_untitled();
    plain.close_tabs_by_id(ids_of(plain));
    EXPECT_FALSE(plain.close_resume);
    EXPECT_TRUE(plain.documents.documents.empty());
    EXPECT_FALSE(plain.documents.active);
}

TEST_F(OneOffWindow, ClosingTabsKeepsTheActiveTabOrTakesTheOneInItsPlace) {
    struct Case {
        size_t active;
        std::vector<size_t> closed; // tab indexes
        std::optional<size_t> active_after;
    };
    const Case cases[] = {
        {3, {1}, 2},    // the active tab stays, one place further left
        {1, {1}, 1},    // the tab that took the closed one's place
        {3, {3}, 2},    // the last one: the new last tab
        {0, {0}, 0},    // the new first one
        {2, {1, 2}, 1}, // the tab right of both
        {3, {0, 1, 2, 3}, std::nullopt},
    };
    for (const Case& c : cases) {
        App app = first_window(CommandLine{});
        for (int i = 0; i < 4; ++i)
            app.documents.new_untitled();
        std::vector<uint64_t> all = ids_of(app), closed;
        for (size_t index : c.closed)
            closed.push_back(all[index]);
        app.documents.active = c.active;
        app.close_tabs_by_id(closed);
        std::vector<uint64_t> left;
        for (size_t i = 0; i < all.size(); ++i)
            if (std::ranges::find(c.closed, i) == c.closed.end()) left.push_back(all[i]);
        EXPECT_EQ(ids_of(app), left);
        EXPECT_EQ(app.documents.active, c.active_after) << c.active;
    }
}

TEST_F(OneOffWindow, AClosedFileKeepsItsBookmarks) {
    fs::path a = file("a.txt", "1\n2\n3\n");
    fs::path b = file("b.txt", "b\n");
    App app = first_window(CommandLine{});
    app.documents.load_pending(app.documents.open_path(a));
    app.documents.load_pending(app.documents.open_path(b));
    app.documents.bookmarks_by_path[b] = {0};
    app.documents.documents[0].bookmarks = {2};
    app.close_tabs_by_id(ids_of(app));
    // b's bookmarks went while it was open.
    EXPECT_EQ(app.documents.bookmarks_by_path, (std::map<fs::path, std::vector<uint64_t>>{{a, {2}}}));
}

// Closing tabs asks about their unsaved text only, and only once; the
// answer saves, discards or keeps them.
TEST_F(OneOffWindow, ClosingAModifiedTabAsksFirst) {
    struct Case {
        const char* name;
        std::optional<CloseAnswer> answer; // none: the tab is not modified
        bool closed;
        std::string on_disk;
    };
    const Case cases[] = {
        {"clean", std::nullopt, true, "a"},
        {"save", CloseAnswer::Save, true, "a typed"},
        {"don't save", CloseAnswer::DontSave, true, "a"},
        {"cancel", CloseAnswer::Cancel, false, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine line;
        line.wait = true;
        line.files = {{std::nullopt, std::nullopt, file("a.txt", "a").string()},
                      {std::nullopt, std::nullopt, file("b.txt", "b").string()}};
        App app = first_window(line);
        set_up_one_off_window(app, line);
        // The question needs a window to show on.
        shell::FakeShell shell;
        test::give_window(shell, app);
        // Unsaved text in a tab that stays open is not asked about.
        set_text(app.documents.documents[1], "b kept");
        uint64_t a = app.documents.documents[0].id;
        if (c.answer) set_text(app.documents.documents[0], "a typed");
        app.confirm_close_unsaved(CloseRequest{CloseKind::Tabs, {a}, {}});
        if (c.answer) {
            ASSERT_TRUE(app.dialog);
            EXPECT_EQ(app.dialog->title, "Do you want to save the changes you made to “a.txt”?");
            EXPECT_EQ(app.documents.documents.size(), 2u) << "nothing closes before the answer";
            // A second close while the question is open is dropped.
            app.confirm_close_unsaved(CloseRequest{CloseKind::Tabs, {a}, {}});
            app.continue_close(*c.answer);
        } else {
            EXPECT_FALSE(app.dialog);
        }
        EXPECT_EQ(!app.documents.find_by_id(a), c.closed);
        EXPECT_EQ(app.documents.documents.size(), c.closed ? 1u : 2u);
        EXPECT_TRUE(app.documents.documents.back().history().is_modified());
        EXPECT_EQ(test_support::slurp(dir / "a.txt"), c.on_disk);
        EXPECT_FALSE(app.close_resume) << "b.txt is still waited for";
        EXPECT_FALSE(app.quit_confirmed);
        EXPECT_FALSE(app.pending_close.unsaved_answer);
    }
}

TEST_F(OneOffWindow, OtherWindowsOfTheLastSession) {
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "y");
    fs::create_directories(dir / "z");
    file("f.txt", "not a folder");
    const fs::path x = dir / "x", y = dir / "y", z = dir / "z";
    using Requests = std::vector<std::string>;
    struct Case {
        const char* name;
        std::optional<fs::path> folder; // the window's folder before
        std::vector<fs::path> others;
        std::optional<fs::path> folder_after;
        Requests requests;
    };
    const Case cases[] = {
        {"last and others", x, {y, z}, x, {"open " + y.string(), "open " + z.string(), "focus 0"}},
        // The window's own folder is not opened twice.
        {"own folder listed", x, {x, y}, x, {"open " + y.string(), "focus 0"}},
        // The first existing folder becomes the window's.
        {"no folder",
         std::nullopt,
         {dir / "gone", y, dir / "f.txt", z},
         y,
         {"open " + z.string(), "focus 0"}},
        {"only one", std::nullopt, {y}, y, {}},
        {"none left", std::nullopt, {dir / "gone", dir / "f.txt"}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app = first_window(CommandLine{});
        if (c.folder) app.load_folder(*c.folder);
        reopen_other_windows(app, c.others);
        EXPECT_EQ(app.folder, c.folder_after);
        Requests requests;
        for (const AppRequest& request : *app.shared->requests.borrow()) {
            if (auto* open = std::get_if<OpenInNewWindowRequest>(&request))
                requests.push_back("open " + open->folder.value_or("none").string());
            else if (auto* focus = std::get_if<FocusWindowRequest>(&request))
                requests.push_back("focus " + std::to_string(focus->window_id));
        }
        EXPECT_EQ(requests, c.requests);
    }
}

// The in-memory shell behind run_zand, kept by the test so that it can be
// looked at once run_zand has returned.
struct BorrowedShell final : shell::Shell {
    shell::FakeShell& fake;
    explicit BorrowedShell(shell::FakeShell& f) : fake(f) {}
    shell::LoopProxy proxy() override { return fake.proxy(); }
    platform::ErrorOr<void> run(const shell::ShellHandler& handler) override { return fake.run(handler); }
};

void press_ctrl(shell::FakeShell& shell, char c) {
    shell::KeyEvent key;
    key.kind = shell::KeyEvent::Kind::Character;
    key.text = std::string(1, c);
    shell.push_window_event(0, shell::KeyInput{key, false});
    key.pressed = false;
    shell.push_window_event(0, shell::KeyInput{key, false});
}

// Ends as git's editor must: closing the waited tab (Ctrl+K Ctrl+W closes
// every tab) closes the window and the process says 0.
TEST_F(OneOffWindow, ClosingTheWaitedTabEndsTheProcess) {
    fs::path a = file("a.txt", "1\n2\n3\n4\nline five\n");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    shell::FakeShell fake;
    fake.push_window_event(0, shell::ModifiersChanged{shell::Modifiers{false, true, false}});
    press_ctrl(fake, 'k');
    press_ctrl(fake, 'w');
    // Reached only when the loop did not end after the close.
    fake.push_window_event(0, shell::FocusChanged{true});
    std::ostringstream out, err;
    std::vector<std::string> args = {"-w", a.string() + ":5:3"};
    int status = run_zand(
        args,
        [&]() -> platform::ErrorOr<std::unique_ptr<shell::Shell>> {
            return std::make_unique<BorrowedShell>(fake);
        },
        out, err);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fake.exit_requested);
    EXPECT_FALSE(fake.script.empty()) << "the loop ran out of events instead of ending";
    EXPECT_EQ(err.str(), "");
}

// `-w -`: closing the standard input's tab ends the process the same way.
TEST_F(OneOffWindow, ClosingTheStandardInputTabEndsAWaitingProcess) {
    shell::FakeShell fake;
    std::ostringstream diagnostics_out;
    Persistence one_off;
    one_off.one_off = true;
    AppHost host(fake.proxy(), std::move(one_off), diagnostics_out);
    CommandLine line;
    line.wait = true;
    line.read_stdin = true;
    App app = first_window(line);
    app.proxy = fake.proxy();
    int fd = pipe_with("piped\n");
    set_up_one_off_window(app, line, fd);
    drain_stdin(app);
    ::close(fd);
    register_window(host, 0, std::move(app));
    fake.push_window_event(0, shell::ModifiersChanged{shell::Modifiers{false, true, false}});
    press_ctrl(fake, 'k');
    press_ctrl(fake, 'w');
    fake.push_window_event(0, shell::FocusChanged{true});
    ASSERT_TRUE(fake.run(
        [&](shell::ShellEvent&& e, shell::ActiveLoop& loop) { host.handle_event(std::move(e), loop); }));
    EXPECT_TRUE(fake.exit_requested);
    EXPECT_FALSE(fake.script.empty());
    ASSERT_EQ(host.windows.size(), 1u);
    EXPECT_TRUE(host.windows[0].quit_confirmed);
}

} // namespace
} // namespace zand::app
