// The reader of standard input over a pipe: pieces of whole chars, U+FFFD
// for what is not UTF-8, one end message, and the window's side appending
// what arrived.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/stdin_document.h"
#include "zand-app/app/state/stdin_reader.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zand::app {
namespace {

using namespace std::string_literals;

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read_end = fds[0];
        write_end = fds[1];
    }
    ~Pipe() {
        close_write();
        if (read_end >= 0) ::close(read_end);
    }
    void write(std::string_view bytes) const {
        while (!bytes.empty()) {
            ssize_t n = ::write(write_end, bytes.data(), bytes.size());
            ASSERT_GT(n, 0);
            bytes.remove_prefix(size_t(n));
        }
    }
    void close_write() {
        if (write_end >= 0) ::close(write_end);
        write_end = -1;
    }
};

using Ends = std::vector<std::optional<std::string>>;
const Ends NORMAL_END = {std::nullopt};

// What the reader sent: the text pieces and the end message (none before
// it came).
struct Reading {
    std::vector<std::string> pieces;
    // One entry per end message: its text, or none.
    std::vector<std::optional<std::string>> ends;
    std::string text() const {
        std::string all;
        for (const std::string& p : pieces)
            all += p;
        return all;
    }
};

// Takes one message, waiting for it.
bool take(platform::Receiver<StdinMessage>& receiver, Reading& run) {
    std::optional<StdinMessage> message = receiver.recv();
    if (!message) return false;
    if (auto* text = std::get_if<StdinMessage::Text>(&message->value))
        run.pieces.push_back(text->text);
    else
        run.ends.push_back(std::get<StdinMessage::Finished>(message->value).message);
    return true;
}

// Reads a whole input on this thread (the writes already in the pipe).
Reading read_all(int fd) {
    auto [sender, receiver] = platform::make_channel<StdinMessage>();
    read_stdin_job(StdinReader{std::move(sender), std::nullopt, EventTarget::of(1), fd});
    Reading run;
    while (take(receiver, run)) {
    }
    return run;
}

std::string text_of(const editor::Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

Reading read_bytes(std::string_view bytes) {
    Pipe pipe;
    pipe.write(bytes);
    pipe.close_write();
    return read_all(pipe.read_end);
}

class StdinInput : public ::testing::Test {
  protected:
    void SetUp() override { i18n::set_current_ui_language(i18n::UiLanguage::EnUS); }
};

TEST_F(StdinInput, AnEmptyOrMissingInputEndsWithOneFinishedWithoutText) {
    Reading empty = read_bytes("");
    EXPECT_TRUE(empty.pieces.empty());
    EXPECT_EQ(empty.ends, NORMAL_END);

    // No standard input at all (EBADF) is the same.
    Reading missing = read_all(-1);
    EXPECT_TRUE(missing.pieces.empty());
    EXPECT_EQ(missing.ends, NORMAL_END);
}

TEST_F(StdinInput, BytesThatAreNotUtf8BecomeReplacementChars) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"plain\n", "plain\n"},
        // Latin-1: each accented letter is one U+FFFD, the rest stays.
        {"caf\xE9 cr\xE8me\n", "caf\uFFFD cr\uFFFDme\n"},
        // The input ends inside a char.
        {"ab\xE2\x82", "ab\uFFFD"},
        {"\xF0\x9F\x98", "\uFFFD"},
        {"\xE2\x82\xAC", "€"},
    };
    for (const Case& c : cases) {
        Reading run = read_bytes(c.bytes);
        EXPECT_EQ(run.text(), c.text) << c.bytes;
        EXPECT_EQ(run.ends, NORMAL_END);
        for (const std::string& piece : run.pieces)
            EXPECT_FALSE(piece.empty());
    }
}

TEST_F(StdinInput, AReadErrorEndsWithItsText) {
    // Reading a folder fails with EISDIR.
    auto folder = platform::UniqueFd::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(folder);
    Reading run = read_all(folder->get());
    EXPECT_TRUE(run.pieces.empty());
    EXPECT_EQ(run.ends, (Ends{"Error reading standard input: Is a directory (os error 21)"}));
}

// A char split between two reads: the second write goes in only once the
// first read's piece has arrived, so the reads cannot merge.
TEST_F(StdinInput, ThreadCharsSplitBetweenReadsArriveWhole) {
    struct Case {
        std::string first, second;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"ab\xC3",
         "\xA9"
         "cd",
         {"ab", "écd"}},
        {"x\xF0\x9F", "\x98\x80", {"x", "😀"}},
        // An invalid byte before the split char leaves the char alone.
        {"\xFF\xE2", "\x82\xAC", {"\uFFFD", "€"}},
        {"a\xFF\xE2\x82",
         "\xAC"
         "b",
         {"a\uFFFD", "€b"}},
    };
    for (const Case& c : cases) {
        auto queue = std::make_shared<shell::detail::ProxyQueue>();
        auto [sender, receiver] = platform::make_channel<StdinMessage>();
        Pipe pipe;
        std::thread reader(read_stdin_job, StdinReader{std::move(sender), shell::LoopProxy(queue),
                                                       EventTarget::of(9), pipe.read_end});
        Reading run;
        pipe.write(c.first);
        ASSERT_TRUE(take(receiver, run));
        pipe.write(c.second);
        pipe.close_write();
        while (take(receiver, run)) {
        }
        reader.join();
        EXPECT_EQ(run.pieces, c.pieces) << c.first;
        EXPECT_EQ(run.ends, NORMAL_END);
        // A wake-up after each piece and one after the end, for the window.
        std::lock_guard lock(queue->mutex);
        ASSERT_EQ(queue->queue.size(), c.pieces.size() + 1);
        for (auto& payload : queue->queue) {
            auto* event = dynamic_cast<UserEvent*>(payload.get());
            ASSERT_TRUE(event);
            EXPECT_EQ(event->target, EventTarget::of(9));
            EXPECT_TRUE(std::holds_alternative<UserEvent::LargeDocumentProgress>(event->body));
        }
    }
}

TEST_F(StdinInput, ThreadStopsAfterTheFirst256MiB) {
    Pipe pipe;
    const uint64_t offered = STDIN_LIMIT + 4 * STDIN_READ_SIZE;
    // The writer owns its end and closes it when done, so that the end is
    // never closed under a write in progress.
    std::thread writer([&, fd = std::exchange(pipe.write_end, -1)] {
        std::string block(STDIN_READ_SIZE / 2 + 7, 'a'); // reads need not fall on the limit
        uint64_t sent = 0;
        while (sent < offered) {
            ssize_t n = ::write(fd, block.data(), size_t(std::min<uint64_t>(block.size(), offered - sent)));
            if (n <= 0) break;
            sent += uint64_t(n);
        }
        ::close(fd);
    });
    auto [sender, receiver] = platform::make_channel<StdinMessage>();
    std::thread reader(read_stdin_job,
                       StdinReader{std::move(sender), std::nullopt, EventTarget::of(1), pipe.read_end});
    // Counted, not kept.
    uint64_t bytes = 0;
    Ends ends;
    while (std::optional<StdinMessage> message = receiver.recv()) {
        if (auto* text = std::get_if<StdinMessage::Text>(&message->value))
            bytes += text->text.size();
        else
            ends.push_back(std::get<StdinMessage::Finished>(message->value).message);
    }
    reader.join();
    EXPECT_GE(bytes, STDIN_LIMIT);
    EXPECT_LT(bytes, STDIN_LIMIT + STDIN_READ_SIZE);
    EXPECT_EQ(ends, (Ends{"Only the first 256 MB of standard input was read"}));
    // The rest stays unread; drain it so that the writer ends.
    std::string sink(STDIN_READ_SIZE, '\0');
    while (::read(pipe.read_end, sink.data(), sink.size()) > 0) {
    }
    writer.join();
}

TEST_F(StdinInput, ThreadStopsOnceTheWindowIsGone) {
    auto [sender, receiver] = platform::make_channel<StdinMessage>();
    receiver = {};
    Pipe pipe;
    pipe.write("some text");
    // The write end stays open: a reader that did not stop at its failed
    // send would wait for more input for ever.
    std::thread reader(read_stdin_job,
                       StdinReader{std::move(sender), std::nullopt, EventTarget::of(1), pipe.read_end});
    reader.join();
    SUCCEED();
}

TEST_F(StdinInput, TheWindowAppendsWhatArrivedAndShowsWhyReadingStopped) {
    App app = App::create(std::nullopt, BenchRun{}, {});
    app.documents.documents.push_back(
        editor::Document::new_document(++app.documents.last_id, platform::Rope("")));
    app.documents.documents.push_back(
        editor::Document::new_document(++app.documents.last_id, platform::Rope("x")));
    uint64_t id = app.documents.documents[0].id;
    auto [sender, receiver] = platform::make_channel<StdinMessage>();
    app.stdin_document = StdinDocument{id, std::move(receiver)};

    // Nothing yet: nothing changes.
    app.apply_stdin_chunks();
    EXPECT_EQ(text_of(app.documents.documents[0]), "");

    // Several pieces taken by one wake-up, in order.
    ASSERT_TRUE(sender.send({StdinMessage::Text{"one\n"}}));
    ASSERT_TRUE(sender.send({StdinMessage::Text{"two"}}));
    app.apply_stdin_chunks();
    editor::Document& doc = app.documents.documents[0];
    EXPECT_EQ(text_of(doc), "one\ntwo");
    EXPECT_EQ(text_of(app.documents.documents[1]), "x");
    // The caret on the last line followed the end, and the text is no edit
    // of the user's.
    EXPECT_EQ(doc.primary(), (core::Selection{7, 7}));
    EXPECT_FALSE(doc.history().is_modified());
    EXPECT_FALSE(!doc.history().undo_steps().empty());

    ASSERT_TRUE(sender.send({StdinMessage::Text{"\nthree"}}));
    ASSERT_TRUE(sender.send({StdinMessage::Finished{"Only the first 256 MB of standard input was read"}}));
    app.apply_stdin_chunks();
    EXPECT_EQ(text_of(doc), "one\ntwo\nthree");
    ASSERT_TRUE(app.notices.error.text);
    EXPECT_EQ(app.notices.error.text.value(), "Only the first 256 MB of standard input was read");
    // Filling is over: the channel is let go.
    EXPECT_FALSE(app.stdin_document);
    EXPECT_FALSE(sender.send({StdinMessage::Text{"late"}}));
}

TEST_F(StdinInput, ANormalEndShowsNoNotice) {
    App app = App::create(std::nullopt, BenchRun{}, {});
    app.documents.documents.push_back(
        editor::Document::new_document(++app.documents.last_id, platform::Rope("")));
    auto [sender, receiver] = platform::make_channel<StdinMessage>();
    app.stdin_document = StdinDocument{app.documents.documents[0].id, std::move(receiver)};
    ASSERT_TRUE(sender.send({StdinMessage::Text{"all"}}));
    ASSERT_TRUE(sender.send({StdinMessage::Finished{}}));
    app.apply_stdin_chunks();
    EXPECT_EQ(text_of(app.documents.documents[0]), "all");
    EXPECT_FALSE(app.notices.error.text);
    EXPECT_FALSE(app.stdin_document);
}

// The window's side on a window of the in-memory shell, the tab active.
struct StdinTab {
    test::PaneWindow w;
    platform::Sender<StdinMessage> sender;
    uint64_t id = 0;

    explicit StdinTab(std::string_view text = "") {
        id = w.open(text).id;
        auto [s, receiver] = platform::make_channel<StdinMessage>();
        sender = std::move(s);
        w.app.stdin_document = StdinDocument{id, std::move(receiver)};
    }
    editor::Document& doc() { return w.doc(); }
    // Sends the pieces, then wakes the window once.
    void arrive(std::vector<std::string> pieces) {
        for (std::string& piece : pieces)
            ASSERT_TRUE(sender.send({StdinMessage::Text{std::move(piece)}}));
        w.app.apply_stdin_chunks();
    }
};

TEST_F(StdinInput, TheCaretFollowsTheEndOnlyFromTheLastLine) {
    StdinTab tab;
    // Several pieces between two wake-ups: one append, no undo step.
    uint64_t version = tab.doc().version();
    tab.arrive({"a\n", "b", "\n"});
    EXPECT_EQ(text_of(tab.doc()), "a\nb\n");
    EXPECT_EQ(tab.doc().version(), version + 1);
    EXPECT_EQ(tab.doc().primary(), (core::Selection{4, 4}));

    // Moved up: the caret stays while the text grows.
    tab.doc().set_selection(1, 1);
    tab.arrive({"c"});
    EXPECT_EQ(tab.doc().primary(), (core::Selection{1, 1}));
    // Back on the last line, though not at its end: it follows again.
    tab.doc().set_selection(4, 4);
    tab.arrive({"d\ne"});
    EXPECT_EQ(text_of(tab.doc()), "a\nb\ncd\ne");
    EXPECT_EQ(tab.doc().primary(), (core::Selection{8, 8}));

    // A selection, even on the last line, is kept as it is.
    tab.doc().set_selection(8, 7);
    tab.arrive({"f"});
    EXPECT_EQ(tab.doc().primary(), (core::Selection{8, 7}));
    EXPECT_TRUE(tab.doc().history().undo_steps().empty());
    EXPECT_FALSE(tab.doc().history().is_modified());
    EXPECT_TRUE(tab.w.app.stdin_document);
}

// The view follows a caret that follows the end, and only then.
TEST_F(StdinInput, TheViewFollowsAFollowingCaret) {
    StdinTab tab;
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "line\n";
    tab.arrive({many});
    EXPECT_GT(tab.doc().scroll_y, 150.0f);

    StdinTab up("first\n");
    up.doc().set_selection(0, 0);
    up.arrive({many});
    EXPECT_EQ(up.doc().scroll_y, 0.0f);
}

TEST_F(StdinInput, HowReadingEnds) {
    struct Case {
        const char* name;
        std::function<void(StdinTab&)> end;
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        {"end without text", [](StdinTab& t) { ASSERT_TRUE(t.sender.send({StdinMessage::Finished{}})); },
         std::nullopt},
        {"end with text",
         [](StdinTab& t) {
             ASSERT_TRUE(t.sender.send({StdinMessage::Finished{"Error reading standard input: x"}}));
         },
         "Error reading standard input: x"},
        // A reader gone without its end message.
        {"sender gone", [](StdinTab& t) { t.sender = {}; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StdinTab tab;
        ASSERT_TRUE(tab.sender.send({StdinMessage::Text{"kept"}}));
        c.end(tab);
        tab.w.app.apply_stdin_chunks();
        EXPECT_EQ(text_of(tab.doc()), "kept");
        EXPECT_FALSE(tab.w.app.stdin_document);
        EXPECT_EQ(tab.w.app.notices.error.text, c.notice);
    }
}

TEST_F(StdinInput, AClosedTabLetsTheReaderGoAtTheNextWakeUp) {
    StdinTab tab;
    tab.w.app.documents.documents.clear();
    tab.w.app.documents.active.reset();
    ASSERT_TRUE(tab.sender.send({StdinMessage::Text{"more"}}));
    tab.w.app.apply_stdin_chunks();
    EXPECT_FALSE(tab.w.app.stdin_document);
    EXPECT_FALSE(tab.sender.send({StdinMessage::Text{"late"}}));
    EXPECT_FALSE(tab.w.app.notices.error.text);
}

// The real reader over a pipe that another program writes, the window
// taking the pieces as they come.
TEST_F(StdinInput, ThreadAPipeOfSeqFillsTheTabWithExactlyItsOutput) {
    FILE* seq = ::popen("seq 1 100000", "r");
    ASSERT_TRUE(seq);
    StdinTab tab;
    auto [sender, receiver] = platform::make_channel<StdinMessage>();
    tab.w.app.stdin_document = StdinDocument{tab.id, std::move(receiver)};
    std::thread reader(read_stdin_job, StdinReader{std::move(sender), tab.w.shell.proxy(), EventTarget::of(1),
                                                   ::fileno(seq)});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (tab.w.app.stdin_document && std::chrono::steady_clock::now() < deadline) {
        tab.w.app.apply_stdin_chunks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reader.join();
    EXPECT_EQ(::pclose(seq), 0);
    std::string expected;
    for (int i = 1; i <= 100000; ++i)
        expected += std::to_string(i) + "\n";
    EXPECT_FALSE(tab.w.app.stdin_document);
    EXPECT_TRUE(text_of(tab.doc()) == expected) << "got " << tab.doc().text().len_chars() << " chars";
    EXPECT_FALSE(tab.w.app.notices.error.text);
    // The caret followed to the end.
    EXPECT_EQ(tab.doc().primary_head, tab.doc().text().len_chars());
}

} // namespace
} // namespace zand::app
