// The sticky scope rows over the editor text, painted with fixed-advance
// fonts and read back from the operation log and the hit list.

#include "zand-app/kit/theme_slot.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/editor/paint/sticky_rows.h"
#include "zand-app/kit/themes.h"
#include "zand-editor/document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

// The pane starts below the window's top, so a hit's y, counted from the pane's top, can't be
// mistaken for a painted y, which is TOP higher.
constexpr float TOP = 40;
const Rect PANE{40, TOP, 760, 400};
const Rect GUTTER{40, TOP, 60, 400};
const Rect TEXT{100, TOP, 700, 400};

std::string repeat(const std::string& line, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += line;
    return out;
}

// Holds what one editor pane passes to the painter. The cache and the hit list outlive a single
// paint, so a test can alter the cache between two frames and see which values the second one
// uses.
struct Sticky : test::LoggedCanvasWindow {
    editor::Document doc;
    EditorLineView view;
    StickyRowCache cache;
    std::vector<StickyRow> hits;

    explicit Sticky(const std::string& text)
        : LoggedCanvasWindow(900, 600, 13), doc(editor::Document::new_document(1, platform::Rope(text))) {
        doc.detect_language("a.c");
        view.app = &app;
        view.document = &doc;
        view.row_height = app.fonts.editor_line_height;
        view.advance = app.editor_char_width;
        view.ascent = app.editor_font_metrics.ascent;
        view.descent = app.editor_font_metrics.descent;
        view.gutter = GUTTER;
        view.text_clip = TEXT;
        view.text_left = TEXT.x + 8;
        view.tab_width = 4;
    }
    float L() const { return view.row_height; }
    // Splits a fractional row into a whole first row and a pixel offset: 8.5 gives first_row 8 and
    // half a row height. The row must not be negative, since it is cast to an unsigned type.
    void scroll_to(double row) {
        view.first_row = uint64_t(std::floor(row));
        view.scroll_offset = float((row - std::floor(row)) * L());
    }
    // Clears the log first, so ops holds one frame only, while the cache carries over. The result
    // is true when the frame is incomplete because the lexer has not reached a header yet.
    bool paint(bool enabled = true) {
        ops.clear();
        return draw_sticky_rows(*canvas, doc, view, PANE, enabled, cache, hits);
    }
    // Finds fills by colour, in paint order. The pointers lead into ops, so the next paint()
    // leaves them dangling.
    std::vector<const CanvasOp*> fills(ThemeSlot slot) const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == app.theme->color(slot)) out.push_back(&op);
        return out;
    }
};

// A function at the given line with `body` indented lines and its "}".
std::string function_at(size_t line, size_t body, size_t after) {
    // The header has zero-based line `line` and the "}" has line + body + 1: function_at(3, 20, 5)
    // puts them at 3 and 24.
    return repeat("x;\n", line) + "void f(void) {\n" + repeat("    a;\n", body) + "}\n" +
           repeat("x;\n", after);
}

} // namespace

TEST(StickyRows, TwoFifthsOfTheRowsAtMostFive) {
    struct Case {
        float height;
        size_t rows;
    };
    // With 20 px rows: 7 rows allow 2, 13 or more 5, 2 or fewer none.
    const Case cases[] = {{140, 2},  {159, 2}, {100, 2}, {80, 1}, {260, 5},
                          {1000, 5}, {40, 0},  {20, 0},  {5, 0},  {0, 0}};
    // Whole rows are counted before the two fifths are taken: 159 px is 7 rows and gives 2, where
    // 7.95 rows would have given 3. 40 px is 2 rows, and two fifths of that rounds down to none.
    for (const Case& c : cases)
        EXPECT_EQ(sticky_row_budget(c.height, 20), c.rows) << c.height;
    EXPECT_EQ(sticky_row_budget(100, 0), 0u);
}

TEST(StickyRows, NumberEndsEighteenPxLeftOfTheGutterEdge) {
    Sticky s(function_at(1233, 20, 5));
    s.scroll_to(1236);
    EXPECT_FALSE(s.paint());
    ASSERT_EQ(s.hits.size(), 1u);
    EXPECT_EQ(s.hits[0].line, 1233u);
    EXPECT_EQ(s.hits[0].index, 0u);
    EXPECT_EQ(s.hits[0].y, 0);
    const CanvasOp* number = nullptr;
    for (const CanvasOp& op : s.ops)
        if (op.kind == CanvasOp::Kind::Text && op.text == "1234") number = &op;
    ASSERT_NE(number, nullptr);
    const float edge = GUTTER.x + GUTTER.width - 18;
    EXPECT_FLOAT_EQ(number->rect.x, edge - 4 * s.app.editor_char_width);
    EXPECT_FLOAT_EQ(number->rect.x + number->rect.width, edge);
    EXPECT_EQ(number->color, s.app.theme->color(ThemeSlot::LineNumber));
}

TEST(StickyRows, ScopeEndPushesItsRowUpUntilItLeaves) {
    Sticky s(function_at(0, 6, 30));
    s.scroll_to(2);
    s.paint();
    ASSERT_EQ(s.hits.size(), 1u);
    // last_line is read only once end_known holds, and the loop takes its range from it instead of
    // from a fixed number.
    ASSERT_TRUE(s.cache.rows[0].end_known);
    const double last = double(s.cache.rows[0].last_line);
    ASSERT_GT(last, 2);
    // From one row before the scope's last line to past it, in quarter rows.
    for (double row = last - 1; row < last + 1; row += 0.25) {
        s.scroll_to(row);
        s.paint();
        // The row rests at 0 until the scope's last line is the first visible one, then moves up
        // with the text: a quarter row past it gives -0.25 L. Quarters are exact in binary, so the
        // loop meets `last` itself and stops short of last + 1.
        const float expected = std::min(0.0f, float((last - row) * s.L()));
        ASSERT_EQ(s.hits.size(), 1u) << row;
        EXPECT_FLOAT_EQ(s.hits[0].y, expected) << row;
        // The row's background is painted where the row is.
        const auto background = s.fills(ThemeSlot::EditorBackground);
        ASSERT_EQ(background.size(), 1u) << row;
        EXPECT_FLOAT_EQ(background[0]->rect.y, TOP + expected) << row;
    }
    // Here the push would equal a full row height, so the row is dropped rather than kept as a hit
    // out of view.
    s.scroll_to(last + 1);
    s.paint();
    EXPECT_TRUE(s.hits.empty());
}

TEST(StickyRows, RowsPaintedLastToFirstUnderOneShadow) {
    Sticky s("struct s {\n    int f(void) {\n" + repeat("        a;\n", 30) + "    }\n};\n");
    s.scroll_to(5);
    s.view.hover = {PointerTargetKind::StickyRow, 1};
    const Rect clip_before = s.canvas->clip;
    s.paint();
    ASSERT_EQ(s.hits.size(), 2u);
    EXPECT_EQ(s.hits[0].line, 0u);
    EXPECT_EQ(s.hits[1].line, 1u);
    const float L = s.L();
    ASSERT_FALSE(s.ops.empty());
    EXPECT_EQ(s.ops[0].kind, CanvasOp::Kind::Shadow);
    EXPECT_EQ(s.ops[0].color, s.app.theme->color(ThemeSlot::BoxShadow));
    EXPECT_EQ(s.ops[0].size, 6);
    EXPECT_FLOAT_EQ(s.ops[0].rect.height, 2 * L);
    EXPECT_FLOAT_EQ(s.ops[0].rect.x, PANE.x);
    const auto background = s.fills(ThemeSlot::EditorBackground);
    ASSERT_EQ(background.size(), 2u);
    // The lower row is filled first. An upper row therefore lies over a lower one where they
    // overlap.
    EXPECT_FLOAT_EQ(background[0]->rect.y, TOP + L);
    EXPECT_FLOAT_EQ(background[1]->rect.y, TOP);
    // Only the hovered row gets the band.
    const auto hover = s.fills(ThemeSlot::HoverFill);
    ASSERT_EQ(hover.size(), 1u);
    // The band is inset by 6 px on both sides: x 46 and width 748 in a pane 760 wide.
    EXPECT_EQ(hover[0]->rect, (Rect{PANE.x + 6, TOP + L, PANE.width - 12, L}));
    EXPECT_EQ(hover[0]->radius, 6);
    EXPECT_EQ(s.canvas->clip, clip_before);

    // Turned off, or no room for a row: nothing painted, no hits.
    s.paint(false);
    EXPECT_TRUE(s.hits.empty());
    EXPECT_TRUE(s.ops.empty());
    // Painting the rows again first makes sure that the empty result below comes from the lower
    // height and not from the disabled frame before it.
    s.paint();
    // The budget follows the text clip, as PANE keeps its 400 px: two rows of text allow 2 * 2 /
    // 5, rounded down to 0.
    s.view.text_clip.height = 2 * L;
    s.paint();
    EXPECT_TRUE(s.hits.empty());
    EXPECT_TRUE(s.ops.empty());
}

TEST(StickyRows, CachedUntilTheirKeyChanges) {
    Sticky s(function_at(3, 20, 5));
    s.scroll_to(8);
    s.paint();
    ASSERT_EQ(s.hits.size(), 1u);
    ASSERT_TRUE(s.cache.filled);
    // A planted row under the same key is what the next frame shows.
    s.cache.rows[0].header_line = 1;
    s.paint();
    EXPECT_EQ(s.hits[0].line, 1u);
    // A fraction of a row changes the key.
    s.scroll_to(8.5);
    s.paint();
    EXPECT_EQ(s.hits[0].line, 3u);
    s.cache.rows[0].header_line = 1;
    // The scroll position stays at 8.5, so only the tab width can make the key differ.
    s.view.tab_width = 8;
    s.paint();
    EXPECT_EQ(s.hits[0].line, 3u);
}

TEST(StickyRows, HeaderUncolouredUntilTheLexerReachesIt) {
    // Far enough down that one frame's lexing does not reach the header.
    const size_t deep = 100000;
    Sticky s(function_at(deep, 10, 5));
    std::vector<char32_t> chars;
    std::vector<syntax::Token> tokens;
    // A false result still fills in the header's characters. Just the tokens are left out, so the
    // row can be painted in plain text meanwhile.
    EXPECT_FALSE(header_chars(s.doc, deep, chars, tokens));
    EXPECT_TRUE(tokens.empty());
    EXPECT_EQ(std::u32string(chars.begin(), chars.end()), U"void f(void) {");
    // The painter says so, and a later frame finds the state.
    s.scroll_to(double(deep + 3));
    bool incomplete = s.paint();
    EXPECT_TRUE(incomplete);
    // Stops at the first complete frame and allows five more after the first, so a painter that
    // never catches up fails the test instead of hanging it.
    for (int frame = 0; frame < 5 && incomplete; ++frame)
        incomplete = s.paint();
    EXPECT_FALSE(incomplete);
    ASSERT_EQ(s.hits.size(), 1u);
    EXPECT_EQ(s.hits[0].line, deep);
    EXPECT_TRUE(header_chars(s.doc, deep, chars, tokens));
    ASSERT_FALSE(tokens.empty());
    // The first token starts at the header's first character and has a kind other than Plain, so
    // the lexer's state was really used.
    EXPECT_EQ(tokens[0].start, 0u);
    EXPECT_NE(tokens[0].kind, syntax::TokenKind::Plain);
}
