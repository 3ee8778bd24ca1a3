// Folding on the in-memory shell: the fold commands on indented scopes, the
// gutter's fold markers and placeholders, and the fold animation.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/fold_command.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/format_message.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"
#include "zand-workspace/fuzzy_score.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using editor::FoldRange;

namespace {

using Fold = FoldCommand;

// Two top-level blocks, each with one nested block:
//   0 def a():      scope 0..4, depth 1
//   1     if x:     scope 1..3, depth 2
//   5 def b():      scope 5..8, depth 1
//   6     if y:     scope 6..7, depth 2
constexpr std::string_view NESTED = "def a():\n"
                                    "    if x:\n"
                                    "        one\n"
                                    "        two\n"
                                    "    three\n"
                                    "def b():\n"
                                    "    if y:\n"
                                    "        four\n"
                                    "    five\n"
                                    "end\n";

// A window without an event loop, holding one document that the tests fold. doc points into the
// app's own document list, so the test that adds a second document reads it through
// active_document() instead.
struct FoldWindow {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    editor::Document* doc = nullptr;

    explicit FoldWindow(std::string_view text) {
        give_window(shell, app);
        doc = &open_document(app, text);
        // Laid out after the document is open: row_y and the gutter cases read positions from
        // app.layout, which must belong to this text.
        app.relayout();
    }
    // Places an empty selection, both ends at the same character, as the primary one. The column
    // counts characters from the line's start and is not checked against the line's length.
    void caret(uint64_t line, uint64_t column) {
        uint64_t at = doc->text().line_to_char(line) + column;
        doc->set_selections(std::vector<editor::Selection>{{at, at}}, 0);
    }
    void fold(Fold command, uint8_t level = 0) { app.fold_command(command, level); }
    // The header lines of the folds.
    std::vector<uint64_t> headers() const {
        std::vector<uint64_t> out;
        for (const FoldRange& f : doc->rows().folds)
            out.push_back(f.header_line);
        return out;
    }
    uint64_t head_line() const { return doc->text().char_to_line(doc->primary_head); }
    uint64_t line_end(uint64_t line) const {
        return doc->text().line_to_char(line) + doc->text().line_len_chars(line);
    }
    // scroll_y counts rows, not lines, and may hold a fraction: 60.25 means row 60 is partly
    // scrolled off. The row is mapped back to a line because each fold above it makes the two
    // numbers differ.
    uint64_t top_line() const { return doc->rows().line_of_row(uint64_t(std::floor(doc->scroll_y))).line; }
    // The middle of a visible line's row.
    float row_y(uint64_t line) const {
        float row = float(doc->rows().row_of_line(line)) - doc->scroll_y;
        return app.layout.text_area.y + (row + 0.5f) * app.fonts.editor_line_height;
    }
};

} // namespace

TEST(Folding, CommandsChooseTheirScopes) {
    struct Case {
        const char* name;
        std::vector<uint64_t> folded_before;
        uint64_t line, column;
        std::vector<std::pair<Fold, uint8_t>> commands;
        std::vector<uint64_t> folded_after;
        uint64_t caret_line;
    };
    const Case cases[] = {
        {"fold twice: the innermost scope, then the enclosing one",
         {},
         2,
         4,
         {{Fold::Fold, 0}, {Fold::Fold, 0}},
         {0, 1},
         0},
        {"toggle unfolds exactly the folded scope", {0, 1}, 0, 3, {{Fold::Toggle, 0}}, {1}, 0},
        {"toggle folds an open scope", {}, 7, 2, {{Fold::Toggle, 0}}, {6}, 6},
        {"unfold takes the innermost folded scope", {0, 6}, 6, 0, {{Fold::Unfold, 0}}, {0}, 6},
        {"level 2 spares the caret's own block", {}, 7, 2, {{Fold::FoldLevel, 2}}, {1}, 7},
        {"level 1 folds the blocks beside the caret's", {}, 7, 2, {{Fold::FoldLevel, 1}}, {0}, 7},
        {"fold recursively takes the nested scopes", {}, 5, 0, {{Fold::FoldRecursively, 0}}, {5, 6}, 5},
        {"unfold recursively leaves other blocks", {0, 1, 5}, 0, 0, {{Fold::UnfoldRecursively, 0}}, {5}, 0},
        {"fold all takes the caret to the outermost header", {}, 2, 4, {{Fold::FoldAll, 0}}, {0, 1, 5, 6}, 0},
        {"no scope at the caret: nothing", {}, 9, 1, {{Fold::Fold, 0}}, {}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FoldWindow w(NESTED);
        for (uint64_t line : c.folded_before)
            w.app.toggle_fold_at_line(line);
        ASSERT_EQ(w.headers(), c.folded_before);
        // Set after the preparing folds, since a fold that hides the caret moves it.
        w.caret(c.line, c.column);
        for (auto [command, level] : c.commands)
            w.fold(command, level);
        EXPECT_EQ(w.headers(), c.folded_after);
        EXPECT_EQ(w.head_line(), c.caret_line);
        EXPECT_EQ(w.doc->primary_anchor, w.doc->primary_head);
        // A caret that had to leave a hidden line lands at the end of the header that hides it,
        // with nothing selected. Where the line stays the same, the column is not checked.
        if (c.caret_line != c.line) {
            EXPECT_EQ(w.doc->primary_head, w.line_end(c.caret_line));
        }
    }
}

TEST(Folding, FoldRangesCoverTheScopeAndHideItsBody) {
    FoldWindow w(NESTED);
    w.caret(2, 0);
    w.fold(Fold::Fold);
    ASSERT_EQ(w.doc->rows().folds.size(), 1u);
    EXPECT_EQ(w.doc->rows().folds[0], (FoldRange{1, 3, w.line_end(1), w.line_end(3)}));
    EXPECT_TRUE(w.doc->rows().is_hidden(2));
    EXPECT_FALSE(w.doc->rows().is_hidden(4));
}

TEST(Folding, UnfoldAllClearsFoldsAndTheLineFilter) {
    FoldWindow w(NESTED);
    const std::vector<uint64_t> matches{0, 5};
    w.doc->show_only_lines(std::span<const uint64_t>(matches), 2, 100);
    // Proves that the filter hides lines beforehand; otherwise the empty results after the command
    // would show nothing.
    ASSERT_FALSE(w.doc->rows().hidden().empty());
    w.fold(Fold::UnfoldAll);
    EXPECT_TRUE(w.doc->rows().filter_hidden.empty());
    EXPECT_TRUE(w.doc->rows().hidden().empty());
}

TEST(Folding, GutterMarkersTakePressesInTheirStrip) {
    struct Case {
        const char* name;
        float from_right;
        uint64_t line;
        std::vector<uint64_t> folded;
    };
    const Case cases[] = {
        {"17 px from the edge toggles", 17, 1, {1}},
        {"19 px from the edge does nothing", 19, 1, {}},
        {"a line without a scope has no marker", 1, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FoldWindow w(NESTED);
        // Focus starts elsewhere, so that the check below shows the press itself brought it to the
        // editor.
        w.app.focus = Focus::FileTree;
        const Rect& g = w.app.layout.gutter;
        // In a narrower gutter the 19 px press would fall outside it and pass for the wrong
        // reason.
        ASSERT_GT(g.width, 19);
        float x = g.x + g.width - c.from_right;
        w.app.press_region(WindowRegion{RegionKind::Gutter, 0, 0, 0, {}}, x, w.row_y(c.line));
        EXPECT_EQ(w.headers(), c.folded);
        if (!c.folded.empty()) {
            EXPECT_EQ(w.app.focus, Focus::Editor);
        }
    }

    // A folded header keeps its marker; a press on it, or on its
    // placeholder, opens it again.
    FoldWindow w(NESTED);
    w.app.toggle_fold_at_line(0);
    const Rect& g = w.app.layout.gutter;
    EXPECT_EQ(w.app.gutter_fold_marker_at(g.x + g.width - 1, w.row_y(0)), std::optional<uint64_t>(0));
    // One pixel above the text area there is no row, hence no marker, even at an x inside the
    // strip.
    EXPECT_EQ(w.app.gutter_fold_marker_at(g.x + g.width - 1, w.app.layout.text_area.y - 1), std::nullopt);
    w.app.press_region(WindowRegion{RegionKind::FoldPlaceholder, 0, 0, 0, {}}, 300, w.row_y(0));
    EXPECT_TRUE(w.headers().empty());
}

TEST(Folding, TheViewKeepsItsTopLineAndAnimatesOnlyChangesInView) {
    // A hundred blocks of three lines: headers at lines 0, 3, 6, ...
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "block" + std::to_string(i) + ":\n    a\n    b\n";
    FoldWindow w(text);
    // The quarter row shows that a fold keeps the partial scroll as well as the top line.
    w.doc->scroll_y = 60.25f;
    // Two rows below the top, so that keeping the caret in view (a whole row
    // above it) moves nothing.
    w.caret(62, 0);

    // Above the view: the same text stays at the top, nothing animates.
    w.app.toggle_fold_at_line(15);
    ASSERT_EQ(w.headers(), std::vector<uint64_t>{15});
    EXPECT_EQ(w.top_line(), 60u);
    EXPECT_FLOAT_EQ(w.doc->scroll_y - std::floor(w.doc->scroll_y), 0.25f);
    EXPECT_FALSE(w.app.pane.row_map_animation);

    // In the view: the rows of the body close over 160 ms.
    w.app.toggle_fold_at_line(66);
    EXPECT_EQ(w.top_line(), 60u);
    ASSERT_TRUE(w.app.pane.row_map_animation);
    // Not read after the unfold below, which sets an animation of its own.
    const RowMapAnimation& closing = *w.app.pane.row_map_animation;
    EXPECT_EQ(closing.animation.duration, std::chrono::nanoseconds(std::chrono::milliseconds(160)));
    EXPECT_FALSE(closing.appearing);
    // Counted in the layout before the fold, where lines 67 and 68 show.
    EXPECT_EQ(closing.band_start, closing.row_map.row_of_line(67));
    EXPECT_EQ(closing.band_end - closing.band_start, 2u);
    EXPECT_EQ(closing.document, w.doc->id);
    EXPECT_EQ(closing.scroll_key, w.doc->scroll_y);

    // Opening it again: the rows appear, counted in the new layout.
    w.app.unfold_line(66);
    ASSERT_TRUE(w.app.pane.row_map_animation);
    EXPECT_TRUE(w.app.pane.row_map_animation->appearing);
    EXPECT_EQ(w.app.pane.row_map_animation->band_start, w.doc->rows().row_of_line(67));

    // A fold that hides the top line moves the top: no animation.
    w.doc->scroll_y = float(w.doc->rows().row_of_line(64));
    ASSERT_EQ(w.top_line(), 64u);
    w.app.toggle_fold_at_line(63);
    EXPECT_EQ(w.headers(), (std::vector<uint64_t>{15, 63}));
    // The animation left by the unfold above is gone too, not merely left without a successor.
    EXPECT_FALSE(w.app.pane.row_map_animation);
}

TEST(Folding, LargeDocumentsRefuseToFold) {
    FoldWindow w(NESTED);
    test_support::TempDir dir;
    const std::filesystem::path big = dir.path() / "big.py";
    // The text's form decides, not its size: a file read as a large text.
    editor::test::write_file(big, "def a():\n    one\n");
    // The same kind of text folds in an ordinary document, so only the large form can cause the
    // refusal.
    editor::Document large = editor::Document::new_document(
        ++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(big)));
    w.app.documents.documents.push_back(std::move(large));
    // Taken after the push, so that the index names the document just added; the fold command
    // works on the active one.
    w.app.documents.active = w.app.documents.documents.size() - 1;
    ASSERT_TRUE(w.app.active_document()->text().is_large());
    w.fold(Fold::Fold);
    EXPECT_EQ(w.app.notices.info.text, i18n::format_message_current("editor-fold-large"));
    EXPECT_TRUE(w.app.active_document()->rows().folds.empty());
    // Cleared so that the last check sees only what the toggle does: unlike the command, toggling
    // by line leaves no notice on a large document.
    w.app.notices.info.text.reset();
    w.app.toggle_fold_at_line(0);
    EXPECT_FALSE(w.app.notices.info.text);
}
