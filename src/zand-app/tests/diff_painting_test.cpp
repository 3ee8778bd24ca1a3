// A diff tab painted through the logging canvas with fixed advances (6 px a
// char in the editor font, rows 18 px high): the controls it records, its
// rows, highlights and carets, the connectors and the revert flash, the
// header and the scrollbar's change markers.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/diff/paint/diff_paint.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-editor/document_list.h"
#include "zand-git/status.h"
#include "zand-i18n/testing/english_messages.h"
#include "zand-pty/wire_types.h"
#include "zand-syntax/language.h"
#include "zand-workspace/fuzzy_score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

namespace fs = std::filesystem;
using Kind = DiffTabActionKind;

// The expected rectangles below are written as multiples of this height and the advance after it,
// so a change to the fixture's editor font makes them fail together.
constexpr float R = 18; // row height at editor size 12
constexpr float A = 6;  // char advance

// Builds one side of a diff as plain text, so no syntax colours mix with the shades the tests look
// for. Leaving out the path gives a side tied to no file, which some controls and the header's
// lock depend on.
editor::TextSnapshot side(std::string_view title, std::string_view text, std::optional<fs::path> path = {}) {
    return editor::TextSnapshot::new_snapshot(title, text, std::move(path), syntax::PLAIN_TEXT);
}

// "l0\n" … for `count` lines, with the lines named in `changed` replaced.
std::string numbered(size_t count, std::initializer_list<std::pair<size_t, const char*>> changed = {}) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        std::string line = "l" + std::to_string(i);
        // A replacement whose line number is not below `count` is silently dropped; of two for the
        // same line the later one wins. The break is added afterwards, so replacement texts are
        // given without one.
        for (const auto& [at, text] : changed)
            if (at == i) line = text;
        out += line + "\n";
    }
    return out;
}

// Fixture shared by the tests here. open() puts a diff view into the document list and remembers
// its index, a test then alters the view, the layout or the app state directly, and paint() logs
// what is drawn. The filters below search that log by kind, colour, clip or text, while targets()
// searches the controls the paint left in the app.
struct DiffPaint {
    zand::test_support::EnglishMessages english;
    test::LoggedCanvasWindow w{1280, 820, 13};
    App& app = w.app;
    size_t tab = 0;

    DiffPaint() {
        // Set before the relayout, so that the layout is worked out without the window's own
        // decorations.
        app.client_decorations = false;
        app.relayout();
    }
    // A diff tab of `left` ("HEAD") against `right` (at `path`, if any),
    // active.
    editor::DiffView& open(std::string_view left, std::string_view right, std::optional<fs::path> path = {},
                           bool fold = true) {
        editor::DiffView view = editor::DiffView::new_view(side("HEAD", left), side("Working Tree", right, path));
        // The rows are laid out again after clearing the flag, because they were built with the
        // folds in place. With folding off, a visual row of a one-for-one change has the number of
        // its line, which the scrollbar and position tests count on.
        if (!fold) {
            view.fold_unchanged = false;
            view.layout_rows();
        }
        // The view is moved into the document, so from here it is reached only through the stored
        // index; the local is spent, hence the `this->view()` in the return.
        tab = app.documents.put_named_document("f.txt · Changes", {std::move(view)});
        app.relayout();
        return this->view();
    }
    editor::Document& doc() { return app.documents.documents[tab]; }
    // Needs an earlier open(): before that, index 0 need not be a diff tab and there may be no
    // view to dereference.
    editor::DiffView& view() { return doc().diff_tab->view; }
    // The open document the right side follows.
    editor::Document& follow(const fs::path& path, std::string_view text) {
        // Takes the next document id by hand, since the document bypasses the usual way of
        // opening. It is appended behind the diff tab, so the index in `tab` stays right, and the
        // active tab is not changed here.
        editor::Document d = editor::Document::new_document(++app.documents.last_id, platform::Rope(text));
        d.path = path;
        app.documents.documents.push_back(std::move(d));
        return app.documents.documents.back();
    }
    // Worked out anew at each call from the present editor area, so a test that changes the area
    // must ask again rather than keep an older result.
    DiffColumns columns() { return diff_view_columns(app.layout.editor_area, view(), app.editor_char_width); }
    void paint() {
        // Without the clearing, a second paint in the same test would still find the first one's
        // operations, and checks that something is gone would fail.
        w.ops.clear();
        draw_diff_tab(app, *w.canvas, tab);
    }
    bool is(const render::Color& c, ThemeSlot index) const { return c == app.theme->color(index); }
    // Matches a theme colour whose own alpha was multiplied by `alpha`; a colour whose alpha was
    // replaced outright does not match unless the theme colour is opaque.
    bool is(const render::Color& c, ThemeSlot index, float alpha) const {
        render::Color want = app.theme->color(index);
        want.a *= alpha;
        return c == want;
    }
    // The colour must match exactly, alpha included. Something painted in a faded theme colour is
    // not found, so the flash and check box tests walk the log themselves.
    std::vector<CanvasOp> ops(CanvasOp::Kind kind, ThemeSlot colour) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : w.ops)
            if (op.kind == kind && is(op.color, colour)) out.push_back(op);
        return out;
    }
    // The clip stands for the column: text is drawn clipped to its gutter or text column, so an
    // equal clip tells the sides apart even where both show the same words.
    std::vector<CanvasOp> texts_in(const Rect& clip) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : w.ops)
            if (op.kind == CanvasOp::Kind::Text && op.clip == clip) out.push_back(op);
        return out;
    }
    // Finds the first operation whose whole text is `s`, not a part of it. It returns a copy,
    // which stays usable after the next paint has cleared the log.
    std::optional<CanvasOp> text(std::string_view s) const {
        for (const CanvasOp& op : w.ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == s) return op;
        return std::nullopt;
    }
    // Keeps the order in which the paint recorded the controls; the fold test relies on it to tell
    // the sides apart.
    std::vector<DiffTarget> targets(Kind kind) const {
        std::vector<DiffTarget> out;
        for (const DiffTarget& t : app.diff_targets)
            if (t.action.kind == kind) out.push_back(t);
        return out;
    }
    // A window whose editor area is `height` px high.
    void area_height(float height) { app.layout.editor_area.height = height; }
};

// ---- The recorded controls

TEST(DiffTargets, HeaderButtonsEvenWithoutChanges) {
    DiffPaint p;
    p.open("same\n", "same\n");
    p.paint();
    const Rect header = p.columns().header;
    const float right = header.x + header.width;
    ASSERT_EQ(p.app.diff_targets.size(), 3u);
    // Distances from the header's right end to each button's left edge. With 24 px buttons that
    // leaves 10 px at the end (34 - 24) and gaps of 2 px (60 - 24 = 36, against 34). The 6 px from
    // the top centre them in 36 px.
    const std::pair<Kind, float> expected[] = {
        {Kind::ToggleFolding, 34}, {Kind::NextChange, 60}, {Kind::PreviousChange, 86}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.app.diff_targets[i].action.kind, expected[i].first);
        EXPECT_EQ(p.app.diff_targets[i].rect, (Rect{right - expected[i].second, header.y + 6, 24, 24}));
    }
    const std::optional<CanvasOp> identical = p.text("No Differences");
    ASSERT_TRUE(identical);
    EXPECT_TRUE(p.is(identical->color, ThemeSlot::TextSecondary));
    // The label ends 98 px from the right: 86 px up to the leftmost button's edge and a gap of 12.
    EXPECT_FLOAT_EQ(identical->rect.x + identical->rect.width, right - 98);
}

TEST(DiffTargets, FoldRowsRecordTheirRunCutToTheBody) {
    DiffPaint p;
    // Run 0 folds before the change, run 1 after it.
    p.open(numbered(40), numbered(40, {{20, "x"}}));
    ASSERT_EQ(p.view().hunks.size(), 1u);
    p.paint();
    const std::vector<DiffTarget> folds = p.targets(Kind::ExpandRun);
    const DiffColumns c = p.columns();
    // Both sides' fold rows of both runs, the left side first.
    ASSERT_EQ(folds.size(), 4u);
    EXPECT_EQ(folds[0].action.index, 0u);
    EXPECT_EQ(folds[1].action.index, 1u);
    // Run 0 starts the text, so its fold is the first row and lies at the body's top. Index 2 is
    // the same run on the right side, after the left side's two.
    EXPECT_EQ(folds[0].rect, (Rect{c.left_column.x, c.body.y, c.left_column.width, R}));
    EXPECT_EQ(folds[2].rect.x, c.right_column.x);
    EXPECT_TRUE(p.text("16 unchanged lines"));
}

TEST(DiffTargets, RevertAndIncludeControlsOnlyWhereTheyWork) {
    // The two controls have separate conditions. Reverting needs a path on the right side and some
    // text on the left; including needs the git status to list the file itself, not merely a
    // folder. The cases break one condition at a time and expect the other control to stay.
    struct Case {
        const char* name;
        std::string left;
        bool path;
        bool listed;       // the status lists the file
        bool as_directory; // …as an untracked folder only
        size_t reverts, includes;
    };
    const Case cases[] = {
        {"work-tree file in the status", "a\nb\n", true, true, false, 1, 1},
        {"not in the status", "a\nb\n", true, false, false, 1, 0},
        {"listed as a folder", "a\nb\n", true, true, true, 1, 0},
        {"right side without a path", "a\nb\n", false, true, false, 0, 1},
        {"empty left text", "", true, true, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffPaint p;
        const fs::path root = "/srv/repo";
        p.open(c.left, "a\nB\n", c.path ? std::optional(root / "f.txt") : std::nullopt);
        // Set even in the case without a right path: the include control finds its status entry
        // through the repository root and this relative path, so it is still offered there.
        p.view().repo_path = "f.txt";
        p.app.git.repository_root = root;
        git::GitStatus status;
        // The third member marks the entry as a directory. In the unlisted case the status is
        // present but empty, which differs from having no status at all.
        if (c.listed) status.entries.push_back({"/srv/repo/f.txt", std::nullopt, c.as_directory, {}, {}});
        p.app.git.status = status;
        p.paint();
        EXPECT_EQ(p.targets(Kind::RevertHunk).size(), c.reverts);
        EXPECT_EQ(p.targets(Kind::ToggleHunkIncluded).size(), c.includes);
    }
}

TEST(DiffTargets, OnlyAPaintedDiffTabLeavesControls) {
    DiffPaint p;
    p.open("a\n", "b\n");
    p.paint();
    ASSERT_FALSE(p.app.diff_targets.empty());
    // A copy, because the following frames rewrite the app's list in place.
    const std::vector<DiffTarget> painted = p.app.diff_targets;
    // A tab without a view paints nothing and keeps the list.
    p.app.documents.documents.push_back(editor::Document::new_document(++p.app.documents.last_id, platform::Rope("x")));
    // draw_diff_tab is called directly here, not through paint(), so the log has to be cleared by
    // hand for the emptiness check to mean anything.
    p.w.ops.clear();
    draw_diff_tab(p.app, *p.w.canvas, p.app.documents.documents.size() - 1);
    EXPECT_TRUE(p.w.ops.empty());
    EXPECT_EQ(p.app.diff_targets.size(), painted.size());
    // A frame whose editor area shows another tab empties it.
    p.app.documents.active = p.app.documents.documents.size() - 1;
    // Goes through the editor area's own dispatch instead of draw_diff_tab: dropping the old
    // controls is done on this path, and leftovers would take clicks meant for the tab now shown.
    p.app.draw_editor_area_by_kind(*p.w.canvas);
    EXPECT_TRUE(p.app.diff_targets.empty());
    // …and the diff tab's frame records them again.
    p.app.documents.active = p.tab;
    p.app.draw_editor_area_by_kind(*p.w.canvas);
    EXPECT_EQ(p.app.diff_targets.size(), painted.size());
}

// ---- Rows

TEST(DiffRows, ABodyShorterThanARowStillShowsTheFirstRow) {
    DiffPaint p;
    p.open("a\nb\n", "a\nc\n");
    // Leaves a body of 5 px, less than one 18 px row. Dividing and rounding down would give no
    // rows at all.
    p.area_height(36 + 5);
    p.paint();
    const DiffColumns c = p.columns();
    for (const Rect& gutter : {c.left_gutter, c.right_gutter}) {
        // The first row, and the one after it that the body cannot show.
        std::vector<CanvasOp> numbers = p.texts_in(gutter);
        ASSERT_EQ(numbers.size(), 2u);
        EXPECT_EQ(numbers[0].text, "1");
        // Right-aligned 10 px before the gutter's end.
        EXPECT_FLOAT_EQ(numbers[0].rect.x, gutter.x + gutter.width - 10 - A);
    }
}

TEST(DiffRows, ALongLineShowsItsFirstTenThousandChars) {
    DiffPaint p;
    // The 'b' has index 9999 and is thus the ten-thousandth char, the last one that may be shown;
    // each 'c' lies past the limit.
    const std::string line = std::string(9999, 'a') + "b" + std::string(2000, 'c') + "\n";
    p.open("x\n", line);
    // Scrolled so that char 9,995 starts the text.
    p.doc().scroll_x = 9995 * A;
    p.paint();
    std::string shown;
    // The pieces are joined, so the check holds however the line is split into text operations.
    for (const CanvasOp& op : p.texts_in(p.columns().right_text))
        shown += op.text;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 'b');
    EXPECT_EQ(shown.find('c'), std::string::npos);
}

TEST(DiffRows, ChangesInsideALineSkipBlanksAtTheirEnds) {
    struct Case {
        const char* name;
        std::pair<uint64_t, uint64_t> range;
        // In "a  foo  b" the word covers columns 3 to 5, the blanks lie at 1, 2, 6 and 7, and the
        // line ends at 9. So [1, 8) shrinks to [3, 6), and [7, 40) is first cut to [7, 9) and then
        // loses its blank, leaving [8, 9).
        std::optional<std::pair<float, float>> columns; // highlighted [from, to)
    };
    // The right line is "a  foo  b".
    const Case cases[] = {
        {"blanks only", {1, 3}, std::nullopt},
        {"a word with blanks around it", {1, 8}, std::pair(3.0f, 6.0f)},
        {"cut to the line", {7, 40}, std::pair(8.0f, 9.0f)},
        {"past the line", {20, 40}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffPaint p;
        editor::DiffView& view = p.open("a  bar  b\n", "a  foo  b\n");
        ASSERT_EQ(view.hunks.size(), 1u);
        ASSERT_TRUE(view.inline_changes[0]);
        // The computed ranges are replaced by hand. The left side's are emptied so that each
        // highlight found comes from the right line.
        view.inline_changes[0]->old_lines[0].clear();
        view.inline_changes[0]->new_lines[0] = {c.range};
        p.paint();
        // Shade 1 of the modified ramp.
        const std::vector<CanvasOp> marks = p.ops(CanvasOp::Kind::Fill, ThemeSlot::ModifiedHeader);
        if (!c.columns) {
            EXPECT_TRUE(marks.empty());
            continue;
        }
        ASSERT_EQ(marks.size(), 1u);
        const DiffColumns cols = p.columns();
        // Text starts 10 px into its column. For [3, 6) the mark begins 18 px further on and is 18
        // px wide; it is inset by 2 px at top and bottom, so neighbouring rows' marks do not
        // touch.
        const float x = cols.right_text.x + 10;
        EXPECT_EQ(marks[0].rect, (Rect{x + c.columns->first * A, cols.body.y + 2,
                                       (c.columns->second - c.columns->first) * A, R - 4}));
        EXPECT_EQ(marks[0].radius, 3);
    }
}

TEST(DiffRows, ChangesTakeTheShadesOfTheirKind) {
    struct Case {
        const char* name;
        const char* left;
        const char* right;
        // The first of a run of consecutive theme slots: adding 1 or 3 to it gives the deeper
        // shades of the same kind.
        ThemeSlot ramp;
    };
    const Case cases[] = {
        {"added", "a\n", "a\nnew\n", ThemeSlot::AddedFill},
        {"deleted", "a\nold\n", "a\n", ThemeSlot::DeletedFill},
        {"modified", "a\nold\n", "a\nnew\n", ThemeSlot::ModifiedFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffPaint p;
        p.open(c.left, c.right);
        p.paint();
        const DiffColumns cols = p.columns();
        bool background = false;
        // Shade 0 can also fill other shapes, so only a fill of full row height that starts at a
        // column's left edge counts as a row background. Either side will do, since an added or
        // deleted line exists on one side only.
        for (const CanvasOp& op : p.ops(CanvasOp::Kind::Fill, c.ramp))
            background |= op.rect.height == R && (op.rect.x == cols.left_column.x || op.rect.x == cols.right_column.x);
        EXPECT_TRUE(background);
        // A modified line's change inside it, in shade 1.
        EXPECT_EQ(!p.ops(CanvasOp::Kind::Fill, c.ramp + 1).empty(), c.ramp == ThemeSlot::ModifiedFill);
        // Its scrollbar marker in shade 3.
        EXPECT_EQ(p.ops(CanvasOp::Kind::Fill, c.ramp + 3).size(), 1u);
    }
}

TEST(DiffRows, AFollowedSelectionAcrossABreakTakesOneMoreCell) {
    DiffPaint p;
    const fs::path path = "/srv/repo/f.txt";
    const std::string text = "abc\ndefg\nxy\n";
    p.open("abc\nold\nxy\n", text, path);
    p.view().right_focused = true;
    editor::Document& followed = p.follow(path, text);
    // Offsets count the breaks: 'b' is 1, the first break 3, 'd' 4. The range [1, 6) therefore
    // covers two chars and a break on row 0, three cells, and two chars on row 1, where it ends
    // before the line does and gets no extra cell.
    followed.set_selection(1, 6); // "bc\nde"
    p.app.documents.active = p.tab;
    p.paint();
    const DiffColumns c = p.columns();
    const float x = c.right_text.x + 10;
    std::vector<CanvasOp> spans = p.ops(CanvasOp::Kind::Fill, ThemeSlot::TextSelection);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].rect, (Rect{x + 1 * A, c.body.y, 3 * A, R})) << "\"bc\" and the break";
    EXPECT_EQ(spans[1].rect, (Rect{x, c.body.y + R, 2 * A, R}));
    // Without the keys the right side shows no selection.
    p.view().right_focused = false;
    p.paint();
    EXPECT_TRUE(p.ops(CanvasOp::Kind::Fill, ThemeSlot::TextSelection).empty());
}

TEST(DiffRows, FoldLabelsCountTheHiddenLines) {
    DiffPaint p;
    editor::DiffView& view = p.open("a\nb\n", "a\nb\n");
    // The rows are written by hand with different counts per side, so a single paint has to
    // produce both the singular and the plural label.
    view.left_rows = {editor::DiffFoldRow{0, 0, 1}};
    view.right_rows = {editor::DiffFoldRow{0, 0, 2}};
    p.paint();
    EXPECT_TRUE(p.text("1 unchanged line"));
    EXPECT_TRUE(p.text("2 unchanged lines"));
}

TEST(DiffRows, AnEmptySideSaysSoAndGetsNoMarkersOrConnectors) {
    // Both rounds have no left text, but a missing side is not an empty file, so the label appears
    // only in the first. The missing markers and connectors are expected in both, although the
    // right side has two added lines.
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "empty");
        DiffPaint p;
        editor::DiffView& view = p.open("", "a\nb\n");
        view.left.missing = missing;
        p.paint();
        const DiffColumns c = p.columns();
        const std::optional<CanvasOp> label = p.text("Empty File");
        EXPECT_EQ(label.has_value(), !missing);
        if (label) {
            EXPECT_EQ(label->clip, c.left_text);
            EXPECT_FLOAT_EQ(label->rect.x, c.left_text.x + (c.left_text.width - label->rect.width) / 2);
            // The label is centred on the third row: 2.5 * 18 = 45 px below the body's top.
            EXPECT_FLOAT_EQ(label->rect.y, ui_text_baseline(p.app, c.body.y + 2.5f * R, p.app.fonts.ui_font_size_small));
        }
        // Added lines: no marker (shade 3) and nothing in the middle strip.
        EXPECT_TRUE(p.ops(CanvasOp::Kind::Fill, ThemeSlot::AddedMark).empty());
        // Fills are judged by their left edge. The row check leaves out the header, which may
        // paint across the strip's x range.
        for (const CanvasOp& op : p.w.ops)
            EXPECT_FALSE(op.kind == CanvasOp::Kind::Fill && op.rect.x >= c.middle_strip.x &&
                         op.rect.x < c.middle_strip.x + c.middle_strip.width && op.rect.y >= c.body.y);
    }
}

TEST(DiffRows, ThePrimaryCaretAfterTheLastRowShowsOnlyInsideTheBody) {
    DiffPaint p;
    const fs::path path = "/srv/repo/f.txt";
    // Two lines and an empty third after the last break: no row holds it.
    const std::string text = "a\nb\n";
    p.open("a\n", text, path);
    p.view().right_focused = true;
    editor::Document& followed = p.follow(path, text);
    followed.set_selection(4, 4);
    p.app.documents.active = p.tab;
    // A caret needs the editor focused, the blink phase on and the right side holding the keys.
    // All are set, so that its absence in the second paint can only come from the shorter body.
    p.app.focus = Focus::Editor;
    p.app.caret_visible = true;
    p.paint();
    const DiffColumns c = p.columns();
    std::vector<CanvasOp> carets = p.ops(CanvasOp::Kind::Fill, ThemeSlot::Cursor);
    ASSERT_EQ(carets.size(), 1u);
    // Two rows down, 36 px, the caret is inset by 1 px at each end and its x is rounded to a whole
    // pixel. The input method's area uses the row's top without that inset.
    EXPECT_EQ(carets[0].rect, (Rect{std::round(c.right_text.x + 10), c.body.y + 2 * R + 1, 2, R - 2}));
    ASSERT_TRUE(p.app.frame.ime_area);
    EXPECT_EQ(p.app.frame.ime_area->y, c.body.y + 2 * R);

    // A body two rows high ends where that row would start.
    p.area_height(36 + 2 * R);
    p.paint();
    EXPECT_TRUE(p.ops(CanvasOp::Kind::Fill, ThemeSlot::Cursor).empty());
}

// ---- Connectors and the revert flash

TEST(DiffConnectors, ABandNarrowsToAPointOnAnEmptySide) {
    DiffPaint p;
    std::vector<CanvasOp>& log = p.w.ops;
    const DiffRamp ramp = diff_ramp(*p.app.theme, ThemeSlot::AddedFill);
    const Rect clip{0, 0, 1000, 1000};
    log.clear();
    // The strip starts at x 100 and is 36 px wide. The left range is empty at y 200 and the right
    // one spans 300 to 340.
    draw_diff_connector(*p.w.canvas, ramp, clip, 100, 36, 200, 200, 300, 340);
    std::vector<CanvasOp> slices;
    // Only the band's fill shade is kept, as lines drawn in other shades would spoil the count and
    // the order.
    for (const CanvasOp& op : log)
        if (op.color == ramp[0]) slices.push_back(op);
    // 72 slices of 0.5 px, growing from a point at the left to the whole
    // right range.
    ASSERT_EQ(slices.size(), 72u);
    EXPECT_LT(slices.front().rect.height, 0.1f);
    EXPECT_NEAR(slices.front().rect.y, 200, 0.1f);
    // The last slice starts at 100 + 36 - 0.5 and has reached the full 40 px. The growth check
    // after it rules out a band that bulges or pinches on the way.
    EXPECT_EQ(slices.back().rect, (Rect{135.5f, 300, 0.5f, 40}));
    for (size_t i = 1; i < slices.size(); ++i)
        EXPECT_GE(slices[i].rect.height, slices[i - 1].rect.height);

    // In a tab: the empty left range is marked by a line across its column.
    p.open("a\nb\n", "a\nnew\nb\n");
    p.paint();
    const DiffColumns c = p.columns();
    bool marked = false;
    // The new line goes in after row 0, so the 1 px line is centred on the boundary between rows 0
    // and 1, half a pixel to each side.
    for (const CanvasOp& op : p.ops(CanvasOp::Kind::Fill, ThemeSlot::AddedStrong))
        marked |= op.rect == Rect{c.left_column.x, c.body.y + R - 0.5f, c.left_column.width, 1};
    EXPECT_TRUE(marked);
}

TEST(DiffFlash, OnlyInItsTabAndOnlyWhileItRuns) {
    struct Case {
        const char* name;
        bool this_tab;
        // The animation runs 420 ms: 105 ms is a quarter of it, giving 0.75 * 0.75 = 0.5625, and
        // 500 ms is past its end.
        std::chrono::milliseconds age;
        bool painted;
    };
    // A quarter of the way through, the shades' alpha is (1 - 0.25)².
    const Case cases[] = {
        {"reverted here", true, 105ms, true},
        {"in another tab", false, 105ms, false},
        {"over", true, 500ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffPaint p;
        p.open("a\nold\nb\n", "a\nnew\nb\n");
        DiffRevertFlash flash;
        flash.old_lines = {1, 2};
        flash.new_lines = {1, 2};
        flash.tab = c.this_tab ? p.doc().id : p.doc().id + 1;
        flash.animation = Animation{shell::monotonic_now() - c.age, std::chrono::nanoseconds(420ms)};
        flash.kind = RevertKind::Modified;
        p.app.diff_tabs.revert_flash = flash;
        p.paint();
        // Shade 0 of the modified ramp with its alpha replaced, on both
        // sides' rows.
        const render::Color shade = p.app.theme->color(ThemeSlot::ModifiedFill);
        size_t flashed = 0;
        // Only the alpha differs from the theme's shade, so red, green and blue are compared
        // exactly and the alpha with a tolerance. The width check drops the thin slices of the
        // connector between the columns.
        for (const CanvasOp& op : p.w.ops)
            flashed += op.kind == CanvasOp::Kind::Fill && op.color.r == shade.r && op.color.g == shade.g &&
                       op.color.b == shade.b && std::abs(op.color.a - 0.5625f) < 1e-3f && op.rect.height == R && op.rect.width > 1;
        EXPECT_EQ(flashed, c.painted ? 2u : 0u);
    }
}

// ---- Header and controls

TEST(DiffHeader, FiguresEndBeforeTheButtons) {
    DiffPaint p;
    // One modified line and a deletion of two: 3 deleted, 1 added.
    std::string right = numbered(30, {{5, "x"}});
    right.erase(right.find("l20\n"), 8);
    p.open(numbered(30), right);
    ASSERT_EQ(p.view().hunks.size(), 2u);
    p.paint();
    const Rect header = p.columns().header;
    // The figure uses the minus sign U+2212, not a hyphen; a search for "-3" would find nothing.
    const std::optional<CanvasOp> deleted = p.text("\u22123");
    const std::optional<CanvasOp> added = p.text("+1");
    const std::optional<CanvasOp> position = p.text("1 / 2");
    ASSERT_TRUE(deleted && added && position);
    EXPECT_TRUE(p.is(deleted->color, ThemeSlot::GitDeleted));
    EXPECT_TRUE(p.is(added->color, ThemeSlot::GitAdded));
    EXPECT_TRUE(p.is(position->color, ThemeSlot::TextSecondary));
    // The figures are laid out from right to left: deletions end 98 px from the header's end,
    // where "No Differences" would, then additions and the position follow with gaps of 8 px.
    EXPECT_FLOAT_EQ(deleted->rect.x + deleted->rect.width, header.x + header.width - 98);
    EXPECT_FLOAT_EQ(added->rect.x + added->rect.width, deleted->rect.x - 8);
    EXPECT_FLOAT_EQ(position->rect.x + position->rect.width, added->rect.x - 8);
}

TEST(DiffHeader, PositionIsTheCurrentChangeOrTheOneAtTheTop) {
    DiffPaint p;
    // Changes starting at visual rows 5, 12 and 22 (unfolded).
    editor::DiffView& view = p.open(numbered(40), numbered(40, {{5, "x"}, {12, "x"}, {22, "x"}}), std::nullopt, false);
    ASSERT_EQ(view.hunks.size(), 3u);
    struct Case {
        const char* name;
        // The zero-based change that navigation went to and the scroll it left. It counts only
        // while the scroll is still the same and the change exists.
        std::optional<std::pair<uint64_t, float>> current;
        float scroll;
        uint64_t k;
    };
    const Case cases[] = {
        {"none within three rows of the top", std::nullopt, 0, 1},
        {"three rows below the top reach the first", std::nullopt, 2, 1},
        {"the second's start", std::nullopt, 9, 2},
        {"inside the second", std::nullopt, 10, 2},
        {"navigation left the scroll here", std::pair<uint64_t, float>(2, 9), 9, 3},
        {"scrolled since", std::pair<uint64_t, float>(2, 9), 10, 2},
        {"a change that is gone", std::pair<uint64_t, float>(7, 9), 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.current_change = c.current;
        // Otherwise the last change starting at most three rows below the top is taken, or the
        // first if there is none. At scroll 9 that reaches row 12, the second change; at scroll 0
        // it reaches only row 3, and the answer is still 1.
        EXPECT_EQ(diff_header_position(view, c.scroll), c.k);
    }
}

TEST(DiffHeader, TitlesSplitAtTheDotAndLockSidesWithoutAPath) {
    DiffPaint p;
    editor::DiffView& view = p.open("a\n", "b\n", fs::path("/srv/repo/f.txt"));
    view.left.title = "HEAD · abc1234";
    view.right.title = "Working Tree";
    p.paint();
    const DiffColumns c = p.columns();
    const std::optional<CanvasOp> head = p.text("HEAD");
    const std::optional<CanvasOp> id = p.text(" · abc1234");
    const std::optional<CanvasOp> right = p.text("Working Tree");
    ASSERT_TRUE(head && id && right);
    EXPECT_TRUE(p.is(head->color, ThemeSlot::Text));
    EXPECT_TRUE(p.is(id->color, ThemeSlot::TextDim));
    EXPECT_TRUE(p.is(right->color, ThemeSlot::Text));
    // 10 px of padding and 15 px for the lock. The right side has a path and no lock, so its title
    // starts after the padding alone.
    EXPECT_FLOAT_EQ(head->rect.x, c.left_text.x + 10 + 15);
    // The dot and its blanks belong to the dim second piece, which begins exactly where the first
    // ends, so the title reads as one text.
    EXPECT_FLOAT_EQ(id->rect.x, head->rect.x + head->rect.width);
    EXPECT_FLOAT_EQ(right->rect.x, c.right_text.x + 10);
    // The lock of the pathless left side, in colour 14, in the header.
    bool lock = false;
    // The clip ties the stroke to the left part of the header; dim strokes elsewhere, such as a
    // check box in the body, must not pass for the lock.
    for (const CanvasOp& op : p.ops(CanvasOp::Kind::Stroke, ThemeSlot::TextDim))
        lock |= op.clip.x == c.left_text.x && op.clip.y == c.header.y;
    EXPECT_TRUE(lock);
}

TEST(DiffControls, ACheckBoxIsClearWhenItsChangeIsLeftOut) {
    struct Case {
        const char* name;
        bool file_left_out;
        // A left-out change matches by its hash wherever it now lies, or by its old lines
        // overlapping or touching the change's. [1, 3) overlaps [1, 2) and the empty [2, 2)
        // touches its end, while [5, 6) does neither.
        std::optional<git::ExcludedHunk> left_out; // with the hunk's hash when key is 0
        bool checked;
    };
    // The change is the old line 1 ([1, 2)).
    const Case cases[] = {
        {"included", false, std::nullopt, true},
        {"the whole file left out", true, std::nullopt, false},
        {"the same hash elsewhere", false, git::ExcludedHunk{7, 8, 0}, false},
        {"an overlapping old range", false, git::ExcludedHunk{1, 3, 12345}, false},
        {"an empty range touching it", false, git::ExcludedHunk{2, 2, 12345}, false},
        {"another change", false, git::ExcludedHunk{5, 6, 12345}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffPaint p;
        const fs::path root = "/srv/repo";
        editor::DiffView& view = p.open("a\nold\nb\n", "a\nnew\nb\n", root / "f.txt");
        view.repo_path = "f.txt";
        p.app.git.repository_root = root;
        git::GitStatus status;
        // Without this entry no check box is drawn at all, and both counts would be 0.
        status.entries.push_back({"/srv/repo/f.txt", {}, false, {}, {}});
        p.app.git.status = status;
        const std::string file = "/srv/repo/f.txt";
        // The panel's sets are keyed by the full path, spelled as in the status entry, not by the
        // view's relative path.
        if (c.file_left_out) p.app.commit_panel.unchecked.insert(file);
        if (c.left_out) {
            git::ExcludedHunk h = *c.left_out;
            // Key 0 is a mark used by this table only. The real hash is known once the diff has
            // been built, so it is filled in here.
            if (h.key == 0) h.key = view.hunk_hashes[0];
            p.app.commit_panel.excluded_hunks[file] = {h};
        }
        p.paint();
        const DiffColumns cols = p.columns();
        size_t ticks = 0, clear_boxes = 0;
        for (const CanvasOp& op : p.w.ops) {
            // Strokes clipped to the body leave out the header's icons, which could share these
            // colours.
            if (op.kind != CanvasOp::Kind::Stroke || op.clip != cols.body) continue;
            // A tick is told by its accent colour, line width and two shapes, an empty box by the
            // dimmed colour at 0.7 alpha and its eight shapes. Exactly one of the two is expected,
            // so a box drawn in both states at once fails.
            ticks += p.is(op.color, ThemeSlot::Accent) && op.size == 1.5f && op.shapes.size() == 2;
            clear_boxes += p.is(op.color, ThemeSlot::TextDim, 0.7f) && op.shapes.size() == 8;
        }
        EXPECT_EQ(ticks, c.checked ? 1u : 0u);
        EXPECT_EQ(clear_boxes, c.checked ? 0u : 1u);
    }
}

TEST(DiffScrollbar, MarkersStandForEachChangeInTheTrack) {
    DiffPaint p;
    // Unfolded, 100 rows: changes at rows 10 and 60 (one line each).
    p.open(numbered(100), numbered(100, {{10, "x"}, {60, "x"}}), std::nullopt, false);
    p.paint();
    const Rect area = p.app.layout.editor_area;
    const Rect body = p.columns().body;
    const std::vector<CanvasOp> markers = p.ops(CanvasOp::Kind::Fill, ThemeSlot::ModifiedMark);
    ASSERT_EQ(markers.size(), 2u);
    // The track leaves 6 px free at each end of the body. With a track of 700 px, the change at
    // row 60 of 100 would start 6 + 420 px below the body's top.
    const float track = body.height - 12;
    for (size_t i = 0; i < 2; ++i) {
        const float s = i == 0 ? 10 : 60;
        // A one-row change is a hundredth of the track high but at least 4 px, so it stays visible
        // in long diffs. Position and height are rounded separately, and the exact comparison
        // depends on that.
        EXPECT_EQ(markers[i].rect, (Rect{area.x + area.width - 11, std::round(body.y + 6 + s / 100 * track), 3,
                                         std::round(std::max(track / 100, 4.0f))}));
    }
}

// ---- Bad input

TEST(DiffPaintInput, BadScrollsAndAreasPaintWithinTheArea) {
    struct Case {
        const char* name;
        float scroll_y, scroll_x;
        Rect area;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"NaN scrolls", nan, nan, {0, 40, 1000, 600}},
        {"infinite scrolls", inf, -inf, {0, 40, 1000, 600}},
        {"far past the end", 1e9f, 1e9f, {0, 40, 1000, 600}},
        {"no area", 0, 0, {0, 40, 0, 0}},
        {"narrower than the gutters", 3, 0, {0, 40, 30, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiffPaint p;
        // The input also holds a tab and a line past the ten-thousand-char limit, so that bad
        // scrolls meet the hard cases. The pointer from c_str() is valid because the temporary
        // string lives until the whole statement ends, and numbered() copies it before that.
        p.open(numbered(300, {{5, "x\ty"}}), numbered(300, {{5, std::string(12000, 'z').c_str()}, {200, "q"}}));
        p.doc().scroll_y = c.scroll_y;
        p.doc().scroll_x = c.scroll_x;
        // Set after open(), whose relayout works out an editor area of its own, and painted
        // without another relayout.
        p.app.layout.editor_area = c.area;
        p.paint();
        const Rect header{c.area.x, c.area.y, c.area.width, 36};
        for (const CanvasOp& op : p.w.ops) {
            if (op.kind != CanvasOp::Kind::Fill) continue;
            // A fill may reach past the area as long as its clip cuts it off, so only the visible
            // part is judged.
            const Rect drawn = render::intersect_clip(op.clip, op.rect);
            // A NaN width does not count as empty in this comparison; it goes on to the checks
            // below and fails the one on the right edge.
            if (drawn.width <= 0 || drawn.height <= 0) continue;
            // Everything lies in the area or the header above it.
            EXPECT_GE(drawn.x, c.area.x);
            // Only the left, right and top edges are checked, with 0.01 px for rounding. In the
            // case without an area, nothing wider than that may be visible.
            EXPECT_LE(drawn.x + drawn.width, c.area.x + std::max(c.area.width, 0.0f) + 0.01f);
            EXPECT_GE(drawn.y, c.area.y);
        }
        (void)header;
    }
}

} // namespace
