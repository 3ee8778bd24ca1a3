// The status bar painted through a canvas that logs its operations, with a
// font of fixed advances (every char 6 px at the bar's size) and the fake
// clock.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/paint/status_bar.h"
#include "zand-app/frame/state/status_segment.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/canvas.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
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

constexpr uint32_t W = 800, H = 60;
constexpr float BAR_Y = 30, BAR_H = 26;

// An app with a fake window, whose bar is painted without a running event loop. A test fills in
// the app's state, calls paint() or settle(), and reads the logged operations and app.status_hits.
// Animations and hits live in the app and carry over from one paint to the next, while time moves
// only when a test advances the shell's clock. The shell is declared before the app and so
// outlives it.
struct Bar {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, render::PIXEL_OPAQUE);
    std::vector<CanvasOp> ops;
    // Members are initialised before the constructor's body runs, so this holds the language from
    // before the switch to English.
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    // The width narrows the bar alone; the window and the canvas stay W wide.
    explicit Bar(float width = W) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        shell::WindowAttributes attributes;
        attributes.inner_size = {W, H};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        render::FontSetRef fonts = render::FontSet::create();
        // Half an em for each char: at the bar's size of 12 that is 6 px, on which the widths
        // expected below rest.
        fonts->fixed_advance_em = 0.5f;
        app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, fonts));
        app.apply_font_metrics(12, 13);
        app.layout.status_bar = {0, BAR_Y, width, BAR_H};
    }
    // Runs as well when a failed ASSERT leaves a test early, so the changed language does not
    // reach the next test.
    ~Bar() { i18n::set_current_ui_language(saved_language); }

    void paint() {
        ops.clear();
        // A canvas is built for each frame over the same pixels; the log is attached for the
        // drawing alone and detached before the canvas goes.
        render::Canvas canvas(pixels, W, H, W, *app.renderer);
        canvas.op_log = &ops;
        app.draw_status_bar(canvas);
        canvas.op_log = nullptr;
    }
    // Paints, lets every entrance end and paints again.
    void settle() {
        // Entrances begin at the first paint, not when the state is set. Advancing the clock
        // without this paint would leave the items still at the start of their fade.
        paint();
        shell.clock->advance(400ms);
        paint();
    }

    // Stores a new document under the next id and makes it the active one. The reference is to the
    // stored document, not to the local one that was moved from.
    editor::Document& open(std::string_view content) {
        editor::Document doc =
            editor::Document::new_document(++app.documents.last_id, platform::Rope(content));
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        return app.documents.documents.back();
    }

    // The texts that can be seen, in the order painted. One at zero opacity is logged but left out
    // here, whereas text() and shows() find it regardless of its opacity.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.color.a * op.opacity > 0) out.push_back(op.text);
        return out;
    }
    const CanvasOp* text(std::string_view wanted) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == wanted) return &op;
        return nullptr;
    }
    bool shows(std::string_view wanted) const { return text(wanted) != nullptr; }
    // Fills in a slot's colour, as pointers into ops that hold until the next paint().
    std::vector<const CanvasOp*> fills(ThemeSlot slot) const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == app.theme->color(slot)) out.push_back(&op);
        return out;
    }
    // The press target with this id, or nothing when the item takes no presses, as while it fades
    // in.
    std::optional<Rect> hit(uint8_t id) const {
        for (const HitRect& h : app.status_hits)
            if (h.id == id) return h.rect;
        return std::nullopt;
    }
    // The hit ids from left to right.
    std::vector<int> hit_order() const {
        // A copy is sorted, so the app's own list keeps the order in which the bar built it.
        std::vector<HitRect> hits = app.status_hits;
        std::sort(hits.begin(), hits.end(),
                  [](const HitRect& a, const HitRect& b) { return a.rect.x < b.rect.x; });
        std::vector<int> ids;
        for (const HitRect& h : hits)
            ids.push_back(h.id);
        return ids;
    }
};

// Shared edges count as inside.
bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST(StatusBar, PlainDocumentShowsItsFactsWithTheirHitIds) {
    Bar bar;
    editor::Document& doc = bar.open("first\nsecond line\n");
    // The first line takes 6 chars with its break, so offset 9 is 3 into the second line and shows
    // as 2:4, both numbers counted from 1.
    doc.set_selection(9, 9);
    bar.settle();

    // The background first, in theme colour 0.
    ASSERT_FALSE(bar.ops.empty());
    EXPECT_EQ(bar.ops[0].color, bar.app.theme->color(ThemeSlot::Background));
    EXPECT_EQ(bar.ops[0].rect, bar.app.layout.status_bar);

    for (const char* text : {"2:4", "LF", "UTF-8", "Spaces: 4", "Plain Text"})
        EXPECT_TRUE(bar.shows(text)) << text;
    // Left to right in key order, each with its own target.
    EXPECT_EQ(bar.hit_order(), (std::vector<int>{1, 2, 0, 3}));
    // Five texts but four targets: the position stands leftmost and has none, so the ids begin
    // with the line ending.
    EXPECT_LT(bar.text("2:4")->rect.x, bar.text("LF")->rect.x);
    EXPECT_LT(bar.text("LF")->rect.x, bar.text("UTF-8")->rect.x);
    // Each text lies in its box, the rightmost ending 14 px before the edge.
    for (const HitRect& h : bar.app.status_hits)
        EXPECT_TRUE(inside(h.rect, bar.app.layout.status_bar));
    const CanvasOp* language = bar.text("Plain Text");
    EXPECT_FLOAT_EQ(language->rect.x + language->rect.width, W - 14);
    // No branch, key path, notice or terminal button without their sources.
    EXPECT_EQ(bar.texts().size(), 5u);
}

TEST(StatusBar, PositionTexts) {
    using core::Selection;
    // The second number of a selection is the end the caret is on: {3, 8} shows 2:3, and {8, 3}
    // shows 1:4 with the same 5 selected. The line break between them counts as one. Several
    // selections show their number instead of a place, and their lengths are added up: 2 + 0 + 3
    // is 5. Empty ones drop the bracket.
    struct Case {
        std::vector<Selection> selections; // the last is the primary one
        const char* text;
    } cases[] = {
        {{{0, 0}}, "1:1"},
        {{{3, 8}}, "2:3 (5 selected)"},
        {{{8, 3}}, "1:4 (5 selected)"},
        {{{0, 0}, {6, 6}, {13, 13}}, "3 selections"},
        {{{0, 2}, {6, 6}, {13, 16}}, "3 selections (5 selected)"},
    };
    for (const Case& c : cases) {
        Bar bar;
        editor::Document& doc = bar.open("abcde\nfghij\nklmno");
        doc.set_selections(c.selections, c.selections.size() - 1);
        bar.settle();
        EXPECT_TRUE(bar.shows(c.text)) << c.text;
    }
}

TEST(StatusBar, LargeDocumentIsMarkedAndItsItemsCannotBeClicked) {
    // Declared before the bar, so the document is gone before the directory is removed.
    test_support::TempDir dir;
    std::filesystem::path path = dir.path() / "big.log";
    editor::test::write_file(path, "one\r\ntwo\r\nthree\r\n");
    Bar bar;
    editor::Document doc = editor::Document::new_document(
        ++bar.app.documents.last_id, editor::DocumentText(editor::test::open_large(path)));
    // Set by hand, so the text expected below does not depend on how a line ending is detected.
    doc.line_ending = core::LineEnding::CrLf;
    bar.app.documents.documents.push_back(std::move(doc));
    bar.app.documents.active = 0;
    // The rest of the test means nothing for an ordinary document, so it stops here if the text
    // was not opened as a large one.
    ASSERT_TRUE(bar.app.active_document()->text().is_large());
    // The line ending, which would be highlighted in an ordinary document.
    bar.app.frame.hover_target = {PointerTargetKind::StatusItem, 1};
    // Items that are fading in have no targets either; the empty list below shows something about
    // large files only once the entrances are over.
    bar.settle();

    EXPECT_TRUE(bar.shows("Large File"));
    for (const char* text : {"CRLF", "UTF-8", "Plain Text"})
        EXPECT_TRUE(bar.shows(text)) << text;
    EXPECT_TRUE(bar.app.status_hits.empty());
    EXPECT_TRUE(bar.fills(ThemeSlot::HoverFill).empty());
    // The pill stands left of the facts, in theme colour 23.
    ASSERT_EQ(bar.fills(ThemeSlot::PressedFill).size(), 1u);
    EXPECT_LT(bar.fills(ThemeSlot::PressedFill)[0]->rect.x + bar.fills(ThemeSlot::PressedFill)[0]->rect.width,
              bar.text("1:1")->rect.x);
}

TEST(StatusBar, TerminalButtonDot) {
    // A failed command outranks mere output, whichever other tabs there are, and tabs already seen
    // add nothing. The last case has a failure too, but no dot, because the panel is open.
    struct Case {
        std::vector<std::optional<bool>> marks;
        bool panel_shown;
        std::optional<ThemeSlot> colour;
    } cases[] = {
        {{}, false, std::nullopt},
        {{std::nullopt, std::nullopt}, false, std::nullopt},
        {{false}, false, ThemeSlot::Accent},
        {{false, std::nullopt, false}, false, ThemeSlot::Accent},
        {{false, true}, false, ThemeSlot::Error},
        {{true}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        Bar bar;
        // A default animation puts the setting at its end at once, so the button is there at the
        // first paint and no settle() is needed.
        bar.app.panel_flags.terminal_setting.set_target(true, Animation{});
        // A tab's unseen activity: none (seen), output (no) or a failed command (yes).
        for (const std::optional<bool>& mark : c.marks) {
            TerminalTab tab;
            // Turns the mark into the tab's own code: no mark is 2, a failed command 1, output 0.
            // The first test asks whether there is a mark, the second what it says.
            tab.activity = !mark ? 2 : *mark ? 1 : 0;
            bar.app.terminal.tabs.push_back(std::move(tab));
        }
        bar.app.terminal.visible = c.panel_shown;
        bar.paint();
        std::optional<Rect> button = bar.hit(5);
        ASSERT_TRUE(button);
        // At the full width of 800 the button runs from 765 to 791 and stands 4 px in from the
        // bar's top and bottom.
        EXPECT_EQ(*button, (Rect{W - 35, BAR_Y + 4, 26, BAR_H - 8}));
        std::optional<ThemeSlot> dot;
        // The dot is known by its exact place, a 5 px square from 784 to 789, 2 px short of the
        // button's right edge; then its colour tells which state it shows.
        for (const CanvasOp& op : bar.ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect == Rect{button->x + 19, BAR_Y + 6, 5, 5})
                for (ThemeSlot slot : {ThemeSlot::Accent, ThemeSlot::Error})
                    if (op.color == bar.app.theme->color(slot)) dot = slot;
        EXPECT_EQ(dot, c.colour) << c.marks.size() << " marks, panel " << c.panel_shown;
    }

    // With the setting off the button is gone, and so is its target.
    Bar off;
    // An activity that gives an error dot when the button is present, so its absence comes from
    // the setting.
    off.app.terminal.tabs.emplace_back().activity = 1;
    off.paint();
    EXPECT_FALSE(off.hit(5));
    EXPECT_TRUE(off.fills(ThemeSlot::Error).empty());
}

TEST(StatusBar, NoticeNeedsMoreThanSixtyPixels) {
    // Without a document the room runs from 14 px to 14 + 16 px before the
    // right edge.
    struct Case {
        // The room is the width less 30 on the right and 14 on the left: 104 leaves exactly 60 and
        // shows nothing, 105 leaves 61 and shows the text. The formatting text obeys the same
        // limit, and a notice takes precedence when both are there.
        float width;
        bool notice;
        bool formatting;
        const char* shown;
    } cases[] = {
        {104, true, false, nullptr},       {105, true, false, "Saved"}, {800, true, true, "Saved"},
        {800, false, true, "Formatting…"}, {104, false, true, nullptr},
    };
    for (const Case& c : cases) {
        Bar bar(c.width);
        if (c.notice) bar.app.notices.info.text = "Saved";
        if (c.formatting)
            bar.app.formatting.jobs.push_back(
                {.document = 1, .started = {}, .text = {}, .cancel = {}, .shown = true});
        bar.paint();
        std::vector<std::string> texts = bar.texts();
        if (c.shown) {
            // The whole list is compared, so the formatting text must be absent while the notice
            // is shown.
            EXPECT_EQ(texts, std::vector<std::string>{c.shown}) << c.width;
            EXPECT_FLOAT_EQ(bar.text(c.shown)->rect.x, 14);
        } else {
            EXPECT_TRUE(texts.empty()) << c.width;
        }
    }
}

TEST(StatusBar, OnlySettledItemsOfSettledGroupsTakeHoverAndPresses) {
    Bar bar;
    bar.open("text");
    bar.app.git.repository_root = "/p";
    bar.app.git.status.emplace().head = {git::GitHead::Kind::Branch, "main"};
    // Unlike a default Animation{}, this one runs on the clock, so the repository group is still
    // fading in at the first paint.
    bar.app.panel_flags.repository.set_target(true, start_animation(bar.app, PanelFlags::PANEL_DURATION));
    // Set before the first paint, so that the missing highlight is due to the fade and not to a
    // missing pointer.
    bar.app.frame.hover_target = {PointerTargetKind::StatusItem, 1};

    // Fading in: neither the hovered line ending nor the branch.
    bar.paint();
    EXPECT_TRUE(bar.app.status_hits.empty());
    EXPECT_TRUE(bar.fills(ThemeSlot::HoverFill).empty());

    // Long enough for the items' own entrances and for the group's.
    bar.shell.clock->advance(400ms);
    bar.paint();
    EXPECT_EQ(bar.hit_order(), (std::vector<int>{4, 1, 2, 0, 3}));
    ASSERT_EQ(bar.fills(ThemeSlot::HoverFill).size(), 1u);
    EXPECT_EQ(bar.fills(ThemeSlot::HoverFill)[0]->rect, *bar.hit(1));
    EXPECT_TRUE(bar.shows("main"));

    // The branch item has settled, but its group fades in again.
    bar.app.frame.hover_target = {PointerTargetKind::StatusItem, 4};
    // Closing at once and opening again with an animation restarts the group's fade. No paint lies
    // between the two calls, so the branch item is not seen to leave and its own entrance stays
    // finished.
    bar.app.panel_flags.repository.set_target(false, Animation{});
    bar.app.panel_flags.repository.set_target(true, start_animation(bar.app, PanelFlags::PANEL_DURATION));
    // A short step into the fade: the group has started to show but has not arrived, and that must
    // be enough to refuse hover and presses.
    bar.shell.clock->advance(10ms);
    bar.paint();
    EXPECT_FALSE(bar.hit(4));
    EXPECT_TRUE(bar.fills(ThemeSlot::HoverFill).empty());
    bar.shell.clock->advance(400ms);
    bar.paint();
    EXPECT_TRUE(bar.hit(4));
    ASSERT_EQ(bar.fills(ThemeSlot::HoverFill).size(), 1u);
    EXPECT_EQ(bar.fills(ThemeSlot::HoverFill)[0]->rect, *bar.hit(4));
}

TEST(StatusBar, ItemWithOpenMenuStaysHighlighted) {
    Bar bar;
    bar.open("text");
    // Targets exist for settled items only, and the checks below compare the fills with them.
    bar.settle();
    // The item's own menu, opened as a press on it opens it.
    bar.app.open_status_bar_menu(StatusSegment::Encoding);
    ASSERT_TRUE(bar.app.context_menu);
    // The pointer rests on the item whose menu is open. The pressed fill then replaces the hover
    // fill instead of lying beneath it.
    bar.app.frame.hover_target = {PointerTargetKind::StatusItem, 2};
    bar.paint();
    // An ordinary document has no large file pill, which uses the same colour, so the single fill
    // is the menu's highlight.
    ASSERT_EQ(bar.fills(ThemeSlot::PressedFill).size(), 1u);
    EXPECT_EQ(bar.fills(ThemeSlot::PressedFill)[0]->rect, *bar.hit(2));
    EXPECT_TRUE(bar.fills(ThemeSlot::HoverFill).empty());
    // The pointer elsewhere: still highlighted.
    bar.app.frame.hover_target = {PointerTargetKind::StatusItem, 3};
    bar.paint();
    ASSERT_EQ(bar.fills(ThemeSlot::PressedFill).size(), 1u);
    EXPECT_EQ(bar.fills(ThemeSlot::PressedFill)[0]->rect, *bar.hit(2));
    // The open menu does not keep another item from being hovered: two fills in two colours, one
    // on each item.
    ASSERT_EQ(bar.fills(ThemeSlot::HoverFill).size(), 1u);
    EXPECT_EQ(bar.fills(ThemeSlot::HoverFill)[0]->rect, *bar.hit(3));
    // Closed: the highlight goes with it.
    bar.app.close_context_menu();
    bar.paint();
    EXPECT_TRUE(bar.fills(ThemeSlot::PressedFill).empty());
}

TEST(StatusBar, PositionGrowsOnceThenKeepsItsWidth) {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "0123456789abcdefghij\n";
    Bar bar;
    editor::Document& doc = bar.open(text);
    auto place = [&](uint64_t line, uint64_t column) {
        // A line is 20 chars and a break, 21 in all. Line and column count from 0 here and from 1
        // in the bar: place(8, 8) is offset 176 and shows 9:9.
        uint64_t offset = line * 21 + column;
        doc.set_selection(offset, offset);
    };
    // The branch stands left of the position: its box shows where the
    // position item begins.
    bar.app.git.repository_root = "/p";
    bar.app.git.status.emplace().head = {git::GitHead::Kind::Branch, "main"};
    // The group is put in place at once, leaving settle() to finish just the items' entrances
    // before the first measurement.
    bar.app.panel_flags.repository.set_target(true, Animation{});
    place(8, 8);
    bar.settle();
    ASSERT_TRUE(bar.shows("9:9"));
    const float narrow = bar.hit(4)->x;

    place(9, 9);
    bar.paint();
    // Gliding: two more digits of 6 px each.
    EXPECT_GT(bar.hit(4)->x, narrow - 12);
    bar.shell.clock->advance(400ms);
    bar.paint();
    EXPECT_TRUE(bar.shows("10:10"));
    const float wide = bar.hit(4)->x;
    // From 9:9 to 10:10 the text gains two chars, 2 * 6 = 12 px, and the glide ends exactly there.
    EXPECT_FLOAT_EQ(wide, narrow - 12);

    // The digit counts stay: not a pixel of movement, in any frame.
    for (auto [line, column] : {std::pair{11, 11}, {18, 19}, {10, 10}}) {
        // These show as 12:12, 19:20 and 11:11, two digits on each side like 10:10, so the width
        // stays the same.
        place(uint64_t(line), uint64_t(column));
        bar.paint();
        EXPECT_FLOAT_EQ(bar.hit(4)->x, wide) << line;
        // A glide would begin in the paint just made and might not show there yet; the second look
        // 100 ms later would catch it on its way.
        bar.shell.clock->advance(100ms);
        bar.paint();
        EXPECT_FLOAT_EQ(bar.hit(4)->x, wide) << line;
    }
}

} // namespace
