// The glyph row, caret and line painters through the logging canvas with
// fixed advances: the editor font is 12 px, so a column is 6 px and a row
// 18 px. Every theme colour is made distinct so that ops tell them apart.

#include "zand-app/app/app.h"
#include "zand-app/editor/paint/glyph_row.h"
#include "zand-app/editor/paint/line_painter.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/utf8.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"
#include "zand-syntax/token.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;
using syntax::Token;
using syntax::TokenKind;

namespace {

// The expected positions below are worked out from these two values, and LineFixture hands them to
// the view as its advance and row height. They have to agree with the canvas's fixed advances, or
// the expected x values no longer match the logged ones.
constexpr float COL = 6;
constexpr float ROW = 18;

// Shared base of the tests: a painter draws into the logging canvas, and the helpers then pick
// operations out of ops by kind, colour or text. The log grows until a test clears it, so a test
// that paints twice and wants just the second result has to call ops.clear() in between.
struct Painter : test::LoggedCanvasWindow {
    render::Theme theme;
    // Member initialisers run before the constructor body, so this holds the language from before
    // the switch to EnUS. The destructor puts it back, so later tests do not inherit the change.
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    Painter() : LoggedCanvasWindow(800, 400, 13) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        // The theme is copied before app.theme is pointed at the copy, so the recolouring below
        // leaves the original theme as it was.
        theme = *app.theme;
        // The slot's index goes into the red channel: slot 0 gets 0, slot 51 gets 0.2. A new slot
        // therefore gets a colour of its own without any change here.
        for (size_t i = 0; i < theme.colors.size(); ++i)
            theme.colors[i] = {float(i) / 255.0f, 0.5f, 0.25f, 1};
        app.theme = &theme;
    }
    ~Painter() { i18n::set_current_ui_language(saved_language); }

    const render::Color& color(ThemeSlot index) const { return theme.color(index); }
    // Returns the matching fills in the order they were painted. Colours are compared exactly, so
    // a fill whose alpha or shade differs from the theme's slot is not found.
    std::vector<CanvasOp> fills(ThemeSlot index) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == color(index)) out.push_back(op);
        return out;
    }
    // Text left of this x is the gutter's (line numbers), not the line's.
    float gutter_right = -1e9f;
    // With the default gutter_right this keeps every text operation, which suits tests that draw a
    // bare row. LineFixture raises the limit to drop line numbers.
    std::vector<CanvasOp> glyphs() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.rect.x >= gutter_right) out.push_back(op);
        return out;
    }
    // Finds the first text operation with exactly this UTF-8 text, gutter included. For a repeated
    // letter that is the earliest one painted. Callers dereference the result directly, so they
    // must ask for text the row really draws.
    std::optional<CanvasOp> glyph(std::string_view text) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == text) return op;
        return std::nullopt;
    }
    // The y a text operation should carry in a row starting at top: ascent plus descent is centred
    // in the 18 px row, and the result is rounded to a whole pixel.
    float baseline(float top) const {
        const auto& m = app.editor_font_metrics;
        return std::round(top + (ROW - (m.ascent + m.descent)) / 2 + m.ascent);
    }
};

// ---- glyph rows

TEST(GlyphRow, CellsFollowTabStopsWideCharsAndCombiningMarks) {
    Painter p;
    std::u32string row = U"\t\t中e\u0301f";
    Rect clip{0, 0, 800, 400};
    // The row starts at x 10 on baseline 20, with an indent size of 4. Column by column: the tabs
    // go 0 to 4 to 8, the wide char fills 8 and 9, 'e' takes 10, and the mark and 'f' share 11.
    uint64_t end = draw_glyph_row(p.app, *p.canvas, row, {}, 10, 20, 4, clip);
    // Two tabs reach column 8; the wide char is centred in its two columns;
    // the mark takes one cell at column 11 without moving 'f' off it.
    EXPECT_FLOAT_EQ(p.glyph("中")->rect.x, 10 + 8 * COL + COL / 2);
    EXPECT_FLOAT_EQ(p.glyph("e")->rect.x, 10 + 10 * COL);
    EXPECT_FLOAT_EQ(p.glyph("\u0301")->rect.x, 10 + 11 * COL);
    EXPECT_FLOAT_EQ(p.glyph("f")->rect.x, 10 + 11 * COL);
    // The result is the column after the last char, not the number of chars: the row has six chars
    // but ends at column 12.
    EXPECT_EQ(end, 12u);
    for (const CanvasOp& op : p.glyphs())
        EXPECT_FLOAT_EQ(op.rect.y, 20);
}

TEST(GlyphRow, TokenKindsTakeTheirColoursAndOnlyCommentsAreItalic) {
    struct Case {
        TokenKind kind;
        ThemeSlot color;
    };
    const Case cases[] = {
        {TokenKind::Plain, ThemeSlot::TokenFirst},
        {TokenKind::Keyword, ThemeSlot::TokenKeyword},
        {TokenKind::Builtin, ThemeSlot::TokenBuiltin},
        {TokenKind::Type, ThemeSlot::TokenBuiltin},
        {TokenKind::String, ThemeSlot::TokenString},
        {TokenKind::Escape, ThemeSlot::TokenEscape},
        {TokenKind::Number, ThemeSlot::TokenEscape},
        {TokenKind::Comment, ThemeSlot::TokenComment},
        {TokenKind::Call, ThemeSlot::TokenCall},
        {TokenKind::Annotation, ThemeSlot::TokenAnnotation},
        {TokenKind::Key, ThemeSlot::TokenKey},
        {TokenKind::Variable, ThemeSlot::TokenKey},
        {TokenKind::Tag, ThemeSlot::TokenKeyword},
        {TokenKind::Attribute, ThemeSlot::TokenKey},
        {TokenKind::Heading, ThemeSlot::TokenAnnotation},
        {TokenKind::Emphasis, ThemeSlot::TokenBuiltin},
        {TokenKind::Strong, ThemeSlot::TokenKeyword},
        {TokenKind::Link, ThemeSlot::TokenCall},
        {TokenKind::Added, ThemeSlot::TokenString},
        {TokenKind::Removed, ThemeSlot::Error},
    };
    // A new token kind stops the build here until it gets a row. The check compares counts alone,
    // so a kind listed twice would hide one that is left out.
    static_assert(std::size(cases) == syntax::TOKEN_KIND_COUNT);
    for (const Case& c : cases) {
        TokenStyle style = token_style(c.kind);
        EXPECT_EQ(style.color, c.color) << int(c.kind);
        EXPECT_EQ(style.italic, c.kind == TokenKind::Comment) << int(c.kind);
    }
}

TEST(GlyphRow, ATokenColoursOnlyTheCharsBeforeItsEnd) {
    Painter p;
    std::u32string row = U"abcdefgh";
    // Token ends are exclusive. Char 5 lies in the gap between 0 to 5 and 6 to 8, so it falls back
    // to the plain colour, TokenFirst.
    const Token tokens[] = {{0, 5, TokenKind::Keyword}, {6, 8, TokenKind::Number}};
    draw_glyph_row(p.app, *p.canvas, row, tokens, 0, 20, 4, {0, 0, 800, 400});
    std::vector<CanvasOp> glyphs = p.glyphs();
    // This has to be an assertion that ends the test, because the loop below indexes eight
    // entries.
    ASSERT_EQ(glyphs.size(), 8u);
    const ThemeSlot expected[] = {ThemeSlot::TokenKeyword, ThemeSlot::TokenKeyword, ThemeSlot::TokenKeyword,
                                  ThemeSlot::TokenKeyword, ThemeSlot::TokenKeyword, ThemeSlot::TokenFirst,
                                  ThemeSlot::TokenEscape,  ThemeSlot::TokenEscape};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(glyphs[i].color, p.color(expected[i])) << i;
}

TEST(GlyphRow, StopsAtTheFirstCellRightOfTheClipAndSkipsCellsLeftOfIt) {
    Painter p;
    std::u32string row = U"abcdefghij";
    // Columns start at 0, 6, 12, ...: the clip spans x 13 to 21.
    uint64_t end = draw_glyph_row(p.app, *p.canvas, row, {}, 0, 20, 4, {13, 0, 8, 400});
    // The drawn text is gathered in paint order, so one comparison checks both which cells were
    // drawn and their order.
    std::string drawn;
    for (const CanvasOp& op : p.glyphs())
        drawn += op.text;
    // 'b' ends at 12, left of the clip; 'e' starts at 24, right of it, and
    // the row ends after it.
    EXPECT_EQ(drawn, "cd");
    // The column of 'e' is still counted, which gives 5. The chars from 'f' on are never reached,
    // or the result would be 10.
    EXPECT_EQ(end, 5u);
}

TEST(GlyphRow, NulControlsAndReplacementCharsNeverCrash) {
    Painter p;
    // Built from a list of chars because a NUL inside a plain string literal would end the string
    // there.
    std::u32string row = {U'\0', U'\x01', U'\x7f', U'\x85', U'\uFFFD', U'a', U'\x1b', char32_t(0x10FFFF)};
    // A token past the row's end is harmless.
    const Token tokens[] = {{2, 40, TokenKind::String}};
    uint64_t end = draw_glyph_row(p.app, *p.canvas, row, tokens, 0, 20, 4, {0, 0, 800, 400});
    // Controls take no column; U+FFFD, 'a' and the last char one each.
    EXPECT_EQ(end, 3u);
    // U+FFFD takes column 0 and the four control chars before it take none, so 'a' lands in column
    // 1.
    EXPECT_FLOAT_EQ(p.glyph("a")->rect.x, COL);
}

// ---- carets and the composition

TEST(CaretAndPreedit, TheBarShowsOnlyInTheVisibleBlinkPhaseButTheRectStays) {
    Painter p;
    const Rect clip{0, 0, 800, 400};
    for (bool blink_on : {true, false}) {
        p.ops.clear();
        // The arguments after the clip are the caret's x, the row's top and the text baseline. The
        // fractional x shows which results are rounded.
        Rect r = draw_caret_and_preedit(p.app, *p.canvas, clip, 40.4f, 36, 50, "", blink_on, 4);
        // The returned rect keeps the unrounded x and the full row height, and is the same in both
        // blink phases. Callers can rely on it while no bar is drawn.
        EXPECT_EQ(r, (Rect{40.4f, 36, 2, ROW}));
        std::vector<CanvasOp> bars = p.fills(ThemeSlot::Cursor);
        if (!blink_on) {
            // The whole log is checked, not just the cursor fills: with no composition, the hidden
            // phase must draw nothing.
            EXPECT_TRUE(p.ops.empty());
            continue;
        }
        ASSERT_EQ(bars.size(), 1u);
        // The painted bar, unlike the returned rect, is snapped to x 40 and inset by one pixel at
        // the top and bottom.
        EXPECT_EQ(bars[0].rect, (Rect{40, 37, 2, ROW - 2}));
        EXPECT_FLOAT_EQ(bars[0].radius, 1);
    }
}

TEST(CaretAndPreedit, TheCompositionReplacesTheBarOnItsOwnBoxWithAnUnderline) {
    Painter p;
    for (bool blink_on : {true, false}) {
        p.ops.clear();
        // "a", a wide char and a combining mark: 1 + 2 + 1 columns.
        Rect r =
            draw_caret_and_preedit(p.app, *p.canvas, {0, 0, 800, 400}, 40, 36, 50, "a中\u0301", blink_on, 4);
        // The combining mark counts as a column of its own here, unlike in draw_glyph_row, where
        // it moves nothing after it. The box is therefore 24 px wide.
        const float width = 4 * COL;
        // The caret rect sits behind the composition, at 40 + 24 = 64, whatever the blink phase.
        EXPECT_EQ(r, (Rect{40 + width, 36, 2, ROW}));
        EXPECT_TRUE(p.fills(ThemeSlot::Cursor).empty());
        std::vector<CanvasOp> box = p.fills(ThemeSlot::EditorBackground),
                              underline = p.fills(ThemeSlot::Accent);
        ASSERT_EQ(box.size(), 1u);
        // The box has the editor's background colour and spans the full row height, so the
        // composition covers the line's text beneath it.
        EXPECT_EQ(box[0].rect, (Rect{40, 36, width, ROW}));
        EXPECT_FLOAT_EQ(box[0].radius, 0);
        ASSERT_EQ(underline.size(), 1u);
        // The underline is the last pixel row of the line: 36 + 18 - 1 = 53.
        EXPECT_EQ(underline[0].rect, (Rect{40, 53, width, 1}));
        EXPECT_FLOAT_EQ(p.glyph("a")->rect.x, 40);
        EXPECT_FLOAT_EQ(p.glyph("中")->rect.x, 40 + COL + COL / 2);
        EXPECT_FLOAT_EQ(p.glyph("\u0301")->rect.x, 40 + 3 * COL);
        EXPECT_EQ(p.glyph("a")->color, p.color(ThemeSlot::Text));
    }
}

// ---- lines

constexpr float TEXT_LEFT = 108;

// Paints single lines of a real document without the area painter around it. The view points at
// the fixture's own app, document and language, so it is valid only as long as the fixture. The
// scratch and lexer state are members and carry over from one paint call to the next.
struct LineFixture : Painter {
    editor::Document doc;
    EditorLineView view;
    LinePaintScratch scratch;
    syntax::LexState state = 0;

    explicit LineFixture(std::string_view text)
        : doc(editor::Document::new_document(1, platform::Rope(text))) {
        view.app = &app;
        view.document = &doc;
        view.text_clip = {100, 0, 600, 400};
        view.gutter = {0, 0, 100, 400};
        // Line numbers end up left of x 100, so glyphs() returns just the line's own text.
        gutter_right = 100;
        view.text_left = TEXT_LEFT;
        view.advance = COL;
        view.row_height = ROW;
        view.ascent = app.editor_font_metrics.ascent;
        view.descent = app.editor_font_metrics.descent;
        view.language = &doc.language();
        // The limit is exclusive and starts as the document's line count, so each line can be
        // painted unless a test lowers it.
        view.end_line = doc.text().len_lines();
    }
    // Paints the line as the area painter reads it: at most 10,001 chars.
    bool paint(uint64_t line) {
        std::u32string chars = platform::utf8_to_u32(doc.text().line_text(line));
        // The one char beyond the limit is what reveals a longer line: 12,000 chars arrive as
        // 10,001 and get the note, while exactly 10,000 stay as they are and get none.
        if (chars.size() > LINE_PAINT_CHAR_LIMIT + 1) chars.resize(LINE_PAINT_CHAR_LIMIT + 1);
        // The result says whether the walk should stop: true at the end line, false for a line
        // before it.
        return visit_line_text(*canvas, view, scratch, line, doc.text().line_to_char(line), chars, state);
    }
    // Tells notes from glyphs by length: one char takes at most 4 bytes in UTF-8, so a longer text
    // cannot be a single glyph.
    std::vector<CanvasOp> notes() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text.size() > 4) out.push_back(op);
        return out;
    }
};

TEST(LinePainter, ALineCutAtTenThousandCharsGetsTheNoteFourPixelsAfterThem) {
    for (size_t length : {12000u, 10000u}) {
        LineFixture f(std::string(length, 'x'));
        // 10,000 columns of 6 px need 60,000 px. The fixture's 600 px clip would end the row long
        // before the cut and hide the note.
        f.view.text_clip.width = 70000;
        f.paint(0);
        // The note is also text right of the gutter, so glyphs() includes it and it is subtracted
        // again.
        EXPECT_EQ(f.glyphs().size() - f.notes().size(), 10000u) << length;
        std::vector<CanvasOp> notes = f.notes();
        if (length == 10000) {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].text, i18n::format_message_current("editor-line-truncated"));
        EXPECT_FLOAT_EQ(notes[0].rect.x, TEXT_LEFT + 10000 * COL + 4);
        EXPECT_EQ(notes[0].color, f.color(ThemeSlot::TextDim));
        EXPECT_FLOAT_EQ(notes[0].rect.y, f.baseline(0));
    }
}

TEST(LinePainter, GuidesStandEveryIndentStepAndBlankLinesKeepThoseAbove) {
    LineFixture f("      x\n\n  \ny");
    for (uint64_t line = 0; line < 4; ++line)
        f.paint(line);
    std::vector<Rect> guides;
    for (const CanvasOp& op : f.fills(ThemeSlot::IndentGuide))
        guides.push_back(op.rect);
    // Six columns at indent size 4: columns 0 and 4, on the indented line
    // and on the two blank lines below it; none on "y".
    const std::vector<Rect> expected = {
        {TEXT_LEFT, 0, 1, ROW},       {TEXT_LEFT + 4 * COL, 0, 1, ROW},
        {TEXT_LEFT, ROW, 1, ROW},     {TEXT_LEFT + 4 * COL, ROW, 1, ROW},
        {TEXT_LEFT, 2 * ROW, 1, ROW}, {TEXT_LEFT + 4 * COL, 2 * ROW, 1, ROW},
    };
    // The whole list is compared, so the order counts too: line by line, and from left to right
    // within a line.
    EXPECT_EQ(guides, expected);
}

TEST(LinePainter, TheActiveGuideTakesItsOwnColourOnItsLinesOnly) {
    LineFixture f("    a\n    b\n    c");
    f.view.active_guide = ActiveGuide{0, 1, 2};
    for (uint64_t line = 0; line < 3; ++line)
        f.paint(line);
    std::vector<CanvasOp> active = f.fills(ThemeSlot::IndentGuideActive);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].rect, (Rect{TEXT_LEFT, ROW, 1, ROW}));
    // Three lines have one guide each. Two in the ordinary colour means that the active one
    // replaces its guide and is not painted over it.
    EXPECT_EQ(f.fills(ThemeSlot::IndentGuide).size(), 2u);
}

TEST(LinePainter, AMatchAcrossAWrapBreakGetsOneBoxPerRow) {
    LineFixture f("aaaa bbbb cccc dddd");
    // The wrap has to be computed before the breaks are read or the line is painted.
    ASSERT_TRUE(f.doc.refresh_wrap_rows(editor::SoftWrap::On, 10, 4));
    editor::WrapBreaks wrap = f.doc.wrap_breaks(0);
    ASSERT_FALSE(wrap.breaks.empty());
    const uint64_t b = wrap.breaks[0];
    const editor::FindMatch matches[] = {{b - 2, b + 2}};
    f.view.find_shown = true;
    f.view.find_matches = matches;
    f.view.current_match = matches[0];
    f.paint(0);
    std::vector<CanvasOp> boxes = f.fills(ThemeSlot::MatchCurrent);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rect, (Rect{TEXT_LEFT + float(b - 2) * COL, 1, 2 * COL, ROW - 2}));
    // A continuation row starts at the wrap indent, so the second box begins there and not at the
    // text's left edge.
    EXPECT_EQ(boxes[1].rect, (Rect{TEXT_LEFT + float(wrap.indent) * COL, ROW + 1, 2 * COL, ROW - 2}));
    EXPECT_FLOAT_EQ(boxes[0].radius, 3);
    // The current match is also in find_matches, but must not get an ordinary highlight as well.
    EXPECT_TRUE(f.fills(ThemeSlot::MatchHighlight).empty());
}

TEST(LinePainter, AZeroWidthMatchIsStillTwoPixelsWide) {
    LineFixture f("ab\ncd");
    // At the second line's start, and in the middle of the first.
    const editor::FindMatch matches[] = {{1, 1}, {3, 3}};
    f.view.find_shown = true;
    f.view.find_matches = matches;
    f.paint(0);
    f.paint(1);
    std::vector<CanvasOp> boxes = f.fills(ThemeSlot::MatchHighlight);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rect, (Rect{TEXT_LEFT + COL, 1, 2, ROW - 2}));
    EXPECT_EQ(boxes[1].rect, (Rect{TEXT_LEFT, ROW + 1, 2, ROW - 2}));
}

TEST(LinePainter, WholeWordOccurrencesNeedNonWordNeighbours) {
    struct Case {
        const char* line;
        bool whole_word;
        WordHighlightMode mode;
        std::vector<float> columns;
    };
    const Case cases[] = {
        {"ab_c ab", true, WordHighlightMode::All, {5}},
        {"ab+ab", true, WordHighlightMode::All, {0, 3}},
        {"ab_c ab", false, WordHighlightMode::All, {0, 5}},
        {"ab+ab", false, WordHighlightMode::All, {0, 3}},
        {"aab ab", true, WordHighlightMode::All, {4}},
        {"éab ab", true, WordHighlightMode::All, {4}},
        // The source occurrence (chars 3 to 5) is left out.
        {"ab+ab", true, WordHighlightMode::AllButSource, {0}},
    };
    for (const Case& c : cases) {
        LineFixture f(c.line);
        // The source range 3 to 5 is set for every case but matters just for AllButSource: the
        // same line in mode All still reports column 3. The cases also show that '_' and 'é' count
        // as word chars, while '+' does not.
        f.view.word_highlight = {c.mode, U"ab", c.whole_word, 3, 5};
        f.paint(0);
        std::vector<float> columns;
        for (const CanvasOp& op : f.fills(ThemeSlot::WordHighlight)) {
            // Turns the x back into a column: a box at 138 gives (138 - 108) / 6 = 5.
            columns.push_back((op.rect.x - TEXT_LEFT) / COL);
            EXPECT_FLOAT_EQ(op.rect.width, 2 * COL);
        }
        EXPECT_EQ(columns, c.columns) << c.line << " whole " << c.whole_word;
    }
}

TEST(LinePainter, EachLinePaintsOnlyItsOwnBracket) {
    LineFixture f("f(\n)");
    f.view.bracket_pair = BracketPair{1, 3};
    f.paint(0);
    std::vector<CanvasOp> first = f.fills(ThemeSlot::BracketMatch);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].rect, (Rect{TEXT_LEFT + COL, 1, COL, ROW - 2}));
    f.ops.clear();
    f.paint(1);
    std::vector<CanvasOp> second = f.fills(ThemeSlot::BracketMatch);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].rect, (Rect{TEXT_LEFT, ROW + 1, COL, ROW - 2}));
}

TEST(LinePainter, AFoldedLineShowsItsPlaceholderOneColumnAfterItsText) {
    for (bool hovered : {false, true}) {
        LineFixture f("int f() {\n  x;\n}");
        const editor::DocumentText& t = f.doc.text();
        f.doc.set_folds({{0, 1, t.line_len_chars(0), t.line_to_char(1) + t.line_len_chars(1)}});
        if (hovered) f.view.hover = {PointerTargetKind::FoldPlaceholder, 0};
        f.paint(0);
        // The text is 9 chars long, so the box starts at column 10, which is x 168. It is inset by
        // 3 px at the top and bottom.
        const Rect box{TEXT_LEFT + 10 * COL, 3, 22, ROW - 6};
        std::vector<CanvasOp> boxes = f.fills(ThemeSlot::PressedFill), hover = f.fills(ThemeSlot::HoverFill),
                              dots = f.fills(ThemeSlot::TextSecondary);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rect, box);
        EXPECT_FLOAT_EQ(boxes[0].radius, 4);
        // The hover fill comes on top of the normal one, which is expected in both cases.
        EXPECT_EQ(hover.size(), hovered ? 1u : 0u);
        if (hovered) { EXPECT_EQ(hover[0].rect, box); }
        ASSERT_EQ(dots.size(), 3u);
        // The third dot lies at 168 + 14 = 182 and is centred in the 12 px box: 3 + 6 - 1 = 8.
        EXPECT_EQ(dots[2].rect, (Rect{box.x + 14, std::round(box.y + (ROW - 6) / 2 - 1), 2, 2}));
        // Painting also records the box in the scratch. Its value is the 0 that the hover target
        // above carries, which ties the two together.
        ASSERT_EQ(f.scratch.placeholders.size(), 1u);
        EXPECT_EQ(f.scratch.placeholders[0].rect, box);
        EXPECT_EQ(f.scratch.placeholders[0].value, 0u);
        // The line after the hidden ones has none.
        f.ops.clear();
        f.paint(2);
        EXPECT_TRUE(f.fills(ThemeSlot::PressedFill).empty());
    }
}

TEST(LinePainter, ATabInAWrappedLineAdvancesWithoutDrawing) {
    LineFixture f("a\tb cccc dddd eeee");
    ASSERT_TRUE(f.doc.refresh_wrap_rows(editor::SoftWrap::On, 10, 4));
    ASSERT_FALSE(f.doc.wrap_breaks(0).breaks.empty());
    f.paint(0);
    // 'a' takes column 0 and the tab runs on to the next stop, column 4, so 'b' is at 108 + 24 =
    // 132.
    EXPECT_FLOAT_EQ(f.glyph("b")->rect.x, TEXT_LEFT + 4 * COL);
    for (const CanvasOp& op : f.glyphs())
        EXPECT_NE(op.text, "\t");
    // Both rows are painted, each on its own baseline.
    EXPECT_FLOAT_EQ(f.glyph("e")->rect.y, f.baseline(ROW));
}

TEST(LinePainter, TableLinesColourTheirCellsAndDimTheSeparatorsBetweenThem) {
    LineFixture f("\"a,b\",c");
    // The widths are per cell: 5 columns for the quoted text with its quotes, and 1 for "c".
    f.view.table_layout = std::make_shared<core::TableLayout>(core::TableLayout::from_widths({{5, 1}}, U','));
    f.paint(0);
    std::vector<CanvasOp> glyphs = f.glyphs();
    ASSERT_EQ(glyphs.size(), 7u);
    // The quoted comma belongs to cell 0; the one after the quote ends it
    // and cell 1 starts at the layout's column 7.
    const ThemeSlot colors[] = {ThemeSlot::TokenFirst,  ThemeSlot::TokenFirst, ThemeSlot::TokenFirst,
                                ThemeSlot::TokenFirst,  ThemeSlot::TokenFirst, ThemeSlot::TextDim,
                                ThemeSlot::TokenKeyword};
    // "c" is char 6 of the line but is drawn at column 7: a table line places its cells by the
    // layout, not by counting chars.
    const float columns[] = {0, 1, 2, 3, 4, 5, 7};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(glyphs[i].color, f.color(colors[i])) << i;
        EXPECT_FLOAT_EQ(glyphs[i].rect.x, TEXT_LEFT + columns[i] * COL) << i;
    }
}

TEST(LinePainter, CaretsOfEveryCursorAndTheCompositionAtThePrimaryOne) {
    LineFixture f("hello world\nnext");
    f.view.carets_shown = true;
    // Each entry is a line and a column. The primary cursor is in this list too, and the primary
    // fields below repeat its position.
    f.view.cursor_lines = {{0, 2}, {0, 7}, {1, 1}};
    f.view.primary_line = 0;
    f.view.primary_column = 2;
    f.paint(0);
    std::vector<CanvasOp> bars = f.fills(ThemeSlot::Cursor);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].rect.x, TEXT_LEFT + 2 * COL);
    EXPECT_FLOAT_EQ(bars[1].rect.x, TEXT_LEFT + 7 * COL);
    EXPECT_EQ(f.scratch.ime_rect, (Rect{TEXT_LEFT + 2 * COL, 0, 2, ROW}));

    // Hidden blink phase while composing: no bars, the composition stays.
    f.ops.clear();
    f.view.caret_blink_on = false;
    f.view.preedit = "xy";
    f.paint(0);
    EXPECT_TRUE(f.fills(ThemeSlot::Cursor).empty());
    // One box for two cursors on the line: the composition appears at the primary cursor, not at
    // the one in column 7.
    EXPECT_EQ(f.fills(ThemeSlot::EditorBackground).size(), 1u);
    // The two composed chars push the input rect from column 2 to column 4.
    EXPECT_EQ(f.scratch.ime_rect, (Rect{TEXT_LEFT + 4 * COL, 0, 2, ROW}));
}

TEST(LinePainter, TheWalkStopsAtTheEndLine) {
    LineFixture f("a\nb\nc");
    f.view.end_line = 2;
    EXPECT_FALSE(f.paint(1));
    f.ops.clear();
    EXPECT_TRUE(f.paint(2));
    // The end line must leave no trace at all, not even a line number.
    EXPECT_TRUE(f.ops.empty());
}

TEST(LinePainter, AFoldBandClipsTheLinesInItAndRaisesThoseAfterIt) {
    LineFixture f("ab\ncd\nef");
    f.view.fold_band = FoldBand{1, 2, 6, {100, 18, 600, 4}};
    // The match covers the whole text, so each painted line has a box whose position can be
    // checked.
    const editor::FindMatch matches[] = {{0, 8}};
    f.view.find_shown = true;
    f.view.find_matches = matches;
    const Rect canvas_clip = f.canvas->clip;
    // Reads the pixel itself, because this check is about what gets past the clip. The 800 is the
    // canvas width given in Painter's constructor.
    auto pixel = [&](float x, float y) { return f.pixels[size_t(y) * 800 + size_t(x)]; };
    f.paint(1);
    // Line 1's box spans y 19 to 35 but only the band's rows 18 to 22 show.
    EXPECT_NE(pixel(TEXT_LEFT + 3, 20), render::PIXEL_OPAQUE);
    EXPECT_EQ(pixel(TEXT_LEFT + 3, 30), render::PIXEL_OPAQUE);
    // The clip must be back to its old value after the line, or the lines painted next would be
    // cut to the band.
    EXPECT_EQ(f.canvas->clip, canvas_clip);
    f.ops.clear();
    f.paint(2);
    std::vector<CanvasOp> boxes = f.fills(ThemeSlot::MatchHighlight);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].rect.y, 2 * ROW - 6 + 1);
}

TEST(LinePainter, BadLinesNeverCrash) {
    // NUL and control chars, a replacement char, a huge wrapped line and a
    // stale wrap: chars fewer than the wrap expects.
    std::string huge(50000, 'y');
    // Spaces at every seventh char give the wrap places to break between words.
    for (size_t i = 0; i < huge.size(); i += 7)
        huge[i] = ' ';
    // The explicit length 7 keeps the bytes after the embedded NUL, where the string would
    // otherwise end.
    std::string text = std::string("a\0b\x01\x1b\t\xff", 7) + "\n" + huge + "\n\n";
    LineFixture f(text);
    ASSERT_TRUE(f.doc.refresh_wrap_rows(editor::SoftWrap::On, 10, 4));
    // The text is about 50,010 chars long, so an offset of 60,000 lies beyond its end.
    const editor::FindMatch matches[] = {{0, 3}, {10, 60000}, {60000, 60000}};
    f.view.find_shown = true;
    f.view.find_matches = matches;
    f.view.word_highlight = {WordHighlightMode::All, U"y", false, 0, 0};
    // The bracket, like the cursor at column 45,000 below, lies past the 10,001 chars that paint
    // hands over, so these positions have no char behind them.
    f.view.bracket_pair = BracketPair{1, 40000};
    f.view.carets_shown = true;
    f.view.cursor_lines = {{1, 45000}};
    f.view.primary_line = 1;
    f.view.primary_column = 45000;
    f.view.preedit = "\xff\x01";
    for (uint64_t line = 0; line < 3; ++line)
        f.paint(line);
    // A line read shorter than the document's wrap expects.
    const char32_t few[] = {U'a', U'b'};
    // Called directly because paint would read the real line. Two chars meet a wrap made for
    // 50,000, so most of its breaks point past the end of the text.
    draw_line_glyphs(*f.canvas, f.view, f.scratch, 1, f.doc.text().line_to_char(1), few, f.state);
    EXPECT_TRUE(f.scratch.ime_rect.has_value());
}

} // namespace
