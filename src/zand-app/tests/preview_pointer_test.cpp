// The Markdown preview under the pointer: its regions' actions (task boxes,
// details, copy buttons, anchors), presses with click counting in a read
// and in an edited preview, drags that scroll, and the secondary press
// with "Show in Source".

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/preview_window_fixture.h"
#include "zand-editor/document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

// The button number of a secondary press.
constexpr uint8_t RIGHT = 1;

// The mark sets the preview's own actions apart from link targets and headings, which stand in a
// region just as they were written.
std::string internal(std::string_view text) {
    return std::string(1, PREVIEW_ACTION_MARK).append(text);
}

// Puts one region holding `action` over the whole preview and clicks it.
void click_action(PreviewWindow& w, std::string action) {
    // The click names the region by its index, so no pointer position is needed. The regions from
    // the layout are replaced, which lets a test try actions that no document would produce.
    w.md().regions = {PreviewRegion{0, 0, 10000, 10000, std::move(action)}};
    w.app.markdown_preview_click(0);
}

std::vector<editor::Selection> selections(const editor::Document& doc) {
    return doc.selection_snapshot().selections;
}

} // namespace

TEST(PreviewRegions, ATaskBoxFlipsInOneUndoStepAndLeavesTheSelectionsAlone) {
    PreviewWindow w;
    editor::Document& doc = w.open("- [X] a\n- b and more\n", PreviewInput::Edited);
    // One selection before the edit's end and one after it, with the second as primary, so that a
    // shift in offsets or a change of primary would show.
    const std::vector<editor::Selection> before{{0, 1}, {12, 15}};
    doc.set_selections(before, 1);
    const std::optional<size_t> box = w.region_starting(internal("task:"));
    ASSERT_TRUE(box);
    // The number is the byte offset of the opening bracket in the source: 2, after "- ".
    EXPECT_EQ(w.md().regions[*box].action, internal("task:2"));

    w.click(w.middle_of_region(*box));
    // Flipping swaps one byte for another, so the text keeps its length and both selections keep
    // their offsets.
    EXPECT_EQ(w.content(), "- [ ] a\n- b and more\n");
    EXPECT_EQ(selections(doc), before);
    EXPECT_EQ(doc.selection_snapshot().primary, 1u);
    ASSERT_TRUE(w.md().task_scroll);
    EXPECT_EQ(w.md().task_scroll->document, doc.id);
    w.undo();
    EXPECT_EQ(w.content(), "- [X] a\n- b and more\n");
    // Undo puts back the selection its step was made with.
    doc.set_selections(before, 1);

    // Two flips don't restore the text exactly: the capital X becomes a space, and the space
    // becomes a small x.
    w.click(w.middle_of_region(*box));
    w.click(w.middle_of_region(*box));
    EXPECT_EQ(w.content(), "- [x] a\n- b and more\n");
    EXPECT_EQ(selections(doc), before);
}

TEST(PreviewRegions, TaskNumbersAreDecimalWithAnOptionalPlus) {
    struct Case {
        const char* number;
        bool flips;
    };
    // The box is at byte 12: "Some text" and its line feed take bytes 0 to 9, and "- " takes 10
    // and 11. A number must match the whole string and point at a bracket, or the text stays as it
    // is.
    const Case cases[] = {
        {"12", true},
        {"+12", true},
        {"-12", false},
        {"12a", false},
        {"", false},
        {"+", false},
        {"++12", false},
        {" 12", false},
        {"11", false},                   // not a box
        {"18446744073709551616", false}, // past 64 bits
        {"999999", false},               // past the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        PreviewWindow w;
        w.open("Some text\n- [ ] a\n", PreviewInput::Edited);
        click_action(w, internal("task:") + c.number);
        EXPECT_EQ(w.content(), c.flips ? "Some text\n- [x] a\n" : "Some text\n- [ ] a\n");
    }
}

TEST(PreviewRegions, DetailsSummariesOpenAndCloseAndTheLastActionIsKept) {
    PreviewWindow w;
    w.open("text\n", PreviewInput::Read);
    click_action(w, internal("details:1f"));
    EXPECT_TRUE(w.md().open_details.contains(0x1f));
    // Ids are hexadecimal in either case with an optional plus, so "1f" and "+1F" are both 31, and
    // the second click closes what the first opened.
    click_action(w, internal("details:+1F"));
    EXPECT_FALSE(w.md().open_details.contains(0x1f));
    EXPECT_EQ(w.md().last_details_action, internal("details:+1F"));
    // The id of 17 digits is 2 to the power of 64, one more than 64 bits hold. Refused ids open
    // nothing, but the action is still recorded exactly as it came.
    for (const char* id : {"xyz", "-1f", "+", "", "10000000000000000", "0x1f"}) {
        SCOPED_TRACE(id);
        click_action(w, internal("details:") + id);
        EXPECT_TRUE(w.md().open_details.empty());
        EXPECT_EQ(w.md().last_details_action, internal("details:") + id);
    }
}

TEST(PreviewRegions, TheCopyButtonPutsTheCodeOnTheClipboard) {
    PreviewWindow w;
    w.open("text\n\n```\nint x;\n```\n", PreviewInput::Beside);
    const std::optional<size_t> copy = w.region_starting(internal("copy:"));
    ASSERT_TRUE(copy);
    // The region says no more than "copy:"; the code itself is held in copy_text, and that is what
    // the click puts on the clipboard.
    ASSERT_TRUE(w.md().copy_text);
    w.click(w.middle_of_region(*copy));
    ASSERT_TRUE(w.shell.clipboard->content);
    EXPECT_EQ(w.shell.clipboard->content->bytes, *w.md().copy_text);
    EXPECT_NE(w.md().copy_text->find("int x;"), std::string::npos);
    EXPECT_EQ(w.app.notices.info.text, "Copied code");

    // Not exactly "copy:", or nothing to copy: nothing happens.
    w.shell.clipboard->content.reset();
    w.app.notices.info.text.reset();
    // Each click fails for one reason alone: this one has text to copy but the wrong action, the
    // next has the right action but no text. Swapping the order would blur the two.
    click_action(w, internal("copy:x"));
    w.md().copy_text.reset();
    click_action(w, internal("copy:"));
    EXPECT_FALSE(w.shell.clipboard->content);
    EXPECT_FALSE(w.app.notices.info.text);
}

TEST(PreviewRegions, UnknownActionsDoNothingAndMissingAnchorsSaySo) {
    PreviewWindow w;
    w.open("# Intro\n\ntext\n", PreviewInput::Read);
    // A name nobody handles, the mark with nothing after it, and a table action without its
    // details.
    for (const char* action : {"\x01nope", "\x01", "\x01table:"}) {
        click_action(w, action);
        EXPECT_FALSE(w.app.notices.info.text) << action;
    }
    // The list holds a single region here, so index 7 is out of range and must be ignored.
    w.app.markdown_preview_click(7); // past the regions
    click_action(w, "#missing");
    EXPECT_EQ(w.app.notices.info.text, "This heading isn’t in the document");
}

TEST(PreviewRegions, RegionsAreFoundInTheViewportOnlyAndInListOrder) {
    PreviewWindow w;
    w.open("text\n", PreviewInput::Read);
    MarkdownPreviewState& md = w.md();
    md.viewport = {100, 100, 400, 300};
    // The first two overlap and the earlier one wins where they do. The third starts left of and
    // above the viewport, so part of it can't be hit.
    md.regions = {{150, 150, 50, 20, "https://a"},
                  {150, 150, 100, 40, internal("task:3")},
                  {80, 90, 40, 40, internal("copy:")}};
    struct Case {
        float x, y;
        std::optional<size_t> region;
    };
    // Right and bottom edges don't belong to a region: the link covers x from 150 up to but not
    // including 200, so 199.9 hits it and 200 falls to the task box behind it.
    const Case cases[] = {
        {150, 150, 0},
        {199.9f, 169.9f, 0},
        {200, 150, 1},
        {150, 170, 1},
        {250, 150, std::nullopt},
        {110, 110, 2},
        {90, 110, std::nullopt}, // outside the viewport
        {500, 200, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(md.region_at(c.x, c.y), c.region) << c.x << "," << c.y;

    md.regions = {{0, 0, 1, 1, "https://a"},           {0, 0, 1, 1, internal("task:3")},
                  {0, 0, 1, 1, internal("details:a")}, {0, 0, 1, 1, internal("table:row")},
                  {0, 0, 1, 1, internal("copy:")},     {0, 0, 1, 1, "#task:"},
                  {0, 0, 1, 1, internal("other:")}};
    // One entry more than there are regions: index 7 is past the end and counts as no action.
    // "#task:" lacks the mark and "other:" isn't a known name, so both are refused too.
    const bool acting[] = {false, true, true, true, true, false, false, false};
    for (size_t i = 0; i < std::size(acting); ++i)
        EXPECT_EQ(md.region_is_action(i), acting[i]) << i;
}

// Quick presses at one place count 1, 2, 3 and around again; one 5 px
// away starts again.
TEST(PreviewPresses, ClickCountsSelectAPointThenAWordInAReadPreview) {
    PreviewWindow w;
    w.open("alpha beta gamma\n", PreviewInput::Read);
    const uint64_t beta = w.offset_of("beta");
    // One char into the word, so a caret here is at beta + 1 and can't be confused with the start
    // of the word.
    const auto [x, y] = w.point_of("beta", 1);
    using Sel = std::optional<std::pair<uint64_t, uint64_t>>;
    const Sel point{{beta + 1, beta + 1}}, word{{beta, beta + 4}};
    // A read preview has no selection by line: the third press keeps the word, and the fourth
    // starts over with a point.
    const Sel expected[] = {point, word, word, point};
    w.click({x, y});
    EXPECT_TRUE(w.md().focused);
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0) w.click({x, y}, 100);
        EXPECT_EQ(w.preview_selection(), expected[i]) << "press " << i + 1;
    }
    // This is the second press of a new round and selects the word. The next would be the third
    // and keep it, but 5 pixels lower it counts as a first press and leaves a point.
    w.click({x, y}, 100);
    w.click({x, y + 5}, 100);
    EXPECT_EQ(w.preview_selection(), point);
    // Shift extends what there is.
    w.hold_modifiers(true);
    w.click(w.point_of("gamma"));
    // The anchor stays where the last plain press put it, and the head moves to the start of
    // "gamma".
    EXPECT_EQ(w.preview_selection(), Sel({beta + 1, w.offset_of("gamma")}));
}

TEST(PreviewPresses, ADoublePressSelectsARunOfOneCharClass) {
    struct Case {
        std::string text;
        std::string pressed;
        std::string selected;
    };
    const std::string long_word(150, 'x');
    // Letters, digits and the underscore form one class, accented letters included. Japanese
    // characters and Latin letters are separate classes, so a selection stops between them even
    // without a space. The comma is selected alone.
    const Case cases[] = {
        {"say foo_bar1 baz\n", "bar", "foo_bar1"},
        {"café au lait\n", "caf", "café"},
        {"日本語text here\n", "本", "日本語"},
        {"日本語text here\n", "text", "text"},
        {"a, b\n", ",", ","},
        // At most 64 chars either side of the pressed one.
        {long_word + " end\n", long_word, std::string(128, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PreviewWindow w;
        w.open(c.text, PreviewInput::Read);
        // Pressing at char 75 of 150 leaves more than 64 chars on both sides, so the limit applies
        // in both directions and 128 are selected.
        const size_t in = c.pressed == long_word ? 75 : 0;
        w.click(w.point_of(c.pressed, in));
        w.click(w.point_of(c.pressed, in), 100);
        EXPECT_EQ(w.app.copy_preview_selection(), c.selected);
    }
}

TEST(PreviewPresses, InAnEditedPreviewPressesPlaceTheSourceCaretAndSelectWordsAndLines) {
    PreviewWindow w;
    editor::Document& doc = w.open("hello world\n\nsee [docs](https://x) now\n", PreviewInput::Edited);
    const auto world = w.point_of("world", 1);
    // Pressed and held rather than clicked, because the kind of drag can be seen only until the
    // release.
    w.press(world.first, world.second);
    EXPECT_EQ(doc.primary(), (editor::Selection{7, 7}));
    EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::PreviewText);
    w.release();
    EXPECT_EQ(w.md().edited_from_preview, doc.id);
    // An edited preview uses the document's own selection; the preview's separate one stays empty.
    EXPECT_FALSE(w.md().selection);
    w.click(world, 100);
    EXPECT_EQ(doc.primary(), (editor::Selection{6, 11}));
    w.click(world, 100);
    // The third press selects the whole source line with its line feed at byte 11, hence the end
    // at 12.
    EXPECT_EQ(doc.primary(), (editor::Selection{0, 12}));
    // A fourth press counts 1 again; its drag selects from the caret.
    w.shell.clock->advance(std::chrono::milliseconds(100));
    w.press(world.first, world.second);
    const auto now = w.point_of("now", 1);
    w.move(now.first, now.second);
    // The drag runs from the caret at 7 to one char into "now", which starts at byte 35. The range
    // is in source bytes, so it also covers the brackets and the address that the preview doesn't
    // show.
    EXPECT_EQ(doc.primary(), (editor::Selection{7, 36}));
    w.release();
    // A drag after a double press runs to the end of the word it reaches.
    w.click(world, 500);
    w.shell.clock->advance(std::chrono::milliseconds(100));
    w.press(world.first, world.second);
    w.move(now.first, now.second);
    // The selection starts at the beginning of "world", 6, and ends after "now", 38, although the
    // pointer is only one char into it.
    EXPECT_EQ(doc.primary(), (editor::Selection{6, 38}));
    w.release();

    // A plain press on a link puts the caret in its text.
    w.click(w.point_of("docs", 1), 500);
    // "docs" starts at byte 18, after "see [", so one char into it is 19.
    EXPECT_EQ(doc.primary(), (editor::Selection{19, 19}));
    EXPECT_EQ(w.content(), "hello world\n\nsee [docs](https://x) now\n");
    // Shift moves the head only.
    w.hold_modifiers(true);
    w.click(world);
    // The anchor stays at 19 and the head goes back to 7, so the head may come before the anchor.
    EXPECT_EQ(doc.primary(), (editor::Selection{19, 7}));
}

TEST(PreviewPresses, PressesBesideTheColumnOnlyFocusARead) {
    for (PreviewInput how : {PreviewInput::Read, PreviewInput::Edited}) {
        PreviewWindow w;
        editor::Document& doc = w.open("hello world\n", how);
        w.md().focused = false;
        // A caret away from the pressed line, so that any move would show.
        doc.set_selection(3, 3);
        const auto [x, y] = w.point_of("world");
        // Level with the text but 13 pixels left of its column. No drag starts there in either
        // kind of preview.
        w.click({w.md().layout->column_left - 13, y});
        EXPECT_EQ(w.md().focused, how == PreviewInput::Read);
        EXPECT_FALSE(w.md().selection);
        EXPECT_EQ(doc.primary(), (editor::Selection{3, 3}));
        EXPECT_EQ(w.app.input_state.pointer_drag.kind, PointerDrag::Kind::None);
        (void)x;
    }
}

TEST(PreviewDrags, BeyondTheViewportTheyScrollAtMostSixtyPixelsAMove) {
    PreviewWindow w;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\n\n";
    w.open(text, PreviewInput::Read);
    const render::Rect view = w.md().viewport;
    const auto start = w.point_of("line 1");
    w.press(start.first, start.second);
    // The pointer is 200 pixels below the view, but each move adds no more than 60: 60, 120, 180.
    for (float expected : {60.0f, 120.0f, 180.0f}) {
        w.move(start.first, view.y + view.height + 200);
        EXPECT_FLOAT_EQ(w.md().shown_scroll(), expected);
    }
    ASSERT_TRUE(w.md().selection);
    EXPECT_GT(w.md().selection->head, w.md().selection->anchor);
    // Nearer than 60 pixels the step is the distance itself: 10 above the edge takes 180 to 170.
    // Back inside the view the scroll stays put.
    w.move(start.first, view.y - 10);
    EXPECT_FLOAT_EQ(w.md().shown_scroll(), 170);
    w.move(start.first, view.y + 50);
    EXPECT_FLOAT_EQ(w.md().shown_scroll(), 170);
    w.release();
}

TEST(PreviewSecondaryPress, OutsideTheSelectionItClearsItAndShowInSourceGoesThere) {
    PreviewWindow w;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\n\n";
    editor::Document& doc = w.open(text, PreviewInput::Read);
    w.md().set_scroll(w.md().layout->block_tops[150]);
    // The regions and text positions must match the new scroll before a point is looked up in
    // them.
    w.lay_out();
    const auto pressed = w.point_of("line 150", 2);
    w.click(pressed);
    w.click(pressed, 100);
    ASSERT_EQ(w.app.copy_preview_selection(), "line");
    // Inside the selection it stays; the menu opens either way.
    w.click(pressed, 500, RIGHT);
    EXPECT_EQ(w.app.copy_preview_selection(), "line");
    EXPECT_TRUE(w.app.context_menu);
    // The menu is closed first, so that the next press reaches the preview.
    w.app.close_context_menu();
    const auto other = w.point_of("line 151", 6);
    w.click(other, 500, RIGHT);
    EXPECT_FALSE(w.md().selection);
    const uint64_t jump = text.find("line 151") + 6;
    EXPECT_EQ(w.md().source_jump, jump);

    // Following the remembered place uses it up, puts the caret there, and moves the focus from
    // the preview to the source.
    w.app.reveal_preview_in_source();
    EXPECT_EQ(doc.preview_mode(), editor::PreviewMode::Split);
    EXPECT_FALSE(w.md().focused);
    EXPECT_FALSE(w.md().source_jump);
    EXPECT_EQ(selections(doc), std::vector<editor::Selection>({{jump, jump}}));
    const float rows = std::floor(w.app.layout.text_area.height / w.app.fonts.editor_line_height);
    EXPECT_NEAR(302.0f - doc.scroll_y, rows / 3, 0.01f);
}

TEST(PreviewSecondaryPress, OnARegionOrOutsideTheViewItIsNotThePreviews) {
    PreviewWindow w;
    w.open("see [docs](https://x) now\n", PreviewInput::Read);
    const std::optional<size_t> link = w.region_starting("https://x");
    ASSERT_TRUE(link);
    const auto [x, y] = w.middle_of_region(*link);
    // False means that the press wasn't taken, which leaves it to other handlers; a link under the
    // pointer has its own meaning for it.
    EXPECT_FALSE(w.app.markdown_preview_context_press(x, y));
    const render::Rect view = w.md().viewport;
    EXPECT_FALSE(w.app.markdown_preview_context_press(view.x + view.width + 1, y));
    // A layout of an older text gives no place in the source.
    w.doc().read_only = false;
    // The text changes but nothing is laid out again, so the layout's offsets belong to the text
    // before the edit. The press is still taken, but no jump is recorded, since it could point to
    // the wrong place.
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "x"));
    w.doc().read_only = true;
    const auto now = w.point_of("now");
    EXPECT_TRUE(w.app.markdown_preview_context_press(now.first, now.second));
    EXPECT_FALSE(w.md().source_jump);
}
