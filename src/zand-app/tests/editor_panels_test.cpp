// The two placeholders of the editor area: the welcome list with its key
// chips, and the message panel with its icon, elided message and buttons
// that become the window's panel buttons.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

// Draws one of the two placeholders into a canvas that logs its operations. The log is cleared
// before a draw, so the checks see that draw alone.
struct Panels : test::LoggedCanvasWindow {
    Panels() : LoggedCanvasWindow(1000, 700, 13) {}
    // The draw call takes no rectangle, so the area has to be in the layout before it runs.
    void welcome(const Rect& area) {
        app.layout.editor_area = area;
        ops.clear();
        draw_editor_welcome(app, *canvas);
    }
    void panel(const Rect& area, std::string_view text, std::span<const PanelButton> buttons) {
        app.layout.editor_area = area;
        ops.clear();
        draw_message_panel(app, *canvas, text, buttons);
    }
    const render::Color& slot(ThemeSlot n) const { return app.theme->color(n); }
    // Keeps the painting order, which the tests use to tell rows and buttons apart. The pointers
    // lead into ops, so they must not be used after another welcome() or panel() call.
    std::vector<const CanvasOp*> of(CanvasOp::Kind kind) const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == kind) out.push_back(&op);
        return out;
    }
    // This is also true for an empty log, so it means something only next to a check that
    // something was drawn.
    bool all_clipped_to(const Rect& area) const {
        return std::all_of(ops.begin(), ops.end(), [&](const CanvasOp& op) { return op.clip == area; });
    }
};

} // namespace

TEST(EditorWelcome, SevenRowsWithTheFirstBindingOfEachCommand) {
    Panels p;
    const Rect area{200, 40, 700, 600};
    p.welcome(area);
    const float small = p.app.fonts.ui_font_size_small;
    // The list is 280 px wide with seven rows of 36 px. In this area left is 200 + (700 - 280) / 2
    // = 410 and top is 40 + (600 - 252) / 2 = 214.
    const float left = std::round((area.width - 280) / 2 + area.x);
    const float top = std::round((area.height - 7 * 36) / 2 + area.y);

    std::vector<std::string> labels, chips;
    for (const CanvasOp* op : p.of(CanvasOp::Kind::Text)) {
        EXPECT_EQ(op->color, p.slot(ThemeSlot::TextSecondary));
        // Chips and labels share a colour, so the small font size is what tells them apart.
        if (op->size == small) {
            chips.push_back(op->text);
            // The chip's text ends 7 px before the list's right edge.
            EXPECT_FLOAT_EQ(op->rect.x + op->rect.width, left + 280 - 7) << op->text;
        } else {
            labels.push_back(op->text);
            EXPECT_EQ(op->rect.x, left + 32);
        }
    }
    // The texts come in painting order, so this checks the order of the rows too. A binding of two
    // strokes is one text in one chip.
    EXPECT_EQ(chips, (std::vector<std::string>{"Ctrl+O", "Ctrl+K Ctrl+O", "Ctrl+N", "Ctrl+P", "Ctrl+Shift+F",
                                               "Ctrl+B", "Ctrl+,"}));
    ASSERT_EQ(labels.size(), 7u);
    // Looked up through the same messages, so the check holds in whichever UI language is current.
    EXPECT_EQ(labels[0], i18n::format_message_current("editor-welcome-open-file", {}));
    EXPECT_EQ(labels[6], i18n::format_message_current("editor-welcome-settings", {}));

    // One chip a row, 36 px apart, flush with the list's right edge.
    std::vector<const CanvasOp*> fills = p.of(CanvasOp::Kind::Fill);
    ASSERT_EQ(fills.size(), 7u);
    for (size_t i = 0; i < fills.size(); ++i) {
        EXPECT_EQ(fills[i]->color, p.slot(ThemeSlot::PressedFill));
        // The 8 px centre a 20 px chip in its 36 px row: the first chip is at 214 + 8 = 222, the
        // next at 258.
        EXPECT_EQ(fills[i]->rect.y, std::round(top + 36 * float(i) + 8));
        EXPECT_FLOAT_EQ(fills[i]->rect.x + fills[i]->rect.width, left + 280);
        EXPECT_EQ(fills[i]->rect.height, 20);
    }
    // Seven icons: the magnifier is the only one made of a circle and a line.
    std::vector<const CanvasOp*> strokes = p.of(CanvasOp::Kind::Stroke);
    ASSERT_EQ(strokes.size(), 7u);
    // Index 4 is the fifth row, the one with Ctrl+Shift+F.
    EXPECT_EQ(strokes[4]->shapes.size(), 2u);
    EXPECT_TRUE(p.all_clipped_to(area));
}

TEST(EditorWelcome, NarrowAreaKeepsTheListCentredAndClipped) {
    Panels p;
    const Rect area{100, 50, 200, 400};
    p.welcome(area);
    const float left = std::round((area.width - 280) / 2 + area.x); // 40 px outside on each side
    // The list spans 60 to 340 while the area spans 100 to 300. It is neither shrunk nor pushed to
    // the area's edge, so the clip has to cut both sides.
    ASSERT_EQ(left, 60);
    std::vector<const CanvasOp*> fills = p.of(CanvasOp::Kind::Fill);
    ASSERT_FALSE(fills.empty());
    EXPECT_FLOAT_EQ(fills[0]->rect.x + fills[0]->rect.width, left + 280);
    EXPECT_EQ(p.of(CanvasOp::Kind::Text)[0]->rect.x, left + 32);
    EXPECT_TRUE(p.all_clipped_to(area));
}

TEST(MessagePanel, IconOnlyInAreasAtLeast200High) {
    // The two heights lie on either side of the limit, and 200 itself still gets the icon.
    for (float height : {200.0f, 199.0f}) {
        SCOPED_TRACE(height);
        Panels p;
        const Rect area{100, 60, 600, height};
        p.panel(area, "Reading", {});
        std::vector<const CanvasOp*> strokes = p.of(CanvasOp::Kind::Stroke);
        EXPECT_EQ(strokes.size(), height >= 200 ? 1u : 0u);
        if (!strokes.empty()) {
            EXPECT_EQ(strokes[0]->color, p.slot(ThemeSlot::TextDim));
        }
        // Icon (56) and message (20) centred as one block; the message alone
        // when the icon is left out.
        const float block = height >= 200 ? 76 : 20;
        // This is the top of the message's 20 px row. At height 200 it is round(62 + 60) + 56 =
        // 178; at 199 there is no icon to step over and round(89.5 + 60) gives 150.
        const float top = std::round((height - block) / 2 + area.y) + (height >= 200 ? 56 : 0);
        // The average of half the x-height and half the cap height, which is how far below the
        // middle of the row the text's y is expected.
        const float m = (p.app.ui_font_metrics.x_height + p.app.ui_font_metrics.cap_height) / 4;
        std::vector<const CanvasOp*> texts = p.of(CanvasOp::Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->rect.y, std::round(top + 10 + m));
        EXPECT_TRUE(p.all_clipped_to(area));
    }
}

TEST(MessagePanel, MessagesStayCentredAndLongOnesEndInAnEllipsis) {
    struct Case {
        std::string text;
        bool elided;
    };
    // The 400 letters are far wider than the 452 px that a 500 px area leaves for text.
    const Case cases[] = {{"short message", false}, {std::string(400, 'x'), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elided);
        Panels p;
        const Rect area{100, 60, 500, 400};
        p.panel(area, c.text, {});
        std::vector<const CanvasOp*> texts = p.of(CanvasOp::Kind::Text);
        ASSERT_EQ(texts.size(), 1u);
        const CanvasOp& shown = *texts[0];
        EXPECT_EQ(shown.text.ends_with("…"), c.elided);
        if (!c.elided) {
            EXPECT_EQ(shown.text, c.text);
        }
        EXPECT_LE(shown.rect.width, area.width - 48);
        // Centred by the width actually drawn, so a shortened message is placed by its shortened
        // width.
        EXPECT_EQ(shown.rect.x, std::round(area.x + area.width / 2 - shown.rect.width / 2));
    }
}

TEST(MessagePanel, ButtonsArePaintedRecordedAndPressed) {
    const std::array buttons{PanelButton{PanelAction::Retry, "Retry"},
                             PanelButton{PanelAction::RevealInFolder, "Reveal"}};
    struct Case {
        const char* what;
        std::optional<PanelAction> hovered;
    };
    for (Case c : {Case{"no hover", std::nullopt}, Case{"first hovered", PanelAction::Retry},
                   Case{"second hovered", PanelAction::RevealInFolder}}) {
        SCOPED_TRACE(c.what);
        Panels p;
        // The area comes from the real layout instead of made-up numbers, because the press
        // further down is resolved from a window point and must land on the drawn button.
        p.app.relayout();
        const Rect area = p.app.layout.editor_area;
        // The hover target has to be set before the draw, which reads it to add the overlay. Its
        // id is the action's value, the same id that the recorded button rectangles carry.
        if (c.hovered)
            p.app.frame.hover_target = {PointerTargetKind::MessagePanelButton, uint64_t(*c.hovered)};
        p.panel(area, "Couldn’t read the file", buttons);

        const std::vector<HitRect>& hits = p.app.hits.message_panel;
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].id, uint8_t(PanelAction::Retry));
        EXPECT_EQ(hits[1].id, uint8_t(PanelAction::RevealInFolder));
        EXPECT_EQ(hits[1].rect.x, hits[0].rect.x + hits[0].rect.width + 8);
        // The pair is centred as one row.
        const float total = hits[1].rect.x + hits[1].rect.width - hits[0].rect.x;
        // Positions are rounded to whole pixels, so the centre may be off by up to one.
        EXPECT_NEAR(hits[0].rect.x + total / 2, area.x + area.width / 2, 1);

        // Each button's face, then the hover overlay on the same rectangle.
        std::vector<std::pair<render::Color, Rect>> expected{{p.slot(ThemeSlot::AccentStrong), hits[0].rect}};
        // The whole list is compared in order: an overlay must follow its own button's face and
        // come before the next button's. Painted the other way round, the face would cover it.
        if (c.hovered == PanelAction::Retry) expected.push_back({p.slot(ThemeSlot::HoverFill), hits[0].rect});
        expected.push_back({p.slot(ThemeSlot::PressedFill), hits[1].rect});
        if (c.hovered == PanelAction::RevealInFolder)
            expected.push_back({p.slot(ThemeSlot::HoverFill), hits[1].rect});
        std::vector<std::pair<render::Color, Rect>> fills;
        for (const CanvasOp* op : p.of(CanvasOp::Kind::Fill))
            fills.push_back({op->color, op->rect});
        EXPECT_EQ(fills, expected);
        std::vector<const CanvasOp*> texts = p.of(CanvasOp::Kind::Text);
        // The message is painted first, so the button labels are texts 1 and 2.
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[1]->text, "Retry");
        EXPECT_EQ(texts[1]->color, p.slot(ThemeSlot::TextOnAccent));
        EXPECT_EQ(texts[1]->rect.x, hits[0].rect.x + 12);
        EXPECT_EQ(texts[2]->color, p.slot(ThemeSlot::Text));

        // A press on the second button runs its action: Show in Folder on a
        // file gone, with no program on PATH to open its folder.
        const float x = hits[1].rect.x + hits[1].rect.width / 2, y = hits[1].rect.y + hits[1].rect.height / 2;
        const WindowRegion region = p.app.window_region_at(x, y);
        EXPECT_EQ(region.kind, RegionKind::MessagePanelButton);
        // One empty directory serves twice: as a PATH without programs, and as the parent of a
        // file that was never created.
        test_support::TempDir empty;
        test_support::ScopedEnv path("PATH", empty.path().c_str());
        // The action needs a document with a path to work on. It is opened only now, after the
        // panel was drawn and the region found, and the region is passed on as it is.
        test::open_document(p.app, "", empty / "gone.txt");
        // Set before the press, because the notice is compared with its English text.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        p.app.press_region(region, x, y);
        EXPECT_EQ(p.app.notices.error.text, "Show in Folder failed: No such file or directory");
    }
}

TEST(MessagePanel, WithoutButtonsNoButtonIsLeftToPress) {
    Panels p;
    // Plants a button as if an earlier frame had left it. Drawing a panel without buttons must
    // empty the list, or a click at that spot would still run Retry.
    p.app.hits.message_panel = {{{300, 300, 80, 28}, uint8_t(PanelAction::Retry)}};
    p.panel({100, 60, 600, 400}, "Reading “big.log”…", {});
    EXPECT_TRUE(p.app.hits.message_panel.empty());
    EXPECT_TRUE(p.of(CanvasOp::Kind::Fill).empty());

    // Nor after a frame that shows no panel at all.
    p.app.hits.message_panel = {{{300, 300, 80, 28}, uint8_t(PanelAction::Retry)}};
    // A folder is set and no document has been opened, so the general draw call picks what to
    // show. The planted button must go here as well, although no message panel is drawn to replace
    // the list.
    p.app.folder = "/tmp";
    p.app.draw_editor_area_by_kind(*p.canvas);
    EXPECT_TRUE(p.app.hits.message_panel.empty());
}
