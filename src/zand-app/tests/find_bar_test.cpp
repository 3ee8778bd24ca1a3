// The find bar painted with fixed-advance fonts and read back from the
// canvas's operation log.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/find_bar.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/canvas.h"
#include "zand-render/shape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

// Paints the find bar from state written by hand and checks the logged drawing operations, the
// places of the controls and the tooltips. A test sets the counts, flags, focus or hover target in
// the app, calls paint and then looks up operations by place, size and colour. The counts don't
// come from a search, so any combination can be set up. State must be in place before paint, and
// what was found in the log is only good until the next paint, which empties it.
constexpr float UI_SIZE = 10;
// Control numbers of the bar, as taken by find_bar_control_rect, find_bar_tooltip and the hover
// target. The tests also use 0 for the replace toggle, 1 for match case and 7 for close.
constexpr uint8_t PREVIOUS = 4, NEXT = 5, FILTER = 6, REPLACE = 8, REPLACE_ALL = 9;

// Puts the bar's rectangle straight into the layout, so the tests control its size without a
// layout pass. The default is a wide bar with a single row.
struct FindBar : test::LoggedCanvasWindow {
    FindBar() : LoggedCanvasWindow(1000, 700, UI_SIZE) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.layout.editor_area = {100, 40, 800, 600};
        open(488, false);
    }
    // As the layout places an open bar: 20 px inside the area's right edge.
    void open(float width, bool replace_row) {
        // The editor area ends at 100 + 800 = 900, so the bar's right edge is at 880 and a width
        // of 488 puts its left edge at 392. Each row is 36 px high.
        app.layout.find_bar = {880 - width, 54, width, replace_row ? 72.0f : 36.0f};
    }
    const Rect& bar() const { return app.layout.find_bar; }
    void paint() {
        // Without this the checks would also find operations of an earlier painting.
        ops.clear();
        app.draw_find_bar(*canvas);
    }
    const render::Color& slot(ThemeSlot n) const { return app.theme->color(n); }
    // The count label: the small text clipped to the query area.
    const CanvasOp* label() const {
        // The query area starts 36 px from the left and leaves 245 px for everything else: 488
        // gives 243 px, and a bar narrower than 245 gives 0 and not a negative width.
        const Rect clip{bar().x + 36, bar().y, std::max(bar().width - 245, 0.0f), 36};
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.clip == clip && op.size == app.fonts.ui_font_size_small)
                return &op;
        return nullptr;
    }
    bool filled(const Rect& rect, ThemeSlot colour) const {
        // Rectangles are compared exactly, so the expected one has to be built with the same
        // offsets as the painted one.
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect == rect && op.color == slot(colour)) return true;
        return false;
    }
    // The colours of the strokes that start inside `rect`.
    std::vector<render::Color> inks(const Rect& rect) const {
        std::vector<render::Color> out;
        for (const CanvasOp& op : ops) {
            // Strokes without shapes are skipped, since front() needs at least one.
            if (op.kind != CanvasOp::Kind::Stroke || op.shapes.empty()) continue;
            const render::Shape& s = op.shapes.front();
            // A line is placed by its first point; any other shape is read as a circle and placed
            // by its centre. Only the first shape of a stroke counts.
            float x = s.kind == render::ShapeKind::line ? s.line.x0 : s.circle.cx;
            float y = s.kind == render::ShapeKind::line ? s.line.y0 : s.circle.cy;
            if (x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height)
                out.push_back(op.color);
        }
        return out;
    }
};

} // namespace

TEST(FindBar, CountLabel) {
    struct Case {
        const char* name;
        uint64_t count;
        bool capped;
        std::optional<uint64_t> current;
        bool searching;
        bool regex_error;
        bool query;
        std::optional<std::string> text;
        ThemeSlot colour;
    };
    // An invalid regex wins over count and searching, and an empty query draws no label. The
    // current match counts from zero, so 2 is shown as 3. The plus sign appears for a capped count
    // and also at 10,000 with capped unset; the ellipsis marks a search still running.
    const Case cases[] = {
        {"ten thousand is shown as more",
         10'000,
         false,
         {},
         false,
         false,
         true,
         "10000+ matches",
         ThemeSlot::TextDim},
        {"just under ten thousand", 9'999, false, {}, false, false, true, "9999 matches", ThemeSlot::TextDim},
        {"current of a capped count", 500, true, 2, false, false, true, "3/500+", ThemeSlot::TextDim},
        {"still searching", 500, true, 2, true, false, true, "3/500+…", ThemeSlot::TextDim},
        {"invalid regex whatever the count", 42, false, 1, true, true, true, "Invalid regex",
         ThemeSlot::Error},
        {"nothing found", 0, false, {}, false, false, true, "No results", ThemeSlot::Error},
        {"nothing found yet", 0, false, {}, true, false, true, "Searching…", ThemeSlot::TextDim},
        {"empty query", 0, false, {}, false, false, false, std::nullopt, ThemeSlot::Background},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FindBar f;
        f.app.find.match_count = c.count;
        f.app.find.capped = c.capped;
        f.app.find.current = c.current;
        f.app.find.searching = c.searching;
        f.app.find.query_not_empty = c.query;
        // The error's own text isn't expected in the label, which just says that the regex is
        // invalid.
        if (c.regex_error) f.app.find.regex_error = "unmatched (";
        f.paint();
        const CanvasOp* label = f.label();
        // With no label there is no colour to check, so the colour in that row of the table goes
        // unused.
        if (!c.text) {
            EXPECT_EQ(label, nullptr);
            continue;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, *c.text);
        EXPECT_EQ(label->color, f.slot(c.colour));
        EXPECT_EQ(label->size, f.app.fonts.ui_font_size_small);
        // Right-aligned to the end of the query area.
        EXPECT_FLOAT_EQ(label->rect.x + label->rect.width, f.bar().x + 36 + f.bar().width - 245);
    }
}

// Previous, next, replace and replace all are alive only with matches; the
// filter is dimmed and deaf while input goes to a preview or the document
// is a large one.
TEST(FindBar, ButtonsDimmedWithoutMatchesOrFilter) {
    struct Case {
        const char* name;
        uint64_t count;
        bool preview_input;
        uint8_t control;
        bool hover_box;
        ThemeSlot ink;
        // Defaults to false, so only the last row has to name it.
        bool large = false;
    };
    const Case cases[] = {
        {"previous with matches", 3, false, PREVIOUS, true, ThemeSlot::TextSecondary},
        {"previous without", 0, false, PREVIOUS, false, ThemeSlot::TextDim},
        {"next without", 0, false, NEXT, false, ThemeSlot::TextDim},
        {"replace without", 0, false, REPLACE, false, ThemeSlot::TextDim},
        {"replace all with matches", 3, false, REPLACE_ALL, true, ThemeSlot::TextSecondary},
        {"replace all without", 0, false, REPLACE_ALL, false, ThemeSlot::TextDim},
        {"filter", 0, false, FILTER, true, ThemeSlot::TextSecondary},
        {"filter while a preview takes input", 3, true, FILTER, false, ThemeSlot::TextDim},
        {"filter over a large document", 3, false, FILTER, false, ThemeSlot::TextDim, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FindBar f;
        // The replace row has to be open, or its two buttons wouldn't be drawn.
        f.open(488, true);
        f.app.find.match_count = c.count;
        if (c.preview_input) {
            // A read-only Markdown preview over the fixture's editor area.
            editor::Document& doc = test::open_document(f.app, "# a\n", "/tmp/notes.md");
            doc.read_only = true;
            doc.set_preview_mode(editor::PreviewMode::Preview);
            // Makes sure the preview really takes the input; otherwise the row would test an
            // ordinary document.
            ASSERT_TRUE(f.app.preview_takes_input());
        }
        test_support::TempDir dir;
        if (c.large) {
            std::filesystem::path path = dir.path() / "big.log";
            editor::test::write_file(path, "one\ntwo\n");
            // The file holds just 8 bytes; it counts as large because of how open_large opens it.
            // The document gets a fresh id and is made active by hand, since it doesn't go through
            // the usual opening.
            f.app.documents.documents.push_back(editor::Document::new_document(
                ++f.app.documents.last_id, editor::DocumentText(editor::test::open_large(path))));
            f.app.documents.active = f.app.documents.documents.size() - 1;
            ASSERT_TRUE(f.app.active_document()->text().is_large());
        }
        // The pointer rests on the control in every case, so a missing hover box means the control
        // is dead and not merely that it isn't pointed at.
        f.app.frame.hover_target = PointerTarget{PointerTargetKind::FindBarButton, c.control};
        f.paint();
        const Rect r = find_bar_control_rect(f.bar(), c.control);
        EXPECT_EQ(f.filled(r, ThemeSlot::HoverFill), c.hover_box);
        const std::vector<render::Color> inks = f.inks(r);
        // Without any stroke the loop below would check nothing and pass.
        ASSERT_FALSE(inks.empty());
        for (const render::Color& ink : inks)
            EXPECT_EQ(ink, f.slot(c.ink));
    }
}

// Below 245 px the query area is gone while the buttons keep their offsets
// from the right; the replace row comes and goes with the bar's height.
TEST(FindBar, NarrowBarAndReplaceRow) {
    FindBar f;
    // 200 - 245 is below zero, so the query area has no width, while the height still holds both
    // rows.
    f.open(200, true);
    f.app.find.query_not_empty = true;
    // The query field has no width: the caret is the replace field's.
    f.app.focus = Focus::ReplaceField;
    f.paint();
    // A reference to the layout's rectangle, so it and the lambdas below follow the second call of
    // open.
    const Rect& bar = f.bar();
    const CanvasOp* label = f.label();
    EXPECT_TRUE(label == nullptr || label->clip.width == 0) << "clipped away";
    // Buttons are placed from the right edge even when they no longer fit: the bar starts at 680,
    // and this one at 880 - 201 = 679, one pixel outside it. The replace toggle below is placed
    // from the left.
    EXPECT_EQ(find_bar_control_rect(bar, 1), (Rect{bar.x + bar.width - 201, bar.y + 6, 26, 24}));
    EXPECT_EQ(find_bar_control_rect(bar, 7), (Rect{bar.x + bar.width - 30, bar.y + 6, 24, 24}));
    EXPECT_EQ(find_bar_control_rect(bar, REPLACE_ALL), (Rect{bar.x + bar.width - 30, bar.y + 42, 24, 24}));
    EXPECT_EQ(find_bar_control_rect(bar, 0), (Rect{bar.x + 6, bar.y + 6, 24, 24}));

    // The line between the two rows, expected only when the replace row is there.
    auto rule = [&] { return f.filled({bar.x + 36, bar.y + 36, bar.width - 42, 1}, ThemeSlot::BoxRing); };
    // The toggle's chevron: its first stroke starts left of the centre for
    // ">" and right of it for "v".
    auto chevron_open = [&] {
        // Looks for the first stroke of two lines that starts in the upper row and left of 30 px,
        // where the toggle is. The toggle spans 6 to 30, which puts its centre at 18. If none is
        // found the test fails, so a missing chevron can't pass for a closed one.
        for (const CanvasOp& op : f.ops)
            if (op.kind == CanvasOp::Kind::Stroke && op.shapes.size() == 2 && op.shapes[0].line.y0 > bar.y &&
                op.shapes[0].line.y0 < bar.y + 36 && op.shapes[0].line.x0 < bar.x + 30)
                return op.shapes[0].line.x0 > bar.x + 18;
        ADD_FAILURE() << "no chevron";
        return false;
    };
    EXPECT_TRUE(rule());
    EXPECT_TRUE(chevron_open());
    // Painting the focused field records where input method windows go; this must lie in the
    // second row, between 36 and 72 px below the bar's top.
    ASSERT_TRUE(f.app.frame.ime_area);
    EXPECT_GE(f.app.frame.ime_area->y, bar.y + 36);
    EXPECT_LE(f.app.frame.ime_area->y + f.app.frame.ime_area->height, bar.y + 72);

    f.open(200, false);
    f.paint();
    EXPECT_FALSE(rule());
    EXPECT_FALSE(chevron_open());
    // With the row closed, nothing may be drawn where its button used to be.
    EXPECT_TRUE(f.inks(find_bar_control_rect(f.bar(), REPLACE)).empty());
}

TEST(FindBar, TooltipsNameTheBoundKeyOrTheFieldKey) {
    FindBar f;
    // This key comes from the key bindings, so the expected text is looked up instead of written
    // out. A tab separates the name from the key.
    EXPECT_EQ(find_bar_tooltip(f.app, 1), "Match case\t" + binding_text(*first_binding(Command::ToggleCaseSensitive)));
    EXPECT_EQ(find_bar_tooltip(f.app, PREVIOUS), "Previous match\tShift+Enter");
    EXPECT_EQ(find_bar_tooltip(f.app, NEXT), "Next match\tEnter");
    EXPECT_EQ(find_bar_tooltip(f.app, 7), "Close\tEsc");
    // Without a key there is no tab either.
    EXPECT_EQ(find_bar_tooltip(f.app, 0), "Toggle replace");
    // One past the last control gives an empty text.
    EXPECT_EQ(find_bar_tooltip(f.app, FIND_BAR_CONTROLS), "");
}
