// Single-line fields painted with a font set of fixed advances (5 px a char
// at the UI size 10) and read back from the canvas's operation log.

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Color;
using render::Rect;

namespace {

// The canvas leaves room around both FIELD, which ends at x 114 and y 34, and the larger frame
// tested at the end.
constexpr uint32_t W = 200, H = 60;
constexpr float UI_SIZE = 10;
constexpr float CHAR = 5; // 0.5 em at the UI size
// 104 wide: 100 px of text fit before the 4 px margin.
constexpr Rect FIELD{10, 10, 104, 24};

// The field outlives each paint, so its painted state (scroll, caret stops, measured text) carries
// over to the next one. Tests of scrolling and caching rely on that.
struct Field : test::LoggedCanvasWindow {
    TextField field;

    // A focused field draws its caret only in the visible blink phase, so the phase is fixed here
    // instead of being left to a clock.
    Field() : LoggedCanvasWindow(W, H, UI_SIZE) { app.caret_visible = true; }
    // Writes the members directly instead of editing, so no undo step arises and the painted state
    // of the last paint stays. Offsets are bytes; without an anchor it equals the caret, which
    // means no selection.
    void set(std::string text, size_t caret, std::optional<size_t> anchor = std::nullopt) {
        field.text = std::move(text);
        field.caret = caret;
        field.anchor = anchor.value_or(caret);
    }
    // The log is emptied first, so the queries below see this paint alone. The result is the
    // caret's rectangle, or nothing for an unfocused field or a bad rectangle.
    std::optional<Rect> paint(bool focused = true, const Rect& rect = FIELD,
                              std::string_view placeholder = "Find") {
        ops.clear();
        return draw_text_field(app, *canvas, rect, field, placeholder, focused);
    }
    const Color& slot(ThemeSlot n) const { return app.theme->color(n); }
    // Finds fills by colour alone, so two slots of equal colour could not be told apart. The
    // operations are copied, which keeps a result usable after the next paint clears the log.
    std::vector<CanvasOp> fills_in(ThemeSlot n) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == slot(n)) out.push_back(op);
        return out;
    }
    std::vector<CanvasOp> texts() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text) out.push_back(op);
        return out;
    }
};

// One byte, one char and one grapheme each, so n is at once the length, the end offset and, times
// CHAR, the width in pixels.
std::string chars(size_t n) {
    return std::string(n, 'x');
}

} // namespace

// The scroll rule over a sequence of edits of one field, each step starting
// from the scroll the previous paint left.
TEST(TextFieldPainting, HorizontalScrollKeepsTheCaretInView) {
    // The caret is a byte offset into the text without the composition; scroll is what the paint
    // must leave behind.
    struct Step {
        const char* what;
        size_t length, caret;
        std::string composition;
        float scroll;
    };
    // The order of the rows matters. With 100 px visible, 30 chars take 150 px and scroll by 50;
    // the caret at 25 then stands at 125 - 50 = 75, still in view, so the scroll stays 50. From a
    // scroll of 0 that row would not show this. The last row needs 90 + 20 - 100 = 10.
    const Step steps[] = {
        {"a text that fits exactly, caret at its end", 20, 20, "", 0},
        {"typing at the end of a longer text", 30, 30, "", 30 * CHAR - 100},
        {"caret moved inside the visible part", 30, 25, "", 50},
        {"caret to the start", 30, 0, "", 0},
        {"back to the end", 30, 30, "", 50},
        {"deleting at the end lowers the scroll to T - V", 25, 25, "", 25},
        {"once the text fits the scroll is 0", 15, 15, "", 0},
        {"a composition at the end shows its end", 18, 18, "abcd", 18 * CHAR + 4 * CHAR - 100},
    };
    Field f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        f.set(chars(step.length), step.caret);
        // The composition lives in the app's input state, not in the field, so set() does not
        // touch it and each step has to assign it, even when empty.
        f.app.input_state.preedit_field = step.composition;
        std::optional<Rect> caret = f.paint();
        EXPECT_FLOAT_EQ(f.field.painted.scroll, step.scroll);
        // The text's origin moves left by the scroll and may lie outside the field: a scroll of 50
        // puts it at 10 - 50 = -40.
        EXPECT_FLOAT_EQ(f.field.painted.left, FIELD.x - step.scroll);
        ASSERT_TRUE(caret);
        // The caret follows the composition, whose bytes are not part of the field's text. In the
        // last step this is 10 - 10 + (18 + 4) * 5 = 110.
        float x_b = FIELD.x - step.scroll + float(step.caret + step.composition.size()) * CHAR;
        EXPECT_FLOAT_EQ(caret->x, x_b);
        EXPECT_EQ(*caret, (Rect{x_b, FIELD.y + 4, 2, 16}));
        std::vector<CanvasOp> carets = f.fills_in(ThemeSlot::Cursor);
        ASSERT_EQ(carets.size(), 1u);
        // The bar is drawn 1 px to the right of the returned rectangle, so the two must not be
        // compared directly.
        EXPECT_FLOAT_EQ(carets[0].rect.x, x_b + 1);
    }
    // The last step's caret, after the composition, sits 4 px inside the
    // right edge, and the composition is underlined 8 px below the centre.
    std::vector<CanvasOp> underline = f.fills_in(ThemeSlot::Accent);
    // The composition's 4 chars end where the caret stands, so the line starts at 10 + 104 - 4 -
    // 20 = 90 and is 20 px long.
    ASSERT_EQ(underline.size(), 1u);
    EXPECT_EQ(underline[0].rect, (Rect{FIELD.x + FIELD.width - 4 - 4 * CHAR, FIELD.y + 12 + 8, 4 * CHAR, 1}));
    // The composition has to be a text operation of its own, in the normal text colour and
    // starting exactly where its underline starts.
    bool composition_drawn = false;
    for (const CanvasOp& op : f.texts())
        if (op.text == "abcd")
            composition_drawn = op.color == f.slot(ThemeSlot::Text) && op.rect.x == underline[0].rect.x;
    EXPECT_TRUE(composition_drawn);
}

TEST(TextFieldPainting, EmptyFieldSelectionAndFocusColours) {
    Field f;
    // Empty and focused: the placeholder at the field's x, the caret 2 px
    // left of it, the returned rectangle at the field's x.
    f.set("", 0);
    std::optional<Rect> caret = f.paint();
    ASSERT_EQ(f.texts().size(), 1u);
    EXPECT_EQ(f.texts()[0].text, "Find");
    EXPECT_EQ(f.texts()[0].color, f.slot(ThemeSlot::TextDim));
    EXPECT_FLOAT_EQ(f.texts()[0].rect.x, FIELD.x);
    ASSERT_EQ(f.fills_in(ThemeSlot::Cursor).size(), 1u);
    EXPECT_EQ(f.fills_in(ThemeSlot::Cursor)[0].rect, (Rect{FIELD.x - 2, FIELD.y + 4, 1.5f, 16}));
    EXPECT_EQ(caret, (Rect{FIELD.x, FIELD.y + 4, 2, 16}));
    // In the hidden blink phase no caret, but still its rectangle.
    f.app.caret_visible = false;
    EXPECT_EQ(f.paint(), (Rect{FIELD.x, FIELD.y + 4, 2, 16}));
    EXPECT_TRUE(f.fills_in(ThemeSlot::Cursor).empty());
    // Shown again for the cases below; otherwise a missing caret there would prove nothing about
    // selection or focus.
    f.app.caret_visible = true;

    // No selection colour means that no selection is expected, and the rectangle check is skipped.
    struct Case {
        const char* what;
        bool focused;
        size_t caret, anchor;
        std::optional<ThemeSlot> selection_color;
        ThemeSlot text_color;
        bool caret_drawn;
    };
    // Both selections cover bytes 2 to 5, once with the caret at the end and once at the start, so
    // the same rectangle has to come out whichever way the selection runs.
    const Case cases[] = {
        {"focused selection hides the caret", true, 5, 2, ThemeSlot::TextSelection, ThemeSlot::Text, false},
        {"unfocused selection", false, 2, 5, ThemeSlot::PressedFill, ThemeSlot::TextSecondary, false},
        {"focused, no selection", true, 3, 3, std::nullopt, ThemeSlot::Text, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.set("abcdefgh", c.caret, c.anchor);
        std::optional<Rect> returned = f.paint(c.focused);
        // The rectangle depends on focus, not on whether the bar is drawn: a focused selection
        // hides the caret and still returns one.
        EXPECT_EQ(returned.has_value(), c.focused);
        EXPECT_EQ(f.fills_in(ThemeSlot::Cursor).size(), c.caret_drawn ? 1u : 0u);
        if (c.selection_color) {
            std::vector<CanvasOp> selection = f.fills_in(*c.selection_color);
            ASSERT_EQ(selection.size(), 1u);
            // Chars 2 to 5 span x 20 to 35, and the fill keeps 2 px from the top and bottom of the
            // 24 px field.
            EXPECT_EQ(selection[0].rect, (Rect{FIELD.x + 2 * CHAR, FIELD.y + 2, 3 * CHAR, 20}));
            EXPECT_FLOAT_EQ(selection[0].radius, 3);
        }
        // The text is joined from its operations, so the painter may split it into runs as long as
        // order and colour hold.
        std::string drawn;
        for (const CanvasOp& op : f.texts()) {
            EXPECT_EQ(op.color, f.slot(c.text_color));
            drawn += op.text;
        }
        EXPECT_EQ(drawn, "abcdefgh");
    }
}

TEST(TextFieldPainting, GraphemeTableIsCachedAndRebuilt) {
    Field f;
    f.set("abc", 3);
    f.paint();
    // One stop before each grapheme and one at the end, so three chars give four stops at x 0, 5,
    // 10 and 15.
    ASSERT_EQ(f.field.painted.stops.size(), 4u);
    EXPECT_FLOAT_EQ(f.field.painted.stops.back().x, 3 * CHAR);
    EXPECT_EQ(f.field.painted.measured_text, "abc");
    // A change of the UI size alone rebuilds the table.
    f.app.apply_font_metrics(12, 12);
    f.paint();
    // Half an em at size 12 is 6 px a char, so the end moves from 15 to 18 although the text is
    // unchanged.
    EXPECT_FLOAT_EQ(f.field.painted.stops.back().x, 3 * 6.0f);
    EXPECT_FLOAT_EQ(f.field.painted.measured_font_size, 12);
    // Rows left by another painter are reset for a single line.
    f.field.painted.stop_rows = {0, 0, 1, 1};
    f.field.painted.row_height = 18;
    f.paint();
    // Neither text nor size changed since the last paint, so the reset has to happen even when
    // nothing needs measuring again. Stale rows would make a single line look like two.
    EXPECT_TRUE(f.field.painted.stop_rows.empty());
    EXPECT_EQ(f.field.painted.row_height, 0);
    // Back to the size that CHAR is derived from, which the expected positions below use.
    f.app.apply_font_metrics(12, UI_SIZE);

    struct Case {
        const char* what;
        std::string text;
        std::vector<size_t> offsets;
        std::vector<float> xs;
    };
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // 18 bytes, 5 chars
    // Stops fall on grapheme boundaries, while the test font gives every char its 5 px. The accent
    // therefore adds width but no stop: after offset 0 comes offset 3 at x 10, with nothing at 1.
    const Case cases[] = {
        {"a combining mark", "e\u0301x", {0, 3, 4}, {0, 2 * CHAR, 3 * CHAR}},
        {"an emoji sequence", family + "a", {0, 18, 19}, {0, 5 * CHAR, 6 * CHAR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.set(c.text, c.text.size());
        f.paint();
        std::vector<size_t> offsets;
        std::vector<float> xs;
        for (const CaretStop& stop : f.field.painted.stops) {
            offsets.push_back(stop.offset);
            xs.push_back(stop.x);
        }
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(xs, c.xs);
        // An offset inside the first grapheme takes its end's x.
        EXPECT_FLOAT_EQ(field_x_of(f.field.painted, 1), c.xs[1]);
    }
}

TEST(TextFieldPainting, BadRectanglesPaintNothing) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    Field f;
    f.set("abcdef", 6);
    // NaN, a negative size and an empty rectangle. The field is focused and holds text, so a
    // usable rectangle would return a caret here.
    for (const Rect& rect : {Rect{NaN, 10, 100, 24}, Rect{10, 10, -20, 24}, Rect{10, 10, 100, NaN}, Rect{}}) {
        EXPECT_FALSE(f.paint(true, rect));
        EXPECT_TRUE(f.ops.empty());
        // Keeps a failure of the field's painting from showing up again as one of the frame's.
        f.ops.clear();
        draw_field_frame(*f.app.theme, *f.canvas, rect, f.slot(ThemeSlot::EditorBackground), true, false);
        EXPECT_TRUE(f.ops.empty());
    }
    // Checks the pixel memory as well as the log. ASSERT stops at the first changed pixel instead
    // of reporting each one.
    for (uint32_t p : f.pixels)
        ASSERT_EQ(p, render::PIXEL_OPAQUE);
}

TEST(TextFieldPainting, FieldFrame) {
    Field f;
    const Rect box{20, 10, 120, 24};
    struct Case {
        bool focused, error;
        ThemeSlot ring;
    };
    // The last case has both states and expects the error colour, so an error wins over focus.
    for (const Case& c : {Case{true, false, ThemeSlot::Accent}, Case{false, true, ThemeSlot::Error},
                          Case{true, true, ThemeSlot::Error}}) {
        f.ops.clear();
        draw_field_frame(*f.app.theme, *f.canvas, box, f.slot(ThemeSlot::PopupBackground), c.focused,
                         c.error);
        // The order makes the border: the ring is filled first, 1 px larger on each side with
        // radius 6 + 1, and the inside is then painted over it. The inside is the editor's
        // background, not the base colour passed in.
        ASSERT_EQ(f.ops.size(), 2u);
        EXPECT_EQ(f.ops[0].color, f.slot(c.ring));
        EXPECT_EQ(f.ops[0].rect, (Rect{19, 9, 122, 26}));
        EXPECT_FLOAT_EQ(f.ops[0].radius, 7);
        EXPECT_EQ(f.ops[1].color, f.slot(ThemeSlot::EditorBackground));
        EXPECT_EQ(f.ops[1].rect, box);
    }
    // At rest: the base tinted towards colour 21 by its alpha, opaque.
    f.ops.clear();
    const Color base{0.2f, 0.4f, 0.6f, 0.5f};
    draw_field_frame(*f.app.theme, *f.canvas, box, base, false, false);
    // Without focus or error there is no ring, just the one fill.
    ASSERT_EQ(f.ops.size(), 1u);
    const Color& tint = f.slot(ThemeSlot::HoverFill);
    // A mix by the tint's alpha: a tint with red 0.7 and alpha 0.1 would give 0.2 + 0.5 * 0.1 =
    // 0.25. The base's own alpha of 0.5 does not survive.
    EXPECT_FLOAT_EQ(f.ops[0].color.r, base.r + (tint.r - base.r) * tint.a);
    EXPECT_FLOAT_EQ(f.ops[0].color.b, base.b + (tint.b - base.b) * tint.a);
    EXPECT_FLOAT_EQ(f.ops[0].color.a, 1);
    EXPECT_FLOAT_EQ(f.ops[0].radius, 6);
}
