// The recursive change watcher over real inotify in temporary folders. A
// change that must not be reported is checked by making a later change that
// must be, and waiting for that one: the kernel keeps its events in order.

#include "zand-platform/folder_watch.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zand::platform;
namespace fs = std::filesystem;

namespace {

// Only a failing wait lasts this long; the others end as soon as their condition holds.
constexpr auto GENEROUS = std::chrono::seconds(30);

// Used by start() for each test that sets no unwatched names of its own.
const std::vector<std::string> HIDDEN = {".git",      ".svn",        ".hg",         ".idea",
                                         ".DS_Store", "__pycache__", ".mypy_cache", ".pytest_cache"};

// An event copied out of the handler, with its paths as plain byte strings so that tests compare
// them exactly.
struct Seen {
    WatchEventKind kind;
    std::vector<std::string> paths;
    bool rescan;
};

// Everything the handler was called with, for the test's thread to wait on.
struct Recorder {
    // Guards all the fields below: the watcher's thread fills them while the test's thread reads
    // them.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Seen> events;
    std::vector<Error> errors;
    // While set, the handler holds its thread (the kernel's queue fills).
    bool hold = false;
    // Set by the handler once it is about to block, so a test can tell that the thread is really
    // parked and not merely asked to.
    bool held = false;

    // Runs as the watcher's handler. It stores the event or error first, then wakes the test, then
    // blocks for as long as hold is set. The wait gives up the mutex, so the test can still look
    // at the events and call release().
    void record(ErrorOr<WatchEvent> event) {
        std::unique_lock lock(mutex);
        if (!event) {
            errors.push_back(event.error());
        } else {
            Seen seen{event->kind, {}, event->rescan};
            for (const fs::path& path : event->paths)
                seen.paths.push_back(path.native());
            events.push_back(std::move(seen));
        }
        held = hold;
        cv.notify_all();
        // With hold unset the condition is true at once and the handler returns without blocking.
        cv.wait(lock, [&] { return !hold; });
    }
    // Calls pred with the mutex held, so pred reads the fields directly or through
    // has_path_locked. A method that locks, such as any_path_containing, would deadlock there.
    // Returns false when the time runs out.
    template <class Pred> bool wait(Pred pred) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, GENEROUS, [&] { return pred(); });
    }
    // Needs the mutex held by the caller. The path must match as a whole, and without a kind an
    // event of any kind counts.
    bool has_path_locked(const std::string& path, std::optional<WatchEventKind> kind = {}) const {
        for (const Seen& event : events)
            if (!kind || event.kind == *kind)
                if (std::find(event.paths.begin(), event.paths.end(), path) != event.paths.end()) return true;
        return false;
    }
    bool wait_path(const std::string& path, std::optional<WatchEventKind> kind = {}) {
        return wait([&] { return has_path_locked(path, kind); });
    }
    // Matches a part of any path and takes the lock itself. It does not wait, so a false result
    // means something only after a sync() or another wait has shown that the earlier events are
    // in.
    bool any_path_containing(const std::string& part) {
        std::lock_guard lock(mutex);
        for (const Seen& event : events)
            for (const std::string& path : event.paths)
                if (path.find(part) != std::string::npos) return true;
        return false;
    }
    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        cv.notify_all();
    }
};

void write_file(const fs::path& path, const std::string& text = "x") {
    // The stream is a temporary, so the file is written and closed by the end of the statement.
    // For a new file this gives both a Create and a Modify.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class FolderWatchThread : public ::testing::Test {
  protected:
    // Reported paths are compared as strings with paths built from root, so a symlink on the way
    // to the temporary folder has to be resolved first. temp is declared before root and is ready
    // by now.
    FolderWatchThread() : root(fs::canonical(temp.path())) {}

    void start(WatchOptions options = {}) {
        if (options.unwatched_names.empty()) options.unwatched_names = HIDDEN;
        auto made = ChangeWatcher::watch_recursive(
            root, [rec = recorder](ErrorOr<WatchEvent> event) { rec->record(std::move(event)); },
            std::move(options));
        ASSERT_TRUE(made.has_value()) << made.error().describe();
        watcher = std::move(*made);
    }
    // A change reported once everything made before it has been reported.
    void sync(const std::string& name = "sentinel") {
        // A name already recorded would end the wait at once and prove nothing, so a second sync
        // on the same recorder needs another name.
        write_file(root / name);
        ASSERT_TRUE(recorder->wait_path((root / name).native()));
    }
    std::string at(const std::string& relative) const { return (root / relative).native(); }

    zand::test_support::TempDir temp;
    fs::path root;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Declared last and so destroyed first: the thread ends before the folder it watches is
    // removed.
    std::unique_ptr<ChangeWatcher> watcher;
};

TEST_F(FolderWatchThread, ReportsChangesWithTheirKindsAndFullPaths) {
    // Made before the watch starts, so neither the folders nor read.txt add events of their own.
    fs::create_directories(root / "sub/deep");
    write_file(root / "read.txt");
    start();
    write_file(root / "sub/deep/a.txt");
    ASSERT_TRUE(recorder->wait_path(at("sub/deep/a.txt"), WatchEventKind::Create));
    ASSERT_TRUE(recorder->wait_path(at("sub/deep/a.txt"), WatchEventKind::Modify));
    ::chmod(at("sub/deep/a.txt").c_str(), 0600);
    ASSERT_TRUE(recorder->wait_path(at("sub/deep/a.txt"), WatchEventKind::Attribute));
    fs::rename(root / "sub/deep/a.txt", root / "sub/b.txt");
    // One move inside the tree is one event naming both ends.
    ASSERT_TRUE(recorder->wait([&] {
        // Runs under the recorder's mutex and so walks the events directly. The order in the pair
        // matters: old path first, new path second.
        for (const Seen& event : recorder->events)
            if (event.kind == WatchEventKind::Rename &&
                event.paths == std::vector<std::string>{at("sub/deep/a.txt"), at("sub/b.txt")})
                return true;
        return false;
    }));
    fs::remove(root / "sub/b.txt");
    ASSERT_TRUE(recorder->wait_path(at("sub/b.txt"), WatchEventKind::Remove));
    // fs::remove takes only an empty folder; deep is empty because its one file was moved out
    // above.
    fs::remove(root / "sub/deep");
    ASSERT_TRUE(recorder->wait_path(at("sub/deep"), WatchEventKind::Remove));
    // Reading is not a change.
    std::ifstream(root / "read.txt").get();
    sync();
    // Taken only after sync(), which locks the same mutex itself and needs the handler to get
    // through.
    std::lock_guard lock(recorder->mutex);
    for (const Seen& event : recorder->events)
        EXPECT_NE(event.kind, WatchEventKind::Access);
    EXPECT_TRUE(recorder->errors.empty());
}

TEST_F(FolderWatchThread, FolderMadeAndFilledAtOnceReportsWhatPrecededItsWatch) {
    start();
    // The kernel reports nothing for what a folder held before its watch was added. Depending on
    // how far the thread has come, each entry below is learnt from an event or only by listing the
    // new folder; the Create has to arrive either way.
    fs::create_directories(root / "a/b/c");
    write_file(root / "a/b/c/f.txt");
    write_file(root / "a/b/g.txt");
    for (const char* path : {"a", "a/b", "a/b/c", "a/b/c/f.txt", "a/b/g.txt"})
        EXPECT_TRUE(recorder->wait_path(at(path), WatchEventKind::Create)) << path;
    // And the new folders are watched from then on.
    write_file(root / "a/b/c/later.txt");
    EXPECT_TRUE(recorder->wait_path(at("a/b/c/later.txt")));
}

TEST_F(FolderWatchThread, FoldersMovedInAroundAndOutKeepTheirPathsRight) {
    // A second folder beside the watched one. Renaming between the two works only while both are
    // on one file system.
    zand::test_support::TempDir outside;
    fs::create_directories(outside.path() / "in/inner");
    write_file(outside.path() / "in/inner/old.txt");
    fs::create_directories(root / "here/x");
    start();

    // Moved in: new to the watch, its contents reported and then watched.
    fs::rename(outside.path() / "in", root / "in");
    EXPECT_TRUE(recorder->wait_path(at("in/inner/old.txt"), WatchEventKind::Create));
    write_file(root / "in/inner/new.txt");
    EXPECT_TRUE(recorder->wait_path(at("in/inner/new.txt")));

    // Moved inside the tree: later changes carry the new path.
    fs::rename(root / "here", root / "there");
    // An inotify watch follows the folder and not its name, so x is still watched after its
    // parent's rename. Its path is what has to change, from here/x to there/x, although x itself
    // was not moved.
    write_file(root / "there/x/moved.txt");
    EXPECT_TRUE(recorder->wait_path(at("there/x/moved.txt")));
    EXPECT_FALSE(recorder->any_path_containing(at("here/x/moved.txt")));

    // Moved out: nothing more from it.
    fs::rename(root / "there", outside.path() / "gone");
    // Waits for the move to be handled before writing: until the watches are removed, the kernel
    // goes on reporting changes below gone.
    EXPECT_TRUE(recorder->wait_path(at("there"), WatchEventKind::Rename));
    write_file(outside.path() / "gone/x/after.txt");
    sync();
    EXPECT_FALSE(recorder->any_path_containing("after.txt"));
}

TEST_F(FolderWatchThread, InsideHiddenFoldersOnlyTheRepositoryStateIsWatched) {
    for (const char* dir : {".git/refs/heads", ".git/objects", ".git/logs", "__pycache__", ".idea", "src"})
        fs::create_directories(root / dir);
    start();
    write_file(root / ".git/refs/heads/new-branch");
    fs::create_directories(root / ".git/refs/heads/topic");
    write_file(root / ".git/refs/heads/topic/later");
    write_file(root / ".git/HEAD");
    fs::create_directories(root / ".git/objects/xx");
    write_file(root / ".git/objects/xx/file");
    write_file(root / ".git/logs/HEAD");
    write_file(root / "__pycache__/x.pyc");
    fs::create_directories(root / ".idea/inner");
    write_file(root / ".idea/inner/ws.xml");
    write_file(root / "src/main.c");
    // The sentinel is written last, so the reports of everything above are in before the checks
    // for absence.
    sync();
    for (const char* path :
         {".git/refs/heads/new-branch", ".git/refs/heads/topic/later", ".git/HEAD", "src/main.c"})
        EXPECT_TRUE(recorder->wait_path(at(path))) << path;
    // The closing slash limits each part to what lies inside; a report naming just the folder
    // would not fail the test.
    for (const char* part : {"objects/xx/", ".git/logs/", "__pycache__/", ".idea/"})
        EXPECT_FALSE(recorder->any_path_containing(part)) << part;
}

TEST_F(FolderWatchThread, GitCommitOnABranchMadeWhileWatchingIsSeenAndItsObjectsAreNot) {
    // The machine's own git settings are shut out and the identity is given on the command line,
    // so the commits work the same everywhere.
    const std::string git =
        "cd '" + root.native() +
        "' && GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 git -c user.name=t -c user.email=t@t "
        "-c init.defaultBranch=main ";
    ASSERT_EQ(
        std::system((git + "init -q && touch a && " + git + "add a && " + git + "commit -qm one").c_str()),
        0);
    start();
    // The slash in the branch name makes git create a folder topic with the file new in it, both
    // while the watch runs.
    ASSERT_EQ(
        std::system((git + "checkout -q -b topic/new && " + git + "commit -q --allow-empty -m two").c_str()),
        0);
    // The branch's folder below refs/heads did not exist when the watch began.
    EXPECT_TRUE(recorder->wait_path(at(".git/refs/heads/topic/new")));
    EXPECT_TRUE(recorder->wait_path(at(".git/HEAD")));
    sync();
    EXPECT_FALSE(recorder->any_path_containing("/.git/objects/"));
    EXPECT_FALSE(recorder->any_path_containing("/.git/logs/"));
}

TEST_F(FolderWatchThread, NamesAreReportedByTheirBytes) {
    start();
    // A newline, bytes that are not valid UTF-8 and a tab are all legal in a file name and must
    // come back unchanged, neither escaped nor replaced.
    const std::string names[] = {"line\nbreak", std::string("bad\xff\xfe.txt"), "tab\there"};
    for (const std::string& name : names) {
        int fd = ::open(at(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_TRUE(recorder->wait_path(at(name), WatchEventKind::Create));
    }
    fs::create_directory(root / "dir\xff\n");
    write_file(root / "dir\xff\n" / "in");
    EXPECT_TRUE(recorder->wait_path(at("dir\xff\n/in")));
}

TEST_F(FolderWatchThread, DroppingStopsTheThreadAndReleasesTheHandler) {
    fs::create_directories(root / "a");
    start();
    write_file(root / "a/f");
    ASSERT_TRUE(recorder->wait_path(at("a/f")));
    watcher.reset(); // returns once the thread is done with the handler
    // The handler held the only other reference, so a count of 1 shows that it was destroyed along
    // with the watcher.
    EXPECT_EQ(recorder.use_count(), 1);
}

TEST_F(FolderWatchThread, LostEventsAskForARescan) {
    long queue_limit = 16384;
    // The fallback stays in force when the limit cannot be read.
    if (std::ifstream in("/proc/sys/fs/inotify/max_queued_events"); in) in >> queue_limit;
    if (queue_limit > 200000) GTEST_SKIP() << "the kernel's queue is too long to fill here";
    start();
    {
        std::lock_guard lock(recorder->mutex);
        recorder->hold = true;
    }
    write_file(root / "first");
    // Filling starts only once the thread is parked; before that it could empty the queue as fast
    // as the loop fills it.
    ASSERT_TRUE(recorder->wait([&] { return recorder->held; }));
    // The handler holds the thread: the kernel's queue fills and overflows.
    for (long i = 0; i < queue_limit + 10; ++i) {
        int fd = ::open(at("f" + std::to_string(i)).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The thread has to read on through the full queue before it can learn of the overflow.
    recorder->release();
    EXPECT_TRUE(recorder->wait([&] {
        return std::any_of(recorder->events.begin(), recorder->events.end(),
                           [](const Seen& e) { return e.rescan; });
    }));
}

// Walking below the root on the thread watches the same folders as the walk
// before returning, and the caller's own thread adds only the root's watch.
TEST_F(FolderWatchThread, WalkOnTheThreadWatchesTheSameFoldersAndTheCallerOnlyTheRoot) {
    fs::create_directories(root / "a/b/c");
    fs::create_directories(root / "d");
    fs::create_directories(root / ".git/refs/heads");
    fs::create_directories(root / ".git/objects/aa");
    fs::create_directories(root / "node/__pycache__/x");
    // Written by the add_watch hook from either thread, hence the mutex and the shared ownership.
    struct Added {
        std::mutex mutex;
        std::vector<std::string> paths;
        size_t on_caller = 0;
    };
    // Runs one watcher from start to end in the given mode and returns the sorted paths it put
    // watches on.
    auto watched = [&](bool background) {
        auto added = std::make_shared<Added>();
        // Taken here, since inside the hook the same call would name whichever thread is adding
        // the watch.
        const auto caller = std::this_thread::get_id();
        WatchOptions options;
        options.walk_below_root_in_background = background;
        options.add_watch = [added, caller](int fd, const char* path, uint32_t mask) {
            std::lock_guard lock(added->mutex);
            added->paths.emplace_back(path);
            if (std::this_thread::get_id() == caller) ++added->on_caller;
            return ::inotify_add_watch(fd, path, mask);
        };
        // Both runs write the same sentinel; a fresh recorder keeps the first run's report from
        // ending the second run's wait.
        recorder = std::make_shared<Recorder>();
        start(std::move(options));
        {
            std::lock_guard lock(added->mutex);
            // The nine are the root, a, a/b, a/b/c, d, .git, .git/refs, .git/refs/heads and node.
            // What is below .git/objects and node/__pycache__ gets no watch, nor do those two.
            EXPECT_EQ(added->on_caller, background ? 1u : 9u);
        }
        // The thread walks before it reads the queue: once a change is
        // reported, the walk is over.
        sync();
        // The first run's file stays on disk, and writing it again would not be a Create, so each
        // run has its own name.
        const std::string deep = background ? "a/b/c/later.txt" : "a/b/c/first.txt";
        write_file(root / deep);
        EXPECT_TRUE(recorder->wait_path(at(deep), WatchEventKind::Create));
        watcher.reset();
        std::lock_guard lock(added->mutex);
        // The two walks need not go in the same order; only the set of folders counts.
        std::ranges::sort(added->paths);
        return added->paths;
    };
    const std::vector<std::string> before_return = watched(false);
    EXPECT_EQ(watched(true), before_return);
    EXPECT_EQ(before_return.size(), 9u);
}

TEST_F(FolderWatchThread, AFolderThatCannotBeWatchedIsAnErrorAndTheRestGoesOn) {
    fs::create_directories(root / "full/inside");
    WatchOptions options;
    // Fails the way inotify_add_watch does at the user's watch limit, with -1 and ENOSPC, for each
    // path containing /full. That covers full, full/inside and, later, fine/full2.
    options.add_watch = [](int fd, const char* path, uint32_t mask) {
        if (std::strstr(path, "/full")) {
            errno = ENOSPC;
            return -1;
        }
        return ::inotify_add_watch(fd, path, mask);
    };
    start(options);
    // The failure below the root comes through the handler; start() itself has succeeded.
    ASSERT_TRUE(recorder->wait([&] { return !recorder->errors.empty(); }));
    {
        std::lock_guard lock(recorder->mutex);
        // The limit stops the walk of that folder: one error, not one per folder below.
        ASSERT_EQ(recorder->errors.size(), 1u);
        EXPECT_EQ(recorder->errors[0].code(), ENOSPC);
        EXPECT_EQ(recorder->errors[0].path(), at("full"));
    }
    fs::create_directories(root / "fine");
    write_file(root / "fine/f");
    EXPECT_TRUE(recorder->wait_path(at("fine/f")));
    // A new folder past the limit is reported too.
    fs::create_directories(root / "fine/full2");
    // Exactly two: one for full and one for full2, with none from fine in between.
    EXPECT_TRUE(recorder->wait([&] { return recorder->errors.size() == 2; }));

    // Without the root's own watch there is no watcher.
    WatchOptions failing;
    // Fails for the root as well, so the error comes back from watch_recursive itself.
    failing.add_watch = [](int, const char*, uint32_t) {
        errno = ENOSPC;
        return -1;
    };
    auto none = ChangeWatcher::watch_recursive(
        root, [](ErrorOr<WatchEvent>) {}, std::move(failing));
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().code(), ENOSPC);
}

} // namespace
