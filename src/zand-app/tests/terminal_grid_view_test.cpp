// One terminal row painted through the logging canvas with fixed advances:
// the editor font is 12 px, so a cell is 6 px wide and a row 18 px high; the
// interface font is 13 px (6.5 px a char). Colours are checked as resolved,
// as logged and, for fills, as pixels.

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/paint/grid_view.h"
#include "zand-app/terminal/row_text.h"
#include "zand-app/terminal/state/terminal_tab.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {
namespace {

using pty::StyleRun;
using pty::WireColor;
using render::CanvasOp;
using render::Color;
using render::Rect;
namespace attr = pty::attr;

constexpr float COL = 6;

Color rgb(int r, int g, int b) {
    return {float(r) / 255, float(g) / 255, float(b) / 255, 1};
}

// A dark theme whose slots tell apart.
render::Theme test_theme() {
    // The red channel carries the slot's index, so a fill or text in the wrong slot's colour fails
    // the comparison instead of matching by chance.
    render::Theme theme;
    for (size_t i = 0; i < theme.colors.size(); ++i)
        theme.colors[i] = {float(i) / 255, 0.5f, 0.25f, 1};
    theme.color(ThemeSlot::EditorBackground) = rgb(20, 20, 20);
    theme.color(ThemeSlot::TokenFirst) = rgb(230, 230, 230);
    // The sixteen terminal colours take consecutive slots from `TerminalFirst`, with red running
    // from 100 to 115, so a colour and its bright form, eight slots on, differ.
    for (int i = 0; i < 16; ++i)
        theme.color(ThemeSlot::TerminalFirst + size_t(i)) = rgb(100 + i, 50, 200);
    return theme;
}

// A run gives only its start, counted in cells and not in bytes; it holds until the next run
// starts or the text ends. Colours left out are the defaults.
StyleRun style_run(uint16_t start, WireColor foreground = {}, WireColor background = {},
                   WireColor underline = {}, uint16_t flags = 0) {
    return {start, foreground, background, underline, flags, 0};
}

// The underline kind sits in the same word as the attribute bits, shifted above them, so it can be
// or-ed with flags such as `HIDDEN` or `STRIKE`.
uint16_t underline_bits(uint16_t kind) {
    return uint16_t(kind << attr::UNDERLINE_SHIFT);
}

struct Grid : test::LoggedCanvasWindow {
    render::Theme theme = test_theme();
    // The minimum contrast of 1 leaves colours as sent; the two flags are reverse video and
    // bold-is-bright. Both `style` and `app.theme` point into this object, so a `Grid` must stay
    // where it was built: a copy would still point at the first one's theme.
    GridStyle style{&theme, 1.0f, false, false};
    // The row's box; its baseline is round(20 + (18 - 12) / 2 + 9.6).
    Rect row{10, 20, 600, 18};
    float baseline = 33;
    Rect clip{0, 0, 800, 200};

    Grid() : LoggedCanvasWindow(800, 200, 13) { app.theme = &theme; }

    // Painting adds to `ops` without clearing it, so a test that paints twice and counts has to
    // clear the log in between or use a second `Grid`.
    void paint(const TerminalRow& r, std::span<const GridHighlight> highlights = {}) {
        terminal_grid_view(app, *canvas, style, r, row, highlights, baseline, clip);
    }
    // Colours are compared exactly, which works because the expected value goes through the same
    // arithmetic as the painted one. The operations keep the order in which they were painted.
    std::vector<CanvasOp> of(CanvasOp::Kind kind, const Color& color) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == kind && op.color == color) out.push_back(op);
        return out;
    }
    std::vector<CanvasOp> texts() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text) out.push_back(op);
        return out;
    }
    // Returns the first match, which for bold text is the left one of two. The pointer goes into
    // `ops`, so painting again or clearing the log can leave it dangling.
    const CanvasOp* text(std::string_view t) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == t) return &op;
        return nullptr;
    }
    // The canvas is 800 pixels wide, hence the row stride. The top byte is masked off, so a pixel
    // nothing has painted compares equal to 0.
    uint32_t pixel(int x, int y) const { return pixels[size_t(y) * 800 + size_t(x)] & 0xffffff; }
    static uint32_t packed(const Color& c) { return render::pack_color(c) & 0xffffff; }
};

TerminalRow row_of(std::string text, std::vector<StyleRun> runs = {}) {
    TerminalRow r;
    r.text = std::move(text);
    r.runs = std::move(runs);
    return r;
}

// ---- colours

TEST(TerminalGridColors, ResolvedFromThePaletteTheThemeAndTheAttributes) {
    const render::Theme theme = test_theme();
    const Color& fg = theme.color(ThemeSlot::TokenFirst);
    const Color& bg = theme.color(ThemeSlot::EditorBackground);
    const WireColor def = WireColor::default_color();
    struct Case {
        const char* name;
        bool reverse_video, bold_is_bright;
        StyleRun run;
        Color foreground, background;
        bool paint;
    };
    // `paint` is false where a run leaves its background at the default, even under reverse video,
    // and true once the run sets a background or inverts. Palette entries 16 to 231 are a cube of
    // six levels a side: 67 - 16 = 51 = 1 * 36 + 2 * 6 + 3, and levels 1, 2 and 3 are 95, 135 and
    // 175. The greys from 232 start at 8 and go up by 10, so 255 is 8 + 23 * 10 = 238.
    const Case cases[] = {
        {"defaults", false, false, style_run(0), fg, bg, false},
        {"reverse video swaps the defaults, still unpainted", true, false, style_run(0), bg, fg, false},
        {"bold red is bright red", false, true, style_run(0, WireColor::palette(1), def, def, attr::BOLD),
         theme.color(ThemeSlot::TerminalFirst + 9), bg, false},
        {"bold red without bold-is-bright", false, false,
         style_run(0, WireColor::palette(1), def, def, attr::BOLD), theme.color(ThemeSlot::TerminalFirst + 1),
         bg, false},
        {"bold white is bright white", false, true, style_run(0, WireColor::palette(7), def, def, attr::BOLD),
         theme.color(ThemeSlot::TerminalFirst + 15), bg, false},
        {"a bright colour stays", false, true, style_run(0, WireColor::palette(9), def, def, attr::BOLD),
         theme.color(ThemeSlot::TerminalFirst + 9), bg, false},
        {"bold true colour keeps its colour", false, true,
         style_run(0, WireColor::rgb(200, 10, 30), def, def, attr::BOLD), rgb(200, 10, 30), bg, false},
        {"inverse on defaults", false, false, style_run(0, def, def, def, attr::INVERSE), bg, fg, true},
        {"faint white on black is mid grey",
         false,
         false,
         style_run(0, WireColor::rgb(255, 255, 255), WireColor::rgb(0, 0, 0), def, attr::FAINT),
         {0.5f, 0.5f, 0.5f, 1},
         rgb(0, 0, 0),
         true},
        {"hidden takes the background", false, false,
         style_run(0, WireColor::rgb(255, 0, 0), WireColor::rgb(0, 0, 255), def, attr::HIDDEN),
         rgb(0, 0, 255), rgb(0, 0, 255), true},
        {"cube 16", false, false, style_run(0, WireColor::palette(16), WireColor::palette(21)), rgb(0, 0, 0),
         rgb(0, 0, 255), true},
        {"cube 231", false, false, style_run(0, WireColor::palette(231), WireColor::palette(196)),
         rgb(255, 255, 255), rgb(255, 0, 0), true},
        {"cube 67", false, false, style_run(0, WireColor::palette(67), WireColor::palette(232)),
         rgb(95, 135, 175), rgb(8, 8, 8), true},
        {"grey 255", false, false, style_run(0, WireColor::palette(255)), rgb(238, 238, 238), bg, false},
    };
    for (const Case& c : cases) {
        // A minimum contrast of 1 keeps the contrast adjustment out of these cases, so the
        // palette, theme and attributes alone decide the result.
        GridStyle style{&theme, 1.0f, c.reverse_video, c.bold_is_bright};
        SegmentColors got = resolve_segment_colors(style, c.run);
        EXPECT_EQ(got.foreground, c.foreground) << c.name;
        EXPECT_EQ(got.background, c.background) << c.name;
        EXPECT_EQ(got.paint_background, c.paint) << c.name;
    }
}

TEST(TerminalGridColors, AForegroundBelowTheMinimumContrastMovesJustFarEnough) {
    const render::Theme theme = test_theme();
    auto resolve = [&](float minimum, WireColor f, WireColor b) {
        return resolve_segment_colors(GridStyle{&theme, minimum, false, false}, style_run(0, f, b))
            .foreground;
    };
    // The largest ratio there is: the lightest colour over the darkest, 1.05 / 0.05.
    EXPECT_NEAR(contrast_ratio(rgb(255, 255, 255), rgb(0, 0, 0)), 21.0f, 1e-3f);

    // Grey 238 on grey 236: lightened until the ratio reaches 3.
    const WireColor g238 = WireColor::palette(238), g236 = WireColor::palette(236);
    const Color raised = resolve(3.0f, g238, g236);
    const Color back = rgb(48, 48, 48);
    // The small allowance is for float rounding. Together with the upper bound on the next line it
    // pins the result to the edge of the minimum, so a jump straight to white would fail.
    EXPECT_GE(contrast_ratio(raised, back), 3.0f - 1e-5f);
    EXPECT_LT(contrast_ratio(raised, back), 3.01f) << "the smallest step that reaches it";
    EXPECT_GT(raised.r, 68.0f / 255);
    EXPECT_NEAR(raised.r, raised.b, 1e-6f) << "towards white along the grey";
    EXPECT_EQ(resolve(1.0f, g238, g236), rgb(68, 68, 68)) << "minimum 1: as sent";
    EXPECT_EQ(resolve(3.0f, WireColor::rgb(255, 255, 255), WireColor::rgb(0, 0, 0)), rgb(255, 255, 255))
        << "enough contrast already";

    // A light grey just above a lighter background cannot get 3 towards
    // white: it goes dark instead, past the background.
    const Color light_back = rgb(240, 240, 240);
    // Even pure white reaches only about 1.14 against grey 240, so the search has to turn round
    // and go towards black.
    const Color darkened = resolve(3.0f, WireColor::rgb(250, 250, 250), WireColor::rgb(240, 240, 240));
    EXPECT_LT(darkened.r, 240.0f / 255);
    EXPECT_GE(contrast_ratio(darkened, light_back), 3.0f - 1e-5f);

    // Mid grey on mid grey of another hue reaches 7 with neither extreme:
    // the better one is taken whole.
    const Color best = resolve(7.0f, WireColor::rgb(118, 118, 118), WireColor::rgb(119, 118, 118));
    EXPECT_EQ(best, rgb(0, 0, 0)) << "black gives mid grey the larger ratio";
}

// ---- the row

TEST(TerminalGridView, InverseDefaultsPaintAForegroundBlockWithTextInThePanelColour) {
    Grid g;
    // Two cells cover x 10 to 22. The samples at 12 and 20 fall in the first and the second cell,
    // and the one at 23 lies just past the block.
    g.paint(row_of("ab", {style_run(0, {}, {}, {}, attr::INVERSE)}));
    EXPECT_EQ(g.pixel(12, 25), Grid::packed(g.theme.color(ThemeSlot::TokenFirst)));
    EXPECT_EQ(g.pixel(20, 25), Grid::packed(g.theme.color(ThemeSlot::TokenFirst)));
    EXPECT_EQ(g.pixel(23, 25), 0u) << "the block ends with the text";
    ASSERT_NE(g.text("a"), nullptr);
    EXPECT_EQ(g.text("a")->color, g.theme.color(ThemeSlot::EditorBackground));
    EXPECT_EQ(g.text("b")->rect.x, 10 + COL);
}

TEST(TerminalGridView, HiddenTextPaintsItsBackgroundAndUnderlineButNoGlyphs) {
    Grid g;
    // The underline has a colour of its own, so it stays visible although the hidden text takes on
    // the background's colour.
    const StyleRun hidden = style_run(0, WireColor::rgb(255, 0, 0), WireColor::rgb(0, 0, 255),
                                      WireColor::rgb(0, 255, 0), uint16_t(attr::HIDDEN | underline_bits(1)));
    g.paint(row_of("abc", {hidden}));
    EXPECT_TRUE(g.texts().empty());
    // Three cells cover x 10 to 28. This sample is near the top of the row, clear of the
    // underline; 27 is in the last cell and 29 is past the end.
    EXPECT_EQ(g.pixel(15, 22), 0x0000ffu);
    EXPECT_EQ(g.pixel(15, int(g.baseline) + 2), 0x00ff00u) << "underline at baseline + 2";
    EXPECT_EQ(g.pixel(27, int(g.baseline) + 2), 0x00ff00u);
    EXPECT_EQ(g.pixel(29, 22), 0u) << "three cells, no more";
}

TEST(TerminalGridView, GlyphsSitInTheirCells) {
    Grid g;
    // "a", a wide char, "e" with a combining acute, bold "b" (the second
    // run), and a blank that draws nothing.
    g.paint(row_of("a\xe4\xb8\xad"
                   "e\xcc\x81 b",
                   {style_run(0), style_run(5, {}, {}, {}, attr::BOLD)}));
    // The columns are a at 0, the wide char at 1 and 2, e with its accent at 3, the blank at 4 and
    // b at 5. The bold run therefore starts at 5, although b lies further along in bytes.
    EXPECT_EQ(g.text("a")->rect.x, 10);
    // The fixed advance makes even a wide glyph one cell wide, so half of the 6 px left over goes
    // before it: 10 + 6 + 3 = 19.
    EXPECT_EQ(g.text("\xe4\xb8\xad")->rect.x, 10 + COL + (2 * COL - COL) / 2) << "centred in two cells";
    EXPECT_EQ(g.text("e")->rect.x, 10 + 3 * COL);
    EXPECT_EQ(g.text("\xcc\x81")->rect.x, g.text("e")->rect.x) << "the accent over the e";
    std::vector<float> bs;
    for (const CanvasOp& op : g.texts())
        if (op.text == "b") bs.push_back(op.rect.x);
    EXPECT_EQ(bs, (std::vector<float>{10 + 5 * COL, 10 + 5 * COL + 1})) << "bold: twice, a pixel apart";
    // One each for a, the wide char, e and the accent, and two for the bold b; the blank adds
    // none.
    EXPECT_EQ(g.texts().size(), 6u);
}

TEST(TerminalGridView, HighlightsCoverTheirColumnsAndAtMostTenThousand) {
    Grid g;
    const Color a = rgb(1, 2, 3), b = rgb(4, 5, 6), c = rgb(7, 8, 9);
    // Each highlight gives a start column, an exclusive end column and a colour. The second ends
    // before it starts, the third is empty, and the last has the largest possible end, which must
    // not turn into a width as it stands.
    const GridHighlight highlights[] = {
        {3, 5, a}, {9, 4, b}, {7, 7, b}, {2, std::numeric_limits<uint64_t>::max(), c}};
    g.paint(row_of("hello world"), highlights);
    ASSERT_EQ(g.of(CanvasOp::Kind::Fill, a).size(), 1u);
    EXPECT_EQ(g.of(CanvasOp::Kind::Fill, a)[0].rect, (Rect{10 + 3 * COL, 20, 2 * COL, 18}));
    EXPECT_TRUE(g.of(CanvasOp::Kind::Fill, b).empty()) << "ending before (or at) its start paints nothing";
    ASSERT_EQ(g.of(CanvasOp::Kind::Fill, c).size(), 1u);
    // The limit counts cells, so the logged rectangle is 60,000 px wide. It is cut neither to the
    // text nor to the row; the canvas drops what lies outside.
    EXPECT_EQ(g.of(CanvasOp::Kind::Fill, c)[0].rect.width, 10'000 * COL);
    // Column 3 lies under both the first and the last highlight, so the pixel shows which was
    // painted later.
    EXPECT_EQ(g.pixel(10 + 3 * COL + 1, 30), 0x070809u) << "the later highlight on top";
}

TEST(TerminalGridView, UnderlinePatternsKeepTheirPhaseFromTheSegmentStartUnderALeftClip) {
    // Columns 2 to 8 underlined (x 22 to 58), columns 8 to 10 again in
    // another colour (from x 58): each pattern starts afresh at its
    // segment. The clip's left edge at 29 cuts into the first.
    const Color first = rgb(0, 200, 0), second = rgb(0, 0, 200);
    struct Case {
        uint16_t kind;
        float period;
        float first_x_clipped; // the aligned start under the clip
    };
    // The first mark kept is the last one starting at or before the clip's edge. With 7 px from 22
    // to 29, a period of 2 gives 22 + 3 * 2 = 28 and a period of 5 gives 22 + 5 = 27.
    for (Case c : {Case{3, 2, 28}, Case{4, 2, 28}, Case{5, 5, 27}}) {
        // Collects the underline's marks by its colour, which no text or background here shares. A
        // filled mark yields its x and width, a stroked one the start point of each line, so the
        // second number means different things for different kinds.
        auto xs = [&](const Grid& g, const Color& color) {
            std::vector<std::pair<float, float>> out; // x, y (or width for fills)
            for (const CanvasOp& op : g.ops) {
                if (op.color != color) continue;
                if (op.kind == CanvasOp::Kind::Fill) out.push_back({op.rect.x, op.rect.width});
                if (op.kind == CanvasOp::Kind::Stroke)
                    for (const render::Shape& s : op.shapes)
                        out.push_back({s.line.x0, s.line.y0});
            }
            return out;
        };
        auto paint = [&](Grid& g) {
            g.paint(
                row_of("abcdefghij",
                       {style_run(0), style_run(2, {}, {}, WireColor::rgb(0, 200, 0), underline_bits(c.kind)),
                        style_run(8, {}, {}, WireColor::rgb(0, 0, 200), underline_bits(c.kind))}));
        };
        Grid whole, clipped;
        // The width shrinks with the moved left edge, so the right edge stays at 800 and only the
        // left side differs between the two grids.
        clipped.clip = {29, 0, 771, 200};
        paint(whole);
        paint(clipped);
        const auto full = xs(whole, first), cut = xs(clipped, first);
        ASSERT_FALSE(full.empty()) << c.kind;
        EXPECT_EQ(full.front().first, 22) << c.kind;
        ASSERT_FALSE(cut.empty()) << c.kind;
        EXPECT_EQ(cut.front().first, c.first_x_clipped) << c.kind;
        // The clipped marks are the unclipped ones from there on.
        ASSERT_LE(cut.size(), full.size());
        // Compares the clipped marks with the same number taken from the end of the full list. The
        // size check before it keeps the iterator from going back past the beginning.
        EXPECT_TRUE(std::equal(cut.begin(), cut.end(), full.end() - ptrdiff_t(cut.size()))) << c.kind;
        EXPECT_LT(full.back().first, 58) << c.kind;
        EXPECT_EQ(xs(whole, second).front().first, 58) << "afresh at the next segment: " << c.kind;
        // The steps alternate between low and high, so clipping must keep the parity as well as
        // the position: (28 - 22) / 2 = 3 is odd, and starting afresh at the clip would put that
        // step low.
        if (c.kind == 3) {
            EXPECT_EQ(full.front().second, whole.baseline + 3.5f) << "even steps low";
            EXPECT_EQ(cut.front().second, clipped.baseline + 1.5f) << "28 is the third step from 22: high";
        }
        // Dashes start every 5 px from 22, the last one at 57, which leaves 1 px before the
        // segment ends at 58.
        if (c.kind == 5) {
            EXPECT_EQ(full.back().second, 1) << "the last dash cut at the segment's end";
        }
    }
}

TEST(TerminalGridView, HostileRowsPaintOnlyWhatShows) {
    Grid g;
    // A megabyte of text, invalid UTF-8, runs out of order and far past
    // the text.
    std::string text(1 << 20, 'x');
    // 0xff can't occur in UTF-8 at all, and 0xc3 opens a two-byte sequence that the x after it
    // doesn't complete.
    text[3] = char(0xff);
    text[4] = char(0xc3);
    g.paint(row_of(
        text, {style_run(0, WireColor::palette(1)), style_run(60000, {}, WireColor::palette(2)),
               style_run(5, WireColor::palette(3)),
               style_run(65535, {}, WireColor::palette(4), {}, uint16_t(attr::STRIKE | underline_bits(3)))}));
    // The limit follows from the clip and not from the text: 133 whole cells fit in 800 px, and
    // two more allow for cells cut at the edges.
    EXPECT_LE(g.texts().size(), size_t(800 / COL) + 2);
    EXPECT_NE(g.text("\xef\xbf\xbd"), nullptr) << "a bad byte shows as the replacement char";
    // Drops the large row's operations, so the count below covers only the two small rows.
    g.ops.clear();
    // A run with no text under it must not add any text operation.
    g.paint(row_of("", {style_run(7, {}, WireColor::palette(2))}));
    g.paint(row_of("\xcc\x81\x01", {}));
    EXPECT_EQ(g.texts().size(), 1u) << "a lone accent at the pen; the control draws nothing";
}

// ---- command status, cursor and preedit

TEST(TerminalCommandStatus, FinishedCommandsShowTheirOutcomeRightOfTheCommand) {
    struct Case {
        const char* name;
        std::optional<uint32_t> exit_code, duration;
        size_t command_cells;
        // Also chooses the checks below: `GitAdded` stands for a success and `Error` for a
        // failure. `code` and `duration_text` are null where that text must be missing.
        std::optional<ThemeSlot> expected_icon; // none: nothing drawn
        const char* code;
        const char* duration_text;
        float icon_x; // w: the icon's left
    };
    // The row is 600 wide from x 10: w = 610 - (10 + code + 4 + duration + 8) - 4.
    const Case cases[] = {
        {"fast success", 0, 400, 5, std::nullopt, nullptr, nullptr, 0},
        {"success without a duration", 0, std::nullopt, 5, std::nullopt, nullptr, nullptr, 0},
        {"still running", std::nullopt, 4000, 5, std::nullopt, nullptr, nullptr, 0},
        {"slow success", 0, 2000, 5, ThemeSlot::GitAdded, nullptr, "2.0 s", 555.5f},
        {"failure", 2, 1500, 5, ThemeSlot::Error, "2", "1.5 s", 545},
        {"failure without a duration", 130, std::nullopt, 5, ThemeSlot::Error, "130", nullptr, 572.5f},
        {"command reaching the status", 2, 1500, 88, std::nullopt, nullptr, nullptr, 0},
        {"command just clear of it", 2, 1500, 87, ThemeSlot::Error, "2", "1.5 s", 545},
    };
    // Each text brings its own gap, and both go when it is missing. With code and duration the
    // icon is at 610 - (10 + 6.5 + 4 + 32.5 + 8) - 4 = 545; with the duration alone, 610 - (10 +
    // 32.5 + 8) - 4 = 555.5; with the code "130" alone, 610 - (10 + 19.5 + 4) - 4 = 572.5.
    for (const Case& c : cases) {
        Grid g;
        CommandBlock block;
        block.output_start = 3;
        block.exit_code = c.exit_code;
        block.duration = c.duration;
        // The trailing blanks must not count as part of the command: with them even 87 cells would
        // run past the row. Without them 87 cells end at x 532 and leave 13 px before the icon at
        // 545, which is enough, while 88 end at 538 and leave 7, which is not.
        const std::string text = std::string(c.command_cells, 'x') + std::string(30, ' ');
        draw_command_block_status(g.app, *g.canvas, block, text, g.row, g.clip);
        // A hidden status must leave no operation of any kind, so the whole log is checked and not
        // just the texts.
        if (!c.expected_icon) {
            EXPECT_TRUE(g.ops.empty()) << c.name;
            continue;
        }
        const auto icon = g.of(CanvasOp::Kind::Stroke, g.theme.color(*c.expected_icon));
        ASSERT_EQ(icon.size(), 1u) << c.name;
        // The icon's box is 10 px wide, so its centre is 5 px from the left, and 29 is the middle
        // of a row 18 px high from y 20.
        const float cx = c.icon_x + 5, cy = 29;
        // The first line is enough to tell the icons apart: a success starts left of the centre at
        // mid height, a failure runs down the diagonal from the top left.
        const render::LineGeometry l = icon[0].shapes[0].line;
        if (c.expected_icon == ThemeSlot::GitAdded)
            EXPECT_EQ((std::array{l.x0, l.y0}), (std::array{cx - 4, cy})) << c.name;
        else
            EXPECT_EQ((std::array{l.x0, l.y0, l.x1, l.y1}), (std::array{cx - 3, cy - 3, cx + 3, cy + 3}))
                << c.name;
        const CanvasOp* code = c.code ? g.text(c.code) : nullptr;
        if (c.code) {
            ASSERT_NE(code, nullptr) << c.name;
            EXPECT_EQ(code->rect.x, c.icon_x + 14) << c.name;
            EXPECT_EQ(code->color, g.theme.color(ThemeSlot::Error)) << c.name;
        }
        if (c.duration_text) {
            const CanvasOp* d = g.text(c.duration_text);
            ASSERT_NE(d, nullptr) << c.name;
            // The duration follows the end of the code by 8 px, or the icon's left by 18 px when
            // there is no code. For the failure that is 559 + 6.5 + 8 = 573.5, and the text's 32.5
            // px then end at 606, 4 px short of the row's end.
            EXPECT_EQ(d->rect.x, c.code ? code->rect.x + code->rect.width + 8 : c.icon_x + 18) << c.name;
            EXPECT_EQ(d->color, g.theme.color(ThemeSlot::TextDim)) << c.name;
        }
        EXPECT_EQ(g.texts().size(), size_t(c.code != nullptr) + size_t(c.duration_text != nullptr)) << c.name;
    }
}

TEST(TerminalCursor, FocusedShapesFollowTheBlinkAndUnfocusedIsASteadyHollowBox) {
    const Rect cell{40, 20, COL, 18};
    struct Case {
        uint8_t shape;
        bool focused, blink_visible;
        std::vector<Rect> fills;
    };
    // Shape 0 is a block, 1 a line over the bottom 2 px and 2 a bar over the left 2 px. The hollow
    // box is the same for the unfocused shapes tried and ignores the blink. Its sides start 1 px
    // down and are 16 px high, so they meet the top and bottom edges without overlapping them.
    const Case cases[] = {
        {0, true, true, {cell}},
        {1, true, true, {{40, 36, COL, 2}}},
        {2, true, true, {{40, 20, 2, 18}}},
        {0, true, false, {}},
        {1, false, true, {{40, 20, COL, 1}, {40, 37, COL, 1}, {40, 21, 1, 16}, {45, 21, 1, 16}}},
        {2, false, false, {{40, 20, COL, 1}, {40, 37, COL, 1}, {40, 21, 1, 16}, {45, 21, 1, 16}}},
    };
    for (const Case& c : cases) {
        Grid g;
        TerminalTab tab;
        tab.rows.push_back(row_of("ab\xe4\xb8\xad"));
        tab.rows.push_back(row_of("$ ls"));
        // Row, column, shape: the cursor is on the blank after the dollar sign. The row above has
        // a b in that column, so reading the wrong row would draw a glyph and fail the check on
        // texts.
        tab.cursor = {1, 1, c.shape};
        g.app.caret_visible = c.blink_visible;
        draw_terminal_cursor(g.app, *g.canvas, tab, cell, c.focused, g.clip);
        // The fills are compared in paint order, so the hollow box's edges must come as top,
        // bottom, left, right.
        std::vector<Rect> fills;
        for (const CanvasOp& op : g.of(CanvasOp::Kind::Fill, g.theme.color(ThemeSlot::Cursor)))
            fills.push_back(op.rect);
        EXPECT_EQ(fills, c.fills) << int(c.shape) << c.focused << c.blink_visible;
        EXPECT_TRUE(g.texts().empty()) << "a blank under the cursor draws nothing";
    }
    // A block over a char draws it in the panel's colour.
    Grid g;
    TerminalTab tab;
    tab.rows.push_back(row_of("ab\xe4\xb8\xad"));
    tab.cursor = {0, 2, 0};
    // The caller passes the cell's box two columns wide for a wide char: x 22 is 10 + 2 * 6. The
    // glyph is centred in it, 3 px in, just as in the row itself.
    draw_terminal_cursor(g.app, *g.canvas, tab, {22, 20, 2 * COL, 18}, true, g.clip);
    ASSERT_EQ(g.texts().size(), 1u);
    EXPECT_EQ(g.texts()[0].text, "\xe4\xb8\xad");
    EXPECT_EQ(g.texts()[0].rect.x, 22 + COL / 2);
    EXPECT_EQ(g.texts()[0].color, g.theme.color(ThemeSlot::EditorBackground));
}

TEST(TerminalPreedit, ComposedTextOnItsOwnBoxWithAnAccentLine) {
    Grid g;
    // A wide char and a narrow one make three cells, which gives both the box and the accent line
    // their width of 18 px.
    g.app.input_state.preedit_editor = "\xe4\xb8\xad"
                                       "a";
    draw_terminal_preedit(g.app, *g.canvas, g.clip, 40, 20, 33);
    const auto box = g.of(CanvasOp::Kind::Fill, g.theme.color(ThemeSlot::EditorBackground));
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].rect, (Rect{40, 20, 3 * COL, 18}));
    EXPECT_EQ(g.text("a")->rect.x, 40 + 2 * COL);
    EXPECT_EQ(g.text("a")->color, g.theme.color(ThemeSlot::Text));
    const auto line = g.of(CanvasOp::Kind::Fill, g.theme.color(ThemeSlot::Accent));
    ASSERT_EQ(line.size(), 1u);
    // The line is 1 px high and starts 2 px above the bottom of the box: 20 + 18 - 2 = 36.
    EXPECT_EQ(line[0].rect, (Rect{40, 36, 3 * COL, 1}));
}

} // namespace
} // namespace zand::app
