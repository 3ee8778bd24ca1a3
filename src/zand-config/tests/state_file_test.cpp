/*
 * Runs the state file's read, change and write cycle against real temporary folders: where the
 * file lives, how an update combines with what is already on disk, and what survives when the file
 * is damaged, blocked or unreadable. Most tests hand update_state_file a change function and an
 * AppState copy, then check the copy, the bytes on disk and the text on stderr against each other.
 * The copy has to take the change even when nothing can be written. Each stderr capture spans a
 * single update, so every message is matched alone.
 */
#include "zand-config/state_file.h"

#include "temp_dir.h"
#include "zand-platform/testing/scoped_env.h"

#include "zand-platform/testing/unprivileged.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace zand::config;
using zand::config::testing::read_file;
using zand::config::testing::TempDir;
using zand::config::testing::write_file;
using zand::test_support::ScopedEnv;
namespace fs = std::filesystem;

namespace {

// The lambda holds its own copy of the folder, so the change stays valid after the path made from
// a string literal is gone.
auto record(const fs::path& folder) {
    return [folder](AppState& s) { s.record_recent_folder(folder); };
}

} // namespace

TEST(StateFile, PathFollowsXdgStateHome) {
    TempDir dir;
    {
        ScopedEnv xdg("XDG_STATE_HOME", dir.path().c_str());
        EXPECT_EQ(state_file_path(), dir.path() / "zand" / "state.json");
    }
    ScopedEnv home("HOME", "/home/someone");
    // A relative value is ignored, which leaves HOME's .local/state as the base.
    ScopedEnv relative("XDG_STATE_HOME", "relative");
    EXPECT_EQ(state_file_path(), fs::path("/home/someone/.local/state/zand/state.json"));
    // With HOME unset as well no base is left, and the nullopt is the value update_state_file
    // takes as having no state path.
    ScopedEnv no_home("HOME", nullptr);
    EXPECT_EQ(state_file_path(), std::nullopt);
}

TEST(StateFile, FirstUpdateCreatesFolderLockAndFile) {
    TempDir dir;
    fs::path path = dir / "deep/zand/state.json";
    AppState copy;
    // A file that does not exist reads as a default state, not as a failure.
    EXPECT_EQ(AppState::read(path), AppState{});
    update_state_file(path, copy, record("/proj"));
    EXPECT_TRUE(fs::exists(dir / "deep/zand/state.lock"));
    // Made private whatever the umask allows: the instance socket may live
    // there, and a folder others can enter is refused for it.
    ::mode_t mask = ::umask(0);
    ::umask(mask);
    for (const char* made : {"deep", "deep/zand"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / made).c_str(), &st), 0);
        // The mask can only be read by setting it, hence the two umask calls. A mask of 022 leaves
        // 0700 whole, because it clears group and other bits only.
        EXPECT_EQ(st.st_mode & 07777, 0700u & ~mask) << made;
    }
    EXPECT_EQ(AppState::read(path), copy);
    EXPECT_EQ(copy.last, fs::path("/proj"));
    // After a successful update the copy and the file hold the same state, down to the serialized
    // bytes.
    EXPECT_EQ(read_file(path), copy.serialize());

    // No state path: only the window's copy changes.
    AppState memory_only;
    update_state_file(std::nullopt, memory_only, record("/mem"));
    EXPECT_EQ(memory_only.last, fs::path("/mem"));
}

TEST(StateFile, CycleStartsFromTheFileNotTheWindowCopy) {
    TempDir dir;
    fs::path path = dir / "state.json";
    write_file(path, R"({"recent": ["/from-other-process"], "unknownKey": 1, "badges": {}, "sessions": []})");
    AppState stale;
    stale.record_recent_folder("/only-in-this-window");
    update_state_file(path, stale, record("/new"));
    // The change runs on the state read from disk and the result replaces the copy: "/new" goes in
    // front of the file's one entry, and "/only-in-this-window" is gone because it was never on
    // disk.
    EXPECT_THAT(stale.recent, ::testing::ElementsAre(fs::path("/new"), fs::path("/from-other-process")));
    // The file is written anew from the parsed state, not patched, so a key the parser does not
    // know is not carried over.
    EXPECT_EQ(read_file(path).find("unknownKey"), std::string::npos);
}

TEST(StateFile, ConcurrentProcessesLoseNoRecentFolder) {
    TempDir dir;
    fs::path path = dir / "zand/state.json";
    // The pipe is a starting gate. No byte is ever written, so both children block in read until
    // the last write end closes; a child that kept its inherited write end open would hold the
    // gate shut.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        // The child leaves through _exit on each path, so it neither runs the destructor of its
        // copy of dir nor goes on into the rest of the tests.
        if (children[c] == 0) {
            ::close(go[1]);
            char byte;
            // Start together so the cycles really interleave.
            if (::read(go[0], &byte, 1) < 0) ::_exit(2);
            AppState copy;
            for (int i = 0; i < 5; ++i)
                update_state_file(path, copy, record("/p" + std::to_string(c) + "-" + std::to_string(i)));
            ::_exit(0);
        }
    }
    ::close(go[0]);
    ::close(go[1]); // end of file releases both children
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child whose gate read failed exits with 2, and a crash leaves WIFEXITED false; both
        // show up here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    AppState result = AppState::read(path);
    // Two children with five distinct folders each make 10. A cycle that read before the other
    // process wrote, and wrote after it, would drop an entry and leave fewer.
    ASSERT_EQ(result.recent.size(), 10u);
    std::vector<std::string> names;
    for (const fs::path& p : result.recent)
        names.push_back(p.string());
    // The order in the file depends on how the two processes interleaved, so the names are sorted
    // before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ::testing::ElementsAre("/p0-0", "/p0-1", "/p0-2", "/p0-3", "/p0-4", "/p1-0", "/p1-1",
                                              "/p1-2", "/p1-3", "/p1-4"));
    // The sessions go through the same cycles and must not lose an entry either.
    EXPECT_EQ(result.sessions.size(), 10u);
}

TEST(StateFile, FailedWriteIsReportedAndTheCopyStillChanges) {
    TempDir dir;
    fs::path path = dir / "state.json";
    fs::create_directories(path / "in-the-way"); // a folder where the file should be
    AppState copy;
    ::testing::internal::CaptureStderr();
    update_state_file(path, copy, record("/kept-in-memory"));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::StartsWith("zand: 无法记下最近打开的目录："));
    EXPECT_TRUE(err.ends_with("\n"));
    // Longer than the fixed prefix plus newline means that a reason follows the prefix.
    EXPECT_GT(err.size(), std::string("zand: 无法记下最近打开的目录：\n").size());
    EXPECT_EQ(copy.last, fs::path("/kept-in-memory"));

    ::testing::internal::CaptureStderr();
    // The last argument selects the opening words of the message; left out, as above, it is the
    // one about recent folders.
    update_state_file(
        path, copy, [](AppState& s) { s.otherWindows = {"/w"}; }, StateWriteFailure::OpenWindows);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::StartsWith("zand: 无法记下开着的窗口："));
    ::testing::internal::CaptureStderr();
    update_state_file(
        path, copy, [](AppState& s) { s.set_tool_choice("/p/.zand", ToolRun::Allow, 7); },
        StateWriteFailure::ToolChoice);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::StartsWith("zand: 无法记下格式化工具的选择："));
    // The failed write did not undo the change in the copy.
    EXPECT_EQ(copy.toolChoices.size(), 1u);
    // A failed update leaves what blocks its way in place, content included.
    EXPECT_THAT(dir.path() / "state.json" / "in-the-way",
                ::testing::Truly([](const fs::path& p) { return fs::is_directory(p); }));
}

TEST(StateFile, LoadTellsMissingSoundAndDamagedFilesApart) {
    TempDir dir;
    fs::path path = dir / "state.json";
    // Fits only the cases where load yields a state; the folder case below inspects the result
    // itself.
    auto found = [&] { return AppState::load(path).value().found; };
    EXPECT_EQ(found(), AppState::Found::Missing);
    write_file(path, R"({"recent": ["/a"]})");
    EXPECT_EQ(found(), AppState::Found::Sound);
    // A missing "last" stays empty and is not filled in from the recent list.
    EXPECT_EQ(AppState::load(path)->state.last, std::nullopt);
    // In turn: JSON cut short, a top level that is no object, a byte order mark before the object,
    // invalid UTF-8 inside a string, and an empty file, which counts as damaged and not as
    // missing.
    for (const char* damaged : {"{\"recent\": [", "[]", "\xEF\xBB\xBF{}", "{\"a\": \"\xFF\"}", ""}) {
        write_file(path, damaged);
        EXPECT_EQ(found(), AppState::Found::Damaged) << damaged;
        EXPECT_EQ(AppState::load(path)->state, AppState{});
    }
    // A folder where the file should be cannot be read: an error naming the
    // path, not an empty state to write over it.
    fs::remove(path);
    fs::create_directory(path);
    auto folder = AppState::load(path);
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().code(), EISDIR);
    EXPECT_EQ(folder.error().path(), path.native());
    // read turns the same error into a default state, so only load can tell an unreadable file
    // from an absent one.
    EXPECT_EQ(AppState::read(path), AppState{});
}

TEST(StateFile, DamagedFileIsKeptAsideThenReplaced) {
    TempDir dir;
    fs::path path = dir / "state.json";
    fs::path aside = dir / "state.json.damaged";
    // A file already set aside must not block the next one: the first round overwrites this text,
    // and the second overwrites the first round's.
    write_file(aside, "an older damaged file");
    for (const std::string damaged : {"{\"trustedRepos\": [{\"folder\": \"/r\",", "\xFF"}) {
        write_file(path, damaged);
        AppState copy;
        ::testing::internal::CaptureStderr();
        update_state_file(path, copy, record("/p"));
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_file(aside), damaged);
        // Nothing is salvaged from the damaged text; the new file is what the copy holds after the
        // change.
        EXPECT_EQ(read_file(path), copy.serialize());
        EXPECT_EQ(copy.last, fs::path("/p"));
        EXPECT_THAT(err, ::testing::StartsWith("zand: 状态文件已损坏，已另存为 "));
        EXPECT_NE(err.find(aside.native()), std::string::npos) << err;
        // One newline means the damage notice is the whole output, with no write failure reported
        // after it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(err.ends_with("\n"));
    }
    // A sound file is not kept aside.
    ::testing::internal::CaptureStderr();
    AppState copy;
    update_state_file(path, copy, record("/q"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Still the bytes of the second round, so the update of a sound file did not touch the one set
    // aside.
    EXPECT_EQ(read_file(aside), "\xFF");
}

TEST(StateFile, UnreadableFileIsLeftUntouchedAndTheErrorReported) {
    // Mode 0 does not keep root from reading, so the test means something only for an unprivileged
    // user.
    ZAND_TEST_AS_NOBODY();
    TempDir dir;
    fs::path path = dir / "state.json";
    const std::string kept =
        R"({"recent": ["/mine"], "trustedRepos": [{"folder": "/mine", "fingerprint": "ff"}]})";
    write_file(path, kept);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);

    AppState copy;
    // An entry that is not in the file shows below which of the two states the change was applied
    // to.
    copy.record_recent_folder("/earlier");
    ::testing::internal::CaptureStderr();
    update_state_file(path, copy, record("/new"));
    std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_THAT(err, ::testing::StartsWith("zand: 无法记下最近打开的目录：open " + path.native() + ": "));
    EXPECT_NE(err.find(std::strerror(EACCES)), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The change holds in the window alone.
    EXPECT_THAT(copy.recent, ::testing::ElementsAre(fs::path("/new"), fs::path("/earlier")));
    // read_file gives an empty string when it cannot open the file, so the mode has to be restored
    // before the bytes are compared.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(read_file(path), kept);
    EXPECT_FALSE(fs::exists(dir / "state.json.damaged"));
}
