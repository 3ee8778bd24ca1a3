// The editor hint's bubble beside the caret, painted through a logging
// canvas with fixed advances and the fake clock: where it goes, where its
// pointer sits, when it is hidden, and how it fades in and out.

#include "logged_canvas.h"
#include "zand-app/app/app.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr float L = 20;
constexpr Rect AREA{40, 30, 600, 400};
constexpr float TX = 80;
// Line 10 is 99 chars long; the lines before it 7.
constexpr uint64_t LINE_CHARS = 8;

struct Hint : test::LoggedCanvasWindow {
    Hint() : LoggedCanvasWindow(1000, 700, 13) {
        app.fonts.editor_line_height = L;
        app.editor_char_width = 6;
        app.layout.editor_area = AREA;
        app.layout.gutter = {AREA.x, AREA.y, TX - AREA.x, AREA.height};
        app.layout.text_area = {TX, AREA.y, AREA.x + AREA.width - TX, AREA.height};
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += i == 10 ? std::string(99, 'a') + "\n" : "line xx\n";
        app.documents.documents.push_back(
            editor::Document::new_document(++app.documents.last_id, platform::Rope(text)));
        app.documents.active = 0;
    }
    static uint64_t offset(uint64_t line, uint64_t column) { return line * LINE_CHARS + column; }
    void show(std::string text, uint64_t at) {
        app.show_editor_hint(std::move(text));
        app.notices.hint.anchor = at;
    }
    void paint() {
        ops.clear();
        app.draw_caret_hint(*canvas);
    }
    const CanvasOp* card() const {
        auto it = std::ranges::find_if(ops, [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Fill && op.radius == 8 &&
                   op.color == app.theme->color(ThemeSlot::PopupBackground);
        });
        return it == ops.end() ? nullptr : &*it;
    }
    const CanvasOp* pointer_edges() const {
        auto it =
            std::ranges::find_if(ops, [](const CanvasOp& op) { return op.kind == CanvasOp::Kind::Stroke; });
        return it == ops.end() ? nullptr : &*it;
    }
};

} // namespace

TEST(CaretHint, PlacedBesideTheCaretWithItsPointerInside) {
    struct Case {
        const char* what;
        const char* text;
        uint64_t line, column;
        float gutter = TX - AREA.x;
        bool below;
        // Where the box's left or right end must be, and how far the tip
        // sits from the caret (+6) or from the box's left or right end.
        enum Tip { AtCaret, LeftEnd, RightEnd } tip;
    };
    for (const Case& c : {
             Case{"near the top: below the line", "No usages", 0, 0, TX - AREA.x, true, Case::AtCaret},
             Case{"mid-view: above the line", "No usages", 10, 0, TX - AREA.x, false, Case::AtCaret},
             Case{"near the right edge", "No usages", 10, 90, TX - AREA.x, false, Case::RightEnd},
             Case{"at the area's left edge", "No usages", 10, 0, 0, false, Case::LeftEnd},
             Case{"an empty text: the tip at the left end", "", 10, 0, TX - AREA.x, false, Case::LeftEnd},
         }) {
        Hint h;
        h.app.layout.text_area.x = AREA.x + c.gutter;
        h.app.layout.text_area.width = AREA.width - c.gutter;
        h.show(c.text, Hint::offset(c.line, c.column));
        h.shell.clock->advance(200ms);
        h.paint();
        const CanvasOp* card = h.card();
        const CanvasOp* edges = h.pointer_edges();
        ASSERT_TRUE(card && edges) << c.what;
        const Rect& box = card->rect;
        const float caret_x = h.app.layout.text_area.x + 8 + float(c.column) * 6;
        const float line_top = AREA.y + float(c.line) * L;
        EXPECT_EQ(box.height, 34) << c.what;
        EXPECT_EQ(box.y, c.below ? line_top + L + 8 : line_top - 42) << c.what;
        EXPECT_GE(box.x, AREA.x + 8) << c.what;
        EXPECT_LE(box.x + box.width, AREA.x + AREA.width - 20 + 0.5f) << c.what; // x is rounded
        // The first edge runs from the base's left end to the tip.
        const render::LineGeometry& edge = edges->shapes[0].line;
        EXPECT_EQ(edge.y0, c.below ? box.y : box.y + 34) << c.what;
        EXPECT_EQ(edge.y1, c.below ? box.y - 6 : box.y + 40) << c.what;
        switch (c.tip) {
        case Case::AtCaret:
            EXPECT_EQ(edge.x1, caret_x + 6) << c.what;
            break;
        case Case::LeftEnd:
            EXPECT_EQ(edge.x1, box.x + 16) << c.what;
            break;
        case Case::RightEnd:
            EXPECT_NEAR(box.x + box.width, AREA.x + AREA.width - 20, 0.5) << c.what;
            EXPECT_EQ(edge.x1, std::round(box.x + box.width - 16)) << c.what;
            break;
        }
        auto text =
            std::ranges::find_if(h.ops, [](const CanvasOp& op) { return op.kind == CanvasOp::Kind::Text; });
        if (*c.text) {
            ASSERT_NE(text, h.ops.end()) << c.what;
            EXPECT_EQ(text->rect.x, box.x + 14) << c.what;
            EXPECT_EQ(text->color, h.app.theme->color(ThemeSlot::Text)) << c.what;
        }
    }
}

TEST(CaretHint, HiddenWhenTheLineIsOutOfViewOrTheTabIsAnother) {
    Hint h;
    h.show("No usages", Hint::offset(10, 0));
    h.shell.clock->advance(200ms);
    h.paint();
    ASSERT_TRUE(h.card());
    for (float scroll : {11.0f, 10.5f, -1.0f}) {
        // 10.5: the line is cut at the area's top; -1 is read as 0, the line
        // in view again.
        h.app.documents.documents[0].scroll_y = scroll;
        h.paint();
        EXPECT_EQ(h.card() != nullptr, scroll < 0) << scroll;
    }
    h.app.documents.documents.push_back(
        editor::Document::new_document(++h.app.documents.last_id, platform::Rope("x")));
    h.app.documents.active = 1;
    h.paint();
    EXPECT_TRUE(h.ops.empty());
    EXPECT_TRUE(h.app.notices.hint.text) << "another tab keeps the hint";
}

TEST(CaretHint, FadesInMovingAwayFromTheLineAndFadesOut) {
    Hint h;
    h.app.focus = Focus::FileTree; // no caret blink deadline
    h.show("No usages", Hint::offset(10, 0));
    const float rest_y = AREA.y + 10 * L - 42;
    struct Step {
        std::chrono::milliseconds advance;
        bool expire; // lets the hint's 3 s run out first
        float opacity, y;
    };
    for (const Step& s : {
             Step{15ms, false, 1 - 0.9f * 0.9f, rest_y + 2}, // 3 × 0.9³ px lower, rounded
             Step{135ms, false, 1, rest_y},
             Step{2860ms, true, 1, rest_y},
             Step{55ms, false, 0.75f, rest_y},
         }) {
        h.shell.clock->advance(s.advance);
        if (s.expire) (void)h.app.before_wait();
        h.paint();
        const CanvasOp* card = h.card();
        ASSERT_TRUE(card) << s.advance.count();
        EXPECT_NEAR(card->opacity, s.opacity, 1e-4) << s.advance.count();
        EXPECT_EQ(card->rect.y, s.y) << s.advance.count();
    }
    ASSERT_TRUE(h.app.notices.hint.closing);
}
