// The first window's documents from the command line: files, folders, the
// caret of file:line:col, the --wait check and the last session's folder.

#include "zand-app/app/app.h"
#include "zand-app/app/state/command_line.h"
#include "zand-app/app/state/window_documents.h"
#include "zand-app/workspace/first_window.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zand::app {
namespace {

namespace fs = std::filesystem;

// Builds the documents of the first window from a command line and a saved state, and checks the
// tabs, the active one, the caret, the folder and the messages. SetUp writes a small tree with
// dir/a.txt and b.txt; file makes a command line entry below it, and build passes everything on.
// Messages of all builds in a test collect in err, so a test that compares them after several
// builds has to empty it in between.
struct FirstWindow : ::testing::Test {
    test_support::TempDir temp;
    // Resolved once, so that symbolic links in the temporary path can't make the expected paths
    // differ from the resulting ones.
    fs::path root = fs::canonical(temp.path());
    std::ostringstream err;
    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        fs::create_directories(root / "dir");
        write("dir/a.txt", "alpha\n");
        // No newline at the end: the last line is "three" and the text ends at offset 13.
        write("b.txt", "one\ntwo\nthree");
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }
    OpenRequestEntry file(const std::string& name, std::optional<uint64_t> line = {},
                          std::optional<uint64_t> column = {}) {
        return {line, column, (root / name).string()};
    }
    std::optional<WindowDocuments> build(CommandLine line, const config::AppState& state = {}) {
        return build_first_window_documents(line, state, err);
    }
};

std::string path_of(const WindowDocuments& w, size_t i) { return w.list.documents.at(i).path->string(); }

TEST_F(FirstWindow, FilesOpenInOrderAndTheLastGivesTheFolder) {
    CommandLine line;
    line.files = {file("dir/a.txt"), file("b.txt")};
    auto w = build(line);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->list.documents.size(), 2u);
    EXPECT_EQ(path_of(*w, 0), (root / "dir/a.txt").string());
    EXPECT_EQ(w->list.active, 1u);
    // 99 is past the end of the text; the slice stops there, so this reads the whole document.
    EXPECT_EQ(w->list.documents[1].text().slice_string(0, 99), "one\ntwo\nthree");
    EXPECT_FALSE(w->list.documents[1].pending);
    ASSERT_TRUE(w->folder);
    EXPECT_EQ(w->folder->root, root.string());
    ASSERT_TRUE(w->folder->cursor);
    EXPECT_EQ(w->folder->rows[*w->folder->cursor].path(), (root / "b.txt").string());
    EXPECT_EQ(err.str(), "");

    // A file named twice is one tab; a missing file is a tab too.
    line.files = {file("b.txt"), file("missing.txt"), file("b.txt")};
    w = build(line);
    ASSERT_EQ(w->list.documents.size(), 2u);
    // Naming b.txt again goes back to its first tab, so index 0 is active even though missing.txt
    // was added after it.
    EXPECT_EQ(w->list.active, 0u);
    EXPECT_TRUE(w->list.documents[1].unsupported);
}

TEST_F(FirstWindow, AFolderArgumentStaysTheFolder) {
    CommandLine line;
    line.files = {file("dir"), file("b.txt")};
    auto w = build(line);
    // A folder named outright wins over the parent folder of b.txt, and it doesn't take up a tab.
    ASSERT_TRUE(w && w->folder);
    EXPECT_EQ(w->folder->root, (root / "dir").string());
    EXPECT_EQ(w->list.active, 0u);
    EXPECT_EQ(path_of(*w, 0), (root / "b.txt").string());
}

TEST_F(FirstWindow, WaitingNeedsAFile) {
    CommandLine line;
    line.wait = true;
    line.files = {file("dir")};
    // The folder is dropped, and with no file left there is no window to build, so both messages
    // appear.
    EXPECT_FALSE(build(line));
    EXPECT_EQ(err.str(), "zand: Can’t wait for a folder; ignored " + (root / "dir").string() +
                             "\nzand: None of the files could be opened, so there is nothing to wait for\n");

    // With a file it goes on, and takes no folder from it.
    err.str("");
    line.files = {file("dir"), file("b.txt")};
    auto w = build(line);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->folder);
    EXPECT_EQ(w->list.documents.size(), 1u);
    EXPECT_EQ(err.str(), "zand: Can’t wait for a folder; ignored " + (root / "dir").string() + "\n");

    // Standard input is something to wait for.
    err.str("");
    line.read_stdin = true;
    line.files = {file("dir")};
    EXPECT_TRUE(build(line));
}

TEST_F(FirstWindow, CaretIsClampedToTheText) {
    struct Case {
        uint64_t line;
        std::optional<uint64_t> column;
        uint64_t offset;
    };
    // "one\ntwo\nthree": lines start at 0, 4 and 8.
    for (Case c : std::initializer_list<Case>{{1, 2, 6}, {1, {}, 4}, {1, 99, 7}, {99, 1, 9}, {99, 99, 13}}) {
        CommandLine line;
        line.files = {file("b.txt", c.line, c.column)};
        auto w = build(line);
        ASSERT_TRUE(w);
        const editor::Document& doc = w->list.documents[0];
        EXPECT_EQ(doc.primary(), core::Selection(c.offset, c.offset)) << c.line;
    }

    // The same on a large text, which reads lines from the file.
    std::string big;
    // Grows the text past the limit for ropes, so the file is opened as a large text; the
    // assertion further down confirms it.
    for (int i = 0; big.size() <= editor::MAX_ROPE_FILE_BYTES; ++i)
        big += "line " + std::to_string(i) + " of the large file\r\n";
    big += "last";
    write("big.txt", big);
    CommandLine line;
    // The same file twice gives one tab, and the second entry decides the caret. Its line is far
    // past the end, so column 2 counts in "last", two characters before the end.
    line.files = {file("big.txt", 1, 99), file("big.txt", 1u << 30, 2)};
    auto w = build(line);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->list.documents.size(), 1u);
    const editor::Document& doc = w->list.documents[0];
    ASSERT_TRUE(doc.text().is_large());
    EXPECT_EQ(doc.primary().head, doc.text().len_chars() - 2);
    // The first placement stopped before the line break.
    editor::Document& again = w->list.documents[0];
    place_caret(again, 1, 99);
    std::string first_line = "line 0 of the large file\r\n";
    EXPECT_EQ(again.primary().head, first_line.size() + first_line.size() - 2);
}

TEST_F(FirstWindow, APlainStartTakesBackTheLastSessionsFolder) {
    config::AppState state;
    // Both are needed: the last folder and a session recorded for that folder.
    state.last = root / "dir";
    config::SessionRecord session;
    session.folder = root / "dir";
    state.sessions.push_back(session);
    auto w = build(CommandLine{}, state);
    ASSERT_TRUE(w && w->folder);
    EXPECT_EQ(w->folder->root, (root / "dir").string());

    // Not with files, not when the folder is gone, not without its session.
    CommandLine with_file;
    with_file.files = {file("dir/a.txt")};
    EXPECT_EQ(build(with_file, state)->folder->root, (root / "dir").string()); // the file's own folder
    with_file.files = {file("b.txt")};
    EXPECT_EQ(build(with_file, state)->folder->root, root.string());
    CommandLine waiting;
    waiting.read_stdin = true;
    // Reading standard input isn't a plain start, so the folder isn't taken back.
    EXPECT_FALSE(build(waiting, state)->folder);
    config::AppState no_session;
    no_session.last = root / "dir";
    EXPECT_FALSE(build(CommandLine{}, no_session)->folder);
    fs::remove_all(root / "dir");
    // The saved folder no longer exists, so it is passed over, and without a message, as the check
    // of err shows.
    EXPECT_FALSE(build(CommandLine{}, state)->folder);
    EXPECT_EQ(err.str(), "");
}

} // namespace
} // namespace zand::app
