// The gutter items of a line, painted through a logging canvas with fixed
// advances: numbers, change marks, blame, the bookmark ribbon and the fold
// chevron, and how a wrapped line's items follow the view.

#include "logged_canvas.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/paint/gutter.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr float L = 20;
// The gutter ends at 10 + 240 = 250, which is also where the text clip starts and what RIGHT says.
// The three are separate literals, so moving one means moving the others.
const Rect GUTTER{10, 30, 240, 600};
const Rect TEXT_CLIP{250, 30, 700, 600};
constexpr float RIGHT = 250;
constexpr float BLAME_WIDTH = 176;

// A window with a document of empty lines and a line view already set up, so a test changes just
// the fields it is about and paints one line at a time. The view holds pointers to the fixture's
// own app and document, so the fixture has to stay where it was built.
struct GutterWindow : test::LoggedCanvasWindow {
    // Read while the members are initialised, which is before the constructor's body switches to
    // English; the destructor puts it back. The tests compare literal English words, and the
    // language is shared by the whole process.
    i18n::UiLanguage saved_language = i18n::current_ui_language();
    editor::Document doc = editor::Document::new_document(1, platform::Rope(std::string(20, '\n')));
    EditorLineView view;
    LinePaintScratch scratch;

    GutterWindow() : LoggedCanvasWindow(1000, 700, 13) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        view.app = &app;
        view.document = &doc;
        view.gutter = GUTTER;
        view.text_clip = TEXT_CLIP;
        view.advance = app.editor_char_width;
        view.row_height = L;
        view.ascent = app.editor_font_metrics.ascent;
        view.descent = app.editor_font_metrics.descent;
        // Keeps the primary cursor on a high line, so that a low line shows the active number
        // colour just because cursor_lines names it.
        view.primary_line = 19;
    }
    ~GutterWindow() { i18n::set_current_ui_language(saved_language); }

    float top_of(uint64_t line) const { return TEXT_CLIP.y + float(line) * L; }
    void paint(uint64_t line, uint64_t rows = 1) { paint_at(line, top_of(line), rows); }
    // Clearing first means that the helpers below see the drawing of a single line. A test that
    // wants several lines has to collect its results between paints.
    void paint_at(uint64_t line, float top, uint64_t rows) {
        ops.clear();
        draw_gutter_items(*canvas, view, scratch, line, top, rows);
    }
    render::Color colour(ThemeSlot index) const { return app.theme->color(index); }
    // Returns copies, so a result stays valid after the next paint has cleared the log.
    std::vector<CanvasOp> of_kind(CanvasOp::Kind kind) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == kind) out.push_back(op);
        return out;
    }
    // Fills in the change bar's column.
    std::vector<Rect> change_fills() const {
        // The column runs from 234 up to but not including 240. Both the bars, which start at 234,
        // and the one-pixel columns of a deletion triangle from 234 on fall into it, while the
        // bookmark and the blame bars lie far to the left.
        std::vector<Rect> out;
        for (const CanvasOp& op : of_kind(CanvasOp::Kind::Fill))
            if (op.rect.x >= RIGHT - 16 && op.rect.x < RIGHT - 10) out.push_back(op.rect);
        return out;
    }
    // The pointer leads into the log itself, so it is good until the next paint. It is null when
    // no text matches the whole string.
    const CanvasOp* text(std::string_view s) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == s) return &op;
        return nullptr;
    }
    // Centres the font's height in the first row and rounds to a whole pixel. With an ascent of 12
    // and a descent of 4, say, a top of 110 gives 110 + 2 + 12 = 124.
    float first_row_baseline(float top) const {
        return std::round(top + (L - (view.ascent + view.descent)) / 2 + view.ascent);
    }
};

TEST(Gutter, NumbersEndTogetherAndCursorLinesAreActive) {
    GutterWindow w;
    w.view.cursor_lines = {{3, 0}, {9, 2}, {19, 0}};
    std::vector<float> ends;
    // These lines print as 9, 10, 4 and 1. The two-digit number among them makes the common right
    // end a real check, since numbers aligned at their left would end at different places.
    for (uint64_t line : {8, 9, 3, 0}) {
        w.paint(line);
        const CanvasOp* number = w.text(std::to_string(line + 1));
        ASSERT_NE(number, nullptr) << line;
        ends.push_back(number->rect.x + number->rect.width);
        EXPECT_EQ(number->rect.y, w.first_row_baseline(w.top_of(line)));
        const bool active = line == 9 || line == 3;
        EXPECT_EQ(number->color, w.colour(active ? ThemeSlot::LineNumberActive : ThemeSlot::LineNumber))
            << line;
    }
    for (float end : ends)
        EXPECT_FLOAT_EQ(end, RIGHT - 18);
    // The primary cursor's line, even when the list does not hold it.
    w.view.cursor_lines.clear();
    w.paint(19);
    EXPECT_EQ(w.text("20")->color, w.colour(ThemeSlot::LineNumberActive));
}

TEST(Gutter, DeletionIsATriangleOnTheNextLinesTopEdge) {
    GutterWindow w;
    // Lines 4 and 5 are indices 3 and 4: old lines 3..5 went between them.
    const core::DiffHunk deleted{3, 5, 4, 4};
    // The hunk's new range is empty, 4 up to 4, which is what makes it a deletion. The view is
    // given a pointer and a length, so the hunk has to outlive the paints.
    w.view.hunks = {&deleted, 1};
    // The line above the gap draws nothing, or the mark would appear twice.
    w.paint(3);
    EXPECT_TRUE(w.change_fills().empty());
    w.paint(4);
    std::vector<Rect> columns = w.change_fills();
    ASSERT_EQ(columns.size(), 4u);
    const float top = w.top_of(4);
    // The columns shrink from left to right around the line's top at 110: the first covers 106 to
    // 114 at x 234, the last 109 to 111 at x 237. Together they make a triangle pointing right,
    // whose upper half reaches into the row above.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(columns[i], (Rect{RIGHT - 16 + float(i), top - float(4 - i), 1, float(2 * (4 - i))})) << i;
    }
    EXPECT_EQ(w.of_kind(CanvasOp::Kind::Fill).front().color, w.colour(ThemeSlot::DeletedMark));
    // Emphasised while hovered: five columns.
    w.view.hover = {PointerTargetKind::ChangeMarker, 0};
    w.paint(4);
    EXPECT_EQ(w.change_fills().size(), 5u);
}

TEST(Gutter, HunkBarIsTrimmedAtItsEndsAndWiderWhenEmphasised) {
    GutterWindow w;
    // Lines 3 to 5 modified, then line 7 added.
    const std::vector<core::DiffHunk> hunks{{2, 4, 2, 5}, {6, 6, 6, 7}};
    w.view.hunks = hunks;
    // The popup is optional because 0 is a real hunk index and has to differ from having no popup.
    struct Case {
        const char* name;
        PointerTarget hover;
        std::optional<size_t> popup;
        float width;
    };
    // Hover and popup both name a hunk by its index in view.hunks. The last case hovers the other
    // hunk, so the bars of this one have to keep their plain width.
    for (const Case& c :
         {Case{"plain", {}, {}, 3}, Case{"hovered", {PointerTargetKind::ChangeMarker, 0}, {}, 4},
          Case{"popup", {}, 0, 4}, Case{"other hovered", {PointerTargetKind::ChangeMarker, 1}, {}, 3}}) {
        w.view.hover = c.hover;
        w.view.popup_hunk = c.popup;
        std::vector<Rect> bars;
        for (uint64_t line = 1; line <= 5; ++line) {
            w.paint(line);
            for (const Rect& r : w.change_fills())
                bars.push_back(r);
            for (const CanvasOp& op : w.of_kind(CanvasOp::Kind::Fill))
                EXPECT_EQ(op.color, w.colour(ThemeSlot::ModifiedMark)) << c.name;
        }
        ASSERT_EQ(bars.size(), 3u) << c.name;
        // The three pieces run from 71 to 90, 90 to 110 and 110 to 129. One pixel is cut off at
        // the hunk's outer ends, while the pieces meet exactly inside it, so the bar looks
        // unbroken.
        EXPECT_EQ(bars[0].y, w.top_of(2) + 1) << c.name;
        EXPECT_EQ(bars[1].y, bars[0].y + bars[0].height) << c.name;
        EXPECT_EQ(bars[2].y, bars[1].y + bars[1].height) << c.name;
        EXPECT_EQ(bars[2].y + bars[2].height, w.top_of(5) - 1) << c.name;
        for (const Rect& r : bars)
            EXPECT_EQ(r.width, c.width) << c.name;
    }
    w.view.hover = {};
    w.view.popup_hunk.reset();
    w.paint(6);
    ASSERT_EQ(w.change_fills().size(), 1u);
    // A hunk of a single line is its own first and last line, so both ends are trimmed: 18 pixels
    // from 151.
    EXPECT_EQ(w.change_fills()[0], (Rect{RIGHT - 16, w.top_of(6) + 1, 3, L - 2}));
    EXPECT_EQ(w.of_kind(CanvasOp::Kind::Fill).back().color, w.colour(ThemeSlot::AddedMark));
    // A wrapped line of a hunk: the bar covers all its rows.
    w.paint(3, 3);
    EXPECT_EQ(w.change_fills()[0], (Rect{RIGHT - 16, w.top_of(3), 3, 3 * L}));
}

TEST(Gutter, DeletionAtTheEndOfTheFileSitsOnTheLastLinesBottomEdge) {
    GutterWindow w;
    const uint64_t last = w.doc.text().len_lines() - 1;
    // The gap comes after the last line, so there is no next line whose top edge could carry the
    // mark and the last line has to take it.
    const core::DiffHunk deleted{last + 1, last + 3, last + 1, last + 1};
    w.view.hunks = {&deleted, 1};
    w.paint(last - 1);
    EXPECT_TRUE(w.change_fills().empty());
    w.paint(last, 2);
    std::vector<Rect> columns = w.change_fills();
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0], (Rect{RIGHT - 16, w.top_of(last) + L - 4, 1, 8}));
    EXPECT_EQ(w.of_kind(CanvasOp::Kind::Fill).front().color, w.colour(ThemeSlot::DeletedMark));
}

// The view points at the blame member, so a test may fill in commits and lines after construction
// without setting the view again.
struct BlameWindow : GutterWindow {
    git::BlameResult blame;
    BlameWindow() {
        view.blame_shown = true;
        view.blame = &blame;
        view.blame_width = BLAME_WIDTH;
        // A fixed present keeps the relative times independent of the day the test runs.
        view.now = 1'700'000'000;
    }
    // Age bars: fills at the blame column's left.
    std::vector<CanvasOp> age_bars() const {
        // The bars are known by their exact left edge, 16. The bookmark and the change marks start
        // further right and are not picked up.
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : of_kind(CanvasOp::Kind::Fill))
            if (op.rect.x == GUTTER.x + 6) out.push_back(op);
        return out;
    }
};

TEST(Gutter, AgeBarsShadeByAge) {
    BlameWindow w;
    w.blame.commits = {
        {"a", "Ann", "", 1000}, {"b", "Bo", "", 3000}, {"c", "Cy", "", 2000}, {"0", "", "", 0, 0, true}};
    w.blame.lines = {0, 1, 2, 3, 7};
    const float accent = w.colour(ThemeSlot::Accent).a;
    struct Case {
        int64_t oldest, newest;
        std::vector<float> alpha; // of lines 0..2
    };
    for (const Case& c : {Case{1000, 3000, {0.12f, 0.82f, 0.47f}}, Case{2000, 2000, {0.82f, 0.82f, 0.82f}}}) {
        w.view.blame_oldest = c.oldest;
        w.view.blame_newest = c.newest;
        for (uint64_t line = 0; line < 3; ++line) {
            w.paint(line, 2);
            std::vector<CanvasOp> bars = w.age_bars();
            ASSERT_EQ(bars.size(), 1u);
            EXPECT_EQ(bars[0].rect, (Rect{GUTTER.x + 6, w.top_of(line), 3, 2 * L}));
            EXPECT_NEAR(bars[0].color.a, accent * c.alpha[line], 1e-5) << line;
            EXPECT_EQ(bars[0].color.r, w.colour(ThemeSlot::Accent).r);
        }
    }
    w.paint(3);
    ASSERT_EQ(w.age_bars().size(), 1u);
    // An uncommitted line has no age to shade by, so its bar takes the colour of a modification as
    // it is.
    EXPECT_EQ(w.age_bars()[0].color, w.colour(ThemeSlot::ModifiedMark));
    ASSERT_NE(w.text("Uncommitted"), nullptr);
    EXPECT_EQ(w.text("Uncommitted")->color, w.colour(ThemeSlot::TextDim));
    // A line whose entry index is out of range, and a line past the table.
    w.paint(4);
    EXPECT_TRUE(w.age_bars().empty());
    w.paint(9);
    EXPECT_TRUE(w.age_bars().empty());
    // Blame off.
    w.view.blame_shown = false;
    w.paint(0);
    EXPECT_TRUE(w.age_bars().empty());
    EXPECT_EQ(w.text("Ann"), nullptr);
}

TEST(Gutter, BlameTextOncePerRunWithTheAuthorCutBeforeTheTime) {
    BlameWindow w;
    w.blame.commits = {{"a", "Ann", "", 1000}, {"b", std::string(60, 'W'), "", 1000}};
    // Half a minute after both commits: the time reads "Just now".
    w.view.now = 1030;
    w.blame.lines = {0, 0, 0, 0, 0, 1, 0};
    w.view.blame_oldest = w.view.blame_newest = 1000;
    std::vector<uint64_t> with_text;
    for (uint64_t line = 0; line < 7; ++line) {
        w.paint(line);
        if (w.text("Just now")) with_text.push_back(line);
    }
    EXPECT_EQ(with_text, (std::vector<uint64_t>{0, 5, 6}));

    w.paint(5);
    const CanvasOp* time = w.text("Just now");
    const CanvasOp* author = w.text(std::string(60, 'W'));
    ASSERT_TRUE(time && author);
    // The time is set against the right of the blame column, ending at 10 + 176 − 10 = 176. The
    // author gets what is left, from 24 to 8 pixels before the time.
    EXPECT_FLOAT_EQ(time->rect.x + time->rect.width, GUTTER.x + BLAME_WIDTH - 10);
    EXPECT_EQ(author->rect.x, GUTTER.x + 14);
    EXPECT_FLOAT_EQ(author->clip.x + author->clip.width, time->rect.x - 8);
    // The logged text is still the whole name and wider than its clip, so it is the clip that cuts
    // it and not a shortened string.
    EXPECT_GT(author->rect.width, author->clip.width);
    EXPECT_EQ(time->rect.y, ui_text_baseline(w.app, w.top_of(5) + L / 2, w.app.fonts.ui_font_size_small));
    EXPECT_EQ(author->color, w.colour(ThemeSlot::TextSecondary));
    EXPECT_EQ(time->color, w.colour(ThemeSlot::TextDim));
    // Hovering the commit brightens both.
    w.view.hovered_blame = 1;
    w.paint(5);
    EXPECT_EQ(w.text(std::string(60, 'W'))->color, w.colour(ThemeSlot::Text));
    EXPECT_EQ(w.text("Just now")->color, w.colour(ThemeSlot::TextSecondary));
}

TEST(Gutter, WrappedLineKeepsItsItemsInViewUntilItsLastRowLeaves) {
    GutterWindow w;
    w.doc.bookmarks = {4};
    const uint64_t foldable[] = {4};
    w.view.foldable_lines = foldable;
    // Line 4 takes three rows; `up` is how far its top lies above the area.
    for (float up : {0.0f, 10.0f, 30.0f, 40.0f, 50.0f}) {
        const float top = TEXT_CLIP.y - up;
        w.paint_at(4, top, 3);
        // The items move down as far as the line is scrolled out, but at most two rows, which puts
        // them on the third and last. At 30 they still sit at the area's top; at 50 they stop at
        // 40 and leave with that row.
        const float slide = std::min(up, 2 * L);
        const CanvasOp* number = w.text("5");
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->rect.y, w.first_row_baseline(top) + slide) << up;
        // The bookmark body and the chevron follow.
        std::vector<CanvasOp> fills = w.of_kind(CanvasOp::Kind::Fill);
        // One bookmark gives three fills, the body and two tails. The chevron is a stroke and does
        // not add to them.
        ASSERT_EQ(fills.size(), 3u);
        EXPECT_EQ(fills[0].rect.y, top + slide + L / 2 - 5.5f) << up;
        std::vector<CanvasOp> strokes = w.of_kind(CanvasOp::Kind::Stroke);
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_FLOAT_EQ(strokes[0].shapes[0].line.y1, top + slide + L / 2 + 1.5f) << up;
    }
}

TEST(Gutter, BookmarkRibbonAndFoldChevron) {
    GutterWindow w;
    // Blame is not shown here, yet the ribbon is placed from the width in the view, which puts it
    // at 10 + 176 + 6.5 = 192.5.
    w.view.blame_width = BLAME_WIDTH;
    w.doc.bookmarks = {2};
    w.paint(2);
    std::vector<CanvasOp> fills = w.of_kind(CanvasOp::Kind::Fill);
    ASSERT_EQ(fills.size(), 3u);
    // The ribbon is 8 + 3 = 11 pixels high, so half of that, 5.5, is taken off the row's centre.
    // The two tails of 2.5 leave a notch of 2 pixels in the body's width of 7.
    const float bx = GUTTER.x + BLAME_WIDTH + 6.5f, by = w.top_of(2) + L / 2 - 5.5f;
    EXPECT_EQ(fills[0].rect, (Rect{bx, by, 7, 8}));
    EXPECT_EQ(fills[0].radius, 1.5f);
    EXPECT_EQ(fills[1].rect, (Rect{bx, by + 8, 2.5f, 3}));
    EXPECT_EQ(fills[2].rect, (Rect{bx + 4.5f, by + 8, 2.5f, 3}));
    EXPECT_EQ(fills[1].radius, 0);
    for (const CanvasOp& f : fills)
        EXPECT_EQ(f.color, w.colour(ThemeSlot::Accent));
    w.paint(3);
    EXPECT_TRUE(w.of_kind(CanvasOp::Kind::Fill).empty());

    // Chevrons: open on a foldable line, closed on a folded one, turning
    // while animated, none elsewhere.
    const uint64_t foldable[] = {5, 9};
    w.view.foldable_lines = foldable;
    w.doc.set_folds({editor::FoldRange{7, 8, 7, 8}});
    w.view.chevron_animation = ChevronAnimation{9, 0.5f};
    const float cx = RIGHT - 8;
    struct Case {
        uint64_t line;
        float degrees;
    };
    for (const Case& c : {Case{5, 90}, Case{7, 0}, Case{9, 45}}) {
        w.paint(c.line);
        std::vector<CanvasOp> strokes = w.of_kind(CanvasOp::Kind::Stroke);
        ASSERT_EQ(strokes.size(), 1u) << c.line;
        ASSERT_EQ(strokes[0].shapes.size(), 2u);
        EXPECT_EQ(strokes[0].size, 1.3f);
        EXPECT_EQ(strokes[0].color, w.colour(ThemeSlot::TextDim));
        // The closed chevron has the points (−1.5, −3), (1.5, 0) and (−1.5, 3) around its centre,
        // and the checks below are these turned by the angle. At 90 degrees the tip comes to (0,
        // 1.5), so the open chevron points down.
        const float a = c.degrees * std::numbers::pi_v<float> / 180, co = std::cos(a), n = std::sin(a);
        const float cy = w.top_of(c.line) + L / 2;
        const render::LineGeometry& first = strokes[0].shapes[0].line;
        const render::LineGeometry& second = strokes[0].shapes[1].line;
        EXPECT_NEAR(first.x0, cx - 1.5f * co + 3 * n, 1e-4) << c.line;
        EXPECT_NEAR(first.y0, cy - 1.5f * n - 3 * co, 1e-4) << c.line;
        EXPECT_NEAR(first.x1, cx + 1.5f * co, 1e-4);
        EXPECT_NEAR(first.y1, cy + 1.5f * n, 1e-4);
        EXPECT_NEAR(second.x1, cx - 1.5f * co - 3 * n, 1e-4) << c.line;
        EXPECT_NEAR(second.y1, cy - 1.5f * n + 3 * co, 1e-4) << c.line;
    }
    w.paint(6);
    EXPECT_TRUE(w.of_kind(CanvasOp::Kind::Stroke).empty());
}

} // namespace
