// Saving config.json: the exact bytes written for what the window changed and
// what the file held, the copy kept of a file that cannot be reproduced, the
// failures that write nothing, and the lock that keeps two processes' changes.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/settings/write.h"
#include "zand-app/tests/settings_home.h"
#include "zand-config/settings.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/testing/unprivileged.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace zand;
using namespace zand::app;
namespace fs = std::filesystem;

namespace {

using test::SettingsHome;

// Runs the window's save against a real file in a SettingsHome and checks the bytes on disk, the
// backup, the error notice and the window's own state. The usual path is to put a file, open an
// App, change `settings` and save. The save reads the file again and writes into it only what
// differs from `settings_baseline`, then takes the merged result as the new baseline. That is why
// edits made by hand or by another process survive. The lock tests fork real processes that save
// to the same path, since keeping both sides' changes depends on the read and the write happening
// under one lock.
std::string notice(const App& app) {
    return app.notices.error.text.value_or("");
}

// Builds the expected text through the same catalogue, so no wording is fixed in the tests. With
// an empty value it gives just the lead of the message, which serves as a prefix only as long as
// the argument comes last.
std::string message(std::string_view id, std::string_view name, const std::string& value) {
    return i18n::format_message_current(std::string(id), i18n::MessageArgs().set(std::string(name), value));
}

} // namespace

TEST(SettingsFileBytes, WhatIsWrittenForWhatChangedAndWhatTheFileHeld) {
    struct Case {
        const char* name;
        // The file before the save; none: no file.
        std::optional<std::string> file;
        // Applied after the window has loaded, so it stands for what the user changed and is all
        // that differs from the baseline.
        std::function<void(config::Settings&)> change;
        std::string expected;
    };
    // The texts also fix the layout: two-space indents, a final newline, the schema's keys in
    // their own order and unknown keys after them. Empty sections go, even untouched ones:
    // `"tree": {}` vanishes while the odd `"ui": 5` stays. Resetting the only key of `editor`
    // likewise removes the section and leaves `theme` alone.
    std::vector<Case> cases = {
        {"no file, word wrap on", std::nullopt, [](auto& s) { s.editor.word_wrap = true; },
         "{\n  \"editor\": {\n    \"wordWrap\": true\n  }\n}\n"},
        {"no file, nothing to write", std::nullopt, [](auto&) {}, "{}\n"},
        {"only blanks is no file", " \n\t\r\n", [](auto& s) { s.editor.word_wrap = true; },
         "{\n  \"editor\": {\n    \"wordWrap\": true\n  }\n}\n"},
        // The unknown member follows the schema's keys; untouched values
        // keep what the file holds.
        {"the eight-line example", R"({"theme": "dark", "editor": {"zzz": "mine", "size": 14}})",
         [](auto& s) { s.editor.word_wrap = true; },
         "{\n  \"editor\": {\n    \"size\": 14,\n    \"wordWrap\": true,\n    \"zzz\": \"mine\"\n  },\n"
         "  \"theme\": \"dark\"\n}\n"},
        {"nested unknown values keep their shape", R"({"zzz": [1, {"a": null}]})",
         [](auto& s) { s.language = config::LanguageSetting::Auto; },
         "{\n  \"language\": \"auto\",\n  \"zzz\": [\n    1,\n    {\n      \"a\": null\n    }\n  ]\n}\n"},
        {"reset zoom removes the size and the emptied section",
         R"({"editor": {"size": 20}, "theme": "dark"})", [](auto& s) { s.editor.size.reset(); },
         "{\n  \"theme\": \"dark\"\n}\n"},
        // Unknown top-level keys come after language, in key order; the
        // schema's keys first in a section.
        {"unknown keys after language",
         R"({"zeta": 1, "language": "en-US", "alpha": true, "ui": {"x": 1, "size": 15}, "theme": "light"})",
         [](auto& s) { s.ui.font = "Inter"; },
         "{\n  \"ui\": {\n    \"font\": \"Inter\",\n    \"size\": 15,\n    \"x\": 1\n  },\n  \"theme\": "
         "\"light\",\n"
         "  \"language\": \"en-US\",\n  \"alpha\": true,\n  \"zeta\": 1\n}\n"},
        {"a section that is not an object stays while untouched", R"({"ui": 5, "tree": {}})",
         [](auto& s) { s.editor.hot_exit = false; },
         "{\n  \"editor\": {\n    \"hotExit\": false\n  },\n  \"ui\": 5\n}\n"},
        {"and becomes the changed keys once touched", R"({"ui": 5})", [](auto& s) { s.ui.size = 13.5f; },
         "{\n  \"ui\": {\n    \"size\": 13.5\n  }\n}\n"},
        // A value the reader rejects is the user's: kept while untouched.
        {"a rejected value survives", R"({"editor": {"tabWidth": "wide"}})",
         [](auto& s) { s.format.commands["typescript"] = "prettier --stdin-filepath {file}"; },
         "{\n  \"editor\": {\n    \"tabWidth\": \"wide\"\n  },\n  \"format\": {\n    \"commands\": {\n"
         "      \"typescript\": \"prettier --stdin-filepath {file}\"\n    }\n  }\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case keeps the file, the backup and the lock of one from reaching
        // the next.
        SettingsHome home;
        if (c.file) home.put(*c.file);
        // The window opens with the same text the file holds, so window and disk agree until the
        // change is made.
        App app = home.window(c.file.value_or(""));
        c.change(app.settings);
        app.save_settings();
        EXPECT_EQ(home.bytes(), c.expected);
        // A file that can be written back in full needs no copy, so none may appear here.
        EXPECT_FALSE(fs::exists(home.backup()));
        EXPECT_TRUE(notice(app).empty()) << notice(app);
        // One save moves the counter by one, even in the case where nothing was changed.
        EXPECT_EQ(app.settings_generation, 1u);
        // What was written is the window's new reference.
        EXPECT_TRUE(settings_equal(app.settings_baseline, config::load_settings(c.expected).settings));
    }
}

TEST(SettingsFileBytes, AFileThatCannotBeReproducedIsCopiedAsideFirst) {
    struct Case {
        const char* name;
        std::string file;
        // A message id, not a text. Files with comments and files that cannot be parsed have
        // different ones, because from the first kind the values are still merged.
        const char* notice;
        std::string expected;
    };
    std::vector<Case> cases = {
        // Merged as usual, without the comments: the unchanged theme stays
        // out as the file had none.
        {"line comments", "{\n  // mine\n  \"editor\": {\"tabWidth\": 2}, // two\n  \"other\": 1\n}\n",
         "settings-config-comments-backed-up",
         "{\n  \"editor\": {\n    \"tabWidth\": 2,\n    \"wordWrap\": true\n  },\n  \"other\": 1\n}\n"},
        // Nothing of the old text: all the window holds, its unchanged
        // theme too.
        {"a syntax error", "{\"editor\": {\"tabWidth\": 2,", "settings-config-backed-up",
         "{\n  \"editor\": {\n    \"wordWrap\": true\n  },\n  \"theme\": \"dark\"\n}\n"},
        {"an array root", "[{\"editor\": {\"size\": 30}}]", "settings-config-backed-up",
         "{\n  \"editor\": {\n    \"wordWrap\": true\n  },\n  \"theme\": \"dark\"\n}\n"},
        {"not UTF-8", "{\"x\": \"\xff\"}", "settings-config-backed-up",
         "{\n  \"editor\": {\n    \"wordWrap\": true\n  },\n  \"theme\": \"dark\"\n}\n"},
        {"hostile nesting", std::string(100000, '['), "settings-config-backed-up",
         "{\n  \"editor\": {\n    \"wordWrap\": true\n  },\n  \"theme\": \"dark\"\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsHome home;
        home.put(c.file);
        // Opened without the file's text, so what the file holds can reach the result only through
        // the save itself.
        App app = home.window();
        app.settings.theme = config::ThemeMode::Dark;
        // Setting the theme in the baseline as well makes it count as unchanged. A merge therefore
        // leaves it out, while a rewrite from the window alone includes it; the expected texts
        // tell the two ways apart.
        app.settings_baseline.theme = config::ThemeMode::Dark;
        app.settings.editor.word_wrap = true;
        app.save_settings();
        // The copy must match byte for byte, including the invalid UTF-8 and the 100000 brackets,
        // as it is the only place where the old content survives.
        EXPECT_EQ(test::read_bytes(home.backup()), c.file);
        EXPECT_EQ(home.bytes(), c.expected);
        EXPECT_EQ(notice(app), message(c.notice, "path", home.backup().string()));
    }
}

TEST(SettingsFileBytes, AHandEditSurvivesAToggleAndReachesTheWindow) {
    SettingsHome home;
    home.put(R"({"editor": {"size": 14}})");
    App app = home.window(R"({"editor": {"size": 14}})");
    // Edited by hand while the program runs.
    home.put(R"({"editor": {"size": 18, "wordWrap": false}})");
    // The file now says false for this key, yet the window's change wins. The size is still 14 in
    // both window and baseline, so it counts as untouched and the file's 18 is kept.
    app.settings.editor.word_wrap = true;
    app.save_settings();
    EXPECT_EQ(home.bytes(), "{\n  \"editor\": {\n    \"size\": 18,\n    \"wordWrap\": true\n  }\n}\n");
    // The merged values come back into the window; otherwise its 14 would stay on screen while the
    // file says 18.
    EXPECT_EQ(app.settings.editor.size, std::optional<float>(18));
    EXPECT_EQ(app.settings_baseline.editor.size, std::optional<float>(18));
    EXPECT_EQ(app.settings.editor.word_wrap, std::optional<bool>(true));
}

TEST(SettingsFileBytes, WithoutAPathNothingIsWrittenButTheChangeSpreads) {
    SettingsHome home;
    App app = home.window();
    // With no path there is nowhere to save, but the generation still has to move so that the
    // change takes effect in the window.
    app.settings_path.reset();
    app.settings.editor.word_wrap = true;
    app.save_settings();
    EXPECT_EQ(app.settings_generation, 1u);
    EXPECT_FALSE(fs::exists(home.config()));
    EXPECT_TRUE(notice(app).empty());
}

TEST(SettingsFileFailures, AFolderInPlaceOfTheFileWritesNothing) {
    SettingsHome home;
    // The folder inside makes the one at the config path non-empty, so it cannot simply be removed
    // or replaced.
    fs::create_directories(home.config() / "inside");
    App app = home.window();
    app.settings.editor.word_wrap = true;
    app.save_settings();
    EXPECT_TRUE(fs::is_directory(home.config() / "inside"));
    EXPECT_FALSE(fs::exists(home.backup()));
    // The change holds in the window although it was not written, so the generation moves as after
    // a successful save.
    EXPECT_EQ(app.settings_generation, 1u);
    EXPECT_NE(notice(app).find(message("settings-config-write-failed", "error", "")), std::string::npos);
    EXPECT_NE(notice(app).find(home.config().string()), std::string::npos) << "names the file";
    // The reference stays what the file held, so the next save still writes
    // the change.
    EXPECT_FALSE(app.settings_baseline.editor.word_wrap);
}

TEST(SettingsFileFailures, AnUnreadableFileWritesNothing) {
    // Root may read files whatever their mode bits say, so the refusal can only be seen without
    // those rights.
    ZAND_TEST_AS_NOBODY();
    SettingsHome home;
    const std::string mine = "{\"editor\": {\"size\": 14}}";
    home.put(mine);
    fs::permissions(home.config(), fs::perms::none);
    App app = home.window();
    app.settings.editor.word_wrap = true;
    app.save_settings();
    // Access is given back before the bytes are read, or the test could not read the file either.
    fs::permissions(home.config(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(home.bytes(), mine);
    EXPECT_FALSE(fs::exists(home.backup()));
    // rfind with position 0 looks only at the start of the string, so this checks that the notice
    // begins with the message.
    EXPECT_EQ(notice(app).rfind(message("settings-config-write-failed", "error", ""), 0), 0u) << notice(app);
}

TEST(SettingsFileFailures, ALockThatCannotBeTakenWritesNothing) {
    ZAND_TEST_AS_NOBODY();
    SettingsHome home;
    home.put("{}");
    // The folder is closed, so no lock file can be made beside the file.
    fs::permissions(home.config().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    App app = home.window();
    app.settings.editor.word_wrap = true;
    app.save_settings();
    // Opened again so that the file can be checked and the home cleared away.
    fs::permissions(home.config().parent_path(), fs::perms::owner_all);
    EXPECT_EQ(home.bytes(), "{}");
    EXPECT_EQ(app.settings_generation, 1u);
    // The notice names the lock file and not config.json, since the save stopped before it reached
    // the file.
    EXPECT_NE(notice(app).find("config.json.lock"), std::string::npos) << notice(app);
}

TEST(SettingsFileFailures, ABackupThatCannotBeWrittenLeavesTheFile) {
    SettingsHome home;
    // The comment line is what makes a copy necessary; without it the blocked backup path would
    // never be tried.
    const std::string mine = "// mine\n{}";
    home.put(mine);
    // A non-empty folder at the backup's path makes the copy fail. The save then has to stop, as
    // going on would lose the comment for good.
    fs::create_directories(home.backup() / "x");
    App app = home.window();
    app.settings.editor.word_wrap = true;
    app.save_settings();
    EXPECT_EQ(home.bytes(), mine);
    EXPECT_EQ(notice(app).rfind(message("settings-config-write-failed", "error", ""), 0), 0u);
}

namespace {

// Runs `work` in a child process; its exit status.
pid_t fork_child(const std::function<bool()>& work) {
    // _exit ends the child at once. An ordinary return would let it run the remaining tests as a
    // second test program, and exit() would run the parent's handlers and flush its buffered
    // output again. A failed fork returns -1, which callers check for.
    pid_t child = ::fork();
    if (child == 0) ::_exit(work() ? 0 : 1);
    return child;
}

// Gives -1 when the child was killed by a signal or the wait itself failed, so a crash can never
// pass for status 0.
int wait_child(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Whether `pid` waits for a flock (a "->" line of /proc/locks).
bool waits_for_lock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string index, arrow, kind, advisory, mode, holder;
        // A waiting line reads like `1: -> FLOCK ADVISORY WRITE 4242 ...`. Lines of granted locks
        // have no arrow, so their words move up by one and `arrow` holds the lock's kind, which
        // fails the test below.
        words >> index >> arrow >> kind >> advisory >> mode >> holder;
        if (arrow == "->" && kind == "FLOCK" && holder == std::to_string(pid)) return true;
    }
    return false;
}

} // namespace

TEST(SettingsFileLock, TwoProcessesTogglingTheirOwnKeysKeepBoth) {
    SettingsHome home;
    home.put("{\"kept\": 1}");
    // The member pointer lets one body serve both keys. It is captured by value because the
    // parameter is gone once the outer lambda returns.
    auto toggler = [&](std::optional<bool> config::EditorSettings::*key) {
        return [&home, key] {
            App app = home.window("{\"kept\": 1}");
            for (int i = 0; i < 200; ++i) {
                auto& value = app.settings.editor.*key;
                // Unset counts as false, so the first round writes true. After 200 rounds, an even
                // number, the value is false, which the final bytes rely on.
                value = !value.value_or(false);
                app.save_settings();
                // A notice means that a save failed; the child then exits with 1 and the parent
                // sees it.
                if (!notice(app).empty()) return false;
            }
            return true;
        };
    };
    pid_t a = fork_child(toggler(&config::EditorSettings::word_wrap));
    pid_t b = fork_child(toggler(&config::EditorSettings::sticky_scroll));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(wait_child(a), 0);
    EXPECT_EQ(wait_child(b), 0);
    // Both keys are present although each process changed only its own. Had one saved from a stale
    // reading, the other's key could be missing or hold an older value.
    EXPECT_EQ(home.bytes(), "{\n  \"editor\": {\n    \"stickyScroll\": false,\n    \"wordWrap\": false\n  "
                            "},\n  \"kept\": 1\n}\n");
}

TEST(SettingsFileLock, ASaveWaitsWhileTheLockIsHeld) {
    SettingsHome home;
    // The lock file is opened here before any save has run, and O_CREAT makes a file but not its
    // folder.
    fs::create_directories(home.config().parent_path());
    int held = ::open(settings_lock_path(home.config()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    pid_t child = fork_child([&] {
        // The child's copy of the lock would keep it held.
        ::close(held);
        App app = home.window();
        app.settings.editor.word_wrap = true;
        app.save_settings();
        return notice(app).empty();
    });
    ASSERT_GT(child, 0);
    // Up to 2000 looks 5 ms apart give the child about 10 seconds to reach the lock.
    bool waiting = false;
    // Bounded, so that a save that never blocks fails rather than hangs.
    for (int i = 0; i < 2000 && !(waiting = waits_for_lock(child)); ++i)
        ::usleep(5000);
    EXPECT_TRUE(waiting) << "the save did not wait for the lock";
    // Checked while the lock is still held, so a save that wrote first and locked later would show
    // up here.
    EXPECT_FALSE(fs::exists(home.config()));
    ::close(held);
    EXPECT_EQ(wait_child(child), 0);
    EXPECT_EQ(home.bytes(), "{\n  \"editor\": {\n    \"wordWrap\": true\n  }\n}\n");
}

TEST(SettingsFileLock, TheLockFileIsPrivate) {
    SettingsHome home;
    App app = home.window();
    // Nothing was changed, yet the save still takes the lock, and the lock file stays behind
    // afterwards.
    app.save_settings();
    struct stat info {};
    ASSERT_EQ(::stat(settings_lock_path(home.config()).c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
