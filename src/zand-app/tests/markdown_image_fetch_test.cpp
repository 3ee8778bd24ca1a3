// Images of a Markdown preview: local files, and remote images fetched by a
// fake curl first on PATH (it logs its arguments, writes what the test asks
// into the file after -o and exits as told) into a cache folder under an
// XDG_CACHE_HOME of the test's own; one test fetches with the real curl from
// a local HTTP server.

#include "zand-app/preview/image_cache.h"
#include "zand-app/preview/markdown_image_fetch.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/child_process.h"
#include "zand-platform/executable_lookup.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_folder.h"
#include "zand-preview/svg/svg_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zand;
using namespace zand::app;
using test_support::ScopedEnv;
using test_support::slurp;

namespace {

// The length is passed because the data holds zero bytes; built from the pointer alone, the string
// would end at the first of them.
const std::string
    PNG("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
        "\x01\x08\x06\x00\x00\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\xf8"
        "\xcf\xc0\x00\x42\xff\x01\x0f\xf9\x03\xfd\x85\x11\x99\x76\x00\x00\x00\x00\x49\x45\x4e\x44"
        "\xae\x42\x60\x82",
        71);
const std::string SVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20"/>)";
const std::string URL = "http://127.0.0.1:8000/a.png";

// Writes each argument on its own line and ends a run with "==". The body is copied before the
// exit code is returned, so even a run told to fail leaves a file behind, and a size given as well
// stretches or cuts that file afterwards.
constexpr const char* FAKE_CURL = R"(#!/bin/sh
out=; previous=
for a in "$@"; do
  printf '%s\n' "$a"
  [ "$previous" = -o ] && out=$a
  previous=$a
done >> "$FAKE_CURL_LOG"
echo == >> "$FAKE_CURL_LOG"
if [ -n "$FAKE_CURL_BODY" ]; then cat "$FAKE_CURL_BODY" > "$out"; fi
if [ -n "$FAKE_CURL_SIZE" ]; then truncate -s "$FAKE_CURL_SIZE" "$out"; fi
exit "${FAKE_CURL_EXIT:-0}"
)";

// The expected text comes from the message catalogue in the current language, so the tests don't
// depend on the wording.
std::string message(const char* id) {
    return i18n::format_message_current(id, i18n::MessageArgs());
}

// Both times of a path (not followed) set to `seconds` ago.
void age(const fs::path& path, int64_t seconds) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct timespec then = {now.tv_sec - seconds, now.tv_nsec};
    const struct timespec times[2] = {then, then};
    // The flag ages a link itself and not the file it names. A failed assertion here ends only
    // this helper; the test that called it goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A set, because a folder is listed in no fixed order. The folder has to exist, or the iterator
// throws.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// What one run of the job delivered: the image or error text, the source it belongs to, and the
// number of events posted to wake the window.
struct Fetched {
    MarkdownImageResult result;
    std::string source;
    size_t posted = 0;
};

// Gives each test its own folders and environment, with the fake curl found first. Tests call
// fetch or fetch_url, then look at the result, at the arguments curl was given and at the names
// left in the cache folder.
class MarkdownImages : public ::testing::Test {
  protected:
    void SetUp() override {
        // The cache folder is not made here, so that a test can check the permissions the code
        // itself gives it.
        fs::create_directories(tmp);
        fs::create_directories(bin);
        // The stream is a temporary that closes at the end of the statement, so the script is
        // complete before anything runs it.
        std::ofstream(bin / "curl") << FAKE_CURL;
        fs::permissions(bin / "curl", fs::perms::owner_all);
        std::ofstream(body) << PNG;
        // Pruning happens once per process, and all tests may share one; without the reset only
        // the first of them would see it.
        reset_image_cache_prune_for_testing();
    }

    // The job run on this thread with a window that drains by hand.
    Fetched fetch(const std::string& source, std::optional<std::string> url) {
        // The queue stands in for the window's event loop, so the wake-ups can be counted and
        // inspected without a window.
        auto queue = std::make_shared<shell::detail::ProxyQueue>();
        auto [sender, receiver] = platform::make_channel<MarkdownPreviewMessage>();
        markdown_image_fetch_job(
            {std::move(sender), shell::LoopProxy(queue), EventTarget::of(3), source, url});
        // The job has already returned on this thread, so its message must be there and no waiting
        // is needed.
        auto got = receiver.try_recv();
        EXPECT_TRUE(got);
        if (!got) return {};
        auto& loaded = std::get<MarkdownPreviewMessage::ImageLoaded>(got.value->value);
        Fetched out{loaded.result, loaded.source, queue->queue.size()};
        // Every event must be addressed to window 3, the one named in the job, and say that a
        // preview is ready.
        for (auto& event : queue->queue) {
            auto* user = dynamic_cast<UserEvent*>(event.get());
            EXPECT_TRUE(user && user->target == EventTarget::of(3) &&
                        std::holds_alternative<UserEvent::PreviewReady>(user->body));
        }
        return out;
    }
    // For a remote image the source is its path in the cache. A fetch without a URL reads the
    // source as a local file instead.
    Fetched fetch_url(const std::string& url) { return fetch(markdown_image_cache_path(url), url); }

    // Each run's arguments, in order.
    std::vector<std::vector<std::string>> curl_runs() {
        // Starts with one empty run, and each "==" opens the next, so one empty run is always left
        // over at the end and is removed. Two downloads give three entries and then two; with
        // nothing logged, none remain.
        std::vector<std::vector<std::string>> runs(1);
        std::istringstream lines(slurp(log));
        for (std::string line; std::getline(lines, line);)
            if (line == "==")
                runs.emplace_back();
            else
                runs.back().push_back(line);
        runs.pop_back();
        return runs;
    }
    // A run's -o argument, and the partial file's number in it.
    static std::string output_of(const std::vector<std::string>& run) {
        // An "-o" that is missing, or that is the last argument, gives an empty string instead of
        // reading past the end.
        auto o = std::find(run.begin(), run.end(), "-o");
        return o == run.end() || o + 1 == run.end() ? "" : *(o + 1);
    }
    // The number follows the last "-" of the path: a name ending in ".part4711-3" gives 3.
    // Searching from the end matters, as the folder "markdown-images" has a "-" too.
    static uint64_t partial_number(const std::vector<std::string>& run) {
        std::string out = output_of(run);
        return std::stoull(out.substr(out.rfind('-') + 1));
    }

    // Makes the cache folder ahead of a fetch, open to its owner only. With the permissions of the
    // umask it might be refused, and the test would fail for the wrong reason.
    fs::path private_folder() {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        return folder;
    }

    // The order of these members matters. They are built from the top, so each path can use the
    // ones above it, and destroyed from the bottom, so the environment is put back before the
    // folder goes.
    test_support::TempFolder root;
    fs::path tmp = fs::path(root.path()) / "tmp";
    fs::path cache = fs::path(root.path()) / "cache";
    fs::path bin = fs::path(root.path()) / "bin";
    fs::path log = fs::path(root.path()) / "curl.log";
    fs::path body = fs::path(root.path()) / "body";
    fs::path folder = cache / "zand" / "markdown-images";
    // Must stay above the member that replaces PATH: it keeps the value from before, which the
    // test with the real curl needs.
    std::string path_value = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ScopedEnv tmpdir{"TMPDIR", tmp.c_str()};
    ScopedEnv cache_home{"XDG_CACHE_HOME", cache.c_str()};
    // The fake curl's folder comes first, with the old PATH behind it, because the script itself
    // needs cat and truncate.
    ScopedEnv path{"PATH", (bin.native() + ":" + path_value).c_str()};
    ScopedEnv curl_log{"FAKE_CURL_LOG", log.c_str()};
    ScopedEnv curl_body{"FAKE_CURL_BODY", body.c_str()};
};

// A copy, so that it may outlive a fetch's temporary result.
preview::PreviewImage image_of(const Fetched& fetched) {
    auto* image = std::get_if<std::shared_ptr<const preview::PreviewImage>>(&fetched.result);
    if (!image) ADD_FAILURE() << "an error text: " << std::get<std::string>(fetched.result);
    // The failure is already noted; an error image is returned so that the caller can still look
    // at it without a null pointer.
    return image ? **image : preview::PreviewImageError{"no image"};
}

// The counterpart of image_of, for fetches that should fail; an image is noted as a failure and
// reads as an empty text.
std::string text_of(const Fetched& fetched) {
    auto* text = std::get_if<std::string>(&fetched.result);
    if (!text) ADD_FAILURE() << "an image, not an error text";
    return text ? *text : "";
}

} // namespace

TEST_F(MarkdownImages, ADownloadRunsCurlWithBoundedLiteralArgumentsAndKeepsTheImageUnderTheUrlsHash) {
    EXPECT_EQ(markdown_image_cache_folder(), folder);
    // The file name is pinned: if the hash of a URL changed, images already in a user's cache
    // would no longer be found.
    EXPECT_EQ(markdown_image_cache_path(URL), folder / "c614ef09c61e928b.png");

    Fetched fetched = fetch_url(URL);
    EXPECT_EQ(fetched.source, (folder / "c614ef09c61e928b.png").native());
    EXPECT_EQ(std::get<preview::RasterPreview>(image_of(fetched)).width, 2u);
    // One image means one wake-up, not one for each step of the download.
    EXPECT_EQ(fetched.posted, 1u);

    auto runs = curl_runs();
    ASSERT_EQ(runs.size(), 1u);
    // The partial file is named by hash, process id and a number. The number is read from the log,
    // because it depends on how many downloads this process has run before.
    std::string partial = folder.native() + "/c614ef09c61e928b.part" + std::to_string(::getpid()) + "-" +
                          std::to_string(partial_number(runs[0]));
    // The whole list is compared, order included. The "--" matters: what follows it is taken as a
    // URL even if it starts with a dash.
    EXPECT_EQ(runs[0], (std::vector<std::string>{"-fsSL", "--globoff", "--proto", "=http,https", "--max-time", "20",
                                                 "--max-filesize", "20000000", "-o", partial, "--", URL}));
    // Only the final name is left, so the partial file was renamed and not copied.
    EXPECT_EQ(names_in(folder), std::set<std::string>{"c614ef09c61e928b.png"});
    EXPECT_EQ(slurp(folder / "c614ef09c61e928b.png"), PNG);
    // The folder and the ancestors it made are the user's alone.
    for (const fs::path& made : {cache, cache / "zand", folder})
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
}

TEST_F(MarkdownImages, AHitRunsNoCurlAndMovesOnlyTheModificationTime) {
    fs::path cached = private_folder() / "c614ef09c61e928b.png";
    std::ofstream(cached) << PNG;
    // Ten days old: clearly in the past, so that the touch shows, yet young enough to survive the
    // pruning this fetch starts.
    age(cached, 10 * 86400);
    // An access time ahead of the new modification time, which reading the
    // file then leaves alone (relatime), so that only the touch could move it.
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The first entry is the access time, the second the modification time, which UTIME_OMIT
    // leaves at ten days ago.
    const struct timespec times[2] = {{now.tv_sec + 3600, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, cached.c_str(), times, 0), 0);
    struct stat before;
    ASSERT_EQ(::stat(cached.c_str(), &before), 0);

    Fetched fetched = fetch_url(URL);
    EXPECT_EQ(std::get<preview::RasterPreview>(image_of(fetched)).format, preview::IMAGE_FORMAT_PNG);
    EXPECT_TRUE(curl_runs().empty());
    struct stat after;
    ASSERT_EQ(::stat(cached.c_str(), &after), 0);
    // The time moved from ten days ago to about now; asking for more than nine days leaves a day
    // of slack.
    EXPECT_GT(after.st_mtim.tv_sec, before.st_mtim.tv_sec + 9 * 86400);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
    EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
}

TEST_F(MarkdownImages, AFailedOrOversizedDownloadLeavesNoFile) {
    struct Case {
        const char* exit;
        const char* size;
        std::string expected;
    };
    // The first case fails although a file was written. The second ends with success but is one
    // byte over 20,000,000, so the size has to be checked after curl is done.
    const Case cases[] = {
        {"22", nullptr, message("preview-markdown-download-failed")},
        // curl cannot stop a download of unannounced size at the limit.
        {"0", "20000001", message("preview-markdown-download-failed")},
    };
    for (const Case& c : cases) {
        ScopedEnv exit("FAKE_CURL_EXIT", c.exit);
        ScopedEnv size("FAKE_CURL_SIZE", c.size);
        EXPECT_EQ(text_of(fetch_url(URL)), c.expected) << c.exit;
        // The folder exists by now but holds neither a partial nor a final file.
        EXPECT_TRUE(names_in(folder).empty()) << c.exit;
    }
    // One run per case for the same URL: a failed download is not remembered, and the next fetch
    // tries again.
    EXPECT_EQ(curl_runs().size(), std::size(cases));

    // Exactly the limit is kept.
    ScopedEnv size("FAKE_CURL_SIZE", "20000000");
    Fetched at_limit = fetch_url(URL);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const preview::PreviewImage>>(at_limit.result));
    EXPECT_EQ(names_in(folder), std::set<std::string>{"c614ef09c61e928b.png"});
}

TEST_F(MarkdownImages, WithoutCurlTheErrorIsShownAndNoPartialStays) {
    // The root folder holds no curl of its own, the fake one being in "bin" below it, so starting
    // the program fails.
    ScopedEnv no_curl("PATH", root.path().c_str());
    EXPECT_EQ(text_of(fetch_url(URL)), "No such file or directory (os error 2)");
    EXPECT_TRUE(names_in(folder).empty());
}

TEST_F(MarkdownImages, SvgIsRecognisedByItsFirstKilobyteWhateverTheName) {
    enum Kind { Svg, Raster, Undecodable };
    struct Case {
        std::string content;
        Kind kind;
    };
    // The URL ends in .png in every case, so only the content can decide. "<svg" has 4 bytes:
    // after 1020 spaces it ends at byte 1024 and is seen, after 1021 it ends at 1025 and is not.
    const Case cases[] = {
        {SVG, Svg},
        {std::string(1000, ' ') + SVG, Svg},
        // "<svg" ending at the 1,024th byte, and one byte later.
        {std::string(1020, ' ') + SVG, Svg},
        {std::string(1021, ' ') + SVG, Undecodable},
        {PNG, Raster},
        // Three bytes go to the image loader, which cannot decode them.
        {"<sv", Undecodable},
    };
    for (const Case& c : cases) {
        // All cases use one URL, so without this the second would be answered from the cache with
        // the first one's image.
        fs::remove_all(folder);
        std::ofstream(body) << c.content;
        preview::PreviewImage image = image_of(fetch_url(URL));
        // The position in the variant tells the kind: 0 is a raster image, 1 an SVG, 2 an error.
        EXPECT_EQ(image.index(), size_t(c.kind == Svg ? 1 : c.kind == Raster ? 0 : 2)) << c.content.size();
    }
}

TEST_F(MarkdownImages, TheCacheIsPrunedOnceBeforeTheFirstFetchEvenAHit) {
    fs::path cached = private_folder() / "c614ef09c61e928b.png";
    std::ofstream(cached) << PNG;
    // Puts back a file of 31 days, old enough to be pruned; whether it survives shows if a fetch
    // pruned.
    auto plant_old = [&] {
        std::ofstream(folder / "old.png") << PNG;
        age(folder / "old.png", 31 * 86400);
    };
    plant_old();
    // The image is already cached, so this is a hit; the old file goes all the same, and no curl
    // runs.
    fetch_url(URL);
    EXPECT_FALSE(fs::exists(folder / "old.png"));
    EXPECT_TRUE(curl_runs().empty());

    plant_old();
    // First a hit, then a download of another URL: neither may prune again in the same process.
    fetch_url(URL);
    fetch_url("http://127.0.0.1:8000/b.png");
    EXPECT_TRUE(fs::exists(folder / "old.png"));

    // Local images never prune.
    reset_image_cache_prune_for_testing();
    // After the reset the next remote fetch would prune, so the surviving file shows that a local
    // image does not start it.
    fetch((fs::path(root.path()) / "body").native(), std::nullopt);
    EXPECT_TRUE(fs::exists(folder / "old.png"));
}

TEST_F(MarkdownImages, PruningKeepsRunningDownloadsAndYoungFilesWithin200MiB) {
    private_folder();
    struct File {
        const char* name;
        int64_t age_seconds;
        uint64_t size;
        bool kept;
    };
    // The ages sit close around the limits: 59 and 61 minutes for partial files, 29 and 31 days
    // for images.
    const int64_t day = 86400;
    // 100 * 1024 * 1024 bytes. In the second round one.png and two.png fill the 200 MiB exactly
    // and stay; three.png would make it 300 and, as the oldest, is removed.
    const uint64_t mib100 = 104857600;
    // Each round starts from an empty folder; sizes are sparse files.
    const std::vector<File> rounds[] = {
        {
            {"abc.part4711", 59 * 60, 10, true},
            {"abd.part4712-3", 61 * 60, 10, false},
            // A name starting with its dot has no extension.
            {".part4713", 2 * 3600, 10, true},
            {"old.png", 31 * day, 10, false},
            {"month.png", 29 * day, 10, true},
        },
        {
            // A download of another process does not count toward the total.
            {"abc.part4711", 59 * 60, mib100, true},
            {"one.png", 1 * day, mib100, true},
            {"two.png", 2 * day, mib100, true},
            {"three.png", 3 * day, mib100, false},
        },
    };
    // Links and folders are never taken, however old, nor what links name.
    fs::path outside = fs::path(root.path()) / "outside.png";
    std::ofstream(outside) << PNG;
    age(outside, 40 * day);
    for (const auto& round : rounds) {
        fs::remove_all(folder);
        private_folder();
        for (const File& f : round) {
            fs::path p = folder / f.name;
            // The braces create and close an empty file; with parentheses the line would declare a
            // stream named p.
            std::ofstream{p};
            fs::resize_file(p, f.size);
            // Comes after the resize, which would set the modification time back to now.
            age(p, f.age_seconds);
        }
        fs::create_symlink(outside, folder / "link.png");
        // A folder with the name of a partial download, to show that the name alone does not get
        // it removed.
        fs::create_directory(folder / "sub.part1");
        fs::create_directory(folder / "sub");
        for (const char* name : {"link.png", "sub.part1", "sub"})
            age(folder / name, 40 * day);

        prune_image_cache(folder);
        std::set<std::string> expected = {"link.png", "sub", "sub.part1"};
        for (const File& f : round)
            if (f.kept) expected.insert(f.name);
        EXPECT_EQ(names_in(folder), expected);
        // The link's target is past the age limit too, so it would be gone if pruning followed the
        // link.
        EXPECT_TRUE(fs::exists(outside));
    }
}

TEST_F(MarkdownImages, AFolderOthersCouldWriteToIsRefusedBeforeAnythingRuns) {
    // Only the parent is made, so each case can create the last part of the path in its own way: a
    // folder, a link or a file.
    fs::create_directories(folder.parent_path());
    fs::path elsewhere = fs::path(root.path()) / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all);
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"another owner",
         [&] {
             private_folder();
             return ::chown(folder.c_str(), 65534, 65534) == 0;
         }},
        {"mode 0777",
         [&] {
             private_folder();
             fs::permissions(folder, fs::perms::all);
             return true;
         }},
        {"a link to a private folder",
         [&] {
             fs::create_directory_symlink(elsewhere, folder);
             return true;
         }},
        {"a file", [&] { return bool(std::ofstream(folder) << "x"); }},
    };
    for (const Case& c : cases) {
        // Clears what the case before left. A link is removed as a link, so the folder "elsewhere"
        // behind it stays for the check below.
        fs::remove_all(folder);
        // Giving a folder to another user fails without root rights, so that case is skipped and
        // not counted as a failure.
        if (!c.make()) {
            std::cout << "skipped: " << c.what << " (chown needs root)\n";
            continue;
        }
        EXPECT_EQ(text_of(fetch_url(URL)), message("preview-markdown-cache-folder-invalid")) << c.what;
        EXPECT_TRUE(curl_runs().empty()) << c.what;
        // The link's target is private and would pass on its own, so this shows that nothing was
        // written through the link.
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
    }
}

TEST_F(MarkdownImages, ALinkAtAPartialNameIsNeverWrittenThrough) {
    // A first download reveals the current number, from which the names of the next partial files
    // can be told.
    fetch_url("http://127.0.0.1:8000/first.png");
    ASSERT_EQ(curl_runs().size(), 1u);
    uint64_t next = partial_number(curl_runs()[0]) + 1;
    fs::path victim = fs::path(root.path()) / "victim";
    std::ofstream(victim) << "keep";
    std::string stem = "c614ef09c61e928b.part" + std::to_string(::getpid()) + "-";
    // Links wait at the next two names. After a partial numbered 5 these are 6 and 7, so the
    // download has to end up at 8.
    fs::create_symlink(victim, folder / (stem + std::to_string(next)));
    fs::create_symlink(victim, folder / (stem + std::to_string(next + 1)));

    EXPECT_TRUE(std::holds_alternative<preview::RasterPreview>(image_of(fetch_url(URL))));
    ASSERT_EQ(curl_runs().size(), 2u);
    EXPECT_EQ(output_of(curl_runs()[1]), folder.native() + "/" + stem + std::to_string(next + 2));
    EXPECT_EQ(slurp(victim), "keep");
    // The link is passed over, not deleted to free the name.
    EXPECT_TRUE(fs::is_symlink(folder / (stem + std::to_string(next))));
}

TEST_F(MarkdownImages, OnlyHttpAndHttpsUrlsReachCurl) {
    for (const char* url :
         {"file:///etc/passwd", "-o/tmp/x", "ftp://127.0.0.1/a.png", "", "http:/x", "//x/a.png"}) {
        // Among these are a text that curl would read as an option, an empty one, and "http:/x",
        // which lacks the second slash.
        EXPECT_EQ(text_of(fetch_url(url)), message("preview-markdown-download-failed")) << url;
        EXPECT_TRUE(curl_runs().empty()) << url;
    }
    for (const char* url : {"HTTP://127.0.0.1:8000/A.png", "hTTpS://127.0.0.1:8000/a.png"})
        EXPECT_TRUE(std::holds_alternative<preview::RasterPreview>(image_of(fetch_url(url)))) << url;
    // The scheme is matched in any mix of upper and lower case. The two URLs differ, so each has
    // its own cache name and its own run of curl.
    EXPECT_EQ(curl_runs().size(), 2u);
}

// Each fetch writes a partial file of its own and renames it into place;
// the one pruning runs while the other fetch waits for it.
TEST_F(MarkdownImages, TwoFetchThreadsOfOneUrlBothShowItAndOneFileRemains) {
    private_folder();
    std::ofstream(folder / "old.png") << PNG;
    age(folder / "old.png", 31 * 86400);
    // Each thread writes its own element, so the results need no lock.
    Fetched results[2];
    {
        // Both threads are joined where the block ends, so the results are complete before they
        // are read.
        std::jthread first([&] { results[0] = fetch_url(URL); });
        std::jthread second([&] { results[1] = fetch_url(URL); });
    }
    for (const Fetched& fetched : results)
        EXPECT_TRUE(std::holds_alternative<preview::RasterPreview>(image_of(fetched)));
    // The old file is gone and no partial of either thread is left. The number of curl runs is not
    // checked, as the later thread may find the image already cached.
    EXPECT_EQ(names_in(folder), std::set<std::string>{"c614ef09c61e928b.png"});
}

TEST_F(MarkdownImages, ACachePathWithoutAFolderIsRefused) {
    // The URL is a good one; it is the bare file name, with no folder to check, that gets the
    // fetch refused.
    EXPECT_EQ(text_of(fetch("c614ef09c61e928b.png", URL)), message("preview-markdown-cache-folder-invalid"));
    EXPECT_TRUE(curl_runs().empty());
}

// The SVG's text is drawn with the process's shared glyph outliner.
TEST_F(MarkdownImages, LocalImagesLoadByKindAndSvgReferencesResolveBesideTheSvg) {
    fs::path docs = fs::path(root.path()) / "docs";
    fs::create_directories(docs / "img");
    std::ofstream(docs / "img" / "dot.png") << PNG;
    std::ofstream(docs / "img" / "pic.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><image href="dot.png" width="2" height="1"/><text y="4" font-family="DejaVu Sans">A</text></svg>)";

    EXPECT_TRUE(
        std::holds_alternative<preview::RasterPreview>(image_of(fetch((docs / "img/dot.png").native(), {}))));
    Fetched svg = fetch((docs / "img/pic.svg").native(), {});
    EXPECT_EQ(svg.source, (docs / "img/pic.svg").native());
    // image_of returns a copy that ends with this statement; the reference relies on `svg` staying
    // alive and holding the same document.
    auto& document = *std::get<preview::SvgPreview>(image_of(svg)).document;
    // The one file read is dot.png. The SVG names it without a folder, so it was looked for beside
    // the SVG and not in the working directory.
    EXPECT_EQ(document.counters.image_files_read, 1u);
    EXPECT_TRUE(document.missing.empty());

    EXPECT_EQ(text_of(fetch((docs / "gone.svg").native(), {})), "No such file or directory (os error 2)");
    // The byte ff never occurs in UTF-8, so the file is refused as text before it is parsed as an
    // SVG.
    std::ofstream(docs / "bad.svg") << "<svg \xff";
    EXPECT_EQ(text_of(fetch((docs / "bad.svg").native(), {})),
              "Invalid or incomplete multibyte or wide character (os error 84)");
    // A damaged raster file gives the loader's error form.
    std::ofstream(docs / "bad.png") << "not a png";
    // Unlike the cases above, this is not an error text: the result holds an image, and that image
    // is the loader's error.
    EXPECT_TRUE(
        std::holds_alternative<preview::PreviewImageError>(image_of(fetch((docs / "bad.png").native(), {}))));
    EXPECT_TRUE(curl_runs().empty());
}

TEST_F(MarkdownImages, AWindowThatIsGoneGetsNoWakeUp) {
    std::ofstream(body) << PNG;
    auto queue = std::make_shared<shell::detail::ProxyQueue>();
    auto [sender, receiver] = platform::make_channel<MarkdownPreviewMessage>();
    // Assigning an empty receiver drops the real one, as when the window has closed, so the job's
    // message has nobody to go to.
    receiver = {};
    markdown_image_fetch_job(
        {std::move(sender), shell::LoopProxy(queue), EventTarget::of(3), body.native(), {}});
    EXPECT_TRUE(queue->queue.empty());
}

namespace {

// A port nothing listens on just now.
int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which asks the system to choose a free one; getsockname then tells which
    // it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        // No valid port, so the caller can tell the failure with a simple "greater than 0".
        return -1;
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// True once a connection to the port on the loopback address succeeds; while no server listens,
// connect fails and the caller tries again.
bool accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TEST_F(MarkdownImages, RealCurlFetchesFromALocalServerAndA404LeavesNothing) {
    // Puts back the PATH from before the fixture, so that the real curl is found and not the fake
    // one.
    ScopedEnv real_path("PATH", path_value.c_str());
    if (!platform::find_executable_in_path(path_value, "curl")) GTEST_SKIP() << "curl is not installed";
    if (!platform::find_executable_in_path(path_value, "python3")) GTEST_SKIP() << "python3 is not installed";
    // A proxy set in the environment could not reach this machine's loopback address, so it is
    // switched off for every host, in both spellings of the variable.
    ScopedEnv no_proxy("no_proxy", "*");
    ScopedEnv no_proxy_upper("NO_PROXY", "*");
    fs::path served = fs::path(root.path()) / "served";
    fs::create_directory(served);
    std::ofstream(served / "a.png") << PNG;

    int port = free_port();
    ASSERT_GT(port, 0);
    platform::ProcessCommand command;
    command.program = "python3";
    command.args = {
        "-m", "http.server", "--bind", "127.0.0.1", "--directory", served.native(), std::to_string(port)};
    // The server's streams are discarded, so its request log does not mix with the test output.
    command.stdin_mode = platform::StdioMode::Null;
    command.stdout_mode = platform::StdioMode::Null;
    command.stderr_mode = platform::StdioMode::Null;
    auto server = platform::ChildProcess::spawn(command);
    ASSERT_TRUE(server) << server.error().describe();
    // The server's start-up, polled (nothing here is timed).
    for (int tries = 0; tries < 500 && !accepts(port); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(accepts(port)) << "the HTTP server did not start";

    std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_TRUE(std::holds_alternative<preview::RasterPreview>(image_of(fetch_url(base + "a.png"))));
    EXPECT_EQ(slurp(markdown_image_cache_path(base + "a.png")), PNG);
    EXPECT_EQ(names_in(folder).size(), 1u);

    // The server answers with 404, which curl's -f turns into a failed run, so the error page is
    // not kept as an image. The folder still holds just the first one.
    EXPECT_EQ(text_of(fetch_url(base + "missing.png")), message("preview-markdown-download-failed"));
    EXPECT_EQ(names_in(folder).size(), 1u);

    // Brackets are the name's own chars, not a range of three requests.
    std::ofstream(served / "g[1-3].png") << PNG;
    EXPECT_TRUE(std::holds_alternative<preview::RasterPreview>(image_of(fetch_url(base + "g[1-3].png"))));
}
