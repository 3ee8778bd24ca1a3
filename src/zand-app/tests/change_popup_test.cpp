// The change popup over a hunk of the active document, painted through a
// logging canvas with fixed advances: its header and old lines, its toolbar
// records, where it opens, and that its model is built once per hunk.

#include "logged_canvas.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/change_popup_view.h"
#include "zand-app/git/changes.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-i18n/ui_language.h"
#include "zand-syntax/language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr float L = 20;
constexpr float GX = 40, TX = 80, TY = 30;
const char* const PATH = "/repo/notes.txt";

struct PopupWindow : test::LoggedCanvasWindow {
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    PopupWindow() : LoggedCanvasWindow(1000, 700, 13) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.fonts.editor_line_height = L;
        app.editor_char_width = 6;
        app.layout.editor_area = {GX, TY, 940, 600};
        app.layout.gutter = {GX, TY, 40, 600};
        app.layout.text_area = {TX, TY, 900, 600};
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += fmt::format("line {}\n", i);
        editor::Document doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(text));
        doc.path = PATH;
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;
        std::string head;
        for (int i = 0; i < 100; ++i)
            head += fmt::format("old {}\r\n", i);
        app.change_markers.head_texts[PATH] = std::make_shared<const std::string>(head);
    }
    ~PopupWindow() { i18n::set_current_ui_language(saved_language); }

    editor::Document& doc() { return app.documents.documents[0]; }
    // Opens the popup on hunk `index` of `hunks`, anchored at its new lines.
    void open(core::LineDiff hunks, size_t index) {
        const core::DiffHunk hunk = hunks[index];
        app.change_markers.hunks[doc().id] = git::ChangeHunks{std::move(hunks), doc().version(), 0};
        app.change_markers.popup = git::ChangePopup{hunk.new_start, hunk.new_end, doc().id, index};
    }
    void paint() {
        ops.clear();
        app.draw_hunk_popup(*canvas);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text) out.push_back(op.text);
        return out;
    }
    bool has(std::string_view text) const {
        std::vector<std::string> all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    std::vector<uint8_t> button_kinds() const {
        std::vector<uint8_t> out;
        for (const ChangePopupButton& b : app.change_popup_view.buttons)
            out.push_back(b.kind);
        return out;
    }
};

} // namespace

TEST(ChangePopup, HeaderAndOldLines) {
    struct Case {
        const char* what;
        core::DiffHunk hunk;
        std::optional<std::string> head_id;
        std::vector<std::string> shown;
        size_t old_rows;
        std::optional<std::string> more;
    };
    for (const Case& c : {
             Case{"added: the header only",
                  {3, 3, 3, 5},
                  "0123456789abcdef",
                  {"Added 2 lines", "Not in HEAD"},
                  0,
                  {}},
             Case{"deleted, no HEAD id", {3, 4, 3, 3}, {}, {"Deleted 1 line", "HEAD", "4"}, 1, {}},
             Case{"modified: the short id",
                  {3, 5, 3, 4},
                  "0123456789abcdef",
                  {"Modified 2 lines", "0123456", "4", "5"},
                  2,
                  {}},
             Case{"20 old lines: 14 rows",
                  {0, 20, 0, 1},
                  {},
                  {"Modified 20 lines", "1", "14"},
                  14,
                  "6 more lines not shown"},
         }) {
        PopupWindow p;
        p.app.change_markers.head_id = c.head_id;
        p.open({c.hunk}, 0);
        p.paint();
        ASSERT_TRUE(p.app.change_popup_view.shown) << c.what;
        for (const std::string& s : c.shown)
            EXPECT_TRUE(p.has(s)) << c.what << ": " << s;
        // The old line numbers, one per row, numbered from 1.
        EXPECT_FALSE(p.has(fmt::format("{}", c.hunk.old_start + c.old_rows + 1))) << c.what;
        size_t numbers = std::ranges::count_if(p.ops, [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Text && op.color == p.app.theme->color(ThemeSlot::LineNumber);
        });
        EXPECT_EQ(numbers, c.old_rows) << c.what;
        EXPECT_EQ(p.has(c.more.value_or("")), c.more.has_value()) << c.what;
        // Header rows, old rows and the more row.
        float rows = 2 + float(c.old_rows) + (c.more ? 1 : 0);
        EXPECT_EQ(p.app.change_popup_view.rect.height, rows * L - 2) << c.what;
        const ChangePopupModel& model = *p.app.change_popup_view.model;
        ASSERT_EQ(model.rows.size(), c.old_rows) << c.what;
        if (c.old_rows > 0) {
            std::string first = fmt::format("old {}", c.hunk.old_start);
            EXPECT_EQ(model.rows[0].chars, std::u32string(first.begin(), first.end()))
                << "CR LF ends a HEAD line";
        }
    }
}

TEST(ChangePopup, EndsOfTheHunkListDimTheirStep) {
    struct Case {
        size_t index;
        std::vector<uint8_t> recorded; // right to left
    };
    core::LineDiff hunks{{1, 2, 1, 2}, {10, 11, 10, 11}, {20, 21, 20, 21}};
    for (const Case& c : {Case{0, {4, 3, 2, 1}}, Case{1, {4, 3, 2, 1, 0}}, Case{2, {4, 3, 2, 0}}}) {
        PopupWindow p;
        p.open(hunks, c.index);
        p.paint();
        EXPECT_EQ(p.button_kinds(), c.recorded) << c.index;
        EXPECT_TRUE(p.has(fmt::format("{} / 3", c.index + 1)));
    }
    // A hovered button gets its background; a closed popup records nothing.
    PopupWindow p;
    p.open(hunks, 1);
    p.app.frame.hover_target = PointerTarget{PointerTargetKind::ChangePopupButton, 2, 0};
    p.paint();
    const ChangePopupButton& revert = p.app.change_popup_view.buttons[2];
    EXPECT_TRUE(std::ranges::any_of(p.ops, [&](const CanvasOp& op) {
        return op.kind == CanvasOp::Kind::Fill && op.rect == revert.rect &&
               op.color == p.app.theme->color(ThemeSlot::HoverFill);
    }));
    p.app.change_markers.popup->hunk_index = 3;
    p.paint();
    EXPECT_FALSE(p.app.change_popup_view.shown);
    EXPECT_TRUE(p.app.change_popup_view.buttons.empty());
    EXPECT_TRUE(p.ops.empty());
}

TEST(ChangePopup, PlacedBelowAboveOrClampedAndWithinTheTextArea) {
    struct Case {
        const char* what;
        uint64_t first, end; // the anchor lines; two old lines: 4 rows
        float scroll = 0;
        float text_height = 600;
        float blame = 0;
        float text_width = 900;
        Rect expect; // width 0: at least the least width
    };
    const float x0 = GX + 2;
    for (const Case& c : {
             Case{"below the hunk", 5, 7, 0, 600, 0, 900, {x0, TY + 7 * L + 1, 0, 4 * L - 2}},
             Case{"scrolled", 15, 17, 10, 600, 0, 900, {x0, TY + 7 * L + 1, 0, 4 * L - 2}},
             Case{"near the bottom: above", 27, 29, 0, 600, 0, 900, {x0, TY + 23 * L + 1, 0, 4 * L - 2}},
             Case{"neither fits: clamped", 2, 4, 0, 100, 0, 900, {x0, TY + 1 * L + 1, 0, 4 * L - 2}},
             Case{"blame column", 5, 7, 0, 600, 176, 900, {x0 + 176, TY + 7 * L + 1, 0, 4 * L - 2}},
             Case{"narrow window", 5, 7, 0, 600, 0, 200, {x0, TY + 7 * L + 1, TX + 200 - 16 - x0, 4 * L - 2}},
         }) {
        PopupWindow p;
        p.doc().scroll_y = c.scroll;
        p.app.layout.text_area.height = c.text_height;
        p.app.layout.text_area.width = c.text_width;
        if (c.blame > 0) p.app.blame.shown.insert(p.doc().id);
        p.open({{0, 2, c.first, c.end}}, 0);
        p.paint();
        ASSERT_TRUE(p.app.change_popup_view.shown) << c.what;
        Rect got = p.app.change_popup_view.rect;
        EXPECT_EQ((Rect{got.x, got.y, 0, got.height}), (Rect{c.expect.x, c.expect.y, 0, c.expect.height}))
            << c.what;
        EXPECT_EQ(got.width, c.expect.width > 0 ? c.expect.width : std::max(got.width, 360.0f)) << c.what;
        // Nothing of the old lines strays past the box.
        for (const CanvasOp& op : p.ops) {
            if (op.kind != CanvasOp::Kind::Text || op.rect.x < TX) continue;
            EXPECT_LE(op.clip.x + op.clip.width, got.x + got.width) << c.what;
        }
    }
}

TEST(ChangePopup, TheModelIsBuiltOncePerHunkAndVersion) {
    PopupWindow p;
    p.open({{3, 5, 3, 4}}, 0);
    p.paint();
    p.paint();
    EXPECT_EQ(p.app.change_popup_view.model_builds, 1u);
    p.doc().set_language(syntax::LANGUAGES[0]);
    p.paint();
    EXPECT_EQ(p.app.change_popup_view.model_builds, 2u) << "a new version";
}

TEST(ChangePopup, LineRangeTextAndShortId) {
    struct Case {
        std::string_view text;
        uint64_t first, end;
        std::string expect;
    };
    for (const Case& c : {
             Case{"a\r\nb\nc", 1, 3, "b\nc"},
             Case{"a\r\nb\nc", 0, 1, "a\n"},
             Case{"a\rb\n", 0, 1, "a\rb\n"},
             Case{"a\nb\n", 2, 5, ""},
             Case{"a\nb\n", 1, 1, ""},
         })
        EXPECT_EQ(line_range_text(c.text, c.first, c.end), c.expect) << c.text << " " << c.first;
    git::ChangeMarkerState markers;
    EXPECT_EQ(short_head_id(markers), std::nullopt);
    markers.head_id = "abc";
    EXPECT_EQ(short_head_id(markers), "abc");
}
