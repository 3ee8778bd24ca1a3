// The error notice box painted with fixed-advance fonts (5 px a char) and
// read back from the canvas's operation log and what it records.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr float UI_SIZE = 10;
// The editor area's right edge less the box's margin, and its top plus the
// gap.
constexpr float RIGHT = 892, TOP = 48;

// The editor area spans x 100 to 900 and y 40 to 640, and the box keeps 8 px from its right and
// top edges. Tests set the notice state by hand, call paint and search the logged operations by
// colour.
struct Notice : test::LoggedCanvasWindow {
    Notice() : LoggedCanvasWindow(1000, 700, UI_SIZE) {
        // The language is fixed because the button's width follows its label: "Open Settings" has
        // 13 characters, 65 px here.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.layout.editor_area = {100, 40, 800, 600};
    }
    void paint() {
        // Without the clear, text_in could find an operation of an earlier paint, with its older
        // opacity.
        ops.clear();
        app.draw_notices(*canvas);
    }
    const render::Color& slot(ThemeSlot n) const { return app.theme->color(n); }
    // Tells the label from the message by theme colour and gives the first match in paint order.
    // The pointer leads into ops, so the next paint makes it invalid: look the operation up again
    // afterwards.
    const CanvasOp* text_in(ThemeSlot colour) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.color == slot(colour)) return &op;
        return nullptr;
    }
    bool hover_fill() const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == slot(ThemeSlot::HoverFill)) return true;
        return false;
    }
    // The animation starts at the clock's present time, so build it before advancing the clock;
    // the advance is then the elapsed time.
    Animation started(std::chrono::milliseconds duration) { return {shell::monotonic_now(), duration}; }
};

} // namespace

TEST(NoticeBox, BoxMessageAndButton) {
    struct Case {
        const char* name;
        std::string message;
        bool action;
        float area_width;
        std::optional<float> width; // exact, else only bounded
    };
    std::string garbage;
    // Ten bytes repeated 300 times make 3000, past the 200 above which the elision is checked too.
    for (int i = 0; i < 300; ++i)
        garbage += "\xff\xfe\x01\x1b[31m\xe2\x80";
    // Widths are 5 px a character plus 50 px around the message: 12 × 5 + 50 = 110. The button
    // adds its 65 px label and 24 px more: 199.
    const Case cases[] = {
        {"no action, no button", "Save failed!", false, 800, 110},
        {"an action adds its button", "Tool missing", true, 800, 60 + 50 + 24 + 65},
        {"a long message is elided in the middle", std::string(1000, 'a') + "end", true, 800, {}},
        {"invalid UTF-8 and control chars", garbage, false, 800, {}},
        {"an area narrower than the box", "Save failed", true, 40, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Notice n;
        n.app.layout.editor_area.width = c.area_width;
        n.app.notices.error.text = c.message;
        n.app.notices.error.serial = 7;
        if (c.action) n.app.notices.error.action = NoticeAction{NoticeAction::OpenSettings{}};
        n.paint();
        ASSERT_TRUE(n.app.bars.notice);
        const NoticeLayout& layout = *n.app.bars.notice;
        const Rect& box = layout.box;
        EXPECT_EQ(box.y, TOP);
        EXPECT_EQ(box.height, 36);
        EXPECT_FLOAT_EQ(box.x + box.width, 100 + c.area_width - 8);
        if (c.width) {
            EXPECT_FLOAT_EQ(box.width, *c.width);
        }
        // For the 800 px area the limit is 764, while the long message's 1003 characters would
        // need 5015 px. The 40 px area is too small for this limit.
        if (c.area_width > 86 + 89) {
            EXPECT_LE(box.width, c.area_width - 36);
        }
        EXPECT_EQ(n.app.notices.painted, std::vector<uint64_t>{7});
        EXPECT_EQ(layout.has_button, c.action);
        const CanvasOp* label = n.text_in(ThemeSlot::Accent);
        EXPECT_EQ(label != nullptr, c.action);
        if (c.action) {
            // The 81 px are the 65 px label with 8 px on both sides. Starting 89 px from the box's
            // right edge leaves 8 px there, and 6 px above and below centre 24 in 36.
            EXPECT_EQ(layout.button, (Rect{box.x + box.width - 89, box.y + 6, 81, 24}));
            EXPECT_EQ(label->text, "Open Settings");
            EXPECT_EQ(label->rect.x, layout.button.x + 8);
        }
        if (c.area_width < 86 + 89) continue; // no room for the message
        const CanvasOp* message = n.text_in(ThemeSlot::Text);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->clip, box) << "the text stays inside its box";
        EXPECT_EQ(message->rect.x, box.x + 34);
        if (c.message.size() > 200) {
            const size_t dots = message->text.find("…");
            ASSERT_NE(dots, std::string::npos);
            EXPECT_GT(dots, 0u);
            // The ellipsis takes three bytes in UTF-8, so text must still follow at dots + 3.
            EXPECT_LT(dots + 3, message->text.size()) << "elided in the middle";
        }
    }
}

// The notice slides down 6 px while it fades in over 150 ms; the expired
// copy fades out in place over 110 ms, its button painted but not recorded
// and highlighted only while the pointer is over the notice button.
TEST(NoticeBox, ShowAnimationAndFadingCopy) {
    Notice n;
    n.app.notices.error.text = "Couldn’t save";
    n.app.notices.error.appear = n.started(150ms);
    struct Step {
        std::chrono::milliseconds at;
        float y, opacity;
    };
    // The advances add up to 75 and then 150 ms. Halfway, the box is 6 × 0.5³ = 0.75 px above its
    // place and the opacity is 1 - 0.5² = 0.75, so the slide and the fade follow different curves.
    for (const Step& s : {Step{75ms, TOP - 0.75f, 0.75f}, Step{75ms, TOP, 1}}) {
        n.shell.clock->advance(s.at);
        n.paint();
        ASSERT_TRUE(n.app.bars.notice);
        EXPECT_FLOAT_EQ(n.app.bars.notice->box.y, s.y);
        const CanvasOp* message = n.text_in(ThemeSlot::Text);
        ASSERT_NE(message, nullptr);
        EXPECT_FLOAT_EQ(message->opacity, s.opacity);
    }
    EXPECT_FLOAT_EQ(n.canvas->opacity, 1) << "restored";

    // With the live text gone, the closing copy is left to draw from its own text, animation and
    // label.
    n.app.notices.error.text.reset();
    n.app.notices.error.closing = ClosingErrorNotice{"Couldn’t save", n.started(110ms), "Open Settings"};
    n.shell.clock->advance(55ms);
    n.paint();
    EXPECT_FALSE(n.app.bars.notice) << "the copy cannot be pressed";
    const CanvasOp* label = n.text_in(ThemeSlot::Accent);
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->opacity, 0.75f);
    EXPECT_FALSE(n.hover_fill());
    // The clock stands still between the two paints, so the highlight comes from the hover target
    // alone.
    n.app.frame.hover_target = PointerTarget{PointerTargetKind::NoticeActionButton};
    n.paint();
    EXPECT_TRUE(n.hover_fill());
    EXPECT_EQ(n.text_in(ThemeSlot::Text)->rect.y, n.text_in(ThemeSlot::Accent)->rect.y)
        << "in place, on one row";
}
