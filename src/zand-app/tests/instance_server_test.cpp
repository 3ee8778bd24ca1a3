// The single-instance hand-off on real sockets in a private temporary
// runtime folder: the request's bytes both ways, the listener's answers and
// refusals, its life cycle, and the checks of the other end's user.

#include "zand-app/app/entry.h"
#include "zand-app/app/instance_server.h"
#include "zand-app/app/instance_wire.h"
#include "zand-app/app/state/user_event.h"
#include "zand-shell/proxy_queue_close.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-platform/unix_socket.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace std::string_view_literals;
using test_support::ScopedEnv;
using test_support::TempDir;
namespace fs = std::filesystem;

namespace {

using Entries = std::vector<OpenRequestEntry>;

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A client speaking raw bytes: sends `request`, shuts down its sending side
// unless told not to, and returns every byte that came back before the
// server closed ("" for a connection closed unanswered).
std::string exchange(const fs::path& socket, std::string_view request, bool shut_down = true) {
    auto connection = platform::connect_unix_socket(socket);
    EXPECT_TRUE(connection) << connection.error().describe();
    if (!connection) return "<no connection>";
    EXPECT_TRUE(platform::set_socket_timeouts(connection->get(), 10s, 10s));
    // The server may close before reading everything; that is its answer.
    (void)platform::send_all(connection->get(), request);
    if (shut_down) ::shutdown(connection->get(), SHUT_WR);
    std::string reply;
    char buffer[256];
    for (;;) {
        ssize_t got = ::recv(connection->get(), buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == ECONNRESET) break;
        if (got < 0) return "<receive failed: " + std::string(::strerror(errno)) + ">";
        if (got == 0) break;
        reply.append(buffer, static_cast<size_t>(got));
    }
    return reply;
}

std::string header_plus(std::string_view body) {
    return std::string(REQUEST_HEADER) + std::string(body);
}

// A private runtime folder, the state folder beside it, and the loop's
// queue the listener posts to.
struct Runtime {
    TempDir dir;
    ScopedEnv runtime_env{"XDG_RUNTIME_DIR", (dir / "run").c_str()};
    ScopedEnv state_env{"XDG_STATE_HOME", (dir / "state-home").c_str()};
    ScopedEnv config_env{"XDG_CONFIG_HOME", (dir / "config").c_str()};
    ScopedEnv home_env{"HOME", dir.path().c_str()};
    fs::path state_folder = dir / "state-home" / "zand";
    std::shared_ptr<shell::detail::ProxyQueue> queue = std::make_shared<shell::detail::ProxyQueue>();
    std::condition_variable posted;

    Runtime() {
        fs::create_directory(dir / "run");
        ::chmod((dir / "run").c_str(), 0700);
        queue->wake = [this] { posted.notify_all(); };
    }
    // The listener may be waking this runtime as it goes: the close waits
    // for that wake before `posted` is gone.
    ~Runtime() { shell::close_proxy_queue(*queue); }
    fs::path socket() const { return dir / "run" / "zand-app.sock"; }
    fs::path lock_file() const { return dir / "run" / "zand-app.lock"; }
    shell::LoopProxy proxy() const { return shell::LoopProxy(queue); }

    std::unique_ptr<UserEvent> next_event(std::chrono::milliseconds within = 5s) {
        std::unique_lock lock(queue->mutex);
        if (!posted.wait_for(lock, within, [&] { return !queue->queue.empty(); })) return nullptr;
        std::unique_ptr<shell::UserPayload> payload = std::move(queue->queue.front());
        queue->queue.pop_front();
        return std::unique_ptr<UserEvent>(static_cast<UserEvent*>(payload.release()));
    }
    size_t waiting_events() {
        std::lock_guard lock(queue->mutex);
        return queue->queue.size();
    }
};

// The main thread's side: answers every hand-off with `answer` and keeps
// the entries, until stopped.
struct Answerer {
    Runtime& runtime;
    bool answer = true;
    std::mutex mutex;
    std::vector<Entries> requests;
    std::atomic<bool> stop{false};
    std::thread thread;

    explicit Answerer(Runtime& r, bool answer_with = true) : runtime(r), answer(answer_with) {
        thread = std::thread([this] {
            while (!stop) {
                auto event = runtime.next_event(20ms);
                if (!event) continue;
                auto& open = std::get<UserEvent::InstanceOpen>(event->body);
                {
                    std::lock_guard lock(mutex);
                    requests.push_back(open.entries);
                }
                (void)std::move(open.reply).send(answer);
            }
        });
    }
    ~Answerer() {
        stop = true;
        thread.join();
    }
    std::vector<Entries> taken() {
        std::lock_guard lock(mutex);
        return requests;
    }
};

OpenRequestEntry entry(std::string path, std::optional<uint64_t> line = {},
                       std::optional<uint64_t> column = {}) {
    return {line, column, std::move(path)};
}

} // namespace

TEST(InstanceWire, EntriesAndTheirNumbers) {
    struct Case {
        std::string_view body;
        std::optional<Entries> expected;
    };

    const Case cases[] = {
        {""sv, Entries{}},
        {"path\0\0\0"sv, Entries{entry("path")}},
        {"/a\0+5\0002\0"sv, Entries{entry("/a", 5, 2)}},
        {"/a\0\0007\0/b\0003\0\0"sv, Entries{entry("/a", {}, 7), entry("/b", 3)}},
        {"/a\00018446744073709551615\0\0"sv, Entries{entry("/a", UINT64_MAX)}},
        {"\0\0"sv, std::nullopt},
        {"path\0\0"sv, std::nullopt},
        {"path\0\0\0x"sv, std::nullopt},
        {"/a\0009x\0\0"sv, std::nullopt},
        {"/a\0+\0\0"sv, std::nullopt},
        {"/a\0-1\0\0"sv, std::nullopt},
        {"/a\0 1\0\0"sv, std::nullopt},
        {"/a\0++1\0\0"sv, std::nullopt},
        {"/a\00018446744073709551616\0\0"sv, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_open_request(header_plus(c.body)), c.expected) << testing::PrintToString(c.body);
    EXPECT_EQ(decode_open_request("zand-open 1"), std::nullopt);
    EXPECT_EQ(decode_open_request("zand-open 2\n"), std::nullopt);

    // What the client sends reads back as it was.
    Entries sent{entry("/x y/ü", 9, 2), entry("/b"), entry("/c", {}, 0)};
    EXPECT_EQ(encode_open_request(sent), header_plus("/x y/ü\0009\0002\0/b\0\0\0/c\0\0000\0"sv));
    EXPECT_EQ(decode_open_request(encode_open_request(sent)), sent);
}

TEST(InstanceServer, AnswersWellFormedRequestsAndDropsTheRest) {
    Runtime runtime;
    auto server = start_instance_server(runtime.proxy(), runtime.state_folder);
    ASSERT_TRUE(server);
    Answerer answerer(runtime);

    struct Case {
        std::string request;
        std::string reply;
    };
    const Case cases[] = {
        {header_plus(""), "ok\n"},
        {header_plus("path\0\0\0"sv), "ok\n"},
        {header_plus("/a\0+5\0\0"sv), "ok\n"},
        {header_plus("\0\0"sv), ""},
        {header_plus("/a\0009x\0\0"sv), ""},
        {"zand-open 2\n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exchange(runtime.socket(), c.request), c.reply) << testing::PrintToString(c.request);
    // Only the three answered ones reached the main thread, as sent.
    EXPECT_EQ(answerer.taken(), (std::vector<Entries>{{}, {entry("path")}, {entry("/a", 5)}}));
}

TEST(InstanceServer, SizeLimit) {
    Runtime runtime;
    auto server = start_instance_server(runtime.proxy(), runtime.state_folder);
    ASSERT_TRUE(server);
    Answerer answerer(runtime);
    // Exactly 16 MiB is one entry with a long path; one byte more is dropped.
    std::string largest = header_plus(std::string(MAX_REQUEST_BYTES - REQUEST_HEADER.size() - 3, 'p'));
    largest += std::string(3, '\0');
    ASSERT_EQ(largest.size(), MAX_REQUEST_BYTES);
    EXPECT_EQ(exchange(runtime.socket(), largest), "ok\n");
    largest.insert(REQUEST_HEADER.size(), "p");
    EXPECT_EQ(exchange(runtime.socket(), largest), "");
    ASSERT_EQ(answerer.taken().size(), 1u);
    EXPECT_EQ(answerer.taken()[0][0].path.size(), MAX_REQUEST_BYTES - REQUEST_HEADER.size() - 3);
}

TEST(InstanceServer, RefusedLateOrLostAnswersAreBusy) {
    Runtime runtime;
    auto server = start_instance_server(runtime.proxy(), runtime.state_folder, {CONNECTION_DEADLINE, 200ms});
    ASSERT_TRUE(server);
    // A quit in progress answers false.
    {
        Answerer refusing(runtime, false);
        EXPECT_EQ(exchange(runtime.socket(), header_plus("")), "busy\n");
    }
    // Nobody answers in time: busy, and the late yes is refused, so the
    // main thread never opens what the client opens itself.
    std::optional<platform::OneshotSender<bool>> late;
    std::thread holder([&] {
        auto event = runtime.next_event();
        ASSERT_TRUE(event);
        late = std::move(std::get<UserEvent::InstanceOpen>(event->body).reply);
    });
    EXPECT_EQ(exchange(runtime.socket(), header_plus("")), "busy\n");
    holder.join();
    ASSERT_TRUE(late);
    EXPECT_FALSE(std::move(*late).send(true));
    // The event dropped unanswered.
    std::thread dropper([&] { EXPECT_TRUE(runtime.next_event()); });
    EXPECT_EQ(exchange(runtime.socket(), header_plus("")), "busy\n");
    dropper.join();
    // The loop gone: the post fails and the answer is busy at once.
    {
        std::lock_guard lock(runtime.queue->mutex);
        runtime.queue->closed = true;
    }
    EXPECT_EQ(exchange(runtime.socket(), header_plus("")), "busy\n");
}

TEST(InstanceServer, OneDeadlinePerConnection) {
    Runtime runtime;
    auto server = start_instance_server(runtime.proxy(), runtime.state_folder, {300ms, ANSWER_WAIT});
    ASSERT_TRUE(server);
    Answerer answerer(runtime);
    // Never shut down: closed unanswered at the deadline.
    EXPECT_EQ(exchange(runtime.socket(), header_plus(""), false), "");
    // A byte well within every receive's limit still runs into the
    // connection's one deadline.
    {
        auto connection = platform::connect_unix_socket(runtime.socket());
        ASSERT_TRUE(connection);
        std::string request = header_plus("/trickled/path\0\0\0"sv);
        size_t sent = 0;
        for (; sent < request.size(); ++sent) {
            if (!platform::send_all(connection->get(), request.substr(sent, 1))) break;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_LT(sent, request.size()) << "the listener kept reading past its deadline";
    }
    // The listener is free again for the next client.
    EXPECT_EQ(exchange(runtime.socket(), header_plus("")), "ok\n");
    EXPECT_EQ(answerer.taken().size(), 1u);
}

TEST(InstanceServer, SilentClientIsDroppedAfterThreeSeconds) {
    // The real deadline, once: a client that never shuts down its sending
    // side gets nothing.
    Runtime runtime;
    auto server = start_instance_server(runtime.proxy(), runtime.state_folder);
    ASSERT_TRUE(server);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(runtime.socket(), header_plus(""), false), "");
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, CONNECTION_DEADLINE - 100ms);
    EXPECT_EQ(runtime.waiting_events(), 0u);
}

TEST(InstanceServer, LifeCycleOfSocketAndLock) {
    Runtime runtime;
    // A killed instance left its socket behind: nobody answers there.
    {
        auto stale = platform::listen_unix_socket(runtime.socket());
        ASSERT_TRUE(stale);
    }
    ASSERT_TRUE(fs::exists(runtime.socket()));
    EXPECT_FALSE(try_hand_off({}, runtime.state_folder));

    auto server = start_instance_server(runtime.proxy(), runtime.state_folder);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->socket_path(), runtime.socket());
    EXPECT_EQ(mode_of(runtime.socket()), 0600u);
    EXPECT_TRUE(fs::exists(runtime.lock_file()));
    // A second instance cannot take the lock.
    EXPECT_FALSE(start_instance_server(runtime.proxy(), runtime.state_folder));
    {
        Answerer answerer(runtime);
        EXPECT_TRUE(try_hand_off({}, runtime.state_folder));
    }
    // The listener, which has served by now, carries its thread's name.
    bool named = false;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::ifstream(task.path() / "comm") >> comm;
        named = named || comm == "zand-instance";
    }
    EXPECT_TRUE(named);

    // Moved, the old holder releases nothing.
    std::optional<InstanceServer> moved(std::move(*server));
    server.reset();
    EXPECT_TRUE(fs::exists(runtime.socket()));
    moved.reset();
    EXPECT_FALSE(fs::exists(runtime.socket()));
    EXPECT_TRUE(fs::exists(runtime.lock_file()));
    EXPECT_FALSE(try_hand_off({}, runtime.state_folder));
    // The lock is free for the next instance.
    EXPECT_TRUE(start_instance_server(runtime.proxy(), runtime.state_folder));
}

TEST(InstanceServer, NoPrivateFolderNoListener) {
    Runtime runtime;
    ::chmod((runtime.dir / "run").c_str(), 0755);
    // The state folder stands in, made private.
    {
        auto server = start_instance_server(runtime.proxy(), runtime.state_folder);
        ASSERT_TRUE(server);
        EXPECT_EQ(server->socket_path(), runtime.state_folder / "zand-app.sock");
        EXPECT_EQ(mode_of(runtime.state_folder), 0700u);
    }
    // Opened to others, it is no place for a socket.
    ::chmod(runtime.state_folder.c_str(), 0755);
    EXPECT_FALSE(start_instance_server(runtime.proxy(), runtime.state_folder));
    EXPECT_FALSE(try_hand_off({}, runtime.state_folder));
    EXPECT_FALSE(fs::exists(runtime.state_folder / "zand-app.sock"));
}

TEST(InstanceServer, PeersOfAnotherUserAreRefusedBothWays) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    constexpr uid_t nobody = 65534;
    Runtime runtime;

    // A client of another user reaching the socket is closed unread.
    {
        auto server = start_instance_server(runtime.proxy(), runtime.state_folder);
        ASSERT_TRUE(server);
        ::chmod((runtime.dir.path()).c_str(), 0755);
        ::chmod((runtime.dir / "run").c_str(), 0755);
        ::chmod(runtime.socket().c_str(), 0666);
        std::string request = header_plus("/etc/passwd\0\0\0"sv);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0)
                ::_exit(10);
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, runtime.socket().c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(11);
            (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_WR);
            char byte;
            ssize_t got = ::recv(fd, &byte, 1, 0);
            ::_exit(got <= 0 ? 0 : 12);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10/11: could not connect as nobody; 12: answered";
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(runtime.waiting_events(), 0u);
        ::chmod((runtime.dir / "run").c_str(), 0700);
    }

    // A server of another user is sent nothing.
    ASSERT_FALSE(fs::exists(runtime.socket()));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, runtime.socket().c_str());
        // Bound as root in the private folder; the kernel takes the peer's
        // user at listen time.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(10);
        if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0) ::_exit(11);
        if (::listen(fd, 4) != 0) ::_exit(12);
        char ready = 'r';
        (void)::write(report[1], &ready, 1);
        ::alarm(10);
        int connection = ::accept(fd, nullptr, nullptr);
        if (connection < 0) ::_exit(13);
        size_t total = 0;
        char buffer[256];
        for (ssize_t got; (got = ::recv(connection, buffer, sizeof(buffer), 0)) > 0;)
            total += static_cast<size_t>(got);
        (void)::send(connection, "ok\n", 3, MSG_NOSIGNAL);
        ::_exit(total == 0 ? 0 : 14);
    }
    ::close(report[1]);
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1);
    ::close(report[0]);
    EXPECT_FALSE(try_hand_off(Entries{entry("/secret.txt")}, runtime.state_folder));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "14: the client sent its request";
}

namespace {

// A stand-in instance on the runtime folder's socket: takes one connection
// at a time, keeps what it was sent and whether the client shut down its
// sending side, and answers `reply`.
struct TestListener {
    struct Seen {
        std::string bytes;
        bool shut_down = false;
    };
    platform::UniqueFd socket;
    std::string reply;
    std::mutex mutex;
    std::vector<Seen> seen;
    std::thread thread;

    TestListener(const fs::path& path, std::string reply_) : reply(std::move(reply_)) {
        socket = MUST(platform::listen_unix_socket(path));
        thread = std::thread([this] {
            for (;;) {
                auto connection = platform::accept_unix_connection(socket.get());
                if (!connection) return;
                Seen got;
                (void)platform::set_socket_timeouts(connection->get(), 2s, 2s);
                char buffer[4096];
                for (;;) {
                    ssize_t n = ::recv(connection->get(), buffer, sizeof(buffer), 0);
                    if (n <= 0) {
                        got.shut_down = n == 0;
                        break;
                    }
                    got.bytes.append(buffer, static_cast<size_t>(n));
                }
                // Kept before answering: the client's return is the test's
                // cue to look.
                {
                    std::lock_guard lock(mutex);
                    seen.push_back(std::move(got));
                }
                (void)platform::send_all(connection->get(), reply);
            }
        });
    }
    ~TestListener() {
        ::shutdown(socket.get(), SHUT_RDWR);
        thread.join();
    }
    std::vector<Seen> taken() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

} // namespace

TEST(HandOffClient, SendsAbsolutePathsAndTakesOnlyOk) {
    Runtime runtime;
    fs::path real = fs::canonical(runtime.dir.path());
    fs::create_directory(real / "proj");
    std::ofstream(real / "proj" / "a.txt") << "a";
    fs::path cwd = fs::current_path();
    fs::current_path(real / "proj");

    struct Case {
        std::string reply;
        bool handed_off;
    };
    const Case cases[] = {
        {"ok\n", true},  {"busy\n", false}, {"", false},       {"ok", false},
        {"OK\n", false}, {"ok \n", false},  {"\xff\n", false},
    };
    for (const Case& c : cases) {
        TestListener listener(runtime.socket(), c.reply);
        EXPECT_EQ(try_hand_off(Entries{entry("a.txt", 9, 2), entry("../new.txt")}, runtime.state_folder),
                  c.handed_off)
            << testing::PrintToString(c.reply);
        auto seen = listener.taken();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].shut_down);
        EXPECT_EQ(seen[0].bytes, header_plus((real / "proj/a.txt").native() + "\0009\0002\0"s +
                                             (real / "new.txt").native() + "\0\0\0"s));
        fs::remove(runtime.socket());
    }
    fs::current_path(cwd);
}

TEST(HandOffClient, OneOffAndBenchmarkStartsNeverConnect) {
    Runtime runtime;
    fs::path file = runtime.dir / "a.txt";
    std::ofstream(file) << "a";
    TestListener listener(runtime.socket(), "ok\n");
    auto no_window_system = []() -> platform::ErrorOr<std::unique_ptr<shell::Shell>> {
        return std::unexpected(platform::Error::from_string("no display"));
    };
    struct Case {
        std::vector<std::string> args;
        bool bench;
        int status;
        size_t connections;
    };
    const Case cases[] = {
        {{"-n", file}, false, 1, 0},
        {{"-w", file}, false, 1, 0},
        {{"-"}, false, 1, 0},
        {{file}, true, 1, 0},
        // The control: a plain start hands off and ends.
        {{file.string() + ":3"}, false, 0, 1},
    };
    size_t connections = 0;
    for (const Case& c : cases) {
        ScopedEnv bench("ZAND_BENCH", c.bench ? "1" : nullptr);
        std::ostringstream out, err;
        EXPECT_EQ(run_zand(c.args, no_window_system, out, err), c.status) << c.args[0] << err.str();
        connections += c.connections;
        EXPECT_EQ(listener.taken().size(), connections) << c.args[0];
    }
    ASSERT_EQ(listener.taken().size(), 1u);
    EXPECT_EQ(listener.taken()[0].bytes, header_plus(file.native() + "\0002\0\0"s));
}
