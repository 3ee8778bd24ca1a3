// The confirmation dialog's card, its recorded rectangles and its open and
// close animation, painted with chars 5 px wide at the UI size 10 (4.5 at
// the small size 9) under the fake clock.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/paint/confirm_dialog.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr float UI_SIZE = 10;

struct Dialog : test::LoggedCanvasWindow {
    explicit Dialog(uint32_t w = 800, uint32_t h = 600) : LoggedCanvasWindow(w, h, UI_SIZE) {
        app.layout.window = {0, 0, float(w), float(h)};
    }
    void paint() {
        ops.clear();
        app.draw_popup_layer(*canvas);
    }
    const Rect& card() const { return app.closing_snapshots[OVERLAY_SLOT_CONFIRM].rect; }
    // The alpha of the backdrop over the whole window, if painted.
    std::optional<float> backdrop_alpha() const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect == app.layout.window)
                return op.color.a * op.opacity;
        return std::nullopt;
    }
    // The opacity of the card's frame drawn around its zooming image, the
    // last shadow painted.
    std::optional<float> card_opacity() const {
        std::optional<float> last;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Shadow) last = op.opacity;
        return last;
    }
    float full_backdrop() const { return app.theme->color(ThemeSlot::Scrim).a; }
};

ConfirmDialog question(std::string title, std::vector<DialogButton> buttons, std::string detail = "",
                       std::optional<std::string> check = std::nullopt) {
    ConfirmDialog d;
    d.title = std::move(title);
    d.detail = std::move(detail);
    d.buttons = std::move(buttons);
    d.check_label = std::move(check);
    return d;
}

std::string words(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += i ? " abcd" : "abcd";
    return out;
}

} // namespace

TEST(ConfirmDialog, CardButtonsAndCheckBoxAreLaidOut) {
    struct Case {
        const char* what;
        uint32_t w, h;
        ConfirmDialog dialog;
        Rect card;
        std::vector<Rect> buttons;
        std::optional<Rect> check;
    };
    const std::vector<Case> cases = {
        {"a 150 px window keeps the 160 px minimum, centred",
         150,
         400,
         question("Delete?", {{"OK", -2}}),
         {-5, 140, 160, 120},
         {{59, 208, 72, 28}},
         std::nullopt},
        {"a second button goes 8 px left of the first",
         800,
         600,
         question("Close?", {{"Save", DIALOG_KEY_ENTER}, {"Don't save changes", 'd'}}),
         {170, 240, 460, 120},
         {{534, 308, 72, 28}, {408, 308, 118, 28}},
         std::nullopt},
        // 16 words of 25 px fill one 412 px line.
        {"each wrapped message line adds 20 px",
         800,
         600,
         question(words(30), {{"OK", -2}}),
         {170, 230, 460, 140},
         {{534, 318, 72, 28}},
         std::nullopt},
        {"detail lines add 18 px each and 6 above them",
         800,
         600,
         question("Close?", {{"OK", -2}}, "one\ntwo"),
         {170, 219, 460, 162},
         {{534, 329, 72, 28}},
         std::nullopt},
        {"a short check-box label",
         800,
         600,
         question("Close?", {{"OK", -2}}, "", "Don't ask"),
         {170, 240, 460, 120},
         {{534, 308, 72, 28}},
         Rect{194, 308, 65, 28}},
        {"a long check-box label ends 8 px before the leftmost button",
         800,
         600,
         question("Close?", {{"OK", -2}, {"No", -1}}, "", std::string(200, 'x')),
         {170, 240, 460, 120},
         {{534, 308, 72, 28}, {454, 308, 72, 28}},
         Rect{194, 308, 454 - 8 - 194, 28}},
    };
    for (const Case& c : cases) {
        Dialog d(c.w, c.h);
        d.app.dialog = c.dialog;
        d.paint();
        EXPECT_EQ(d.card(), c.card) << c.what;
        EXPECT_EQ(d.app.dialog->button_rects, c.buttons) << c.what;
        EXPECT_EQ(d.app.dialog->check_box_rect, c.check) << c.what;
    }
}

TEST(ConfirmDialog, ButtonsTakeTheirKindAndHover) {
    Dialog d;
    d.app.dialog = question("Discard?", {{"Keep", DIALOG_KEY_ENTER}, {"Discard", 'd', true}, {"Cancel", -1}});
    d.app.dialog->hover = {DialogHover::Kind::Button, 2};
    d.app.closing_snapshots[OVERLAY_SLOT_CONFIRM].shown = true; // already open: painted directly
    d.paint();
    const render::Theme& colors = *d.app.theme;
    auto fill_under = [&](size_t button) -> std::optional<render::Color> {
        for (const CanvasOp& op : d.ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect == d.app.dialog->button_rects[button])
                return op.color;
        return std::nullopt;
    };
    auto label_colour = [&](std::string_view label) -> std::optional<render::Color> {
        for (const CanvasOp& op : d.ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == label) return op.color;
        return std::nullopt;
    };
    EXPECT_EQ(fill_under(0), colors.color(ThemeSlot::AccentStrong));
    EXPECT_EQ(label_colour("Discard"), colors.color(ThemeSlot::Error));
    EXPECT_EQ(fill_under(2), colors.color(ThemeSlot::PressedFill));
    EXPECT_EQ(label_colour("Cancel"), colors.color(ThemeSlot::Text));
}

// The backdrop and the card fade in together over 220 ms and out together
// over 150 ms.
TEST(ConfirmDialog, BackdropFadesInAndOutWithTheCard) {
    Dialog d;
    d.app.dialog = question("Close?", {{"OK", -2}});
    d.paint();
    d.shell.clock->advance(110ms); // half way: eased 0.875
    d.paint();
    ASSERT_TRUE(d.backdrop_alpha());
    EXPECT_NEAR(*d.backdrop_alpha(), d.full_backdrop() * 0.875f, 1e-4);
    EXPECT_NEAR(d.card_opacity().value_or(0), 0.875f, 1e-4);
    EXPECT_EQ(d.app.dialog->button_rects.size(), 1u);

    d.shell.clock->advance(200ms);
    d.paint();
    EXPECT_NEAR(d.backdrop_alpha().value_or(0), d.full_backdrop(), 1e-4);

    d.app.dialog.reset();
    d.paint();
    EXPECT_NEAR(d.backdrop_alpha().value_or(0), d.full_backdrop(), 1e-4);
    d.shell.clock->advance(75ms);
    d.paint();
    EXPECT_NEAR(d.backdrop_alpha().value_or(0), d.full_backdrop() * 0.125f, 1e-4);
    EXPECT_NEAR(d.card_opacity().value_or(0), 0.125f, 1e-4);
    d.shell.clock->advance(75ms);
    d.paint();
    EXPECT_TRUE(d.ops.empty());

    // A dialog opened again starts its opening afresh.
    d.app.dialog = question("Close?", {{"OK", -2}});
    d.paint();
    EXPECT_FALSE(d.backdrop_alpha());
}

TEST(ConfirmDialog, TextWrapsAtSpacesAndBreaksLongRuns) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"empty", "", {""}},
        {"at a space, dropped", "ab  cd", {"ab", "cd"}},
        {"paragraphs, an empty one kept", "a\n\nb", {"a", "", "b"}},
        {"a run wider than a line, by chars", "x/y-z,w", {"x/y-", "z,w"}},
        {"other chars anywhere", "\u00e9\u00e9\u00e9\u00e9\u00e9", {"\u00e9\u00e9\u00e9\u00e9", "\u00e9"}},
    };
    Dialog d;
    for (const Case& c : cases)
        EXPECT_EQ(wrap_text_lines(d.canvas->fonts, c.text, UI_SIZE, 20), c.lines) << c.what;
}
