// The updater against a recording fake curl on PATH that serves prepared,
// signed feeds and releases: set-up, checks, the download and installation,
// and the restart into the installed release.

#include "zand-app/app/entry.h"
#include "zand-app/app/update/updater.h"
#include "zand-app/tests/posted_events.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-platform/tests/support/test_signing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using platform::testing::test_base64;
using platform::testing::test_key_pair;
using platform::testing::test_sign;
using platform::testing::TestKeyPair;
namespace fs = std::filesystem;

namespace zand::app {
// Readable failures.
void PrintTo(const UpdateItem& item, std::ostream* out) {
    *out << "{" << item.version << ", " << item.url << ", " << item.length << "}";
}
// googletest finds these functions through the namespace of their argument, so they have to stand
// beside the types and not in the unnamed namespace below. The state is printed as its number.
void PrintTo(const UpdateStatus& status, std::ostream* out) {
    *out << "{" << int(status.state) << ", \"" << status.text << "\"}";
}
} // namespace zand::app

namespace {

// A file that does not exist reads as an empty string. curl_runs relies on this: as long as curl
// has not run, there is no log.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held, and the temporary stream closes it at once, so a program written
// this way can be run straight after.
void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A curl that logs its arguments, one run a line, and serves the files of
// `serve/` by their URL with "/" and ":" turned into "_": to standard output,
// or to the file after --output. A URL without a file fails as a 404 does;
// "<file>.exit" makes it fail silently with that status.
void write_fake_curl(const fs::path& bin, const fs::path& serve, const fs::path& log) {
    fs::create_directories(bin);
    fs::create_directories(serve);
    write_file(bin / "curl", "#!/bin/sh\n"
                             "line=\"$*\"\n"
                             "echo \"$line\" >> '" + log.string() + "'\n"
                             "out=''\n"
                             "while [ $# -gt 1 ]; do\n"
                             "  [ \"$1\" = --output ] && out=\"$2\"\n"
                             "  shift\n"
                             "done\n"
                             "src='" + serve.string() + "'/$(printf '%s' \"$1\" | tr '/:' '__')\n"
                             "[ -f \"$src.exit\" ] && exit \"$(cat \"$src.exit\")\"\n"
                             "if [ ! -f \"$src\" ]; then\n"
                             "  echo 'curl: (22) The requested URL returned error: 404' >&2\n"
                             "  exit 22\n"
                             "fi\n"
                             "if [ -n \"$out\" ]; then cat \"$src\" > \"$out\"; else cat \"$src\"; fi\n");
    fs::permissions(bin / "curl", fs::perms::owner_all);
}

// The feed's signed part followed by its signature block.
std::string signed_feed(std::string_view rss, const TestKeyPair& keys) {
    // The length covers rss alone, so the newline in front of the block lies outside the signed
    // part.
    return std::string(rss) + "\n<!-- sparkle-signatures:\nedSignature: " + test_base64(test_sign(rss, keys)) +
           "\nlength: " + std::to_string(rss.size()) + "\n-->\n";
}

// Keeps the order of the items, which matters where two have the same version. Version and address
// go in without escaping.
std::string rss_of(const std::vector<UpdateItem>& items) {
    std::string rss = "<rss xmlns:sparkle=\"" + std::string(SPARKLE_NAMESPACE) + "\"><channel>";
    for (const UpdateItem& item : items)
        rss += "<item><sparkle:version>" + item.version +
               "</sparkle:version><enclosure sparkle:os=\"linux\" arch=\"x86_64\" url=\"" + item.url +
               "\" length=\"" + std::to_string(item.length) + "\" sparkle:edSignature=\"" +
               test_base64(item.signature) + "\"/></item>";
    return rss + "</channel></rss>";
}

// What the callbacks reported, for a test to wait on.
struct Reports {
    // Guards both lists, since the callbacks may run on the updater's own threads while a test
    // reads.
    std::mutex mutex;
    // Signalled for statuses only; a test that waits for a note has to wait for the status that
    // goes with it.
    std::condition_variable changed;
    std::vector<UpdateStatus> statuses;
    std::vector<std::optional<std::string>> notes;

    // The statuses once there are `count` (a generous deadline).
    std::vector<UpdateStatus> wait_for(size_t count) {
        // The count is a minimum. After the deadline the list comes back shorter, so callers
        // compare its size or content. The result is a copy, which later reports do not change.
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 60s, [&] { return statuses.size() >= count; });
        return statuses;
    }
    // Returns what is there without waiting.
    std::vector<std::optional<std::string>> noted() {
        std::lock_guard lock(mutex);
        return notes;
    }
};

// A plain struct and not a googletest fixture, so that a table-driven test can make a new one for
// each case, with its own folder, log, slot and AppImage.
struct UpdateFixture {
    test_support::TempDir dir;
    TestKeyPair keys = test_key_pair();
    fs::path bin = dir / "bin";
    fs::path serve = dir / "serve";
    fs::path log = dir / "curl.log";
    fs::path apps = dir / "apps";
    fs::path appimage = apps / "Editor.AppImage";
    // Kept behind the fake because its script calls cat and tr. It must be read before the next
    // member changes PATH.
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    test_support::ScopedEnv path{"PATH", (bin.string() + ":" + old_path).c_str()};
    // Shared with the callbacks, so a report from a thread that outlives the fixture still finds
    // its lists.
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    std::shared_ptr<UpdaterSlot> slot = std::make_shared<UpdaterSlot>();

    UpdateFixture() {
        write_fake_curl(bin, serve, log);
        fs::create_directories(apps);
        // The failure tests look for exactly this text to show that the file was not replaced.
        write_file(appimage, "old release");
        ::chmod(appimage.c_str(), 0755);
    }

    // Has to turn a URL into a file name just as the tr command in the fake curl does; change the
    // two together, or each URL served here ends as a 404.
    void serve_file(std::string_view url, std::string_view bytes) {
        std::string name(url);
        std::ranges::replace(name, '/', '_');
        std::ranges::replace(name, ':', '_');
        write_file(serve / name, bytes);
    }
    // The script appends a line for each run with the arguments joined by spaces, so the size of
    // the result is the number of runs.
    std::vector<std::string> curl_runs() const {
        std::vector<std::string> lines;
        std::istringstream in(read_file(log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Stores an updater whose callbacks report here.
    void store(std::vector<std::string> urls) {
        Updater updater;
        updater.feed_urls = std::move(urls);
        updater.appimage = appimage;
        updater.key = keys.public_key;
        updater.note = [reports = reports](std::optional<std::string> version) {
            std::lock_guard lock(reports->mutex);
            reports->notes.push_back(std::move(version));
        };
        updater.status = [reports = reports](UpdateStatus status) {
            std::lock_guard lock(reports->mutex);
            reports->statuses.push_back(std::move(status));
            reports->changed.notify_all();
        };
        // A failed ASSERT leaves this function but not the test that called it; the test would go
        // on with an empty slot.
        ASSERT_TRUE(slot->store(std::move(updater)));
    }
    UpdateState state() {
        // Returns a copy, so a test looks at one moment's state and cannot change the slot through
        // it.
        return slot->with_state([](UpdateState& s) { return s; });
    }
    // A release of `bytes` served at `url`, signed unless `sign` is false.
    UpdateItem release(std::string version, std::string url, std::string_view bytes, bool sign = true) {
        // Served before the address is moved into the item; the other way round the file name
        // would come from a moved-from string.
        serve_file(url, bytes);
        UpdateItem item{std::move(version), std::move(url), bytes.size(), test_sign(bytes, keys)};
        // The size still fits and the signature keeps its 64 bytes, so the download gets as far as
        // the verification and fails there.
        if (!sign) item.signature[0] ^= 1;
        return item;
    }
};

// The name .invalid is reserved and does not resolve, so a request that slipped past the fake curl
// would reach no server.
constexpr std::string_view FEED = "https://releases.invalid/stable/appcast-linux.xml";

} // namespace

TEST(UpdateChannels, FeedAddresses) {
    EXPECT_EQ(update_feed_urls(" stable=https://a/b// beta=https://c\tnoequals empty= =https://d/ "),
              (std::vector<std::string>{"https://a/b/appcast-linux.xml", "https://c/appcast-linux.xml",
                                        "https://d/appcast-linux.xml"}));
    EXPECT_TRUE(update_feed_urls("stable= nothing").empty());
}

// The check's outcome by what the one verified feed holds; the previous
// check left a pending release and the check itself set busy.
TEST(UpdateChecks, TheNewestReleaseNewerThanThisBuildIsPending) {
    struct Case {
        const char* name;
        std::vector<UpdateItem> items;
        bool xml = true;
        // The index of the item that becomes pending; none: up to date.
        std::optional<size_t> pending;
    };
    // The two 0.2.0 releases differ in address and length, so the test can tell which one was
    // chosen. The versions 0.1.9 and 0.1.452 need comparing by number: 9 is less than 452, while
    // as text "9" would come after "4".
    const UpdateItem a{"0.2.0", "https://dl.invalid/a", 10, {}};
    const UpdateItem b{"0.2.0", "https://dl.invalid/b", 11, {}};
    const UpdateItem old{"0.1.9", "https://dl.invalid/old", 12, {}};
    const UpdateItem same{"0.1.452", "https://dl.invalid/same", 13, {}};
    // In the first case index 2 is b, the later of the two equal versions. A verified feed that
    // cannot be read counts as one without releases, so it ends as Latest and not as Failed.
    const Case cases[] = {
        {"equal best versions: the later item", {a, old, b}, true, 2},
        {"a newer after an older", {old, a}, true, 1},
        {"the best is this build", {old, same}, true, std::nullopt},
        {"no items", {}, true, std::nullopt},
        {"a verified feed that is no XML", {a}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFixture f;
        std::string rss = rss_of(c.items);
        // Added before signing, so the signature is good and the parser is the one to refuse the
        // document.
        if (!c.xml) rss += "<rss></item>";
        f.serve_file(FEED, signed_feed(rss, f.keys));
        f.store({std::string(FEED)});
        // Both values are set so that the check has something to undo: the old release must give
        // way even when nothing newer is found, and busy must be cleared.
        f.slot->with_state([&](UpdateState& s) {
            s.pending = old;
            s.busy = true;
        });

        // Called directly on this thread. start_update_check would refuse, as busy is already set.
        select_update_item(*f.slot);

        UpdateState state = f.state();
        EXPECT_FALSE(state.busy);
        std::vector<UpdateStatus> statuses = f.reports->wait_for(1);
        if (c.pending) {
            const UpdateItem& want = c.items[*c.pending];
            EXPECT_EQ(state.pending, want);
            // The note is sent in either case: with the version when there is a newer release, and
            // empty to withdraw an earlier one.
            EXPECT_EQ(f.reports->noted(), (std::vector<std::optional<std::string>>{want.version}));
            EXPECT_EQ(statuses, (std::vector<UpdateStatus>{{UpdateStatus::Found, want.version}}));
        } else {
            EXPECT_EQ(state.pending, std::nullopt);
            EXPECT_EQ(f.reports->noted(), (std::vector<std::optional<std::string>>{std::nullopt}));
            EXPECT_EQ(statuses, (std::vector<UpdateStatus>{{UpdateStatus::Latest, {}}}));
        }
        // One address leads to one curl run, so nothing is fetched twice.
        EXPECT_EQ(f.curl_runs(), (std::vector<std::string>{"--fail --silent --location --max-time 15 " +
                                                           std::string(FEED)}));
    }
}

// Two feed addresses: one good feed is enough whatever the other does; with
// none the pending release stays and nothing is noted.
TEST(UpdateChecks, OneVerifiedFeedOfTwoIsEnoughAndNoneKeepsThePendingRelease) {
    enum Feed { Good, Missing, BadSignature };
    struct Case {
        Feed first, second;
    };
    const std::string other = "https://mirror.invalid/stable/appcast-linux.xml";
    const UpdateItem newer{"0.3.0", "https://dl.invalid/new", 10, {}};
    const UpdateItem kept{"0.2.0", "https://dl.invalid/kept", 11, {}};
    // Good feeds stand first and second, so it makes no difference which address answers. The last
    // two pairs have no verified feed.
    for (Case c : {Case{Good, Missing}, Case{Missing, Good}, Case{BadSignature, Good}, Case{Missing, BadSignature},
                   Case{Missing, Missing}}) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        UpdateFixture f;
        auto serve = [&](std::string_view url, Feed feed) {
            std::string body = signed_feed(rss_of({newer}), f.keys);
            // Changed after signing, so the signature no longer fits while the length does. The
            // feed now offers 9.3.0, higher than the good feed's 0.3.0; if it were believed, the
            // pair with a good feed would end with the wrong release.
            if (feed == BadSignature) body[body.find("0.3.0")] = '9';
            // A feed that is not served makes curl end with status 22.
            if (feed != Missing) f.serve_file(url, body);
        };
        serve(FEED, c.first);
        serve(other, c.second);
        f.store({std::string(FEED), other});
        f.slot->with_state([&](UpdateState& s) { s.pending = kept; });

        select_update_item(*f.slot);

        bool good = c.first == Good || c.second == Good;
        std::vector<UpdateStatus> statuses = f.reports->wait_for(1);
        ASSERT_EQ(statuses.size(), 1u);
        EXPECT_EQ(statuses[0].state, good ? UpdateStatus::Found : UpdateStatus::Failed);
        EXPECT_EQ(f.reports->noted().size(), good ? 1u : 0u);
        // Without a verified feed nothing is known about new releases, so the earlier find stays.
        // That differs from a verified feed without newer releases, which clears it.
        EXPECT_EQ(f.state().pending, good ? newer : kept);
        EXPECT_FALSE(f.state().busy);
    }
}

// Checks and downloads exclude each other, and a check leaves a finished
// install alone: each refusal reports nothing and starts nothing.
TEST(UpdateChecks, RefusedWhileBusyOrInstalledOrWithoutUpdater) {
    const UpdateItem pending{"0.2.0", "https://dl.invalid/new", 10, {}};
    struct Case {
        const char* name;
        bool updater;
        // Filled in the order pending, installed, busy.
        UpdateState state;
        bool check;
    };
    // The two checks are refused for different reasons: the first because busy is set, the second
    // because a path is installed although busy is not.
    const Case cases[] = {
        {"a check while a download runs", true, {pending, std::nullopt, true}, true},
        {"a check after an install", true, {pending, "/apps/Editor.AppImage", false}, true},
        {"a check without an updater", false, {}, true},
        {"a download while a check runs", true, {pending, std::nullopt, true}, false},
        {"a download with nothing pending", true, {std::nullopt, std::nullopt, false}, false},
        {"a download without an updater", false, {pending, std::nullopt, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFixture f;
        // A good feed is in place, so a check that wrongly went ahead would leave a curl run
        // behind.
        f.serve_file(FEED, signed_feed(rss_of({pending}), f.keys));
        if (c.updater) f.store({std::string(FEED)});
        f.slot->with_state([&](UpdateState& s) { s = c.state; });
        if (c.check)
            f.slot->start_update_check();
        else
            f.slot->start_update_download();
        // A started check or download reports at once, before its thread.
        EXPECT_TRUE(f.reports->statuses.empty());
        UpdateState state = f.state();
        // A refusal must not clear busy either, since the flag belongs to the work that is still
        // under way.
        EXPECT_EQ(state.busy, c.state.busy);
        EXPECT_EQ(state.installed, c.state.installed);
        EXPECT_TRUE(f.curl_runs().empty());
    }
}

// Set-up from the build's key and channels and from APPIMAGE, with a
// recording curl first on PATH: anything missing leaves the status Off, no
// timer and nothing fetched.
TEST(UpdaterInit, NeedsAReleaseKeyAnAppImageAndAFeed) {
    // Supplies the keys, the AppImage, the served files and PATH. The fixture's own slot stays
    // unused, as each case builds one from its build values.
    UpdateFixture f;
    const std::string key = test_base64(f.keys.public_key);
    const std::string channels = "stable=https://releases.invalid/stable/";
    // The table keeps plain pointers into these strings, so they have to outlive it.
    const std::string app = f.appimage.string();
    const std::string folder = f.apps.string();
    // Names the AppImage from here, yet is not absolute.
    const std::string relative = fs::relative(f.appimage).string();
    struct Case {
        const char* name;
        std::string channels;
        std::string key;
        // Null leaves APPIMAGE unset, which is a different case from a variable that is set but
        // empty.
        const char* appimage;
    };
    // Each refused case spoils one of the three needs and keeps the other two, so none can hide
    // behind another. "stable=" has a name but no address and so yields no feed.
    const Case cases[] = {
        {"no key", channels, "", app.c_str()},
        {"the retired placeholder", channels, std::string(RETIRED_PLACEHOLDER_KEY), app.c_str()},
        {"a key that is no point", channels, "//////////////////////////////////////////8=", app.c_str()},
        {"no APPIMAGE", channels, key, nullptr},
        {"an empty APPIMAGE", channels, key, ""},
        {"a relative APPIMAGE", channels, key, relative.c_str()},
        {"an APPIMAGE naming a folder", channels, key, folder.c_str()},
        {"no feed", "stable=", key, app.c_str()},
        {"all there", channels, key, app.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool works = std::string_view(c.name) == "all there";
        test_support::ScopedEnv appimage("APPIMAGE", c.appimage);
        int timers = 0;
        // The second argument takes the place of starting the timer and just counts, so no check
        // runs by itself during the test.
        auto slot = std::make_shared<UpdaterSlot>(UpdateBuild{c.channels, c.key},
                                                  [&](shell::LoopProxy) { ++timers; });
        test::PostedEvents posted;
        slot->init(posted.proxy());
        EXPECT_EQ(slot->timer_started(), works);
        EXPECT_EQ(timers, works ? 1 : 0);
        // The events are handed over, so the next wait_for begins with those posted after this
        // point.
        std::vector<std::unique_ptr<UserEvent>> events = posted.wait_for(works ? 1 : 0);
        ASSERT_EQ(events.size(), works ? 1u : 0u);
        if (works) {
            auto* status = std::get_if<UserEvent::UpdateStatus>(&events[0]->body);
            ASSERT_TRUE(status);
            EXPECT_EQ(status->status.state, UpdateStatus::Idle);
            // A second window starts no second timer and reports nothing.
            slot->init(posted.proxy());
            EXPECT_EQ(timers, 1);
            // The check goes on to fetch the channel's feed, which fails.
            slot->start_update_check();
            // No feed is served in this fixture, so curl ends with 22 and the check goes from
            // Checking to Failed.
            events = posted.wait_for(2);
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(std::get<UserEvent::UpdateStatus>(events[0]->body).status.state, UpdateStatus::Checking);
            EXPECT_EQ(std::get<UserEvent::UpdateStatus>(events[1]->body).status.state, UpdateStatus::Failed);
            // The channel's address ends in a slash that is cut before the file name is added,
            // which gives exactly FEED.
            EXPECT_EQ(f.curl_runs(), (std::vector<std::string>{"--fail --silent --location --max-time 15 " +
                                                               std::string(FEED)}));
        } else {
            // With no updater stored, a later check has nothing to work with: it posts no event
            // and runs no curl.
            EXPECT_FALSE(slot->updater());
            slot->start_update_check();
            EXPECT_TRUE(posted.wait_for(0).empty());
            EXPECT_TRUE(f.curl_runs().empty());
        }
    }
}

// The whole way from the click: Downloading, the exact curl command into a
// private folder, size, signature, permissions, the rename, Ready and the
// installed path; a link planted where an older design wrote is never
// followed, and the daily check then leaves the install alone.
TEST(UpdateInstall, ReplacesTheAppImageFromAPrivateFolder) {
    UpdateFixture f;
    const std::string bytes = "new release\n";
    UpdateItem item = f.release("0.2.0", "https://dl.invalid/zand-0.2.0.AppImage", bytes);
    f.store({std::string(FEED)});
    // Set by hand in place of a check, so the single curl run counted later is the download.
    f.slot->with_state([&](UpdateState& s) { s.pending = item; });
    ::chmod(f.appimage.c_str(), 0700);
    // Lies outside the AppImage's folder and is reachable from there through the link; had the
    // download been written to the link's name, this text would be gone.
    const fs::path victim = f.dir / "victim";
    write_file(victim, "precious");
    fs::create_symlink(victim, f.apps / ".Editor.AppImage.update");

    f.slot->start_update_download();
    // The download works on another thread, so the test waits for its last status. The state is
    // read right after that, which means the slot must be up to date before Ready is reported.
    std::vector<UpdateStatus> statuses = f.reports->wait_for(2);
    ASSERT_EQ(statuses, (std::vector<UpdateStatus>{{UpdateStatus::Downloading, "0.2.0"},
                                                   {UpdateStatus::Ready, "0.2.0"}}));

    std::vector<std::string> runs = f.curl_runs();
    ASSERT_EQ(runs.size(), 1u);
    // The download folder lies beside the AppImage, and so on the same file system, where a rename
    // can replace the file in one step.
    const std::string prefix = "--fail --silent --show-error --location --max-time 1800 --output " +
                               f.apps.string() + "/.Editor.AppImage.update-";
    ASSERT_TRUE(runs[0].starts_with(prefix)) << runs[0];
    const std::string rest = runs[0].substr(prefix.size());
    // Six characters complete the folder's name. This size together with the ending checked next
    // leaves room for exactly those six and for no further argument.
    EXPECT_EQ(rest.size(), 6 + std::string_view("/.Editor.AppImage.update ").size() + item.url.size()) << rest;
    EXPECT_TRUE(rest.ends_with("/.Editor.AppImage.update " + item.url)) << rest;

    EXPECT_EQ(read_file(f.appimage), bytes);
    struct stat st;
    ASSERT_EQ(::stat(f.appimage.c_str(), &st), 0);
    // The file had 0700 before and gets 0755. The mask also covers the set-id and sticky bits, so
    // one left over would show.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(read_file(victim), "precious");
    // The link itself is still there too, neither replaced nor removed with the private folder.
    EXPECT_TRUE(fs::is_symlink(f.apps / ".Editor.AppImage.update"));
    // Nothing else is left beside the AppImage.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(f.apps))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before comparing.
    std::ranges::sort(left);
    EXPECT_EQ(left, (std::vector<std::string>{".Editor.AppImage.update", "Editor.AppImage"}));

    UpdateState state = f.state();
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.installed, f.appimage);
    // The pending release stays after the install; it is the installed path that holds back
    // further checks.
    EXPECT_EQ(state.pending, item);

    // The timer's check fetches nothing and the status stays Ready.
    f.slot->start_update_check();
    // Two statuses are already there, so this does not wait. It is enough, because a check that
    // starts reports Checking before its thread begins.
    EXPECT_EQ(f.reports->wait_for(2).size(), 2u);
    EXPECT_EQ(f.curl_runs().size(), 1u);
    EXPECT_EQ(f.slot->take_installed_update(), f.appimage);
    // Taking the path empties it, so one install leads to at most one restart.
    EXPECT_EQ(f.slot->take_installed_update(), std::nullopt);
}

TEST(UpdateInstall, TheNewFileTakesTheRunningFilesPermissionsExecutableAndWithoutSetId) {
    // The results fit the old permission bits with 0755 added: 0775 keeps its group write bit,
    // 0600 gains the execute bits and 04755 loses its set-user-id bit.
    for (auto [before, after] : {std::pair{0700u, 0755u}, {0775u, 0775u}, {04755u, 0755u}, {0600u, 0755u}}) {
        SCOPED_TRACE(testing::Message() << std::oct << before);
        UpdateFixture f;
        UpdateItem item = f.release("0.2.0", "https://dl.invalid/zand", "new");
        f.store({std::string(FEED)});
        ASSERT_EQ(::chmod(f.appimage.c_str(), before), 0);
        // Runs on this thread and skips start_update_download, so there is no Downloading status
        // and the first report is already the outcome.
        download_and_replace_appimage({item.version, item.url, item.length, item.signature, f.slot});
        ASSERT_EQ(f.reports->wait_for(1).back().state, UpdateStatus::Ready);
        struct stat st;
        ASSERT_EQ(::stat(f.appimage.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, after);
    }
}

// Every failure leaves the AppImage as it was, removes the private folder,
// clears busy, records no install, says why on standard error and reports
// InstallFailed with the same text.
TEST(UpdateInstall, FailuresLeaveTheAppImageUntouched) {
    struct Case {
        // Also selects the set-up below, so a renamed case needs its comparison changed as well.
        const char* name;
        std::string expected;
        // The rest of that text is the reason the programs could not be run, so only its start is
        // compared, with a check that something follows.
        bool prefix_only = false;
    };
    const Case cases[] = {
        {"one byte too many", "大小不对：应为 3 字节，下载到 4 字节"},
        {"a wrong signature", "签名不对"},
        {"a 404", "curl: (22) The requested URL returned error: 404"},
        {"a silent failure", "下载失败（exit status: 7）"},
        {"neither curl nor wget", "curl、wget 都无法运行：", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFixture f;
        const std::string name = c.name;
        const std::string url = "https://dl.invalid/zand";
        UpdateItem item = f.release("0.2.0", url, "new", name != "a wrong signature");
        // The item says 3 bytes for "new", while four are now served.
        if (name == "one byte too many") f.serve_file(url, "new!");
        if (name == "a 404") fs::remove(f.serve / "https___dl.invalid_zand");
        // The fake ends with 7 and prints nothing, so the message has to give the exit status in
        // place of curl's own words.
        if (name == "a silent failure") f.serve_file(url + ".exit", "7");
        std::optional<test_support::ScopedEnv> no_programs;
        // That folder holds the AppImage and no programs. The optional keeps the change until the
        // end of this case and then puts the fixture's PATH back.
        if (name == "neither curl nor wget") no_programs.emplace("PATH", f.apps.c_str());
        f.store({std::string(FEED)});
        // start_update_download is skipped here, so the flag is set by hand to show that a failure
        // clears it.
        f.slot->with_state([](UpdateState& s) { s.busy = true; });

        // The download runs on this thread and is over before the capture ends, so the text is
        // complete.
        testing::internal::CaptureStderr();
        download_and_replace_appimage({item.version, item.url, item.length, item.signature, f.slot});
        const std::string err = testing::internal::GetCapturedStderr();

        std::vector<UpdateStatus> statuses = f.reports->wait_for(1);
        ASSERT_EQ(statuses.size(), 1u);
        EXPECT_EQ(statuses[0].state, UpdateStatus::InstallFailed);
        if (c.prefix_only) {
            EXPECT_TRUE(statuses[0].text.starts_with(c.expected)) << statuses[0].text;
            EXPECT_GT(statuses[0].text.size(), c.expected.size());
        } else {
            EXPECT_EQ(statuses[0].text, c.expected);
        }
        // Compared as a whole, so curl's own error output must be collected for the message and
        // not passed through to standard error as well.
        EXPECT_EQ(err, "zand: 无法安装更新 0.2.0：" + statuses[0].text + "\n");
        EXPECT_EQ(read_file(f.appimage), "old release");
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(f.apps))
            left.push_back(entry.path());
        // The AppImage is all that is left, so the private folder was removed along with any
        // partial download.
        EXPECT_EQ(left, std::vector<fs::path>{f.appimage});
        UpdateState state = f.state();
        EXPECT_FALSE(state.busy);
        EXPECT_EQ(state.installed, std::nullopt);
    }
}

// The exit path: only a restart asked for starts the installed release, and
// the path is taken either way.
TEST(UpdateRestart, OnlyARequestedRestartRelaunches) {
    for (bool installed : {false, true}) {
        for (bool requested : {false, true}) {
            if (installed && requested) continue; // the next test: it starts a program
            auto slot = std::make_shared<UpdaterSlot>();
            // If a restart were tried without being asked for, the result or the error text
            // checked below could give it away; no program exists at this path.
            if (installed) slot->with_state([](UpdateState& s) { s.installed = "/nonexistent/Editor.AppImage"; });
            std::ostringstream err;
            EXPECT_FALSE(relaunch_after_exit(*slot, requested, err)) << installed << requested;
            // The path is used up even when no restart follows, so it cannot start a program later
            // on.
            EXPECT_EQ(slot->take_installed_update(), std::nullopt);
            EXPECT_EQ(err.str(), "");
        }
    }
}

// A process that installed an update and asked for the restart exits; the
// new "AppImage" starts only once that process is gone.
TEST(UpdateRestart, TheInstalledReleaseStartsAfterTheProcessIsGone) {
    test_support::TempDir dir;
    const fs::path program = dir / "Editor.AppImage";
    const fs::path report = dir / "report";
    // kill -0 sends no signal and just asks whether the process still exists. The report is
    // written under another name and then renamed, so the waiting test cannot read half of it. $#
    // records how many arguments the program was started with.
    write_file(program, "#!/bin/sh\n"
                        "kill -0 \"$OLD_PID\" 2>/dev/null && parent=alive || parent=gone\n"
                        "echo \"$# $parent\" > \"$REPORT.part\"\n"
                        "mv \"$REPORT.part\" \"$REPORT\"\n");
    fs::permissions(program, fs::perms::owner_all);

    // A real process is needed, because the release has to wait for the end of the one that asked
    // for it. The variables set in the child are inherited by what it starts and leave the test
    // program alone.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("OLD_PID", std::to_string(::getpid()).c_str(), 1);
        ::setenv("REPORT", report.c_str(), 1);
        auto slot = std::make_shared<UpdaterSlot>();
        slot->with_state([&](UpdateState& s) { s.installed = program; });
        std::ostringstream err;
        // Returns before the new program runs, since that one waits for this process to end. _exit
        // then skips destructors, so the child does not take the shared folder away, and 3 tells
        // the parent that the start failed.
        bool started = relaunch_after_exit(*slot, true, err);
        ::_exit(started && err.str().empty() ? 0 : 3);
    }
    int status = 0;
    // Also collects the ended child. Until that is done it remains as a zombie, for which kill -0
    // still succeeds, and the script would see its parent as alive.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The script polls every 0.2 s; wait generously on a loaded machine.
    for (int i = 0; i < 1500 && !fs::exists(report); ++i)
        std::this_thread::sleep_for(20ms);
    // No arguments, and the old process had ended. If no report came within 1500 rounds of 20 ms,
    // 30 seconds, the text is empty and the comparison fails.
    EXPECT_EQ(read_file(report), "0 gone\n");
}
