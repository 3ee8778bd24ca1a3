// Files dropped on the window: typed into the terminal, copied into or shown
// in the tree folder under the pointer, or opened.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// A window whose sidebar shows the tree of a temporary folder, with the
// terminal panel below the editor.
struct Window {
    test_support::TempDir dir;
    fs::path root = fs::canonical(dir.path());
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() { place(); }
    // A copy lays the window out anew; each drop finds this layout.
    void place() {
        app.layout.sidebar = {0, 46, 200, 700};
        app.layout.file_tree = {0, 80, 200, 240};
        app.layout.editor_area = {200, 46, 800, 500};
        app.layout.terminal_panel = {200, 560, 800, 200};
    }
    // The middle of the row showing `path`.
    float row_y(const fs::path& path) const {
        const auto& rows = app.file_tree->rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].path() == path.native()) return 80 + float(i) * 24 + 12 - app.tree_view.scroll_y;
        ADD_FAILURE() << "no row for " << path;
        return 0;
    }
    // Below the last row: the folder itself.
    static constexpr float BELOW_ROWS = 315;
    void open_tree() {
        auto tree = workspace::FileTree::create(root.string());
        ASSERT_TRUE(tree.has_value());
        app.file_tree = std::move(*tree);
        app.folder = root;
    }
    void drop(const fs::path& path, float x, float y) {
        if (app.layout.sidebar.x >= 0) place();
        app.frame.pointer_x = x;
        app.frame.pointer_y = y;
        app.handle_window_event(FileDropped{path.native()});
    }
    // The file is the active tab.
    bool opened(const fs::path& path) const {
        const editor::Document* doc = app.active_document();
        return doc && doc->path == path;
    }
};

} // namespace

TEST(DropRouting, TheTerminalTakesTheNameOnlyWithATabOpen) {
    Window w;
    fs::path file = w.root / "it's here.txt";
    touch(file);
    w.app.hovered_file = file;
    w.app.needs_redraw = false;
    w.drop(file, 500, 600);
    EXPECT_FALSE(w.app.hovered_file);
    EXPECT_TRUE(w.app.needs_redraw);
    EXPECT_TRUE(w.opened(file));

    Window t;
    give_terminal_tabs(t.app, 1);
    connect_fake_helper(t.app);
    t.drop(file, 500, 600);
    EXPECT_EQ(sent_input(t.app), "'" + w.root.string() + "/it'\\''s here.txt' ");
    EXPECT_TRUE(t.app.documents.documents.empty());
}

TEST(DropRouting, OntoTheTreeAFileIsCopiedUnlessItIsAlreadyThere) {
    Window w;
    touch(w.root / "src" / "a.txt");
    touch(w.root / "docs" / "b.txt");
    fs::create_symlink(w.root / "src" / "a.txt", w.root / "docs" / "link");
    w.open_tree();

    // Onto another folder: copied there.
    w.drop(w.root / "src" / "a.txt", 100, w.row_y(w.root / "docs"));
    EXPECT_TRUE(fs::is_regular_file(w.root / "docs" / "a.txt"));
    EXPECT_TRUE(fs::exists(w.root / "src" / "a.txt"));
    // A link is compared and copied as its target.
    w.drop(w.root / "docs" / "link", 100, w.row_y(w.root / "docs"));
    EXPECT_TRUE(fs::is_regular_file(w.root / "docs" / "a 2.txt"));
    EXPECT_FALSE(fs::is_symlink(w.root / "docs" / "a 2.txt"));

    // Onto its own folder (here through the link): shown, the tree focused,
    // nothing copied.
    w.drop(w.root / "docs" / "link", 100, w.row_y(w.root / "src"));
    EXPECT_FALSE(fs::exists(w.root / "src" / "a 2.txt"));
    EXPECT_EQ(w.app.focus, Focus::FileTree);
    ASSERT_TRUE(w.app.file_tree->cursor);
    EXPECT_EQ(w.app.file_tree->rows[*w.app.file_tree->cursor].path(), (w.root / "src" / "a.txt").string());
    EXPECT_TRUE(w.app.documents.documents.empty());
}

TEST(DropRouting, AShownFileKeepsItsFoldersInView) {
    // Row 30 in a 240 px list: 30 × 24 = 720 px down.
    const struct {
        size_t depth;
        float scroll, expected;
    } cases[] = {
        {10, 1000, 624}, // above the view: four rows of context (40 % of 240 px)
        {3, 0, 504},     // below the view: on its bottom edge
        {3, 600, 600},   // in view with its three folders: stays
    };
    for (const auto& c : cases) {
        Window w;
        // Folders d0/d1/…, the file after 30 − depth siblings in the deepest.
        fs::path folder = w.root;
        for (size_t i = 0; i < c.depth; ++i)
            folder /= "d" + std::to_string(i);
        for (size_t i = c.depth; i < 30; ++i)
            touch(folder / ("f" + std::to_string(100 + i)));
        fs::path file = folder / "target.txt";
        touch(file);
        // Rows after it, so that the bottom of the list shows the folder's
        // rows whatever the scroll.
        for (size_t i = 0; i < 30; ++i)
            touch(folder / ("z" + std::to_string(100 + i)));
        w.open_tree();
        workspace::tree_reveal(*w.app.file_tree, (folder / "z100").native());
        workspace::tree_set_cursor(*w.app.file_tree, std::nullopt);
        w.app.tree_view.scroll_y = c.scroll;
        w.drop(file, 100, 308);
        ASSERT_TRUE(w.app.file_tree->cursor);
        ASSERT_EQ(*w.app.file_tree->cursor, 30u);
        EXPECT_FLOAT_EQ(w.app.tree_view.scroll_y, c.expected) << c.depth << " " << c.scroll;
    }
}

TEST(DropRouting, ElsewhereTheFileOpens) {
    Window w;
    fs::path file = w.root / "src" / "a.txt";
    touch(file);
    fs::create_directory(w.root / "docs");
    w.open_tree();
    // The sidebar on search or Git: no tree takes it.
    for (SidebarView panel : {SidebarView::Search, SidebarView::Commit}) {
        w.app.documents = {};
        w.app.sidebar.view = panel;
        w.drop(file, 100, 150);
        EXPECT_TRUE(w.opened(file));
        EXPECT_TRUE(fs::is_empty(w.root / "docs"));
    }
    // A hidden sidebar.
    w.app.documents = {};
    w.app.sidebar.view = SidebarView::Files;
    w.app.layout.sidebar = {-300, 46, 300, 700};
    w.drop(file, 100, 150);
    EXPECT_TRUE(w.opened(file));
    EXPECT_EQ(w.app.documents.documents.size(), 1u);
}

TEST(DropRouting, ANameThatIsNotUtf8KeepsItsBytes) {
    Window w;
    fs::path file = w.root / std::string("caf\xe9\xff.txt");
    touch(file);
    fs::create_directory(w.root / "elsewhere");
    w.open_tree();
    // Into the terminal, escaped byte for byte.
    give_terminal_tabs(w.app, 1);
    connect_fake_helper(w.app);
    w.drop(file, 500, 600);
    EXPECT_EQ(sent_input(w.app), "$'" + w.root.string() + "/caf\\xe9\\xff.txt' ");
    // Onto its own folder: found as it is.
    w.drop(file, 100, Window::BELOW_ROWS);
    ASSERT_TRUE(w.app.file_tree->cursor);
    EXPECT_EQ(w.app.file_tree->rows[*w.app.file_tree->cursor].path(), file.native());
    // A file gone meanwhile goes to the copy (which reports it) by the name it came with.
    w.drop(w.root / "gone\xff", 100, w.row_y(w.root / "elsewhere"));
    ASSERT_TRUE(w.app.notices.error.text);
    EXPECT_NE(w.app.notices.error.text->find("gone\uFFFD"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(w.root / "elsewhere"));
}
