// The overview ruler beside the editor's scrollbar, read back from the
// canvas's operation log: line marks and their merging, change marks, the
// find, occurrence and bookmark marks, the caret mark; and the scrollbar
// fade on a clock the tests set.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/paint/overview_ruler.h"
#include "zand-app/kit/fade.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-config/app_state.h"
#include "zand-editor/document.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

// Track: right edge 600, top 46, height 488.
constexpr Rect PANE{100, 40, 500, 500};
// From PANE: 100 + 500 is the right edge, and a margin of 6 px above and below gives 40 + 6 and
// 500 − 12.
constexpr float R = 600, TOP = 46, HEIGHT = 488;

// The text ends with a line break, so the document has n + 1 rows, the last one empty.
std::string numbered_lines(size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// Each document gets the same id, 7, which a scrollbar's `owner` must match.
editor::Document doc_of(const std::string& text) {
    return editor::Document::new_document(7, platform::Rope(text));
}

// The tests call the drawing functions directly and read `ops` in painting order. `marks` clears
// the log itself; before any other second drawing the test has to clear it.
struct Ruler : test::LoggedCanvasWindow {
    Ruler() : LoggedCanvasWindow(700, 600, 10) {}

    const render::Color& color(ThemeSlot slot) const { return app.theme->color(slot); }
    // Marks are told apart by their exact colour alone, so two slots sharing a colour in the theme
    // would be counted together.
    std::vector<CanvasOp> fills_in(ThemeSlot slot) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == color(slot)) out.push_back(op);
        return out;
    }
    // Clears the log first, so what is counted afterwards comes from this call alone.
    void marks(const editor::Document& doc, std::vector<uint64_t> lines) {
        ops.clear();
        draw_overview_marks(*canvas, doc.rows(), lines, color(ThemeSlot::Accent),
                            overview_track(PANE, doc.visual_row_count()), PANE);
    }
};

// The top of a row, not rounded: row 3 of 100 is at 46 + 14.64 = 60.64. A row equal to the count
// gives the track's bottom, 534. Expected values round only after adding or subtracting, since
// rounding each end first could differ by a pixel.
float row_y(uint64_t row, uint64_t rows) {
    return TOP + float(double(row) / double(rows)) * HEIGHT;
}

} // namespace

TEST(OverviewMarks, MergeAdjacentRowsAndSpanAOneLineTrack) {
    Ruler r;
    editor::Document big = doc_of(numbered_lines(9999)); // 10,000 rows with the last, empty line
    ASSERT_EQ(big.visual_row_count(), 10000u);
    // Row 10 is at 46.488 and row 11 at 46.537, so the merged mark starts at 46 and its height,
    // 4.049, rounds to 4.
    r.marks(big, {10, 11});
    ASSERT_EQ(r.ops.size(), 1u);
    const CanvasOp& mark = r.ops[0];
    EXPECT_EQ(mark.rect.x, R - 5.5f);
    EXPECT_EQ(mark.rect.width, 3);
    EXPECT_EQ(mark.radius, 1.5f);
    EXPECT_EQ(mark.rect.y, std::round(row_y(10, 10000)));
    // Each row is 0.05 px: the two 4 px marks overlap.
    EXPECT_EQ(mark.rect.height, std::round(row_y(11, 10000) + 4 - row_y(10, 10000)));

    // Row 5000 is at 290, far below the first mark, so nothing merges.
    r.marks(big, {10, 5000});
    EXPECT_EQ(r.ops.size(), 2u);
    r.marks(big, {});
    EXPECT_TRUE(r.ops.empty());

    // Without a line break at the end there is one row, as tall as the track; the mark takes the
    // row's height, not the 4 px minimum.
    editor::Document one = doc_of("match");
    r.marks(one, {0});
    ASSERT_EQ(r.ops.size(), 1u);
    EXPECT_EQ(r.ops[0].rect.y, TOP);
    EXPECT_EQ(r.ops[0].rect.height, HEIGHT);
}

TEST(OverviewMarks, NeverMoreThanOneMarkPerFivePx) {
    Ruler r;
    editor::Document big = doc_of(numbered_lines(9999)); // a row is 0.0488 px
    // Lines in ascending order from 0, all below the document's 10,000 rows.
    auto every = [](uint64_t step) {
        std::vector<uint64_t> lines;
        for (uint64_t line = 0; line < 10000; line += step)
            lines.push_back(line);
        return lines;
    };
    r.marks(big, every(1));
    ASSERT_EQ(r.ops.size(), 1u);
    EXPECT_EQ(r.ops[0].rect.y, TOP);
    // The last row's mark keeps its 4 px below the track's end.
    EXPECT_EQ(r.ops[0].rect.height, std::round(row_y(9999, 10000) + 4 - TOP));
    // 102 rows are 4.98 px: each 4 px mark is followed within 1 px.
    r.marks(big, every(102));
    EXPECT_EQ(r.ops.size(), 1u);
    // 103 rows are 5.03 px: every line its own mark, 5 px apart at least.
    const std::vector<uint64_t> apart = every(103);
    r.marks(big, apart);
    EXPECT_EQ(r.ops.size(), apart.size());
    EXPECT_LE(r.ops.size(), size_t(HEIGHT / 5) + 1);
    for (size_t i = 1; i < r.ops.size(); ++i)
        EXPECT_GE(r.ops[i].rect.y, r.ops[i - 1].rect.y + 5);
}

TEST(OverviewRuler, TrackLiesInsideThePane) {
    OverviewTrack track = overview_track(PANE, 0);
    EXPECT_EQ(track.right, R);
    EXPECT_EQ(track.top, TOP);
    EXPECT_EQ(track.height, HEIGHT);
    EXPECT_EQ(track.rows, 1u); // an empty count still divides
}

TEST(OverviewRuler, ChangeMarksByKindWithDeletionsCentredAndHoverWider) {
    Ruler r;
    editor::Document doc = doc_of(numbered_lines(99)); // 100 rows
    // Each hunk is the old start and end, then the new start and end, with the ends excluded. An
    // empty old range is an addition, an empty new range a deletion. Marks are placed by the new
    // range, which belongs to the document shown.
    const std::vector<core::DiffHunk> hunks = {
        {3, 3, 3, 6},        // added lines 3–5
        {10, 12, 13, 13},    // deleted before line 13
        {40, 41, 40, 42},    // changed
        {99, 100, 100, 100}, // deleted at the very end
    };
    const OverviewTrack track = overview_track(PANE, doc.visual_row_count());
    // The hover target's index 2 is the position in `hunks`, so the third mark is the wider one.
    draw_change_marks(r.app, *r.canvas, doc, hunks, {PointerTargetKind::ChangeOverviewMark, 2}, track, PANE);
    ASSERT_EQ(r.ops.size(), 4u);

    // From 60.64 to 75.28: the top rounds to 61 and the height, 14.64, to 15.
    const CanvasOp& added = r.ops[0];
    EXPECT_EQ(added.color, r.color(ThemeSlot::AddedMark));
    EXPECT_EQ(added.rect,
              (Rect{R - 11, std::round(row_y(3, 100)), 3, std::round(row_y(6, 100) - row_y(3, 100))}));
    EXPECT_EQ(added.radius, 0);

    const CanvasOp& deleted = r.ops[1];
    EXPECT_EQ(deleted.color, r.color(ThemeSlot::DeletedMark));
    EXPECT_EQ(deleted.rect, (Rect{R - 11, std::round(row_y(13, 100) - 2), 3, 4}));

    const CanvasOp& changed = r.ops[2]; // the hovered one
    EXPECT_EQ(changed.color, r.color(ThemeSlot::ModifiedMark));
    // The extra pixel is added on the left; the right edge stays at R − 8, as for the other marks.
    EXPECT_EQ(changed.rect.x, R - 12);
    EXPECT_EQ(changed.rect.width, 4);
    // Two rows are 9.76 px, so the 4 px minimum does not apply and the mark is 10 px high.
    EXPECT_EQ(changed.rect.height, std::round(std::max(row_y(42, 100) - row_y(40, 100), 4.0f)));

    // Past the last line: the position of the row count, the track's bottom.
    EXPECT_EQ(r.ops[3].rect, (Rect{R - 11, std::round(TOP + HEIGHT - 2), 3, 4}));
}

TEST(OverviewRuler, ChangedRangeLines) {
    using RowRange = std::pair<uint64_t, uint64_t>;
    // Both ends are limited to the line count: 8 to 12 becomes 8 to 10, and an empty range past
    // the end stays empty, at 10.
    editor::Document doc = doc_of(numbered_lines(9)); // 10 lines
    EXPECT_EQ(changed_range_lines(doc, 2, 5), RowRange(2, 5));
    EXPECT_EQ(changed_range_lines(doc, 4, 4), RowRange(4, 4));
    EXPECT_EQ(changed_range_lines(doc, 8, 12), RowRange(8, 10));
    EXPECT_EQ(changed_range_lines(doc, 12, 12), RowRange(10, 10));
}

TEST(OverviewRuler, FindMarksReplaceOccurrenceMarksAndBookmarksFollow) {
    Ruler r;
    editor::Document doc = doc_of("foo bar\nx\nfoo\ny\nz\nfoo foo\n");
    doc.set_selection(0, 3); // "foo"
    doc.bookmarks = {4};
    OccurrenceMarkCache cache;
    const std::vector<uint64_t> find_lines = {1};
    // The find lines are handed over even with the bar closed, so the first drawing shows that
    // `find_bar_open` decides, not whether there are lines.
    OverviewRulerInput input{PANE, {}, {}, false, find_lines};

    draw_overview_ruler_marks(r.app, *r.canvas, doc, input, cache);
    EXPECT_EQ(r.fills_in(ThemeSlot::OccurrenceMark).size(), 3u); // lines 0, 2 and 5, apart on a 7-row track
    EXPECT_TRUE(r.fills_in(ThemeSlot::MatchCurrent).empty());
    EXPECT_EQ(r.fills_in(ThemeSlot::Accent).size(), 1u);
    // Bookmarks are painted last.
    EXPECT_EQ(r.ops.back().color, r.color(ThemeSlot::Accent));

    r.ops.clear();
    // The cache still holds the occurrences found above, yet an open find bar keeps them from
    // being painted.
    input.find_bar_open = true;
    draw_overview_ruler_marks(r.app, *r.canvas, doc, input, cache);
    EXPECT_TRUE(r.fills_in(ThemeSlot::OccurrenceMark).empty());
    ASSERT_EQ(r.fills_in(ThemeSlot::MatchCurrent).size(), 1u);
    EXPECT_EQ(r.fills_in(ThemeSlot::MatchCurrent)[0].rect.y, std::round(row_y(1, 7)));
    EXPECT_EQ(r.fills_in(ThemeSlot::Accent).size(), 1u);
}

// A selection needs a second occurrence somewhere, on the same line or inside a longer word. The
// result counts lines, not occurrences, so "foo foo" gives 1.
TEST(OverviewRuler, WhichSelectionsGetOccurrenceMarks) {
    struct Case {
        const char* name;
        std::string text;
        uint64_t anchor, head;
        size_t lines; // 0: no marks
    };
    const std::string wide(201, 'w');
    // The offsets count chars: 1 to 4 in "ab\nab\nab\n" is "b\na", across a line break, and 1 to 3
    // in "a  b" is the two spaces. The 600 KiB text has "foo" twice, so it is the size that rules
    // it out.
    const std::vector<Case> cases = {
        {"a word on two lines", "foo\nfoo\n", 0, 3, 2},
        {"twice on one line", "foo foo\nbar\n", 0, 3, 1},
        {"a piece of a word", "foo foobar\n", 0, 3, 1},
        {"once in the document", "foo\nbar\n", 0, 3, 0},
        {"a caret in a word", "foo\nfoo\n", 1, 1, 0},
        {"one char", "a\na\n", 0, 1, 0},
        {"201 chars", wide + "\n" + wide + "\n", 0, 201, 0},
        {"two lines", "ab\nab\nab\n", 1, 4, 0},
        {"blank", "a  b\na  b\n", 1, 3, 0},
        {"digits are fine selected", "12 12\n", 0, 2, 1},
        {"600 KiB", "foo\n" + std::string(600 * 1024, 'x') + "\nfoo\n", 0, 3, 0},
    };
    for (const Case& c : cases) {
        editor::Document doc = doc_of(c.text);
        doc.set_selection(c.anchor, c.head);
        // A new cache for each case, so no case can receive the lines found for an earlier one.
        OccurrenceMarkCache cache;
        auto lines = occurrence_mark_lines(cache, doc, false);
        // No list at all counts as 0 lines.
        EXPECT_EQ(lines ? lines->size() : 0, c.lines) << c.name;
    }
}

// The text is the one that gives two lines in the test above and is only 8 bytes long; it is how
// the document was opened that rules marks out. The empty key shows that nothing was searched.
TEST(OverviewRuler, ALargeDocumentGetsNoOccurrenceMarks) {
    editor::test::TempDir dir;
    editor::test::write_file(dir / "big.txt", "foo\nfoo\n");
    editor::Document doc =
        editor::Document::new_document(7, editor::DocumentText(editor::test::open_large(dir / "big.txt")));
    doc.set_selection(0, 3);
    OccurrenceMarkCache cache;
    EXPECT_FALSE(occurrence_mark_lines(cache, doc, false));
    EXPECT_FALSE(cache.key);
}

TEST(OverviewRuler, OccurrenceCacheKeptPerVersionAndWordAndUntouchedOtherwise) {
    editor::Document doc = doc_of("foo foo\nbar bar\n");
    doc.set_selection(0, 3);
    OccurrenceMarkCache cache;
    // The results are shared pointers, so comparing two of them tells whether the list was reused,
    // not whether the lines are equal.
    auto first = occurrence_mark_lines(cache, doc, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(occurrence_mark_lines(cache, doc, false), first); // the same shared list

    // With the find bar open, or a caret, nothing is looked up and the
    // cache keeps its entry.
    EXPECT_FALSE(occurrence_mark_lines(cache, doc, true));
    doc.set_selection(1, 1);
    EXPECT_FALSE(occurrence_mark_lines(cache, doc, false));
    ASSERT_TRUE(cache.key);
    EXPECT_EQ(cache.key->word, U"foo");
    EXPECT_FALSE(cache.key->whole_word);

    // "foo foo" and its line break take 8 chars, so "bar" starts at offset 8.
    doc.set_selection(8, 11); // "bar"
    auto bar = occurrence_mark_lines(cache, doc, false);
    ASSERT_TRUE(bar);
    EXPECT_EQ(*bar, std::vector<uint64_t>{1});

    doc.detect_language("notes.txt"); // a new version
    auto again = occurrence_mark_lines(cache, doc, false);
    ASSERT_TRUE(again);
    // A different list with the same content: the text did not change, but the new version made
    // the cache search again. `bar` still keeps the old list alive, so the new one cannot have its
    // address.
    EXPECT_NE(again, bar);
    EXPECT_EQ(*again, *bar);
}

TEST(OverviewRuler, CaretMarkFadesWithTheScrollbar) {
    Ruler r;
    editor::Document doc = doc_of(numbered_lines(19)); // 20 rows
    doc.set_selection(30, 30);                         // line 4
    const uint64_t line = doc.text().char_to_line(30);
    const float middle = (row_y(line, 20) + row_y(line + 1, 20)) / 2;

    draw_caret_mark(r.app, *r.canvas, doc, PANE, 0);
    EXPECT_TRUE(r.ops.empty());
    for (float opacity : {0.25f, 1.0f}) {
        r.ops.clear();
        draw_caret_mark(r.app, *r.canvas, doc, PANE, opacity);
        ASSERT_EQ(r.ops.size(), 1u);
        // From R − 11 to R − 2.5, the mark spans both the column of the change marks and that of
        // the line marks.
        EXPECT_EQ(r.ops[0].rect, (Rect{R - 11, std::round(middle - 1), 8.5f, 2}));
        EXPECT_EQ(r.ops[0].radius, 1);
        render::Color expected = r.color(ThemeSlot::CaretMark);
        // Only the alpha follows the scrollbar's opacity.
        expected.a *= opacity;
        EXPECT_EQ(r.ops[0].color, expected);
    }
}

TEST(OverviewRuler, TheCaretMarkShowsOnlyWithTheScrollbar) {
    Ruler r;
    r.app.layout.editor_area = PANE;
    for (size_t lines : {3, 200}) {
        editor::Document doc = doc_of(numbered_lines(lines));
        doc.set_selection(8, 8);
        // Read before the document is moved into the list below.
        const uint64_t id = doc.id;
        r.app.documents.documents.clear();
        r.app.documents.documents.push_back(std::move(doc));
        r.app.documents.active = 0;
        r.ops.clear();
        OccurrenceMarkCache cache;
        OverviewRulerInput input;
        input.pane = PANE;
        // A bar shown at full opacity since a scroll just now; a bar that is
        // not shown starts from nothing.
        const bool bar = lines > 3;
        if (bar) {
            // The state must look like one already in use by this document: with another `owner`
            // the update would reset it, and the bar would start from nothing. A recent
            // `last_scroll` keeps the bar within its hold.
            ScrollbarFadeState& fade = r.app.scrollbars[0];
            fade.in_use = true;
            fade.owner = id;
            fade.last_scroll = shell::monotonic_now();
            fade.opacity = FadeValue{1, 1, std::nullopt};
        }
        draw_overview_ruler(r.app, *r.canvas, r.app.documents.documents[0], input, cache);
        EXPECT_EQ(r.fills_in(ThemeSlot::CaretMark).size(), bar ? 1u : 0u) << lines;
    }
}

// ---- the scrollbar fade

namespace {

using namespace std::chrono_literals;

// An hour past the clock's zero, so that times before T0 can be tested too.
const Instant T0 = Instant{} + 1h;

// One scrollbar's state carried from paint to paint. A value that differs from the previous
// paint's counts as a scroll at that paint's time, so the times passed must follow each other as
// frames would.
struct Bar {
    ScrollbarFadeState state;
    ScrollbarFadeInput input{0, 1, {580, 40, 20, 500}, true, 6, 0, false, false, T0};

    ScrollbarFadeLevels paint(std::chrono::nanoseconds at, float value) {
        input.now = T0 + at;
        input.value = value;
        return update_scrollbar_fade(state, input);
    }
    bool running(std::chrono::nanoseconds at) const { return scrollbar_fade_running(state, T0 + at); }
};

} // namespace

// The scroll at 100 ms sets all later times: fully shown at 250, held until 900, gone at 1200. The
// first paint only records the value; without it there would be nothing for 40 to differ from.
TEST(ScrollbarFade, ScrollingFadesInThenOutAfterTheHold) {
    Bar bar;
    EXPECT_EQ(bar.paint(0ms, 0).opacity, 0); // claimed, nothing scrolled yet
    EXPECT_FALSE(bar.running(0ms));

    EXPECT_EQ(bar.paint(100ms, 40).opacity, 0); // the fade starts
    EXPECT_TRUE(bar.running(100ms));
    float midway = bar.paint(175ms, 40).opacity;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    EXPECT_EQ(bar.paint(250ms, 40).opacity, 1); // within 150 ms
    // During the hold no fade is running, although the bar will still have to fade out.
    EXPECT_FALSE(bar.running(250ms));

    EXPECT_EQ(bar.paint(899ms, 40).opacity, 1); // held 0.8 s after the scroll
    EXPECT_EQ(bar.paint(900ms, 40).opacity, 1); // fading from here
    EXPECT_TRUE(bar.running(900ms));
    float fading = bar.paint(1050ms, 40).opacity;
    EXPECT_GT(fading, 0);
    EXPECT_LT(fading, 1);
    EXPECT_TRUE(bar.running(1199ms));
    EXPECT_EQ(bar.paint(1200ms, 40).opacity, 0); // over 300 ms
    EXPECT_FALSE(bar.running(1200ms));
}

// The hold counts from the first paint without the pointer, at 6 s, and not from when the hover
// began.
TEST(ScrollbarFade, HoverHoldsTheBarAndLeavingStartsANewHold) {
    Bar bar;
    bar.paint(0ms, 0);
    bar.input.hovered = true;
    bar.paint(10ms, 0);
    ScrollbarFadeLevels hovered = bar.paint(5s, 0);
    EXPECT_EQ(hovered.opacity, 1);
    EXPECT_EQ(hovered.emphasis, 1);

    bar.input.hovered = false;
    EXPECT_EQ(bar.paint(6s, 0).opacity, 1);
    EXPECT_EQ(bar.paint(6s + 150ms, 0).emphasis, 0); // back to the resting colour
    EXPECT_EQ(bar.paint(6s + 799ms, 0).opacity, 1);
    // This paint starts the fade-out, which is why the bar is gone 300 ms later, at 1100 ms.
    EXPECT_EQ(bar.paint(6s + 800ms, 0).opacity, 1);
    EXPECT_EQ(bar.paint(6s + 1100ms, 0).opacity, 0);

    // The pointer resting inside the last drawn bar holds it too.
    bar.input.pointer_in_bar = true;
    bar.paint(7s, 0);
    // The bar had faded out completely before, so the resting pointer also brings it back; unlike
    // a hover, it does not raise the emphasis.
    EXPECT_EQ(bar.paint(9s, 0).opacity, 1);
    EXPECT_EQ(bar.paint(9s, 0).emphasis, 0);
}

TEST(ScrollbarFade, AFadeOutReversedHalfWayFadesInFromTheShownValue) {
    Bar bar;
    // The scroll at 1 ms is held until 801 ms, where the fade-out of 300 ms starts.
    bar.paint(0ms, 0);
    bar.paint(1ms, 1);
    bar.paint(200ms, 1);
    bar.paint(801ms, 1); // the fade-out starts
    // The eased value is half-way when (1 − p)³ = 0.5.
    const auto half = std::chrono::nanoseconds(std::llround((1 - std::cbrt(0.5)) * 300e6));
    // The new value, 2, is a scroll, and it turns the fade round about 61.9 ms after its start.
    const ScrollbarFadeLevels back = bar.paint(801ms + half, 2);
    EXPECT_NEAR(back.opacity, 0.5f, 1e-3);
    ASSERT_TRUE(bar.state.opacity.animation);
    const double millis =
        std::chrono::duration<double, std::milli>(*bar.state.opacity.animation->duration).count();
    // The fade's length follows the step still to go: half of the way takes half of 150 ms.
    EXPECT_NEAR(millis, 75, 0.1);
    EXPECT_NEAR(bar.state.opacity.from, 0.5f, 1e-3);
    EXPECT_EQ(bar.paint(801ms + half + 75ms, 2).opacity, 1);
}

TEST(ScrollbarFade, ValueStepsAndRetargeting) {
    FadeValue rest{0, 1, std::nullopt};
    // The same target leaves a fade as it is; a step under 0.01 jumps.
    EXPECT_FALSE(scrollbar_fade_value(rest, 150ms, 1, T0).animation);
    FadeValue small = scrollbar_fade_value(rest, 150ms, 0.995f, T0);
    EXPECT_FALSE(small.animation);
    EXPECT_EQ(small.shown(T0), 0.995f);
    // `rest` is unchanged by the calls above, so this is a whole step from 1 to 0 and takes the
    // full 300 ms.
    FadeValue full = scrollbar_fade_value(rest, 300ms, 0, T0);
    ASSERT_TRUE(full.animation);
    EXPECT_EQ(*full.animation->duration, 300ms);
    EXPECT_EQ(full.shown(T0), 1);
    EXPECT_EQ(full.shown(T0 + 300ms), 0);
    // A clock gone back shows the start.
    EXPECT_EQ(full.shown(T0 - 1s), 1);
}

TEST(ScrollbarFade, AnotherOwnerResetsTheArea) {
    Bar bar;
    bar.paint(0ms, 0);
    bar.paint(1ms, 30);
    EXPECT_EQ(bar.paint(200ms, 30).opacity, 1);
    bar.input.owner = 2; // another tab
    // The value drops from 30 to 0 together with the change of owner. That is not taken as a
    // scroll, or switching tabs would show the bar.
    EXPECT_EQ(bar.paint(210ms, 0).opacity, 0);
    EXPECT_FALSE(bar.running(210ms));
    EXPECT_EQ(bar.state.owner, 2u);
    EXPECT_FALSE(bar.state.last_scroll);
    // Its own scrolling shows it again.
    bar.paint(220ms, 5);
    EXPECT_EQ(bar.paint(400ms, 5).opacity, 1);
}

// A bar that is not shown stays at 0 through both hovering and scrolling. In area 5 scrolling
// shows the bar, but hovering neither emphasises nor holds it.
TEST(ScrollbarFade, HiddenBarsAndTheSettingsPage) {
    Bar hidden;
    hidden.input.shown = false;
    hidden.input.hovered = true;
    hidden.paint(0ms, 0);
    hidden.paint(10ms, 20);
    EXPECT_EQ(hidden.paint(500ms, 20).opacity, 0);

    Bar settings;
    settings.input.area = 5;
    settings.input.hovered = true;
    settings.paint(0ms, 0);
    settings.paint(10ms, 20);
    ScrollbarFadeLevels look = settings.paint(300ms, 20);
    EXPECT_EQ(look.opacity, 1); // shown by its scrolling
    EXPECT_EQ(look.emphasis, 0);
    settings.paint(5s, 20); // not held by the pointer: the fade-out starts
    // The hold ran out long before 5 s, but the fade-out begins only at the first paint that
    // notices it, so the 300 ms count from there.
    EXPECT_EQ(settings.paint(5s + 300ms, 20).opacity, 0);
}
