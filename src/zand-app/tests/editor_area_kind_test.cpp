// The editor area by what the active tab holds: which view fills it, the
// message panels' texts and buttons, and the split preview pane's frame.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-preview/image/rgba_image.h"
#include "zand-preview/table/delimited_table.h"
#include "zand-preview/table/table_sheet.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

// Both windows of a split and every single one below are this size, so rectangles within a test
// come from one layout and can be compared exactly.
constexpr uint32_t W = 1280, H = 820;

// A window with fonts of fixed advances and a canvas that logs what it
// paints.
struct Area : test::LoggedCanvasWindow {
    Area() : LoggedCanvasWindow(W, H, 13) { app.client_decorations = false; }
    // Appends a tab with a fresh id and makes it the active one. The text comes from the argument
    // and the path is only assigned, so the /tmp names below need not exist. The reference points
    // into the document list: use it before opening another tab.
    editor::Document& open(std::string path, std::string text = "alpha,beta\n") {
        auto doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(text));
        doc.path = std::filesystem::path(path);
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        return app.documents.documents.back();
    }
    // Clears the log first, so the checks see one frame only. The relayout has to come before the
    // drawing, because tests change the preview mode or the active tab after the window is built,
    // and the split rectangles depend on that.
    void paint() {
        ops.clear();
        app.relayout();
        app.draw_editor_area_by_kind(*canvas);
    }
    // The last document in the list, which is the active one only as long as open() was the latest
    // change to the tabs.
    editor::Document& doc() { return app.documents.documents.back(); }
    const render::Color& slot(ThemeSlot n) const { return app.theme->color(n); }
};

// Casts the actions to the byte type of HitRect::id, so that an expected row of buttons compares
// directly with the ids read back from the hits.
std::vector<uint8_t> kinds(std::initializer_list<PanelAction> list) {
    std::vector<uint8_t> out;
    for (PanelAction k : list)
        out.push_back(uint8_t(k));
    return out;
}

} // namespace

// Each case prepares a fresh window, paints one frame and checks two things: that one text
// operation equals the message, and that the panel's hits carry the expected buttons in order. The
// messages of unsupported files come from their own fmt(), so those cases tie the panel to the
// formatter, not to fixed wording.
TEST(EditorArea, MessagePanelsByTabKind) {
    using K = PanelAction;
    using editor::UnsupportedFile, editor::UnsupportedKind;
    struct Case {
        const char* what;
        std::function<void(Area&)> setup;
        std::string text;
        std::vector<uint8_t> buttons;
    };
    // The returned closure keeps its own copy of the file, since it runs from the case list long
    // after this parameter is gone.
    auto unsupported = [](UnsupportedFile file) {
        return [file](Area& a) { a.open("/tmp/file.bin").unsupported = file; };
    };
    const UnsupportedFile binary{UnsupportedKind::Binary, 2048, {}};
    // Widened before the shift: 6 << 30 is 6,442,450,944, which does not fit in 32 bits.
    const UnsupportedFile large{UnsupportedKind::TooLarge, uint64_t(6) << 30, {}};
    const UnsupportedFile unreadable{UnsupportedKind::Unreadable, 0, "Permission denied"};
    const UnsupportedFile image{UnsupportedKind::Image, 0, {}};
    const std::vector<Case> cases = {
        {"failed image",
         [](Area& a) { a.open("/tmp/p.png").image_preview = editor::ImagePreviewFailed{"bad header"}; },
         "Couldn’t show the preview: bad header", kinds({K::ShowSource})},
        {"binary", unsupported(binary), binary.fmt(),
         kinds({K::OpenAnyway, K::OpenWithDefaultApp, K::RevealInFolder})},
        {"too large", unsupported(large), large.fmt(), kinds({K::OpenWithDefaultApp, K::RevealInFolder})},
        {"unreadable", unsupported(unreadable), unreadable.fmt(), kinds({K::Retry, K::RevealInFolder})},
        {"image placeholder", unsupported(image), image.fmt(), kinds({K::Retry, K::RevealInFolder})},
        {"failed table",
         [](Area& a) {
             // The mode is set first because the next line writes through table_preview, which
             // must exist by then.
             a.open("/tmp/t.csv").set_preview_mode(editor::PreviewMode::Preview);
             a.doc().table_preview->source = editor::TableFailed{"row 3"};
         },
         "Couldn’t show the preview: row 3", kinds({K::ShowSource})},
        {"failed workbook",
         [](Area& a) {
             editor::Document& d = a.open("/tmp/w.xlsx");
             // Both states are set on purpose: the table's failure has to win over the unsupported
             // panel, with Retry in place of the ShowSource a failed CSV offers.
             d.unsupported = UnsupportedFile{UnsupportedKind::Workbook, 0, {}};
             d.table_preview = editor::TablePreview{editor::TableFailed{"zip"}, 0, {}};
         },
         "Couldn’t show the preview: zip", kinds({K::Retry, K::OpenWithDefaultApp})},
        {"still reading",
         [](Area& a) {
             // A pending document is not made by open(), so it is added and activated by hand. The
             // expected message shows just the file name, not the whole path.
             a.app.documents.documents.push_back(
                 editor::Document::new_pending(++a.app.documents.last_id, "/tmp/big.log"));
             a.app.documents.active = a.app.documents.documents.size() - 1;
         },
         "Reading “big.log”…",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Area a;
        c.setup(a);
        a.paint();
        bool shown = false;
        for (const CanvasOp& op : a.ops)
            shown = shown || (op.kind == CanvasOp::Kind::Text && op.text == c.text);
        EXPECT_TRUE(shown);
        // Compared as a whole list, so a missing, extra or reordered button fails, and the pending
        // case proves that no button is there.
        std::vector<uint8_t> buttons;
        for (const HitRect& hit : a.app.hits.message_panel)
            buttons.push_back(hit.id);
        EXPECT_EQ(buttons, c.buttons);
    }
}

// Nothing delivers a result here, so the SVG and the CSV both stay loading. The log must be quite
// empty: not even a background fill is allowed.
TEST(EditorArea, LoadingPreviewsLeaveTheAreaEmpty) {
    for (bool image : {true, false}) {
        SCOPED_TRACE(image);
        Area a;
        if (image)
            a.open("/tmp/a.svg").set_preview_mode(editor::PreviewMode::Preview);
        else
            a.open("/tmp/a.csv").set_preview_mode(editor::PreviewMode::Preview);
        a.paint();
        EXPECT_TRUE(a.ops.empty());
    }
}

TEST(EditorArea, TableFillsTheAreaUnlessSplit) {
    // Parses text from memory, so the tables are ready without any reading job.
    auto loaded = [] {
        return editor::TableLoaded{std::make_shared<const preview::TableWorkbook>(
            preview::parse_delimited_table("alpha,beta\n", std::filesystem::path("/tmp/t.csv")))};
    };
    Area whole;
    whole.open("/tmp/t.csv").set_preview_mode(editor::PreviewMode::Preview);
    whole.doc().table_preview->source = loaded();
    whole.paint();
    // Stops the test here on failure, as the next line dereferences the layout.
    ASSERT_TRUE(whole.app.table_cursor.layout);
    EXPECT_EQ(whole.app.table_cursor.layout->pane, whole.app.layout.editor_area);
    EXPECT_EQ(whole.app.layout.split_preview.width, 0);

    Area split;
    split.open("/tmp/other.txt");
    // Opened last, so the CSV is the active tab and the one doc() returns, with the text tab
    // behind it.
    split.open("/tmp/t.csv").set_preview_mode(editor::PreviewMode::Split);
    split.doc().table_preview->source = loaded();
    split.paint();
    // Without this, two empty rectangles could match below and prove nothing.
    ASSERT_GT(split.app.layout.split_preview.width, 0);
    EXPECT_TRUE(split.app.hits.message_panel.empty()); // the text editor keeps the area
    ASSERT_TRUE(split.app.table_cursor.layout);
    EXPECT_EQ(split.app.table_cursor.layout->pane, split.app.layout.split_preview);
}

TEST(EditorArea, MarkdownPreviewFillsTheAreaOrThePane) {
    Area preview;
    preview.open("/tmp/r.md", "# alpha\n").set_preview_mode(editor::PreviewMode::Preview);
    preview.paint();
    EXPECT_EQ(preview.app.previews->markdown_preview.viewport, preview.app.layout.editor_area);

    Area split;
    split.open("/tmp/r.md", "# alpha\n").set_preview_mode(editor::PreviewMode::Split);
    split.paint();
    ASSERT_GT(split.app.layout.split_preview.width, 0);
    EXPECT_EQ(split.app.previews->markdown_preview.viewport, split.app.layout.split_preview);
}

// Three cases: dragged with the pointer elsewhere, hovered without a drag, and neither. The first
// shows that the accent does not depend on the pointer staying over the divider.
TEST(EditorArea, DividerStaysAccentWhileDragged) {
    struct Case {
        PointerDrag::Kind drag;
        bool pointer_on_divider;
        ThemeSlot colour;
    };
    for (Case c : {Case{PointerDrag::Kind::PreviewSplit, false, ThemeSlot::Accent},
                   Case{PointerDrag::Kind::None, true, ThemeSlot::Accent},
                   Case{PointerDrag::Kind::None, false, ThemeSlot::Divider}}) {
        SCOPED_TRACE(std::to_string(int(c.drag)) + " " + std::to_string(c.pointer_on_divider));
        Area a;
        a.open("/tmp/r.md").set_preview_mode(editor::PreviewMode::Split);
        // The divider's rectangle is read before paint(), so the split mode needs a layout of its
        // own first.
        a.app.relayout();
        a.app.input_state.pointer_drag.kind = c.drag;
        const Rect divider = a.app.layout.split_divider;
        a.app.frame.pointer_inside = true;
        a.app.frame.pointer_x = c.pointer_on_divider ? divider.x + 4 : 10;
        a.app.frame.pointer_y = c.pointer_on_divider ? divider.y + 40 : 400;
        a.paint();
        const Rect pane = a.app.layout.split_preview;
        bool line = false, face = false;
        for (const CanvasOp& op : a.ops) {
            if (op.kind != CanvasOp::Kind::Fill) continue;
            // The line is the one-pixel column just left of the pane: for a pane at x 700 it is at
            // 699. Plain assignment lets the last fill of that rectangle decide, which is the
            // colour left on top.
            if (op.rect == Rect{pane.x - 1, pane.y, 1, pane.height}) line = op.color == a.slot(c.colour);
            if (op.rect == pane) face = op.color == a.slot(ThemeSlot::EditorBackground);
        }
        EXPECT_TRUE(line);
        EXPECT_TRUE(face);
    }
}

// The pane shows the picture the split pane's job loaded for this tab, and
// the error of a newer version under it; another tab's shows nothing.
TEST(EditorArea, SvgPaneShowsItsOwnTabsPictureAndError) {
    // A 4 by 4 picture at four bytes a pixel, 64 bytes in all. With each byte 0xFF it is opaque
    // white, despite the variable's name.
    preview::RasterPreview red;
    red.format = preview::IMAGE_FORMAT_PNG;
    red.width = red.height = red.image.width = red.image.height = 4;
    red.image.pixels.assign(4 * 4 * 4, 0xFF);
    auto image = std::make_shared<const preview::PreviewImage>(std::move(red));
    for (bool own : {true, false}) {
        SCOPED_TRACE(own);
        Area a;
        editor::Document& d = a.open("/tmp/logo.svg");
        d.set_preview_mode(editor::PreviewMode::Split);
        // Ids are handed out upwards, so d.id + 1 belongs to no open tab. The version and image
        // are the same in both rounds, leaving the id alone to decide.
        a.app.previews->split_svg =
            SplitSvgPreview{true, own ? d.id : d.id + 1, true, d.version(), std::nullopt, std::nullopt, image};
        a.paint();
        EXPECT_EQ(a.app.previews->image_painted, own);
        EXPECT_EQ(bool(a.app.previews->rendered_preview), own);
        // The image stays in place, so the second frame has a picture and an error together.
        a.app.previews->split_svg.error = "bad path";
        a.paint();
        const Rect pane = a.app.layout.split_preview;
        ASSERT_GT(pane.width, 0);
        bool shown = false;
        for (const CanvasOp& op : a.ops)
            if (op.kind == CanvasOp::Kind::Text && op.text.starts_with("Couldn’t show the preview: bad")) {
                shown = true;
                EXPECT_EQ(op.color, a.slot(ThemeSlot::Error));
                EXPECT_EQ(op.rect.x, pane.x + 16);
                EXPECT_EQ(op.size, a.app.fonts.ui_font_size_small);
            }
        // The checks inside the loop run only on a match; this one catches a message that is
        // missing, or one shown for the other tab.
        EXPECT_EQ(shown, own);
    }
}

// No tab is opened and a folder is set. The expected row is looked up by its message key, so the
// test holds in whichever language is current.
TEST(EditorArea, WithoutATabTheWelcomeOrTheStartPage) {
    Area a;
    a.app.folder = "/tmp";
    a.paint();
    const std::string first_row = i18n::format_message_current("editor-welcome-open-file", {});
    EXPECT_TRUE(std::any_of(a.ops.begin(), a.ops.end(), [&](const CanvasOp& op) {
        return op.kind == CanvasOp::Kind::Text && op.text == first_row;
    }));
}

// The image pane's pixels live only while the pane is on screen: another
// tab, a preview of another kind or no tab at all lets them go.
TEST(EditorArea, TheImagePanesPixelsGoWithThePane) {
    preview::RasterPreview red;
    red.format = preview::IMAGE_FORMAT_PNG;
    red.width = red.height = red.image.width = red.image.height = 4;
    red.image.pixels.assign(4 * 4 * 4, 0xFF);
    auto image = std::make_shared<const preview::PreviewImage>(std::move(red));
    // Ways to leave the picture's tab. None removes its document, which still holds the image; the
    // last merely clears the active index. So the pixels must go because the pane is off screen,
    // not because the tab was closed.
    const std::vector<std::pair<const char*, std::function<void(Area&)>>> leaves = {
        {"a text tab", [](Area& a) { a.open("/tmp/notes.txt", "text\n"); }},
        {"a Markdown preview",
         [](Area& a) { a.open("/tmp/notes.md", "# Notes\n").set_preview_mode(editor::PreviewMode::Preview); }},
        {"a table tab",
         [](Area& a) {
             editor::Document& d = a.open("/tmp/data.csv");
             d.table_preview.emplace();
             d.set_preview_mode(editor::PreviewMode::Preview);
         }},
        {"no tab", [](Area& a) { a.app.documents.active.reset(); }},
    };
    for (const auto& [what, leave] : leaves) {
        Area a;
        a.app.folder = "/tmp";
        a.open("/tmp/pic.png").image_preview = editor::ImagePreviewReady{image};
        a.paint();
        // Were nothing held at this point, the final check would pass for the wrong reason.
        ASSERT_TRUE(a.app.previews->rendered_preview) << what;
        // A second frame with nothing changed, to show that painting does not drop the pixels by
        // itself.
        a.paint();
        EXPECT_TRUE(a.app.previews->rendered_preview) << what << ": kept while shown";
        leave(a);
        // Letting go is checked after a frame, not straight after the switch.
        a.paint();
        EXPECT_FALSE(a.app.previews->rendered_preview) << what;
    }
}
