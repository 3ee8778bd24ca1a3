// The desktop portal over a private bus: the file chooser's exchange as the
// bus and the portal see it, its answers of every shape, the appearance
// setting and its changes, and file URIs turned back into paths.

#include "zand-platform/desktop/file_uri.h"
#include "zand-platform/desktop/portal_client.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/tests/support/bus_fakes.h"
#include "zand-platform/tests/support/private_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace zand::platform;
using namespace zand::platform::testing;
using zand::test_support::ScopedEnv;

namespace {

using Path = std::optional<std::string>;

// The fields are method, title, whether a folder is chosen, suggested name and starting folder;
// the last two are empty here and so add no option to the call.
const FileDialogRequest OPEN_FILE{"OpenFile", "Open", false, {}, {}};

// Gives each test a bus of its own, so that no real portal answers and a test may stop its bus
// without harm to the next. Tests attach a FakePortal to it when they need one and reach it as a
// client through connect().
class Portal : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp also keeps the test body from running, so no test reads the bus
        // while it is empty.
        if (auto why = PrivateBus::unavailable()) GTEST_SKIP() << *why;
        bus.emplace();
    }
    DbusConnection connect() {
        auto connection = DbusConnection::open_address(bus->address());
        EXPECT_TRUE(connection) << connection.error().describe();
        return std::move(*connection);
    }
    // The client's own method calls as the bus routed them, Hello left out.
    static std::vector<BusMonitor::Seen> calls_from(const std::vector<BusMonitor::Seen>& seen,
                                                    const std::string& sender) {
        std::vector<BusMonitor::Seen> calls;
        for (const BusMonitor::Seen& s : seen)
            if (s.type == 'c' && s.sender == sender && s.member != "Hello") calls.push_back(s);
        return calls;
    }
    std::optional<PrivateBus> bus;
};

// Builds the request path that the portal protocol derives from the caller: the unique name loses
// its ':' and its dots become '_'. For ":1.42" and "zand7_0" that is
// "/org/freedesktop/portal/desktop/request/1_42/zand7_0".
std::string request_path(const std::string& unique_name, const std::string& token) {
    std::string part = unique_name.substr(1);
    std::replace(part.begin(), part.end(), '.', '_');
    return "/org/freedesktop/portal/desktop/request/" + part + "/" + token;
}

// "path <p>", "no path", or "error <description>".
std::string outcome(const DbusResult<Path>& result) {
    if (!result) return "error " + result.error().describe();
    return *result ? "path " + **result : "no path";
}

ChooserAnswer chosen(std::vector<std::string> uris) {
    ChooserAnswer answer;
    answer.code = 0;
    answer.uris = std::move(uris);
    return answer;
}

} // namespace

// Follows two dialogs on the wire. A portal may answer before its reply reaches the client, so the
// client picks the handle token, works out the request path from it and subscribes there before it
// calls. The monitor is attached before the client connects, so that it sees the client's calls
// from the first one on.
TEST_F(Portal, TheAnswerIsSubscribedToBeforeTheCallOnAPathOfOurOwnMaking) {
    BusMonitor monitor(bus->address());
    FakePortal portal(bus->address(), {});
    portal.answer_next(chosen({"file:///tmp/a%20b"}));
    portal.answer_next(ChooserAnswer{});
    DbusConnection client = connect();
    const std::string unique = *client.unique_name();
    const std::string pid = std::to_string(::getpid());

    // The counter is shared by the whole process, so it is set back for the tokens to end in _0
    // and _1 whatever tests ran before.
    dialog_token_counter = 0;
    EXPECT_EQ(outcome(portal_file_chooser(client, OPEN_FILE)), "path /tmp/a b");
    EXPECT_EQ(outcome(portal_file_chooser(client, OPEN_FILE)), "no path");

    std::vector<ChooserCall> calls = portal.wait_for_calls(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].parent_window, "");
    EXPECT_EQ(calls[0].title, "Open");
    // Each option value is shown with its D-Bus type before the colon: s for a string, b for a
    // boolean, and ay for bytes in the next test.
    EXPECT_EQ(calls[0].options, (std::map<std::string, std::string>{{"handle_token", "s:zand" + pid + "_0"},
                                                                    {"modal", "b:1"}}));
    EXPECT_EQ(calls[1].options["handle_token"], "s:zand" + pid + "_1");

    const std::string path = request_path(unique, "zand" + pid + "_0");
    const std::string response_rule = "type='signal',sender='org.freedesktop.portal.Desktop',path='" + path +
                                      "',interface='org.freedesktop.portal.Request',member='Response'";
    // This second subscription reports a change of owner of the portal's name, which lets a dialog
    // notice a portal that goes away.
    const std::string owner_rule = "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                   "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                   "arg0='org.freedesktop.portal.Desktop'";
    // Twelve is two dialogs of six calls each. The monitor sees messages in its own time, so the
    // calls are waited for before they are counted.
    std::vector<BusMonitor::Seen> seen = monitor.wait_until(
        [&](const std::vector<BusMonitor::Seen>& all) { return calls_from(all, unique).size() >= 12; });
    std::vector<BusMonitor::Seen> sent = calls_from(seen, unique);
    ASSERT_EQ(sent.size(), 12u);
    std::vector<std::string> members;
    for (const BusMonitor::Seen& s : sent)
        members.push_back(s.member);
    EXPECT_EQ(members, (std::vector<std::string>{"AddMatch", "AddMatch", "GetNameOwner", "OpenFile",
                                                 "RemoveMatch", "RemoveMatch", "AddMatch", "AddMatch",
                                                 "GetNameOwner", "OpenFile", "RemoveMatch", "RemoveMatch"}))
        << "then nothing";
    EXPECT_EQ(sent[0].first_string, response_rule);
    EXPECT_EQ(sent[1].first_string, owner_rule);
    EXPECT_EQ(sent[2].first_string, "org.freedesktop.portal.Desktop");
    EXPECT_EQ(sent[3].destination, "org.freedesktop.portal.Desktop");
    EXPECT_EQ(sent[3].path, "/org/freedesktop/portal/desktop");
    EXPECT_EQ(sent[3].interface, "org.freedesktop.portal.FileChooser");
    // The two subscriptions may be dropped in either order, so the rules are sorted; owner_rule
    // comes first because the 'D' in its sender sorts before 'p'.
    std::vector<std::string> removed = {sent[4].first_string, sent[5].first_string};
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{owner_rule, response_rule}));
    EXPECT_NE(sent[6].first_string.find(request_path(unique, "zand" + pid + "_1")), std::string::npos);
}

TEST_F(Portal, EachKindSendsExactlyItsOptions) {
    using Options = std::map<std::string, std::string>;
    // The explicit length keeps the trailing NUL: seven characters and the NUL make 8. The folder
    // travels as a NUL-terminated byte array, and the expected option below holds the same 8
    // bytes.
    const std::string folder("/w/proj\0", 8);
    struct Case {
        const char* what;
        FileDialogRequest request;
        const char* method;
        Options options; // besides handle_token
    };
    const Case cases[] = {
        {"open file", OPEN_FILE, "OpenFile", {{"modal", "b:1"}}},
        {"open folder",
         {"OpenFile", "Open Folder", true, {}, {}},
         "OpenFile",
         {{"modal", "b:1"}, {"directory", "b:1"}}},
        {"save as",
         {"SaveFile", "Save As", false, "notes.md", std::vector<uint8_t>(folder.begin(), folder.end())},
         "SaveFile",
         {{"modal", "b:1"}, {"current_name", "s:notes.md"}, {"current_folder", "ay:" + folder}}},
        {"save as, no folder",
         {"SaveFile", "Save As", false, "untitled", {}},
         "SaveFile",
         {{"modal", "b:1"}, {"current_name", "s:untitled"}}},
    };
    FakePortal portal(bus->address(), {});
    DbusConnection client = connect();
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcome(portal_file_chooser(client, c.request)), "no path");
        ChooserCall call = portal.wait_for_calls(++count).back();
        EXPECT_EQ(call.method, c.method);
        EXPECT_EQ(call.title, c.request.title);
        EXPECT_TRUE(call.options.contains("handle_token"));
        // The token holds the process id and a running count, so only its presence is checked; the
        // rest must match exactly, with no option added.
        call.options.erase("handle_token");
        EXPECT_EQ(call.options, c.options);
    }
}

TEST_F(Portal, AnswersOfEveryShape) {
    struct Case {
        const char* what;
        ChooserAnswer answer;
        DbusResult<Path> expected;
    };
    // This Response overtakes the method reply, so the client must keep it and not wait for one
    // that comes after.
    ChooserAnswer early = chosen({"file:///early"});
    early.response_first = true;
    ChooserAnswer other_handle = chosen({"file:///handle"});
    other_handle.handle = "/org/freedesktop/portal/desktop/request/elsewhere/x";
    // Just before the true Response, another sender puts one on the same path with its own URI.
    // The path cannot tell the two apart, so the sender must.
    ChooserAnswer rogue = chosen({"file:///real"});
    const std::string address = bus->address();
    rogue.before_response = [address](const std::string& caller, const std::string& path) {
        send_rogue_response(address, caller, path, "file:///rogue");
    };
    // The URI is there on purpose: a code other than 0 must win over it.
    ChooserAnswer cancelled = chosen({"file:///x"});
    cancelled.code = 1;
    ChooserAnswer ended = chosen({"file:///x"});
    ended.code = 2;
    ChooserAnswer wrapped = chosen({"file:///wrapped", "file:///second"});
    wrapped.uris_as_variants = true;
    // Unlike chosen({}), which sends an empty array, this leaves uris unset.
    ChooserAnswer no_uris;
    no_uris.code = 0;
    ChooserAnswer bad_reply = chosen({"file:///x"});
    bad_reply.reply_of_wrong_type = true;
    ChooserAnswer bad_response = chosen({"file:///x"});
    bad_response.response_of_wrong_type = true;
    ChooserAnswer bare_error;
    bare_error.error_name = "org.example.Error.Odd";
    ChooserAnswer told_error;
    told_error.error_name = "org.example.Error.Odd";
    told_error.error_message = "it broke";

    const Case cases[] = {
        {"two URIs: the first", chosen({"file:///a/first", "file:///b"}), Path("/a/first")},
        {"Response before the reply", early, Path("/early")},
        {"another handle in the reply", other_handle, Path("/handle")},
        {"a rogue sender's Response is ignored", rogue, Path("/real")},
        {"URIs wrapped in variants", wrapped, Path("/wrapped")},
        {"an empty array", chosen({}), Path()},
        {"no uris", no_uris, Path()},
        {"a URI refused", chosen({"FILE:///x"}), Path()},
        {"cancelled", cancelled, Path()},
        {"ended otherwise", ended, Path()},
        {"a reply that is no path", bad_reply, std::unexpected(DbusError::local("x"))},
        {"a Response of another type", bad_response, std::unexpected(DbusError::local("x"))},
        {"an error without a message", bare_error,
         std::unexpected(DbusError::reply("org.example.Error.Odd", std::nullopt))},
        {"an error with one", told_error,
         std::unexpected(DbusError::reply("org.example.Error.Odd", "it broke"))},
    };
    FakePortal portal(bus->address(), {});
    DbusConnection client = connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        portal.answer_next(c.answer);
        DbusResult<Path> result = portal_file_chooser(client, OPEN_FILE);
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << (result ? "" : result.error().describe());
        if (result) {
            EXPECT_EQ(*result, *c.expected);
        } else if (c.expected.error().is_reply()) {
            EXPECT_EQ(result.error(), c.expected.error());
        } else {
            // Errors raised on the client's side have no fixed wording here, so the "x" in the
            // table is not compared; only the kind and a non-empty description are checked.
            EXPECT_FALSE(result.error().is_reply());
            EXPECT_FALSE(result.error().description.empty());
        }
    }
    EXPECT_EQ(DbusError::reply("org.example.Error.Odd", std::nullopt).describe(),
              "org.example.Error.Odd: no details");
    EXPECT_EQ(DbusError::reply("org.example.Error.Odd", "it broke").describe(),
              "org.example.Error.Odd: it broke");
}

// The bus library's default time-out is 1 s and the reply takes 2 s, so the dialog succeeds only
// if the call sets its own limit. The variable is set before connect() so that the connection
// starts out under it.
TEST_F(Portal, ASlowAnswerIsWaitedForWhateverTheDefaultTimeOut) {
    ScopedEnv timeout("SYSTEMD_BUS_TIMEOUT", "1s");
    FakePortal portal(bus->address(), {});
    ChooserAnswer slow = chosen({"file:///slow"});
    slow.reply_delay = std::chrono::seconds(2);
    portal.answer_next(slow);
    DbusConnection client = connect();
    EXPECT_EQ(outcome(portal_file_chooser(client, OPEN_FILE)), "path /slow");
}

TEST_F(Portal, NoPortalIsAnUnknownServiceAndALostBusEndsWithoutAChoice) {
    DbusConnection lonely = connect();
    DbusResult<Path> none = portal_file_chooser(lonely, OPEN_FILE);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().name, "org.freedesktop.DBus.Error.ServiceUnknown");

    BusMonitor monitor(bus->address());
    FakePortal portal(bus->address(), {});
    ChooserAnswer never;
    never.no_response = true;
    portal.answer_next(never);
    DbusConnection client = connect();
    const std::string unique = *client.unique_name();
    std::optional<DbusResult<Path>> result;
    std::thread dialog([&] { result = portal_file_chooser(client, OPEN_FILE); });
    // The bus goes once the call has its reply, while the dialog waits.
    monitor.wait_until([&](const std::vector<BusMonitor::Seen>& seen) {
        // A method reply ('r') from the portal to this client answers OpenFile. Stopping the bus
        // any sooner could fail the call itself, which would be an error and not a missing choice.
        return std::any_of(seen.begin(), seen.end(), [&](const BusMonitor::Seen& s) {
            return s.type == 'r' && s.destination == unique && s.sender == portal.thread().unique_name();
        });
    });
    bus->stop();
    dialog.join();
    ASSERT_TRUE(result);
    EXPECT_EQ(outcome(*result), "no path");
}

// No portal runs on this bus, so the first proxy shows that making one needs only well-formed
// names. The others break D-Bus naming rules: a path must start with a slash and have no empty
// element, and an interface name needs at least one dot.
TEST_F(Portal, ProxiesRefuseWhatTheBusWouldNot) {
    DbusConnection client = connect();
    EXPECT_TRUE(
        portal_desktop_proxy(client, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Request"));
    EXPECT_FALSE(portal_desktop_proxy(client, "no/slash", "org.freedesktop.portal.Request"));
    EXPECT_FALSE(portal_desktop_proxy(client, "/a//b", "org.freedesktop.portal.Request"));
    EXPECT_FALSE(portal_desktop_proxy(client, "/a", "nodots"));
}

namespace {

// Collects what a watcher reports, from its thread.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> dark;
    void add(bool value) {
        std::lock_guard lock(mutex);
        dark.push_back(value);
        changed.notify_all();
    }
    // Returns a copy of the reports once there are enough, or after 20 s with what there is, so a
    // missing report fails the comparison and does not hang the test.
    std::vector<bool> wait_for(size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return dark.size() >= count; });
        return dark;
    }
};

} // namespace

// Runs the same steps against both settings versions: the client is expected to call ReadOne on
// version 2 and Read on version 1.
TEST_F(Portal, TheColorSchemeIsReadThenFollowedOnEitherVersion) {
    struct Case {
        uint32_t version;
        const char* member;
    };
    for (Case c : {Case{2, "ReadOne"}, Case{1, "Read"}}) {
        SCOPED_TRACE(c.member);
        // Each round has its own bus, because the round ends by stopping it.
        PrivateBus own_bus;
        FakePortal portal(own_bus.address(), {2, c.version, true});
        DbusConnection reader = *DbusConnection::open_address(own_bus.address());
        EXPECT_EQ(portal_color_scheme(reader), DbusResult<uint32_t>(2u));
        EXPECT_EQ(portal.settings_calls(), (std::map<std::string, int>{{c.member, 1}}));

        Reports reports;
        DbusResult<void> ended;
        std::thread watcher([&] {
            DbusConnection connection = *DbusConnection::open_address(own_bus.address());
            ended = watch_color_scheme(connection, [&](bool dark) { reports.add(dark); });
        });
        // Scheme 2 is reported as not dark; of the values tried here, only 1 counts as dark.
        EXPECT_EQ(reports.wait_for(1), std::vector<bool>{false});
        portal.set_color_scheme(1);
        EXPECT_EQ(reports.wait_for(2), (std::vector<bool>{false, true}));
        portal.set_color_scheme(0);
        EXPECT_EQ(reports.wait_for(3), (std::vector<bool>{false, true, false}));
        // Losing the bus is what makes watch_color_scheme return here; without it the join below
        // would not end.
        own_bus.stop();
        watcher.join();
        // The result starts out as a success, so this also shows that the watcher stored an error
        // in it.
        EXPECT_FALSE(ended);
    }

    // No portal: an error and nothing reported.
    DbusConnection connection = connect();
    bool reported = false;
    EXPECT_FALSE(watch_color_scheme(connection, [&](bool) { reported = true; }));
    EXPECT_FALSE(reported);
}

TEST(FileUri, ToPath) {
    struct Case {
        const char* uri;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"file:///home/a/notes.txt", "/home/a/notes.txt"},
        {"file:///a%20b", "/a b"},
        {"file://host.example/srv/x", "/srv/x"},
        {"file:///a+b?c#d", "/a+b?c#d"},
        {"file:///caf%C3%A9", "/caf\xC3\xA9"},
        {"file:///lower%c3%a9", "/lower\xC3\xA9"},
        {"file:///raw%FF", "/raw\xFF"},
        {"file:///", "/"},
        {"file:///bad%zz", std::nullopt},
        {"file:///bad%4", std::nullopt},
        {"file:///bad%", std::nullopt},
        {"file:///bad%4g", std::nullopt},
        {"FILE:///x", std::nullopt},
        {"file://host", std::nullopt},
        {"file://", std::nullopt},
        {"file:/", std::nullopt},
        {"", std::nullopt},
        {"http://x/y", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file_uri_to_path(c.uri), c.path) << c.uri;
}
