// The selection client against other X clients: xclip as the file manager
// or screenshot tool on the other side, and a client of the test's own that
// takes the clipboard and never answers.

#include "zand-platform/tests/run_command.h"
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

// Last: Xlib's macros (None, True, Status) would clash with the headers above.
#include "zand-shell/x11_selection.h"

using namespace zand::shell;
using zand::platform::test::run_command_output;
using namespace std::chrono_literals;

namespace {

const SdlLibrary& library() {
    auto loaded = load_sdl_library();
    if (!loaded) std::abort();
    return **loaded;
}

// Without the window's handler Xlib ends the process on any error, such as
// a requestor that went away mid-transfer.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

std::unique_ptr<X11Selection> open_selection() {
    library().XSetErrorHandler(ignore_x_error);
    return X11Selection::open(library(), "");
}

struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const std::string& bytes) {
        path = std::filesystem::temp_directory_path() /
               ("zand-selection-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() { std::filesystem::remove(path); }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string xclip_out(const std::string& target) {
    return run_command_output("xclip -selection clipboard -o -t '" + target + "' 2>/dev/null");
}

// xclip serves from a child of its own; it has taken the clipboard once it
// lists `target`.
void xclip_offer(const std::string& target, const TempFile& file) {
    std::string command =
        "xclip -selection clipboard -t '" + target + "' -i '" + file.path.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int i = 0; i < 200; ++i) {
        if (xclip_out("TARGETS").find(target) != std::string::npos) return;
        std::this_thread::sleep_for(20ms);
    }
    FAIL() << "xclip never offered " << target;
}

} // namespace

TEST(X11Selection, NoDisplayAnswersNothing) {
    EXPECT_EQ(X11Selection::open(library(), ":987"), nullptr);
}

// Our list as file managers read it: `text/uri-list` byte for byte, TARGETS
// naming no text target, a text request refused; read back without a
// round trip, and gone once another client takes the clipboard.
TEST(X11Selection, OffersTheFileListOnly) {
    auto selection = open_selection();
    ASSERT_NE(selection, nullptr);
    const std::string list = "file:///tmp/a%20b.txt\nfile:///tmp/c";
    ASSERT_TRUE(selection->put_file_list(list));
    EXPECT_TRUE(selection->owns());
    EXPECT_EQ(xclip_out("text/uri-list"), list);
    EXPECT_EQ(xclip_out("TARGETS"), "TARGETS\ntext/uri-list\n");
    EXPECT_EQ(xclip_out("UTF8_STRING"), "");
    EXPECT_EQ(selection->get_file_list(), list);
    EXPECT_EQ(selection->get_image(), std::nullopt);
    EXPECT_TRUE(selection->has_content());

    TempFile text("plain words");
    xclip_offer("UTF8_STRING", text);
    EXPECT_EQ(selection->get_file_list(), std::nullopt);
    EXPECT_FALSE(selection->owns());
    EXPECT_TRUE(selection->has_content());
}

// What other owners offer, as they offered it: a file list, a PNG, and an
// owner offering a BMP alone; binary bytes unchanged.
TEST(X11Selection, ReadsWhatOtherOwnersOffer) {
    auto selection = open_selection();
    ASSERT_NE(selection, nullptr);
    std::string binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (int i = 0; i < 300; ++i)
        binary.push_back(char(i * 7));
    struct Case {
        std::string target, bytes;
        bool image;
    };
    const Case cases[] = {
        {"text/uri-list", "file:///home/u/a%20b.txt\r\nfile:///home/u/c", false},
        {"image/png", binary, true},
        {"image/bmp", "BM" + binary, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        TempFile file(c.bytes);
        xclip_offer(c.target, file);
        EXPECT_TRUE(selection->has_content());
        auto image = selection->get_image();
        auto list = selection->get_file_list();
        if (c.image) {
            ASSERT_TRUE(image.has_value());
            EXPECT_EQ(image->mime, c.target);
            EXPECT_EQ(image->bytes, c.bytes);
            EXPECT_EQ(list, std::nullopt);
        } else {
            EXPECT_EQ(image, std::nullopt);
            EXPECT_EQ(list, c.bytes);
        }
    }
}

// Above the server's request size (16 MiB on Xvfb) our list goes by INCR;
// xclip sends anything above 1 MiB so.
TEST(X11Selection, LargeListsTravelInPieces) {
    auto selection = open_selection();
    ASSERT_NE(selection, nullptr);
    std::string list;
    for (int i = 0; list.size() < (size_t(20) << 20); ++i)
        list += "file:///home/user/project/some/rather/long/folder/name/file-" + std::to_string(i) + ".txt\n";
    list.pop_back();

    ASSERT_TRUE(selection->put_file_list(list));
    TempFile out("");
    ASSERT_EQ(
        std::system(("xclip -selection clipboard -o -t text/uri-list > '" + out.path.string() + "'").c_str()),
        0);
    EXPECT_TRUE(slurp(out.path) == list) << "xclip read " << slurp(out.path).size() << " bytes";

    // xclip's pieces are far smaller than the server's request size; a
    // list of a few of them stays well inside the read's second.
    std::string theirs = list.substr(0, size_t(4) << 20) + "\nfile:///x";
    TempFile in(theirs);
    xclip_offer("text/uri-list", in);
    // Our own list is offered under the same target until the clear arrives.
    for (int i = 0; i < 200 && selection->owns(); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(selection->owns());
    auto read = selection->get_file_list();
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == theirs) << "read " << read->size() << " bytes";
}

// An owner that takes the clipboard and never answers: every read gives up
// and answers none.
TEST(X11Selection, AnOwnerThatNeverAnswersGivesNothing) {
    auto selection = open_selection();
    ASSERT_NE(selection, nullptr);
    const SdlLibrary& x = library();
    Display* display = x.XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    ::Window window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = x.XInternAtom(display, "CLIPBOARD", False);
    x.XSetSelectionOwner(display, clipboard, window, CurrentTime);
    ASSERT_EQ(x.XGetSelectionOwner(display, clipboard), window);

    EXPECT_EQ(selection->get_file_list(), std::nullopt);
    EXPECT_EQ(selection->get_image(), std::nullopt);
    EXPECT_FALSE(selection->has_content());
    x.XCloseDisplay(display);
}

// Text both ways as another program sees it: ours offered under the UTF-8
// targets (and the plain string ones when ASCII), theirs read as UTF-8, or
// as Latin-1 from an owner that offers the plain string target alone.
TEST(X11Selection, TextGoesAndComesAsOtherProgramsSeeIt) {
    auto selection = open_selection();
    ASSERT_NE(selection, nullptr);
    ASSERT_TRUE(selection->put_text("t\xC3\xA9xt\n\tmore"));
    EXPECT_EQ(xclip_out("TARGETS"), "TARGETS\nUTF8_STRING\ntext/plain;charset=utf-8\nTEXT\n");
    EXPECT_EQ(xclip_out("UTF8_STRING"), "t\xC3\xA9xt\n\tmore");
    EXPECT_EQ(xclip_out("TEXT"), "t\xC3\xA9xt\n\tmore");
    EXPECT_EQ(xclip_out("STRING"), "") << "not Latin-1";
    EXPECT_EQ(xclip_out("text/uri-list"), "");
    EXPECT_EQ(selection->get_text(), (ClipboardBytes{"t\xC3\xA9xt\n\tmore", false}));
    EXPECT_EQ(selection->get_file_list(), std::nullopt);
    EXPECT_TRUE(selection->has_content());

    ASSERT_TRUE(selection->put_text("plain"));
    EXPECT_EQ(xclip_out("STRING"), "plain");
    EXPECT_EQ(xclip_out("text/plain"), "plain");

    // A file list replaces our text, and our text the list.
    ASSERT_TRUE(selection->put_file_list("file:///tmp/a"));
    EXPECT_EQ(selection->get_text(), std::nullopt);
    ASSERT_TRUE(selection->put_text("again"));
    EXPECT_EQ(selection->get_file_list(), std::nullopt);

    struct Case {
        std::string target, bytes;
        ClipboardBytes expect;
    };
    const Case cases[] = {
        {"UTF8_STRING", "from \xE4\xB8\xAD there", {"from \xE4\xB8\xAD there", false}},
        {"STRING", "caf\xE9", {"caf\xE9", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        TempFile file(c.bytes);
        xclip_offer(c.target, file);
        for (int i = 0; i < 200 && selection->owns(); ++i)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(selection->get_text(), c.expect);
    }
}

// 20 MB, above the server's request size, goes by INCR both ways; more than
// the text limit from another owner reads as none.
TEST(X11Selection, LargeTextsTravelInPiecesUpToTheLimit) {
    auto selection = open_selection();
    ASSERT_NE(selection, nullptr);
    std::string text;
    for (int i = 0; text.size() < size_t(20'000'000); ++i)
        text += "line " + std::to_string(i) + " of a long text, \xE4\xB8\xAD\xE6\x96\x87 and\ttabs\n";

    ASSERT_TRUE(selection->put_text(text));
    TempFile out("");
    ASSERT_EQ(std::system(("xclip -selection clipboard -o > '" + out.path.string() + "'").c_str()), 0);
    EXPECT_TRUE(slurp(out.path) == text) << "xclip read " << slurp(out.path).size() << " bytes";

    std::string theirs = text + "the end";
    TempFile in(theirs);
    xclip_offer("UTF8_STRING", in);
    for (int i = 0; i < 200 && selection->owns(); ++i)
        std::this_thread::sleep_for(20ms);
    auto read = selection->get_text();
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->latin1);
    EXPECT_TRUE(read->bytes == theirs) << "read " << read->bytes.size() << " bytes";

    TempFile huge(std::string(CLIPBOARD_TEXT_LIMIT + 1, 'x'));
    xclip_offer("UTF8_STRING", huge);
    EXPECT_EQ(selection->get_text(), std::nullopt);
    // Exactly the limit still comes.
    TempFile full(std::string(CLIPBOARD_TEXT_LIMIT, 'y'));
    xclip_offer("UTF8_STRING", full);
    read = selection->get_text();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->bytes.size(), CLIPBOARD_TEXT_LIMIT);
}

// An owner that starts an INCR transfer and never sends a piece: the read
// gives up and answers none, and the next owner is read as usual.
TEST(X11Selection, AnOwnerThatStopsMidTransferGivesNothing) {
    auto selection = open_selection();
    ASSERT_NE(selection, nullptr);
    const SdlLibrary& x = library();
    Display* display = x.XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    ::Window window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = x.XInternAtom(display, "CLIPBOARD", False);
    Atom incr = x.XInternAtom(display, "INCR", False);
    x.XSetSelectionOwner(display, clipboard, window, CurrentTime);
    ASSERT_EQ(x.XGetSelectionOwner(display, clipboard), window);
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread owner([&] {
        while (!stop) {
            while (x.XPending(display) > 0) {
                XEvent event;
                x.XNextEvent(display, &event);
                if (event.type != SelectionRequest) continue;
                const XSelectionRequestEvent& request = event.xselectionrequest;
                long size = 1 << 24;
                x.XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                                  reinterpret_cast<const unsigned char*>(&size), 1);
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.property = request.property;
                reply.xselection.time = request.time;
                x.XSendEvent(display, request.requestor, False, NoEventMask, &reply);
                x.XFlush(display);
                ++answered;
            }
            std::this_thread::sleep_for(5ms);
        }
    });
    EXPECT_EQ(selection->get_text(), std::nullopt);
    EXPECT_EQ(answered.load(), 1) << "a stalled UTF-8 read is not tried again as Latin-1";
    stop = true;
    owner.join();
    x.XCloseDisplay(display);

    TempFile file("after");
    xclip_offer("UTF8_STRING", file);
    EXPECT_EQ(selection->get_text(), (ClipboardBytes{"after", false}));
}
