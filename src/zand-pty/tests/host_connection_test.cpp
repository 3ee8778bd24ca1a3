// The editor's connection to zand-pty: the outbox and inbox, the decoding of
// the helper's reads, where the helper is found, and the writer and reader
// threads against small shell scripts standing in for the helper and against
// the real program.
#include "zand-pty/host_connection.h"

#include "zand-platform/signals.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zand::pty {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A bound for things that take milliseconds: reaching it means a hang.
constexpr auto WAIT_LIMIT = 30s;

// Polls `done` until it holds; false at the time limit.
template <class F> bool wait_until(F&& done) {
    // A steady clock keeps the limit right when the system's time is changed during the wait.
    auto deadline = Clock::now() + WAIT_LIMIT;
    while (!done()) {
        // The condition is asked once more at the limit, so something that came true during the
        // last sleep still counts.
        if (Clock::now() >= deadline) return done();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The complete frame as it goes over the pipe, length prefix included, so expected bytes can be
// built by joining frames.
std::string frame_of(const HelperMessage& m) {
    std::string out;
    encode_helper_message(out, m);
    return out;
}

std::string frame_of(const EditorMessage& m) {
    std::string out;
    encode_editor_message(out, m);
    return out;
}

HelperMessage hello() {
    return {HelperMessage::Hello{HELLO_MAGIC, PROTOCOL_VERSION, "test"}};
}

// Gives the three parts of each color different patterns, so swapped parts or entries would show
// in the bytes: entry 1 is {1, 2, 254}, entry 2 is {2, 4, 253}.
EditorMessage palette() {
    EditorMessage::Palette p;
    for (size_t i = 0; i < p.colors.size(); ++i)
        p.colors[i] = {uint8_t(i), uint8_t(i * 2), uint8_t(255 - i)};
    return {p};
}

// A shell command that writes `bytes` to standard output in one printf.
std::string printf_command(std::string_view bytes) {
    // Each byte becomes a backslash and three octal digits, a line feed for example \012. No
    // quote, percent sign or NUL therefore stands raw in the script, where it would end the
    // string, start a conversion or be lost.
    std::string s = "printf '";
    for (unsigned char c : bytes) {
        // A backslash, three digits and the terminating NUL.
        char esc[5];
        std::snprintf(esc, sizeof esc, "\\%03o", unsigned(c));
        s += esc;
    }
    s += "'\n";
    return s;
}

// Two digits and a space for each byte, the last one included, which is why the expected strings
// end in a space.
std::string hex(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        char b[4];
        std::snprintf(b, sizeof b, "%02x ", unsigned(c));
        s += b;
    }
    return s;
}

// Checks the tests' own tool first: the fake helpers below send their frames through
// printf_command, so a byte mangled by the shell would look like a fault in the connection. All
// 256 byte values go through /bin/sh and must come back unchanged.
TEST(HelperConnectionScript, PrintfCommandWritesTheBytesItWasGiven) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(char(i));
    test_support::TempDir dir;
    {
        FILE* f = std::fopen((dir / "c").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(printf_command(bytes).c_str(), f);
        // The shell reads this file next, so the buffered text has to be on disk by then.
        std::fclose(f);
    }
    std::string shell = "/bin/sh '" + (dir / "c").string() + "' > '" + (dir / "out").string() + "'";
    ASSERT_EQ(std::system(shell.c_str()), 0);
    EXPECT_EQ(test_support::slurp(dir / "out"), bytes);
}

// ---------------------------------------------------------------- outbox

TEST(HelperConnection, AMessageIsEncodedAtTheEndOfTheOutbox) {
    // There is no writer thread here, so what is sent stays in the buffer and can be compared.
    HelperOutbox outbox;
    send_terminal_message(outbox, palette());
    EXPECT_EQ(outbox.buffer, frame_of(palette()));
    // Four bytes of length and a body of 58. The length is little-endian and does not count
    // itself: 58 is 0x3a, hence 3a 00 00 00, and 08 is the body's first byte.
    ASSERT_EQ(outbox.buffer.size(), 62u);
    EXPECT_EQ(hex(outbox.buffer.substr(0, 5)), "3a 00 00 00 08 ");

    EditorMessage input{EditorMessage::Input{7, "ls\n", 0}};
    send_terminal_message(outbox, input);
    EXPECT_EQ(outbox.buffer, frame_of(palette()) + frame_of(input));
}

// Closing refuses later messages but keeps those already in the buffer, so a last message followed
// at once by a close is not lost.
TEST(HelperConnection, NothingIsAppendedOnceClosed) {
    HelperOutbox outbox;
    send_terminal_message(outbox, palette());
    close_helper_connection(outbox);
    EXPECT_TRUE(outbox.closed);
    send_terminal_message(outbox, palette());
    EXPECT_EQ(outbox.buffer, frame_of(palette())) << "frames sent before the close stay for the writer";
}

// ---------------------------------------------------------------- inbox

TEST(HelperConnection, PopTakesTheOldestAndTellsWhetherTheReaderEnded) {
    HelperInbox inbox;
    // Starts with the opposite of the expected answer, so the check below fails if an empty pop
    // leaves the flag unwritten.
    bool closed = true;
    EXPECT_FALSE(pop_helper_message(inbox, closed));
    EXPECT_FALSE(closed);
    inbox.queue.push_back(hello());
    inbox.queue.push_back({HelperMessage::Exited{3, 0}});
    inbox.closed = true;
    auto first = pop_helper_message(inbox, closed);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, hello());
    // The flag is already true while the second message still waits. A caller must therefore keep
    // popping until nothing comes back, and not stop at the first closed.
    EXPECT_TRUE(closed);
    auto second = pop_helper_message(inbox, closed);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, (HelperMessage{HelperMessage::Exited{3, 0}}));
    EXPECT_FALSE(pop_helper_message(inbox, closed));
    EXPECT_TRUE(closed);
}

// ---------------------------------------------------------------- decoding

TEST(HelperConnection, DecodingKeepsFramesSplitAcrossReadsAndOrdersSeveralInOne) {
    // The status 256 needs more than one byte: cut down to a single byte it would come back as 0.
    HelperMessage exited{HelperMessage::Exited{2, 256}};
    std::string bytes = frame_of(hello()) + frame_of(exited);
    WireFrameReader reader;
    std::vector<HelperMessage> out;
    // Three bytes do not even complete the four-byte length. The next ten end at byte 13, still
    // inside the first frame, and the last piece holds the rest of it and the whole second frame.
    EXPECT_FALSE(decode_helper_bytes(reader, std::string_view(bytes).substr(0, 3), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(decode_helper_bytes(reader, std::string_view(bytes).substr(3, 10), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(decode_helper_bytes(reader, std::string_view(bytes).substr(13), out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], hello());
    EXPECT_EQ(out[1], exited);
    // Nothing is left over, so the next read would start on a frame boundary.
    EXPECT_EQ(reader.buffered(), 0u);
}

// An error does not discard what was decoded before it in the same read: the good hello is handed
// over and the error is returned beside it.
TEST(HelperConnection, DecodingStopsAtTheFirstErrorWithTheMessagesBeforeIt) {
    std::string broken = frame_of(hello());
    broken.push_back('x');
    broken[0] = char(broken[0] + 1); // the length counts the extra byte
    WireFrameReader reader;
    std::vector<HelperMessage> out;
    // The first frame is well formed, the second has one byte more than its message uses.
    auto error = decode_helper_bytes(reader, frame_of(hello()) + broken, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], hello());
    EXPECT_EQ(error, WireDecodeError::TrailingBytes);
}

// The length is judged as soon as its four bytes are there. No body follows in this test, so a
// reader that waited for one would report no error.
TEST(HelperConnection, BadFrameLengthsAreErrors) {
    for (uint32_t len : {0u, MAX_FRAME_LEN + 1}) {
        // The length's bytes, lowest first, as the wire has them.
        std::string bytes = {char(len), char(len >> 8), char(len >> 16), char(len >> 24)};
        WireFrameReader reader;
        std::vector<HelperMessage> out;
        EXPECT_EQ(decode_helper_bytes(reader, bytes, out), WireDecodeError::BadLength) << len;
        EXPECT_TRUE(out.empty());
    }
}

// One huge frame must not leave its memory reserved for the rest of the connection: once it is
// decoded, the reader's capacity is back at 1 MiB.
TEST(HelperConnection, TheReadBufferShrinksBackAfterALargeFrame) {
    HelperMessage::Rows rows;
    rows.id = 1;
    rows.token = 9;
    WireRow row;
    row.text = std::string(10 * 1024 * 1024, 'a');
    rows.rows.push_back(std::move(row));
    HelperMessage big{rows};
    std::string bytes = frame_of(big);
    ASSERT_GT(bytes.size(), 10u * 1024 * 1024);

    WireFrameReader reader;
    std::vector<HelperMessage> out;
    // Feeds the frame in pieces of the reader thread's size. substr cuts the last piece short at
    // the end of the bytes, and the message appears only after that one.
    for (size_t at = 0; at < bytes.size(); at += HELPER_READ_SIZE)
        ASSERT_FALSE(decode_helper_bytes(reader, std::string_view(bytes).substr(at, HELPER_READ_SIZE), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], big);
    EXPECT_EQ(reader.buffered(), 0u);
    EXPECT_EQ(reader.capacity(), 1'048'576u);

    // Later small frames still decode in the shrunk buffer.
    out.clear();
    EXPECT_FALSE(decode_helper_bytes(reader, frame_of(hello()), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], hello());
    EXPECT_EQ(reader.capacity(), 1'048'576u);
}

// ---------------------------------------------------------------- locating

TEST(HelperConnection, TheEnvironmentVariableIsTakenUnchecked) {
    // A value that is given is returned as it is, with neither a look at the disk nor a fall back
    // to the program's folder: /nowhere/zand-pty comes back although nothing is there. A wrong
    // path shows up only when the helper is started.
    EXPECT_EQ(locate_terminal_helper("", "/usr/bin/zand"), std::filesystem::path());
    EXPECT_EQ(locate_terminal_helper("/nowhere/zand-pty", "/usr/bin/zand"),
              std::filesystem::path("/nowhere/zand-pty"));
}

// Without the variable the helper is looked for in the program's folder. Only that file has to
// exist: the program's own path is never created here, and an empty file without execute
// permission is enough.
TEST(HelperConnection, TheHelperBesideTheProgramIsFoundWhenItExists) {
    test_support::TempDir dir;
    std::filesystem::path program = dir / "zand";
    EXPECT_EQ(locate_terminal_helper(std::nullopt, program), std::nullopt);
    {
        FILE* f = std::fopen((dir / "zand-pty").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_EQ(locate_terminal_helper(std::nullopt, program), dir / "zand-pty");
}

// ---------------------------------------------------------------- starting

// Whether this process has no child at all, running or unreaped.
bool no_children() {
    // WNOHANG makes a running child count as success instead of waiting for it, and WNOWAIT leaves
    // an exited one to be reaped by its owner. Only ECHILD means there is none. The answer covers
    // the whole process, so a child left over from an earlier test would show here too.
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

// The failed start is reported by the call itself, with the system's text, and not later through a
// closed inbox. No child remains to be reaped and the wake callback is not called.
TEST(HelperConnection, AMissingHelperIsTheSystemsErrorWithNothingStarted) {
    test_support::TempDir dir;
    int wakes = 0;
    auto started = start_helper_connection(dir / "no-such-helper", [&] { ++wakes; });
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), "No such file or directory");
    EXPECT_TRUE(no_children());
    EXPECT_EQ(wakes, 0);
}

// ---------------------------------------------------------------- threads

// Standard error sent to a file for one scope.
class StderrCapture {
  public:
    explicit StderrCapture(std::filesystem::path file) : m_file(std::move(file)) {
        // Text still buffered from before belongs to the real standard error, so it is flushed
        // before the descriptor is switched.
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ZAND_INVARIANT(m_saved >= 0 && fd >= 0, "stderr capture");
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Puts standard error back and returns what was written meanwhile.
    std::string restore() {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            // Marks the descriptor as given back. A test may call restore() itself, and the
            // destructor's call then only reads the file again.
            m_saved = -1;
        }
        return test_support::slurp(m_file);
    }

  private:
    std::filesystem::path m_file;
    // A duplicate of the real standard error, or -1 once that is back in place.
    int m_saved = -1;
};

// Runs a real connection, with its writer and reader threads, against a script the test writes.
// Tests observe the threads through the shared state in `conn`, the `wakes` counter and the use
// counts of the shared pointers, which tell when a thread has ended.
class HelperConnectionThread : public ::testing::Test {
  protected:
    // Writing to a helper that is gone would otherwise end the test process with SIGPIPE instead
    // of failing with EPIPE.
    void SetUp() override { platform::ignore_sigpipe(); }

    void TearDown() override {
        if (!conn) return;
        // Whatever a failed test left running ends here.
        close_helper_connection(*conn->outbox);
        // The close lets the writer end, but many scripts sleep without reading their input. Only
        // the kill gets the reader to its end of file and its reap.
        conn->kill();
        EXPECT_TRUE(threads_ended());
    }

    // A fake helper: a shell script with `body`.
    std::filesystem::path script(const std::string& body) {
        // A new name for each script, helper1 and then helper2, so a second one in the same test
        // does not overwrite the first.
        std::filesystem::path p = dir / ("helper" + std::to_string(++m_scripts));
        FILE* f = std::fopen(p.c_str(), "w");
        ZAND_INVARIANT(f != nullptr, "script");
        std::fputs(("#!/bin/sh\n" + body).c_str(), f);
        // Linux refuses to execute a file that is still open for writing, so it is closed before
        // start() runs it.
        std::fclose(f);
        ::chmod(p.c_str(), 0755);
        return p;
    }

    // A failed ASSERT only returns from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void start(const std::filesystem::path& path) {
        // The callback holds its own share of the counter, which therefore lives as long as the
        // callback does.
        auto started = start_helper_connection(path, [w = wakes] { w->fetch_add(1); });
        ASSERT_TRUE(started.has_value()) << started.error();
        conn.emplace(std::move(*started));
        EXPECT_GT(conn->pid, 0);
    }

    // The reader thread adds to the queue meanwhile, so even its size is read under the lock.
    size_t queued() {
        std::lock_guard lock(conn->inbox->mutex);
        return conn->inbox->queue.size();
    }
    bool outbox_closed() {
        std::lock_guard lock(conn->outbox->mutex);
        return conn->outbox->closed;
    }
    // Every message, oldest first, until the reader has ended.
    std::vector<HelperMessage> messages_until_closed() {
        std::vector<HelperMessage> all;
        bool closed = false;
        wait_until([&] {
            // Pops until the queue is empty and only then looks at `closed`, which the last, empty
            // pop has set. A message queued just before the close is thus still collected.
            while (auto m = pop_helper_message(*conn->inbox, closed))
                all.push_back(std::move(*m));
            return closed;
        });
        EXPECT_TRUE(closed);
        return all;
    }
    // The threads let go of their shares as they end; the reader's after it
    // has reaped the helper.
    bool reader_ended() {
        // A count of 1 means that only the test's own share is left.
        return wait_until(
            [&] { return conn->inbox.use_count() == 1 && conn->wake_pending.use_count() == 1; });
    }
    bool writer_ended() {
        return wait_until([&] { return conn->outbox.use_count() == 1; });
    }
    // Waits for the reader first; if that fails, the writer is not waited for.
    bool threads_ended() { return reader_ended() && writer_ended(); }

    test_support::TempDir dir;
    std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
    // Empty until start() has succeeded, which is how TearDown knows whether there is anything to
    // end.
    std::optional<HelperConnection> conn;

  private:
    int m_scripts = 0;
};

TEST_F(HelperConnectionThread, TheHelpersFirstBytesAreTheFramesSentRightAfterStart) {
    std::filesystem::path in = dir / "in.bin";
    ASSERT_NO_FATAL_FAILURE(start(script("exec cat > '" + in.string() + "'\n")));
    // Sent without waiting for the helper to be up: early frames must wait for it and arrive first
    // and in order.
    send_terminal_message(*conn->outbox, palette());
    EditorMessage input{EditorMessage::Input{1, "echo hi\n", 0}};
    send_terminal_message(*conn->outbox, input);
    close_helper_connection(*conn->outbox);
    send_terminal_message(*conn->outbox, palette()); // dropped

    // cat ends at the end of its input, and the script with it.
    EXPECT_TRUE(messages_until_closed().empty());
    // The redirect in the script closes the helper's output before cat has read anything, so a
    // closed inbox does not mean the file is complete. The reader lets go of its shares only after
    // the reap, and by then cat has finished writing.
    ASSERT_TRUE(threads_ended());
    std::string got = test_support::slurp(in);
    EXPECT_EQ(got, frame_of(palette()) + frame_of(input));
    EXPECT_EQ(hex(got.substr(0, 5)), "3a 00 00 00 08 ");
    EXPECT_EQ(got.size(), 62u + frame_of(input).size());
    std::lock_guard lock(conn->outbox->mutex);
    EXPECT_TRUE(conn->outbox->buffer.empty());
}

TEST_F(HelperConnectionThread, AHelperThatExitsAtOnceClosesTheInboxWithAWake) {
    ASSERT_NO_FATAL_FAILURE(start(script("exit 0\n")));
    EXPECT_TRUE(messages_until_closed().empty());
    // The reader wakes after it marked the inbox closed: count once it ended.
    ASSERT_TRUE(reader_ended());
    EXPECT_GE(wakes->load(), 1);
    EXPECT_FALSE(outbox_closed()) << "the writer waits for the editor's close";
    // The test's share and the writer's: the helper's exit alone does not end a writer that has
    // nothing to write.
    EXPECT_EQ(conn->outbox.use_count(), 2);
    close_helper_connection(*conn->outbox);
    EXPECT_TRUE(threads_ended());
}

TEST_F(HelperConnectionThread, AWriteToAHelperThatWentAwayClosesTheOutbox) {
    ASSERT_NO_FATAL_FAILURE(start(script("exit 0\n")));
    EXPECT_TRUE(messages_until_closed().empty());
    // Once the helper is reaped its input has no reader left (its output can
    // end a moment before its input does): the write fails with EPIPE.
    ASSERT_TRUE(reader_ended());
    // The sending itself reports nothing. The writer thread meets the error and closes the outbox,
    // which the test can only see by polling.
    send_terminal_message(*conn->outbox, palette());
    EXPECT_TRUE(wait_until([&] { return outbox_closed(); }));
    send_terminal_message(*conn->outbox, palette());
    {
        std::lock_guard lock(conn->outbox->mutex);
        // Neither the frames that failed nor the message sent after the close stay behind.
        EXPECT_TRUE(conn->outbox->buffer.empty());
    }
    // The writer ends by itself here, with no close from the test.
    EXPECT_TRUE(threads_ended());
}

TEST_F(HelperConnectionThread, TwoFramesInOneWriteArriveInOrderWithOneWake) {
    HelperMessage fg{HelperMessage::ForegroundProcess{4, "vim"}};
    ASSERT_NO_FATAL_FAILURE(
        start(script(printf_command(frame_of(hello()) + frame_of(fg)) + "exec sleep 100\n")));
    // Waits for both because the queue and the counter change separately: with the messages
    // already there, the wake may still be on its way.
    ASSERT_TRUE(wait_until([&] { return queued() == 2 && wakes->load() >= 1; }));
    EXPECT_EQ(wakes->load(), 1);
    EXPECT_TRUE(conn->wake_pending->load());
    // Wrong on purpose, so the check after the pops proves that they wrote it.
    bool closed = true;
    auto first = pop_helper_message(*conn->inbox, closed);
    auto second = pop_helper_message(*conn->inbox, closed);
    EXPECT_FALSE(closed);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, hello());
    EXPECT_EQ(*second, fg);

    // The reader's end wakes once more, pending or not.
    conn->kill();
    EXPECT_TRUE(messages_until_closed().empty());
    ASSERT_TRUE(reader_ended());
    // One wake for the two messages and one for the end.
    EXPECT_EQ(wakes->load(), 2);
    close_helper_connection(*conn->outbox);
    EXPECT_TRUE(threads_ended());
}

TEST_F(HelperConnectionThread, ANewWakeComesOnceTheMainThreadClearedThePendingOne) {
    HelperMessage fg{HelperMessage::ForegroundProcess{4, "vim"}};
    ASSERT_NO_FATAL_FAILURE(start(script(printf_command(frame_of(hello())) + "read line\n" +
                                         printf_command(frame_of(fg)) + "exec sleep 100\n")));
    ASSERT_TRUE(wait_until([&] { return queued() == 1 && wakes->load() == 1; }));
    bool closed = false;
    EXPECT_EQ(pop_helper_message(*conn->inbox, closed), hello());
    // As the main thread does after a wake. Left set, it would hold back the wake for the next
    // message, as in the test above.
    conn->wake_pending->store(false);
    // The script's `read` goes on at the input's line feed.
    send_terminal_message(*conn->outbox, {EditorMessage::Input{1, "\n", 0}});
    ASSERT_TRUE(wait_until([&] { return queued() == 1 && wakes->load() == 2; }));
    EXPECT_EQ(pop_helper_message(*conn->inbox, closed), fg);
    conn->kill();
    EXPECT_TRUE(messages_until_closed().empty());
    ASSERT_TRUE(reader_ended());
    // One for each of the two messages and one for the reader's end.
    EXPECT_EQ(wakes->load(), 3);
    close_helper_connection(*conn->outbox);
    EXPECT_TRUE(threads_ended());
}

TEST_F(HelperConnectionThread, BadFrameLengthsPrintOneLineAndClose) {
    // Zero, and one more than 64 MiB (67,108,864).
    for (uint32_t len : {0u, 67'108'865u}) {
        SCOPED_TRACE(len);
        // The first round's connection goes before its counter is reset and a new helper is
        // started.
        conn.reset();
        *wakes = 0;
        std::string bytes = {char(len), char(len >> 8), char(len >> 16), char(len >> 24)};
        // Set up before the start, since the reader may print as soon as the helper runs.
        StderrCapture capture(dir / ("stderr" + std::to_string(len)));
        ASSERT_NO_FATAL_FAILURE(start(script(printf_command(bytes) + "exec sleep 100\n")));
        // The inbox closes while the helper still runs; the reader then waits for it.
        EXPECT_TRUE(messages_until_closed().empty());
        // Read right after the inbox closed, so this also checks that the line is printed before
        // the close is made known.
        EXPECT_EQ(capture.restore(), "zand: 终端协议数据有误：消息长度无效\n");
        conn->kill();
        ASSERT_TRUE(reader_ended());
        // No message was queued, so the only wake is the one for the end.
        EXPECT_EQ(wakes->load(), 1);
        close_helper_connection(*conn->outbox);
        EXPECT_TRUE(threads_ended());
    }
}

// The trailing-byte error again, now through the pipe and the reader thread. The script still
// sleeps when the test is done, and TearDown ends it.
TEST_F(HelperConnectionThread, AFrameWithAnExtraByteEndsTheStreamAfterTheMessagesBeforeIt) {
    std::string broken = frame_of(hello());
    broken.push_back('x');
    broken[0] = char(broken[0] + 1);
    StderrCapture capture(dir / "stderr");
    ASSERT_NO_FATAL_FAILURE(start(script(printf_command(frame_of(hello()) + broken) + "exec sleep 100\n")));
    auto messages = messages_until_closed();
    EXPECT_EQ(capture.restore(), "zand: 终端协议数据有误：消息末尾有多余的字节\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], hello());
}

TEST_F(HelperConnectionThread, AKilledHelperClosesTheInbox) {
    // exec puts sleep in the shell's place. As a child of the shell it would survive the kill and
    // hold the output open, and the inbox would not close until it ended.
    ASSERT_NO_FATAL_FAILURE(start(script("exec sleep 100\n")));
    EXPECT_TRUE(conn->pidfd.valid()) << "the kernel has no pidfd_open; kill() falls back to the pid";
    conn->kill();
    EXPECT_TRUE(messages_until_closed().empty());
    ASSERT_TRUE(reader_ended());
    EXPECT_EQ(wakes->load(), 1);
    close_helper_connection(*conn->outbox);
    EXPECT_TRUE(threads_ended());
}

// The names of this process's threads, as /proc shows them.
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code the iteration stops at a failure instead of throwing.
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string comm = test_support::slurp(it->path() / "comm");
        // The kernel ends the name with a line feed, which would spoil the comparison.
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        names.push_back(comm);
    }
    return names;
}

TEST_F(HelperConnectionThread, TheThreadsCarryTheirNames) {
    ASSERT_NO_FATAL_FAILURE(start(script("exec sleep 100\n")));
    auto running = [](std::string_view name) {
        auto names = thread_names();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Polled, since the threads may not carry their names yet when start() returns.
    EXPECT_TRUE(wait_until([&] { return running(WRITER_THREAD_NAME) && running(READER_THREAD_NAME); }));
    conn->kill();
    close_helper_connection(*conn->outbox);
    EXPECT_TRUE(threads_ended());
}

// The real program, ended by the close alone: no kill is sent, so it has to leave when its input
// ends, and the reader has to reap it.
TEST_F(HelperConnectionThread, TheRealHelperSaysHelloAndEndsWhenClosed) {
    ASSERT_NO_FATAL_FAILURE(start(ZAND_PTY_PROGRAM));
    send_terminal_message(*conn->outbox, palette());
    ASSERT_TRUE(wait_until([&] { return queued() >= 1; }));
    bool closed = true;
    auto first = pop_helper_message(*conn->inbox, closed);
    ASSERT_TRUE(first);
    auto* h = std::get_if<HelperMessage::Hello>(&first->value);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->magic, HELLO_MAGIC);
    EXPECT_EQ(h->version, PROTOCOL_VERSION);
    EXPECT_EQ(h->helper_version, HELPER_VERSION);

    close_helper_connection(*conn->outbox);
    // Empty because the hello was popped above and nothing else may follow it.
    EXPECT_TRUE(messages_until_closed().empty());
    EXPECT_TRUE(threads_ended());
    EXPECT_TRUE(no_children());
}

} // namespace
} // namespace zand::pty
