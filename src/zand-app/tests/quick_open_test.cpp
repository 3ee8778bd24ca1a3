// Quick open over a real folder on the in-memory shell, its index scanned on
// the pool and taken in through the window's progress event: the position
// split off a file query and where Enter puts the caret, the recently used
// commands and opened files, the symbol under the caret and its preview,
// the selection kept across index versions, the notice without a folder, and
// queries of any text.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/window_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;

class QuickOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        app.window_id = 3;
        root = fs::canonical(dir.path());
        app.folder = root;
    }

    fs::path file(const std::string& name, std::string_view bytes = "") {
        fs::path path = root / name;
        fs::create_directories(path.parent_path());
        editor::test::write_file(path, bytes);
        return path;
    }
    // Hands the window what was posted until the index is scanned and the
    // active tab read.
    void settle() {
        for (;;) {
            const editor::Document* doc = app.active_document();
            if (!app.quick_open.index_state.scan_receiver && !(doc && doc->pending)) return;
            for (auto& event : loop.wait_for(1))
                app.handle_user_event(*event);
        }
    }
    void type_query(std::string_view text) {
        (void)app.quick_open.query.set_text(text);
        app.update_quick_open_results();
    }
    std::string row_path(size_t row) const {
        const QuickOpenState& q = app.quick_open;
        auto entry = workspace::index_entry_at(*q.index_state.index, uint32_t(q.results.at(row)));
        return entry ? std::string(entry->first) : "";
    }
    std::vector<std::string> row_paths() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < app.quick_open.results.size(); ++i)
            out.push_back(row_path(i));
        return out;
    }
    std::pair<uint64_t, uint64_t> caret(const editor::Document& doc) const {
        const uint64_t line = doc.text().char_to_line(doc.primary_head);
        return {line, doc.primary_head - doc.text().line_to_char(line)};
    }

    test_support::TempDir dir;
    fs::path root;
    PostedEvents loop;
    shell::FakeShell shell;
    App app = App::create(loop.proxy(), BenchRun{}, config::Settings{});
};

std::string numbered_lines(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

} // namespace

TEST_F(QuickOpen, APositionIsSplitOnlyWhenItsPartsAreDigits) {
    file("src/main.rs");
    file("notes.txt");
    app.open_quick_open();
    settle();
    struct Case {
        std::string_view query;
        std::optional<std::string> position;
    } cases[] = {
        {"main.rs:10:5", "10:5"}, {"main.rs:10", "10"},    {"x:ab:7", "7"}, {"x:7:y9", std::nullopt},
        {"notes:", std::nullopt}, {"a:b12", std::nullopt}, {":42", "42"},   {"::", std::nullopt},
    };
    for (const Case& c : cases) {
        type_query(c.query);
        EXPECT_EQ(app.quick_open.goto_line, c.position) << c.query;
    }
    // The name query before the position picks the rows.
    type_query("main.rs:10:5");
    EXPECT_EQ(row_paths(), std::vector<std::string>{"src/main.rs"});
    // Only a position: no rows, the go-to-line row instead.
    type_query(":42");
    EXPECT_TRUE(app.quick_open.results.empty());
}

TEST_F(QuickOpen, EnterGoesToTheTypedLineHereOrInTheOpenedFileOnceRead) {
    const fs::path main = file("main.rs", numbered_lines(30));
    editor::Document& doc = open_document(app, numbered_lines(100));
    app.open_quick_open();
    settle();
    type_query(":42");
    app.quick_open_accept();
    EXPECT_FALSE(app.quick_open.visible);
    EXPECT_EQ(app.focus, Focus::Editor);
    EXPECT_EQ(caret(doc), (std::pair<uint64_t, uint64_t>{41, 0}));

    app.open_quick_open();
    type_query("main.rs:10:5");
    ASSERT_EQ(row_paths(), std::vector<std::string>{"main.rs"});
    app.quick_open_accept();
    settle();
    const editor::Document* opened = app.active_document();
    ASSERT_TRUE(opened && opened->path);
    EXPECT_EQ(*opened->path, main);
    EXPECT_EQ(caret(*opened), (std::pair<uint64_t, uint64_t>{9, 4}));
    EXPECT_FALSE(app.quick_open.goto_line);
}

TEST_F(QuickOpen, NoRowAndNoPositionLeavesTheOverlayOpen) {
    file("a.txt");
    app.open_quick_open();
    settle();
    type_query("zzz");
    app.quick_open_accept();
    EXPECT_TRUE(app.quick_open.visible);
    // A position without a tab to go to in does nothing either.
    type_query(":3");
    app.quick_open_accept();
    EXPECT_TRUE(app.quick_open.visible);
}

TEST_F(QuickOpen, WithoutAFolderItTellsToOpenOne) {
    app.folder.reset();
    app.open_quick_open();
    EXPECT_FALSE(app.quick_open.visible);
    EXPECT_EQ(app.notices.info.text.value_or(""), "Open a folder first");
}

TEST_F(QuickOpen, ABarePromptListsTheRecentlyUsedCommandsFirst) {
    // Zoom In, Zoom Out, Reset Zoom, Toggle Word Wrap, Toggle Editor Sticky
    // Scroll, then Zoom In again: moved to the front, not doubled.
    const std::vector<Command> run = {Command::ZoomIn,
                                      Command::ZoomOut,
                                      Command::ResetZoom,
                                      Command::ToggleWordWrap,
                                      Command::ToggleEditorStickyScroll,
                                      Command::ZoomIn};
    // The zoom commands measure the fonts again; this window has none.
    app.renderer.reset();
    for (Command command : run) {
        app.open_command_palette();
        auto& rows = app.quick_open.command_rows;
        auto at = std::ranges::find(rows, command, &PaletteRow::command);
        ASSERT_NE(at, rows.end()) << int(command);
        app.quick_open.selected = size_t(at - rows.begin());
        app.quick_open_accept();
        EXPECT_FALSE(app.quick_open.visible);
    }
    EXPECT_EQ(app.quick_open.recent_commands,
              (std::vector<Command>{Command::ZoomIn, Command::ToggleEditorStickyScroll,
                                    Command::ToggleWordWrap, Command::ResetZoom, Command::ZoomOut}));
    // A sixth distinct command (Toggle Sidebar) drops the oldest.
    app.open_command_palette();
    const auto& palette = app.quick_open.command_rows;
    app.quick_open.selected =
        size_t(std::ranges::find(palette, Command::ToggleSidebar, &PaletteRow::command) - palette.begin());
    app.quick_open_accept();
    EXPECT_EQ(
        app.quick_open.recent_commands,
        (std::vector<Command>{Command::ToggleSidebar, Command::ZoomIn, Command::ToggleEditorStickyScroll,
                              Command::ToggleWordWrap, Command::ResetZoom}));
    app.quick_open.recent_commands.push_back(Command::ToggleTerminal); // its module off

    for (std::string_view query : {">", ">>  ", "> "}) {
        app.open_command_palette();
        type_query(query);
        const auto& rows = app.quick_open.command_rows;
        ASSERT_GE(rows.size(), 5u) << query;
        EXPECT_EQ(app.quick_open.recent_count, 5u) << query;
        std::vector<Command> first;
        for (size_t i = 0; i < 5; ++i)
            first.push_back(rows[i].command);
        EXPECT_EQ(first, (std::vector<Command>{Command::ToggleSidebar, Command::ZoomIn,
                                               Command::ToggleEditorStickyScroll, Command::ToggleWordWrap,
                                               Command::ResetZoom}))
            << query;
        EXPECT_TRUE(std::ranges::none_of(rows, [](const PaletteRow& r) {
            return r.command >= Command::ToggleTerminal && r.command <= Command::TerminalRunSelectedText;
        })) << query;
        // Each command once.
        EXPECT_EQ(std::ranges::count(rows, Command::ToggleSidebar, &PaletteRow::command), 1) << query;
    }
    // A query ranks without the section.
    type_query(">zoom");
    EXPECT_EQ(app.quick_open.recent_count, 0u);
}

TEST_F(QuickOpen, SymbolModeSelectsTheSymbolAtOrAboveTheCaretAndPreviewsIt) {
    std::string text;
    for (int f = 0; f < 5; ++f) {
        text += "int f" + std::to_string(f) + "() {\n";
        text += numbered_lines(40);
        text += "}\n";
    }
    editor::Document& doc = open_document(app, text, root / "five.c");
    doc.detect_language("five.c");
    const uint64_t fourth = doc.text().line_to_char(3 * 42);
    struct Case {
        uint64_t caret;
        size_t selected;
    } cases[] = {{fourth - 10, 2}, {fourth, 3}, {0, 0}};
    for (const Case& c : cases) {
        doc.set_selection(c.caret, c.caret);
        doc.scroll_y = 0;
        app.open_symbol_picker();
        ASSERT_TRUE(app.quick_open.symbols);
        ASSERT_EQ(app.quick_open.symbols->entries.size(), 5u);
        EXPECT_EQ(app.quick_open.selected, c.selected) << c.caret;
        app.close_quick_open();
        // Closing undoes the preview.
        EXPECT_EQ(doc.scroll_y, 0) << c.caret;
    }

    doc.set_selection(0, 0);
    app.open_symbol_picker();
    app.quick_open_move(1);
    app.quick_open_move(1);
    EXPECT_EQ(app.quick_open.selected, 2u);
    EXPECT_GT(doc.scroll_y, 0);
    // Typing ranks by name and puts the selection on the first row.
    type_query("@f4");
    ASSERT_EQ(app.quick_open.results, (std::vector<uint64_t>{4}));
    EXPECT_EQ(app.quick_open.selected, 0u);
    app.quick_open_accept();
    // The jump stays and the name is selected.
    EXPECT_GT(doc.scroll_y, 0);
    EXPECT_EQ(doc.primary_anchor, doc.text().line_to_char(4 * 42) + 4);
    EXPECT_EQ(doc.primary_head, doc.primary_anchor + 2);
}

TEST_F(QuickOpen, SymbolModeListsNothingWithoutATabOrForALargeDocument) {
    type_query("@");
    EXPECT_FALSE(app.quick_open.symbols);
    EXPECT_TRUE(app.quick_open.results.empty());

    const fs::path big = file("big.c", "int main() {}\n");
    editor::Document large = editor::Document::new_document(
        ++app.documents.last_id, editor::DocumentText(editor::test::open_large(big)));
    large.path = big;
    app.documents.documents.push_back(std::move(large));
    app.documents.active = app.documents.documents.size() - 1;
    ASSERT_TRUE(app.active_document()->text().is_large());
    type_query("@");
    ASSERT_TRUE(app.quick_open.symbols);
    EXPECT_TRUE(app.quick_open.symbols->too_large);
    EXPECT_TRUE(app.quick_open.results.empty());
}

TEST_F(QuickOpen, MovingStopsAtEitherEndAndKeepsTheRowInView) {
    for (int i = 0; i < 40; ++i)
        file("f" + std::to_string(100 + i) + ".txt");
    app.open_quick_open();
    settle();
    ASSERT_EQ(app.quick_open.results.size(), 40u);
    app.quick_open_move(-1);
    EXPECT_EQ(app.quick_open.selected, 0u);
    for (int i = 0; i < 45; ++i)
        app.quick_open_move(1);
    EXPECT_EQ(app.quick_open.selected, 39u);
    // The list shows about ten rows: scrolled so that the last one shows.
    EXPECT_GT(app.quick_open.scroll, 24.0f * 25);
    EXPECT_LE(app.quick_open.scroll, 24.0f * 39);
    // Typing goes back to the first row.
    type_query("f1");
    EXPECT_EQ(app.quick_open.selected, 0u);
    EXPECT_EQ(app.quick_open.scroll, 0);
}

TEST_F(QuickOpen, ANewIndexVersionKeepsTheSelectedFileAndTheScroll) {
    for (int i = 0; i < 60; ++i)
        file("m" + std::to_string(100 + i) + ".txt");
    // Ctrl+P and a window event of the scan.
    app.open_quick_open();
    EXPECT_TRUE(app.quick_open.index_state.scan_receiver);
    settle();
    ASSERT_EQ(app.quick_open.results.size(), 60u);
    for (int i = 0; i < 30; ++i)
        app.quick_open_move(1);
    const std::string selected = row_path(30);
    const float scroll = app.quick_open.scroll;
    ASSERT_GT(scroll, 0);
    // A file that sorts last: the selected row and the scroll stay.
    workspace::refresh_file_index_entry(app.quick_open.index_state, {{file("z999.txt").native()}, false});
    settle();
    ASSERT_EQ(app.quick_open.results.size(), 61u);
    EXPECT_EQ(app.quick_open.selected, 30u);
    EXPECT_EQ(app.quick_open.scroll, scroll);
    // A file that sorts first: every entry id moves by one, and the
    // selection follows its file, still in view.
    workspace::refresh_file_index_entry(app.quick_open.index_state, {{file("a000.txt").native()}, false});
    settle();
    ASSERT_EQ(app.quick_open.results.size(), 62u);
    EXPECT_EQ(row_path(app.quick_open.selected), selected);
    EXPECT_EQ(app.quick_open.selected, 31u);
    EXPECT_GE(app.quick_open.scroll, scroll);
    EXPECT_LE(app.quick_open.scroll, 31 * 24.0f);
}

TEST_F(QuickOpen, AnEmptyQueryListsRecentFilesFirstAndAtMost200Rows) {
    for (int i = 0; i < 250; ++i)
        file("f" + std::to_string(100 + i) + ".txt");
    open_document(app, "", root / "f105.txt");
    app.recent_paths = {root / "f105.txt", root / "f200.txt", "/elsewhere/x.txt", root / "f120.txt",
                        root / "gone.txt"};
    app.open_quick_open();
    settle();
    const auto& q = app.quick_open;
    ASSERT_EQ(q.results.size(), 200u);
    EXPECT_EQ(q.recent_count, 2u);
    EXPECT_EQ(row_path(0), "f200.txt");
    EXPECT_EQ(row_path(1), "f120.txt");
    // The rest in the index's order, without those two.
    EXPECT_EQ(row_path(2), "f100.txt");
    std::vector<std::string> paths = row_paths();
    EXPECT_EQ(std::ranges::count(paths, "f120.txt"), 1);
    // A name query has no recent section.
    type_query("f12");
    EXPECT_EQ(q.recent_count, 0u);
}

TEST_F(QuickOpen, AQueryOfAnyTextNeverBreaksIt) {
    file("main.c", "int main() {}\n");
    open_document(app, "int main() {}\n", root / "main.c");
    app.open_quick_open();
    settle();
    const std::string long_query(10'000, 'a');
    const std::string queries[] = {
        ":",
        "::",
        ":::",
        ":1:",
        "1:",
        std::string("\x01\x02\x7f\0x", 5),
        "\xff\xfe:3",
        long_query,
        long_query + ":12:7",
        ">" + long_query,
        "@" + long_query,
        "@\x01",
        ">\x1b",
        std::string(5000, ':'),
    };
    for (const std::string& query : queries) {
        app.open_quick_open();
        type_query(query);
        app.quick_open_move(1);
        app.quick_open_move(-1);
        app.quick_open_accept();
        app.close_quick_open();
    }
    EXPECT_EQ(app.documents.documents.size(), 1u);
}
