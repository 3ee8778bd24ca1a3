/*
 * Checks the state record from four sides: what parsing accepts, repairs or drops, what
 * serializing writes, how the recording and forgetting calls reorder and cap the lists, and which
 * badge number a folder gets. No state file is involved; state goes in as JSON text or through the
 * mutators and comes out as text again. Many inputs pass through parse_checked, so a value that
 * parses but is lost or changed on writing fails there, before the test's own assertions. Folders
 * are matched by path components, so "/p" and "/p/" name one entry.
 */
#include "zand-config/app_state.h"
#include "zand-config/json.h"

#include "zand-platform/hash.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zand::config;
namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// Turns paths into strings so that the assertions see the exact spelling; fs::path values compare
// by components, and "/a//b" would pass for "/a/b".
std::vector<std::string> texts(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths)
        out.push_back(p.string());
    return out;
}

// The state read from a file holding `json`, written back and read again:
// everything read must survive a write.
AppState parse_checked(const std::string& json) {
    AppState state = AppState::parse(json);
    // Compares states, not text: the input may hold entries that parsing drops, so only what
    // survived the first parse has to come back from the second. A mismatch prints the JSON that
    // was written.
    EXPECT_EQ(AppState::parse(state.serialize()), state) << state.serialize();
    return state;
}

} // namespace

// Repeated and trailing slashes and inner "." steps do not count, but a leading "." does, so "./a"
// differs from "a". ".." is not resolved: when "/a" is a symbolic link, "/a/../b" need not be
// "/b". Letter case matters, and two empty paths are equal.
TEST(PathsEqual, ComparesComponents) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"/a/b", "/a/b/", true}, {"/a//b", "/a/b", true}, {"/a/./b", "/a/b", true}, {"/a/b/.", "/a/b", true},
        {"./a", "a", false},     {"a/./b", "a/b", true},  {"/a/../b", "/b", false}, {"/A", "/a", false},
        {"/", "//", true},       {"a", "/a", false},      {"", "", true},           {"/a/b", "/a/bc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths_equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(AppState, EmptyStateIsTheMinimalFile) {
    // badges, recent and sessions are written even when empty; the other keys are left out of an
    // empty state.
    EXPECT_EQ(AppState{}.serialize(), "{\n  \"badges\": {},\n  \"recent\": [],\n  \"sessions\": []\n}\n");
    // Each text is refused as a whole: no content, an array at the top, a byte order mark, a
    // comment, a trailing comma, a byte that is not UTF-8, text after the object. Nothing is
    // rescued from it, so "/a" before the trailing comma is lost too.
    for (const char* unusable : {"", "[]", "\xEF\xBB\xBF{}", "// c\n{}", "{\"recent\": [\"/a\",]}",
                                 "{\"recent\": [\"\xFF\"]}", "{} x"})
        EXPECT_EQ(AppState::parse(unusable), AppState{}) << unusable;
}

TEST(AppState, RecentFoldersAreDistinctNonEmptyAndAtMostTen) {
    // The empty string and the number are skipped and "/a/b/" repeats "/a/b", so these four
    // entries yield one folder. Dropped entries use up no place: nine of /r0 to /r11 still fit
    // under the limit of ten.
    std::string json = R"({"recent": ["/a/b", "", 5, "/a/b/")";
    for (int i = 0; i < 12; ++i)
        json += ", \"/r" + std::to_string(i) + "\"";
    json += "], \"otherWindows\": [\"/w\", \"/w/\", null, \"/v\"]}";
    AppState state = parse_checked(json);
    EXPECT_THAT(texts(state.recent),
                ElementsAre("/a/b", "/r0", "/r1", "/r2", "/r3", "/r4", "/r5", "/r6", "/r7", "/r8"));
    // The first spelling wins: "/w/" is dropped as a repeat of "/w".
    EXPECT_THAT(texts(state.otherWindows), ElementsAre("/w", "/v"));
}

TEST(AppState, Sessions) {
    // Valid sessions mixed with ones to drop. "/p/" repeats "/p", and a missing or empty folder
    // makes an entry unusable, which leaves /p, /two, /frac and /neg. Of the eight added below,
    // /s0 to /s5 then fill the list up to ten.
    std::string json = R"({"sessions": [
        {"folder": "/p", "files": ["/p/a", {"untitled": "untitled-1"}, "", 3, {"untitled": ""}, {}], "active": 1,
         "bookmarks": {"/p/a": [3, -1, 2.5, 1e30, 0], "/p/b": [], "/p/c": "x", "/p/d": [-2]}},
        {"folder": "/p/"},
        {"files": ["/q/a"]},
        {"folder": ""},
        {"folder": "/two", "files": ["/x", "/y"], "active": 2},
        {"folder": "/frac", "files": ["/x", "/y"], "active": 1.5},
        {"folder": "/neg", "files": ["/x"], "active": -1})";
    for (int i = 0; i < 8; ++i)
        json += R"(, {"folder": "/s)" + std::to_string(i) + "\"}";
    json += "]}";
    AppState state = parse_checked(json);
    ASSERT_EQ(state.sessions.size(), 10u);
    const SessionRecord& p = state.sessions[0];
    EXPECT_EQ(p.folder, "/p");
    // Two of six entries remain: an empty string, a number, and an object without a non-empty
    // "untitled" name are dropped.
    EXPECT_THAT(p.files,
                ElementsAre(SessionFileEntry::file("/p/a"), SessionFileEntry::untitled_entry("untitled-1")));
    EXPECT_EQ(p.active, 1u);
    // A file whose bookmark list is empty, is not a list or has no usable line gets no record, so
    // /p/b, /p/c and /p/d are gone.
    ASSERT_EQ(p.bookmarks.size(), 1u);
    EXPECT_EQ(p.bookmarks[0].file, "/p/a");
    // Lines are judged one by one: -1 and 2.5 are dropped, while 1e30, too large for 64 bits, is
    // clamped to UINT64_MAX. The order of the file is kept, not sorted.
    EXPECT_THAT(p.bookmarks[0].lines, ElementsAre(3u, UINT64_MAX, 0u));
    EXPECT_EQ(state.sessions[1].folder, "/two");
    // Records 1 to 3 are /two, /frac and /neg. Index 2 is past the end of two files, 1.5 is not
    // whole and -1 is negative; the session stays, but without an active tab.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(state.sessions[size_t(i)].active, std::nullopt) << i;
    EXPECT_EQ(state.sessions[9].folder, "/s5"); // the eleventh valid one is dropped
}

TEST(AppState, TerminalRecord) {
    // Wraps a terminal value in an otherwise valid session and returns what was read of it.
    // ASSERT_EQ cannot be used in a lambda that returns a value, so the size is checked again
    // before indexing.
    auto terminal_of = [](const std::string& terminal_json) {
        AppState s = parse_checked(R"({"sessions": [{"folder": "/p", "terminal": )" + terminal_json + "}]}");
        EXPECT_EQ(s.sessions.size(), 1u);
        return s.sessions.empty() ? std::nullopt : s.sessions[0].terminal;
    };
    // Without at least one usable tab there is no terminal record, whatever other keys are
    // present.
    EXPECT_FALSE(terminal_of(R"({})"));
    EXPECT_FALSE(terminal_of(R"([])"));
    EXPECT_FALSE(terminal_of(R"({"active": 0})"));
    EXPECT_FALSE(terminal_of(R"({"tabs": [1, 2]})"));
    EXPECT_FALSE(terminal_of(R"({"tabs": "/a"})"));

    // A number among the tabs is dropped, but an empty string stays as a tab, unlike in a
    // session's files. A name that is not a string becomes an empty name instead of vanishing.
    auto t = terminal_of(R"({"tabs": ["/a", 1, "", "/c"], "names": ["x", 7], "active": 7.9, "open": true,
                              "height": 120.5, "width": -5})");
    ASSERT_TRUE(t);
    EXPECT_THAT(texts(t->tabs), ElementsAre("/a", "", "/c"));
    EXPECT_THAT(t->names, ElementsAre("x", ""));
    // 7.9 lies beyond the last of three tabs and is clamped to index 2, where a session's
    // out-of-range index would be cleared.
    EXPECT_EQ(t->active, 2u);
    EXPECT_TRUE(t->open);
    EXPECT_EQ(t->height, 120.5f);
    EXPECT_EQ(t->width, 0.0f);

    // A bad value falls back on its own and does not spoil the record: -1 gives tab 0, the number
    // 1 does not count as true, and a height given as a string is 0.
    auto defaults = terminal_of(R"({"tabs": ["/a"], "active": -1, "open": 1, "height": "9", "names": "n"})");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->active, 0u);
    EXPECT_FALSE(defaults->open);
    EXPECT_EQ(defaults->height, 0.0f);
    EXPECT_TRUE(defaults->names.empty());

    // Names are written only when one is set.
    AppState s;
    s.sessions.push_back({.folder = "/p",
                          .files = {},
                          .active = {},
                          .bookmarks = {},
                          .terminal = TerminalSessionRecord{.tabs = {"/p"}, .names = {"", ""}}});
    EXPECT_EQ(s.serialize().find("names"), std::string::npos);
    s.sessions[0].terminal->names = {"", "build"};
    EXPECT_NE(s.serialize().find("\"names\""), std::string::npos);
}

TEST(AppState, OlderSingleSessionForm) {
    // The single "session" object is taken over as the only session when there is no "sessions"
    // list.
    AppState legacy =
        AppState::parse(R"({"last": "/other", "session": {"folder": "/old", "files": ["/old/a"]}})");
    ASSERT_EQ(legacy.sessions.size(), 1u);
    EXPECT_EQ(legacy.sessions[0].folder, "/old");
    // The folder of the converted session overrides the stored "last", here "/other".
    EXPECT_EQ(legacy.last, fs::path("/old"));
    // Writing uses the list form only, so the older key disappears with the first save.
    EXPECT_EQ(legacy.serialize().find("\"session\""), std::string::npos);

    // When both forms are present the list wins, the single session is ignored and "last" is left
    // as stored.
    AppState both = AppState::parse(
        R"({"last": "/other", "sessions": [{"folder": "/new"}], "session": {"folder": "/old"}})");
    ASSERT_EQ(both.sessions.size(), 1u);
    EXPECT_EQ(both.sessions[0].folder, "/new");
    EXPECT_EQ(both.last, fs::path("/other"));
}

TEST(AppState, ScalarKeys) {
    AppState s = parse_checked(R"({"last": "/l", "commitTree": true, "previewMode": "split"})");
    EXPECT_EQ(s.last, fs::path("/l"));
    EXPECT_TRUE(s.commitTree);
    EXPECT_EQ(s.previewMode, "split");
    // An empty path, a string in place of a boolean and a wrongly capitalized mode are each
    // ignored, which leaves the default state.
    AppState bad = AppState::parse(R"({"last": "", "commitTree": "yes", "previewMode": "Split"})");
    EXPECT_EQ(bad, AppState{});
    EXPECT_EQ(AppState::parse(R"({"last": 3, "previewMode": "source"})"), AppState{});
}

TEST(AppState, ToolChoicesAndTrustedRepositories) {
    // The first three choices are dropped: no "run", an empty folder, and "run" as a string
    // instead of a boolean. They do not count towards the limit of 50, so /t0 to /t49 are kept.
    std::string json =
        R"({"toolChoices": [{"folder": "/norun"}, {"folder": "", "run": true}, {"folder": "/str", "run": "true"})";
    for (int i = 0; i < 60; ++i)
        json +=
            R"(, {"folder": "/t)" + std::to_string(i) + R"(", "run": )" + (i % 2 ? "true" : "false") + "}";
    json += R"(], "trustedRepos": [
        {"folder": "/r1", "fingerprint": "00000000000000000000ff"},
        {"folder": "/r2", "fingerprint": "-1"},
        {"folder": "/r3", "fingerprint": ""},
        {"folder": "/r4", "fingerprint": "0x1f"},
        {"folder": "/r5", "fingerprint": "+ABCdef"},
        {"folder": "/r6", "fingerprint": "10000000000000000"},
        {"folder": "/r7", "fingerprint": 255},
        {"folder": "/r8", "fingerprint": "ffffffffffffffff"}]})";
    AppState s = parse_checked(json);
    ASSERT_EQ(s.toolChoices.size(), 50u);
    EXPECT_EQ(s.toolChoices[0].folder, "/t0");
    EXPECT_FALSE(s.toolChoices[0].run);
    EXPECT_EQ(s.toolChoices[49].folder, "/t49");
    EXPECT_EQ(s.tool_choice("/t1/")->run, true);
    EXPECT_FALSE(s.tool_choice("/norun"));

    // Fingerprints are hexadecimal strings that must fit 64 bits. Leading zeros, a plus sign and
    // capitals are accepted, which keeps /r1, /r5 and /r8. A minus sign, an empty string, a "0x"
    // prefix, a JSON number and the 17 digits of /r6, which make 2^64, each drop the entry.
    ASSERT_EQ(s.trustedRepos.size(), 3u);
    EXPECT_EQ(s.trusted_fingerprint("/r1"), 255u);
    EXPECT_EQ(s.trusted_fingerprint("/r5"), 0xabcdefu);
    EXPECT_EQ(s.trusted_fingerprint("/r8"), UINT64_MAX);
    EXPECT_FALSE(s.trusted_fingerprint("/r2"));
    // Written back as exactly 16 digits, whatever length was read: the 22 digits of /r1 shrink to
    // 00000000000000ff.
    EXPECT_NE(s.serialize().find(R"("fingerprint": "00000000000000ff")"), std::string::npos);

    // Trusting a known folder again replaces its entry, taking the new spelling as well as the new
    // fingerprint.
    s.trust_repository("/r1/", 7);
    EXPECT_EQ(s.trustedRepos.size(), 3u);
    EXPECT_EQ(s.trustedRepos[0].folder, "/r1/");
    EXPECT_EQ(s.trusted_fingerprint("/r1"), 7u);
}

TEST(AppState, ToolChoiceCarriesTheFingerprintOfWhatWasApproved) {
    AppState s;
    s.set_tool_choice("/proj", ToolRun::Allow, 0x1234);
    s.set_tool_choice("/other", ToolRun::Refuse, std::nullopt);
    // Same folder as "/proj" by components, so this replaces the first choice along with its
    // fingerprint.
    s.set_tool_choice("/proj/", ToolRun::Allow, 0x5678);
    ASSERT_EQ(s.toolChoices.size(), 2u);
    auto choice = s.tool_choice("/proj");
    ASSERT_TRUE(choice);
    EXPECT_TRUE(choice->run);
    EXPECT_EQ(choice->fingerprint, 0x5678u);

    std::string text = s.serialize();
    EXPECT_NE(text.find(R"("fingerprint": "0000000000005678")"), std::string::npos) << text;
    AppState back = AppState::parse(text);
    EXPECT_EQ(back, s);
    // A choice without a fingerprint is read back without one, not as 0.
    EXPECT_EQ(back.tool_choice("/other")->fingerprint, std::nullopt);

    // An approval whose fingerprint cannot be read does not survive.
    AppState bad =
        AppState::parse(R"({"toolChoices": [{"folder": "/a", "run": true, "fingerprint": "zz"}]})");
    EXPECT_TRUE(bad.toolChoices.empty());

    // The setter applies the limit of 50 as well and puts the newest choice first.
    for (int i = 0; i < 55; ++i)
        s.set_tool_choice("/f" + std::to_string(i), ToolRun::Refuse, std::nullopt);
    EXPECT_EQ(s.toolChoices.size(), 50u);
    EXPECT_EQ(s.toolChoices[0].folder, "/f54");
}

TEST(AppState, Badges) {
    // The hash covers only the last path component, so a folder keeps its starting number wherever
    // its parent lies. The root has no such component and is hashed as "/". An empty path gives
    // the FNV-1a starting value 2166136261, hence 1.
    EXPECT_EQ(badge_hash("/x/app") % 10, 2u);
    EXPECT_EQ(badge_hash("/x/app/"), badge_hash("app"));
    EXPECT_EQ(badge_hash("/"), zand::platform::fnv1a32("/"));
    EXPECT_EQ(badge_hash("") % 10, 1u);

    AppState twins = parse_checked(R"({"recent": ["/x/app", "/y/app"]})");
    ASSERT_EQ(twins.badges.size(), 2u);
    // Both folders are named "app" and start at slot 2; the first in the recent list takes it and
    // the second moves on to 3.
    EXPECT_EQ(twins.badges[0].badge, 2u);
    EXPECT_EQ(twins.badges[1].badge, 3u);
    EXPECT_EQ(twins.badge_for_folder("/y/app/"), 3u);
    EXPECT_EQ(twins.badge_for_folder("/z/app"), 2u); // not recent: the hash, without probing

    // Only /b keeps its stored number. 12 is out of range, the 5 of /c is already taken by /b, 2.5
    // is not whole, and /gone is not a recent folder. The others get new numbers, distinct and
    // below ten.
    AppState stored = parse_checked(
        R"({"recent": ["/a", "/b", "/c", "/d"], "badges": {"/a": 12, "/b": 5, "/c": 5, "/d": 2.5, "/gone": 1}})");
    ASSERT_EQ(stored.badges.size(), 4u);
    EXPECT_EQ(stored.badges[1], (FolderBadge{"/b", 5}));
    EXPECT_NE(stored.badges[0].badge, 12u);
    EXPECT_NE(stored.badges[2].badge, 5u);
    std::vector<bool> seen(10);
    for (const FolderBadge& b : stored.badges) {
        ASSERT_LT(b.badge, 10u);
        EXPECT_FALSE(seen[b.badge]) << b.folder;
        seen[b.badge] = true;
    }

    // Ten recent folders fill the ten slots.
    AppState full;
    for (int i = 0; i < 10; ++i)
        full.record_recent_folder("/f" + std::to_string(i));
    std::vector<uint64_t> badges;
    for (const FolderBadge& b : full.badges)
        badges.push_back(b.badge);
    std::sort(badges.begin(), badges.end());
    EXPECT_THAT(badges, ElementsAre(0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u));

    // An eleventh finds no free slot and takes the one its hash starts at.
    full.recent.push_back("/x/app");
    full.assign_badges();
    EXPECT_EQ(full.badges.back().badge, 2u);
    EXPECT_EQ(full.badges.size(), 11u);
}

TEST(AppState, RecordAndForgetFolders) {
    AppState s;
    SessionRecord kept;
    kept.folder = "/b";
    kept.files = {SessionFileEntry::file("/b/x")};
    s.remember_session(kept);
    // A folder new to the sessions goes to the front, while a known one stays where it is: /b
    // alone, then /a /b, then /c /a /b, which revisiting "/a/" leaves alone. The recent list does
    // move a revisited folder to the front and takes the new spelling.
    for (const char* f : {"/a", "/b", "/c", "/a/"})
        s.record_recent_folder(f);
    EXPECT_THAT(texts(s.recent), ElementsAre("/a/", "/c", "/b"));
    EXPECT_EQ(s.last, fs::path("/a/"));
    ASSERT_EQ(s.sessions.size(), 3u);
    EXPECT_EQ(s.sessions[0].folder, "/c");
    EXPECT_EQ(s.sessions[2], kept); // an existing session is not replaced
    EXPECT_EQ(s.badges.size(), 3u);

    s.toolChoices.push_back({"/a", true, std::nullopt});
    s.otherWindows.push_back("/a");
    // Drops the folder from the recent list, the sessions, the badges and "last", although it was
    // recorded as "/a/". The tool choice and the list of other windows are left alone.
    s.forget_folder("/a");
    EXPECT_THAT(texts(s.recent), ElementsAre("/c", "/b"));
    EXPECT_FALSE(s.last);
    EXPECT_EQ(s.sessions.size(), 2u);
    EXPECT_EQ(s.badges.size(), 2u);
    EXPECT_EQ(s.toolChoices.size(), 1u);
    EXPECT_EQ(s.otherWindows.size(), 1u);

    for (int i = 0; i < 12; ++i)
        s.record_recent_folder("/n" + std::to_string(i));
    EXPECT_EQ(s.recent.size(), 10u);
    EXPECT_EQ(s.sessions.size(), 10u);
    EXPECT_EQ(s.recent[0], "/n11");
}

TEST(AppState, FullRoundTripAndKeyOrder) {
    AppState s;
    s.record_recent_folder("/home/u/proj");
    // The byte 0xFF never occurs in UTF-8, so this call must change nothing.
    s.record_recent_folder("/home/u/\xFFodd");
    SessionRecord session;
    session.folder = "/home/u/proj";
    session.files = {SessionFileEntry::file("/home/u/proj/a.c"),
                     SessionFileEntry::untitled_entry("untitled-2")};
    session.active = 1;
    session.bookmarks = {{"/home/u/proj/a.c", {4, 1}}};
    session.terminal = TerminalSessionRecord{{"/home/u/proj"}, {"shell"}, 0, 210.25f, 0.1f, true};
    s.remember_session(session);
    s.otherWindows = {"/w1"};
    s.trust_repository("/home/u/proj", 0xfeed);
    s.set_tool_choice("/home/u/proj", ToolRun::Allow, 1);
    s.previewMode = "preview";
    s.commitTree = true;

    std::string text = s.serialize();
    auto json = json_parse_strict(text);
    ASSERT_TRUE(json.has_value());
    std::vector<std::string> keys;
    for (const auto& [k, v] : json->as_object())
        keys.push_back(k);
    // The keys come out in alphabetical order, independent of the order in which the fields were
    // set.
    EXPECT_THAT(keys, ElementsAre("badges", "commitTree", "last", "otherWindows", "previewMode", "recent",
                                  "sessions", "toolChoices", "trustedRepos"));
    // Not valid UTF-8 on the disk: not recorded at all (last stays too).
    EXPECT_EQ(text.find("odd"), std::string::npos);
    EXPECT_EQ(s.last, fs::path("/home/u/proj"));
    // The float 0.1f is widened to double and written with enough digits to read back as the same
    // float.
    EXPECT_NE(text.find("\"width\": 0.10000000149011612"), std::string::npos) << text;

    AppState back = AppState::parse(text);
    EXPECT_EQ(back.sessions[0], session);
    // Writing what was read gives the same bytes, so saving an unchanged state does not alter the
    // text.
    EXPECT_EQ(back.serialize(), text);
}

TEST(AppState, FoldersThatAreNotUtf8AreNeverRecorded) {
    const fs::path odd = "/home/u/\xFFodd";
    const std::string replaced = "/home/u/\xEF\xBF\xBDodd"; // what a lossy writer would record
    AppState s;
    s.record_recent_folder("/ok");
    // A copy taken before the four calls, since each of them must leave the whole state as it was.
    const AppState before = s;
    s.record_recent_folder(odd);
    SessionRecord session;
    session.folder = odd;
    s.remember_session(session);
    s.trust_repository(odd, 7);
    s.set_tool_choice(odd, ToolRun::Allow, 7);
    EXPECT_EQ(s, before);
    // Replacing the bad byte would turn the path into a different, valid one, and the approval
    // would then apply to a folder nobody approved.
    EXPECT_EQ(s.trusted_fingerprint(fs::path(replaced)), std::nullopt);

    // Inside a recorded session, the tabs, bookmarks and terminal tabs of such
    // paths go; the active indexes follow their tabs.
    SessionRecord mixed;
    mixed.folder = "/ok";
    mixed.files = {SessionFileEntry::file(odd / "a"), SessionFileEntry::file("/ok/b"),
                   SessionFileEntry::untitled_entry("untitled-1")};
    mixed.active = 1;
    mixed.bookmarks = {{odd / "a", {1}}, {"/ok/b", {2}}};
    mixed.terminal = TerminalSessionRecord{{odd, "/ok", "/ok/sub"}, {"x", "y"}, 2, 1, 1, true};
    s.remember_session(mixed);
    const SessionRecord& kept = s.sessions.front();
    EXPECT_THAT(kept.files,
                ElementsAre(SessionFileEntry::file("/ok/b"), SessionFileEntry::untitled_entry("untitled-1")));
    // Index 1 pointed at /ok/b, which became entry 0 once the tab before it was dropped.
    EXPECT_EQ(kept.active, 0u);
    ASSERT_EQ(kept.bookmarks.size(), 1u);
    EXPECT_EQ(kept.bookmarks[0].file, "/ok/b");
    ASSERT_TRUE(kept.terminal);
    EXPECT_THAT(texts(kept.terminal->tabs), ElementsAre("/ok", "/ok/sub"));
    // Names belong to tabs by position, so "x" goes with the first tab and "y" stays with /ok. The
    // active index moves from 2 to 1 for the same reason.
    EXPECT_THAT(kept.terminal->names, ElementsAre("y"));
    EXPECT_EQ(kept.terminal->active, 1u);
    mixed.active = 0; // the active tab goes: none
    // With its only tab dropped, the terminal record goes as a whole.
    mixed.terminal->tabs = {odd};
    s.remember_session(mixed);
    EXPECT_EQ(s.sessions.front().active, std::nullopt);
    EXPECT_EQ(s.sessions.front().terminal, std::nullopt);

    // Set by hand, such paths are left out of the file, never mangled.
    s.otherWindows = {odd, "/w"};
    s.last = odd;
    s.badges.push_back({odd, 3});
    std::string text = s.serialize();
    EXPECT_EQ(text.find("odd"), std::string::npos) << text;
    AppState back = AppState::parse(text);
    EXPECT_THAT(texts(back.otherWindows), ElementsAre("/w"));
    EXPECT_EQ(back.last, std::nullopt);
}
