// What the active tab shows: one kind for every tab, and for the tabs that
// hold two views the way each reader (painting, keys, pointer) takes them.

#include "zand-app/app/app.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/workspace/state/tab_shows.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-preview/table/delimited_table.h"
#include "zand-preview/table/table_sheet.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zand;
using namespace zand::app;

namespace {

// Puts the active tab into a chosen state by writing document fields directly, then checks how the
// app classifies it and how painting, keys and pointer lookup treat it. The fixture's open helpers
// append a document and make it active. Painting lays the window out, then logs the drawing
// operations for the checks to search. The first test covers classification alone; the others
// check what each reader does, and need a layout first because regions and presses go by position.
constexpr uint32_t W = 1280, H = 820;

struct Shows : test::LoggedCanvasWindow {
    Shows() : LoggedCanvasWindow(W, H, 13) { app.client_decorations = false; }
    editor::Document& open(std::optional<std::string> path, std::string text = "alpha,beta\n") {
        // The counter is raised before use, so ids do not repeat within one window.
        auto doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(text));
        // The path matters beyond the title: a.md and a.svg in the same preview mode count as
        // MarkdownPreview and Image. Without a path the document stays untitled.
        if (path) doc.path = std::filesystem::path(*path);
        return add(std::move(doc));
    }
    editor::Document& open_pending(std::string path) {
        return add(editor::Document::new_pending(++app.documents.last_id, path));
    }
    // The returned reference is to the element inside the list, so finish with it before adding
    // another document.
    editor::Document& add(editor::Document doc) {
        app.documents.documents.push_back(std::move(doc));
        // Taken after the push, so the size is at least 1 and the subtraction cannot wrap: the
        // first document gets index 0.
        app.documents.active = app.documents.documents.size() - 1;
        return app.documents.documents.back();
    }
    // A CSV file shown as its table alone, loaded from `csv`.
    editor::Document& open_table(const char* csv) {
        editor::Document& doc = open("/tmp/t.csv");
        doc.set_preview_mode(editor::PreviewMode::Preview);
        // The parsed sheet is stored as already loaded, so no loader has to run. The sheet comes
        // from `csv`, while the document's own text stays the default of open(). The preview is
        // dereferenced unchecked, so it must exist by this point.
        doc.table_preview->source = editor::TableLoaded{
            std::make_shared<const preview::TableWorkbook>(preview::parse_delimited_table(csv, doc.path))};
        return doc;
    }
    void paint() {
        // Without this, text logged by an earlier paint could satisfy painted_text.
        ops.clear();
        app.relayout();
        app.draw_editor_area_by_kind(*canvas);
    }
    // Matches the whole string of a single text operation; text drawn in several pieces is not
    // found.
    bool painted_text(const std::string& text) const {
        for (const render::CanvasOp& op : ops)
            if (op.kind == render::CanvasOp::Kind::Text && op.text == text) return true;
        return false;
    }
    void key(shell::NamedKey named) {
        shell::KeyEvent event;
        event.kind = shell::KeyEvent::Kind::Named;
        event.named = named;
        event.pressed = true;
        app.editor_tab_handle_key(event, false);
    }
};

} // namespace

TEST(TabShows, EachTabIsOneKind) {
    using editor::PreviewMode, editor::UnsupportedFile, editor::UnsupportedKind;
    struct Case {
        const char* what;
        std::function<void(Shows&)> tab;
        TabShows shows;
    };
    const Case cases[] = {
        {"no tab, no folder", [](Shows&) {}, TabShows::StartPage},
        {"no tab in a folder", [](Shows& s) { s.app.folder = "/tmp"; }, TabShows::Welcome},
        {"plain text", [](Shows& s) { s.open("/tmp/a.txt"); }, TabShows::Text},
        {"untitled text", [](Shows& s) { s.open(std::nullopt); }, TabShows::Text},
        {"a conflicted file: its text, the merge card over it",
         [](Shows& s) { s.open("/tmp/c.txt", "<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> b\n"); },
         TabShows::Text},
        {"Markdown beside its preview",
         [](Shows& s) { s.open("/tmp/a.md").set_preview_mode(PreviewMode::Split); }, TabShows::Text},
        {"a table beside its text",
         [](Shows& s) { s.open("/tmp/a.csv").set_preview_mode(PreviewMode::Split); }, TabShows::Text},
        {"Markdown preview alone",
         [](Shows& s) { s.open("/tmp/a.md").set_preview_mode(PreviewMode::Preview); },
         TabShows::MarkdownPreview},
        {"SVG image alone", [](Shows& s) { s.open("/tmp/a.svg").set_preview_mode(PreviewMode::Preview); },
         TabShows::Image},
        {"an image file",
         [](Shows& s) {
             editor::Document& d = s.open("/tmp/p.png");
             d.unsupported = UnsupportedFile{UnsupportedKind::Image, 0, {}};
             // A pending preview is enough: the tab counts as an image before any pixels are
             // there, as the workbook below counts as a table while loading.
             d.image_preview = editor::ImagePreviewPending{};
         },
         TabShows::Image},
        {"table alone", [](Shows& s) { s.open_table("1,2\n"); }, TabShows::Table},
        {"a workbook: a placeholder showing its table",
         [](Shows& s) {
             editor::Document& d = s.open("/tmp/w.xlsx");
             d.unsupported = UnsupportedFile{UnsupportedKind::Workbook, 0, {}};
             d.table_preview = editor::TablePreview{editor::TableLoading{}, 0, {}};
         },
         TabShows::Table},
        {"a binary file",
         [](Shows& s) {
             s.open("/tmp/a.bin").unsupported = UnsupportedFile{UnsupportedKind::Binary, 9, {}};
         },
         TabShows::Placeholder},
        {"still being read", [](Shows& s) { s.open_pending("/tmp/big.log"); }, TabShows::Reading},
        {"still being read, its Markdown preview chosen",
         [](Shows& s) { s.open_pending("/tmp/big.md").set_preview_mode(PreviewMode::Preview); },
         TabShows::MarkdownPreviewReading},
        {"a comparison",
         [](Shows& s) { s.open(std::nullopt).diff_tab = std::make_unique<editor::DiffTabState>(); },
         TabShows::Diff},
        {"a comparison of a Markdown file",
         [](Shows& s) { s.open("/tmp/a.md").diff_tab = std::make_unique<editor::DiffTabState>(); },
         TabShows::Diff},
        {"the history log", [](Shows& s) { s.open(std::nullopt).log_tab = std::make_unique<GitLogTab>(); },
         TabShows::HistoryLog},
        {"a table alone in a history tab",
         [](Shows& s) { s.open_table("1,2\n").log_tab = std::make_unique<GitLogTab>(); },
         TabShows::TableOverHistoryLog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, since the first two depend on having no documents and the
        // rest on the one just added being active.
        Shows s;
        c.tab(s);
        EXPECT_EQ(s.app.active_tab_shows(), c.shows);
    }
}

// A table alone in a history tab: the table is painted and takes the keys
// it can use; the keys it declines and the details pane are the log's.
TEST(TabShows, ATableOverTheHistoryLogIsTheTableFirst) {
    for (const char* csv : {"1,2\n3,4\n", ""}) {
        SCOPED_TRACE(csv);
        Shows s;
        editor::Document& doc = s.open_table(csv);
        auto log = std::make_unique<GitLogTab>();
        // One row gives the log something to select when the arrow key reaches it.
        log->log.rows.push_back(git::GitLogCommit{});
        // Taken before the move; it stays valid because moving the unique_ptr hands over the same
        // object.
        GitLogTab& tab = *log;
        doc.log_tab = std::move(log);
        s.app.focus = Focus::Editor;
        s.paint();
        if (*csv) {
            EXPECT_TRUE(s.app.table_cursor.layout) << "the table is painted";
        }
        // An empty sheet has no cell to move to: the log selects its row.
        s.key(shell::NamedKey::ArrowDown);
        // For "1,2\n3,4\n" the first char is '1', so the log must have no selection; for "" it is
        // the terminator, so the log must have one.
        EXPECT_EQ(tab.selected.has_value(), !*csv);
        const render::Rect pane = s.app.log_details_pane();
        // The centre of an empty pane would prove nothing about the region there, so stop here if
        // it has no width.
        ASSERT_GT(pane.width, 0);
        EXPECT_EQ(s.app.window_region_at(pane.x + pane.width / 2, pane.y + pane.height / 2).kind,
                  RegionKind::LogDetails);
    }
}

// A Markdown preview chosen while its file is read: the reading panel is
// painted, the pointer finds the preview over the editor area, and a press
// there places no caret in the text.
TEST(TabShows, APreviewChosenWhileReadingPaintsTheReadingPanel) {
    Shows s;
    s.open_pending("/tmp/big.md").set_preview_mode(editor::PreviewMode::Preview);
    s.paint();
    // The expected text is built from the same message in the current language, with the file name
    // alone rather than its path.
    EXPECT_TRUE(s.painted_text(i18n::format_message_current(
        "editor-reading", i18n::MessageArgs().set("name", std::string_view("big.md")))));
    const render::Rect area = s.app.layout.editor_area;
    const float x = area.x + area.width / 2, y = area.y + area.height / 2;
    EXPECT_EQ(s.app.window_region_at(x, y).kind, RegionKind::PreviewPane);
    s.app.editor_press(x, y);
    EXPECT_EQ(s.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
    // Without the preview the file being read takes the press in its text.
    Shows plain;
    // Shows that the check above is not passing merely because presses here do nothing: the same
    // point, in a window of the same size, does start a drag.
    plain.open_pending("/tmp/big.log");
    // Nothing is painted in this window, so the layout the press relies on is made here.
    plain.app.relayout();
    plain.app.editor_press(x, y);
    EXPECT_NE(plain.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
}
