// The Markdown keys of a preview edited in place: Enter, Shift+Enter,
// Backspace, Tab, Shift+Tab, Left and Right, sent through the editor
// area's key handling as the window does.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/tests/markdown_preview_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"
#include "zand-editor/edit_action.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-pty/wire_types.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zand;
using namespace zand::app;
using shell::KeyEvent;
using shell::NamedKey;

namespace {

// Presses keys in a Markdown preview and compares the text, with its caret or selection drawn in,
// to an expected string. KeysWindow opens the document, shows the preview and parses it; press()
// sends one key and parses again, so the next key works from the current text. run_cases() drives
// this from tables and also checks undo for single keys. The later tests use the window directly
// where a case needs several carets, a backward selection, a pending caret or another way of
// showing the preview.
struct Key {
    NamedKey key;
    uint8_t mods = 0;
};
constexpr uint8_t CTRL = test::C, SHIFT = test::S, ALT = test::A;

// A writable Markdown tab shown only as its preview, its text given with
// "|" for the caret.
struct KeysWindow {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    // Only the first "|" is taken out as the caret, so a text with bars of its own needs an extra
    // one in front of them. Without any bar the caret goes to the start.
    explicit KeysWindow(std::string_view marked, test::PreviewInput how = test::PreviewInput::Edited) {
        test::give_window(shell, app);
        std::string text(marked);
        const size_t caret = text.find('|');
        if (caret != std::string::npos) text.erase(caret, 1);
        editor::Document& d = test::open_document(app, text, std::filesystem::path("/tmp/list.md"));
        test::show_markdown_preview(app, d, how);
        // find() gives a byte offset while selections count chars, so the offset is converted on
        // the rope, whose text no longer holds the bar.
        const uint64_t at = d.text().rope()->byte_to_char(caret == std::string::npos ? 0 : caret);
        d.set_selection(at, at);
        parse();
    }
    editor::Document& doc() { return *app.active_document(); }
    // As the window's parse job would, at once.
    void parse() {
        MarkdownPreviewState& md = app.previews->markdown_preview;
        // Clears state left from another document before the new parse is stored.
        if (md.document_id != doc().id) md.reset(doc().id);
        md.document = std::make_shared<const preview::MarkdownDocument>(
            preview::build_markdown_document(doc().text().rope()->to_string()));
        // Ties the parse to the text version it was made from; without this the state would pair a
        // new parse with an old version.
        md.parsed_version = doc().version();
    }
    void press(Key k) {
        // The modifiers are written to the input state, and Ctrl is also passed as an argument
        // below, so both must come from the same key.
        app.input_state.modifiers = shell::Modifiers{bool(k.mods & SHIFT), bool(k.mods & CTRL), bool(k.mods & ALT)};
        app.editor_tab_handle_key(KeyEvent{KeyEvent::Kind::Named, k.key, {}, shell::KeyLocation::Standard},
                                  k.mods & CTRL);
        parse();
    }
    // The text with "|" at the caret, "[" and "]" around a selection.
    std::string marked() {
        const platform::Rope& rope = *doc().text().rope();
        std::string text = rope.to_string();
        const uint64_t a = rope.char_to_byte(doc().primary_anchor), h = rope.char_to_byte(doc().primary_head);
        if (a == h) return text.insert(h, "|");
        // The later bracket goes in first, because inserting the earlier one would shift the
        // offset of the other. The result does not show which end is the head.
        text.insert(std::max(a, h), "]");
        return text.insert(std::min(a, h), "[");
    }
    // Does not parse again, so the preview state is behind the text afterwards; the tests only
    // compare the text after an undo.
    void undo() { app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo)); }
};

// Both strings use the notation of marked(): in carries the caret to start from, out the caret or
// selection expected after all keys.
struct Case {
    const char* in;
    std::vector<Key> keys;
    const char* out;
};

// Each case runs in a fresh window; a case that changes the text by one
// key must come back whole with one undo.
void run_cases(std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        KeysWindow w(c.in);
        const std::string before = w.doc().text().rope()->to_string();
        for (Key k : c.keys) w.press(k);
        EXPECT_EQ(w.marked(), c.out);
        // Several keys make several undo steps, and a key that only moves the caret leaves no edit
        // to undo, so both kinds are left out of this check.
        if (c.keys.size() == 1 && w.doc().text().rope()->to_string() != before) {
            w.undo();
            EXPECT_EQ(w.doc().text().rope()->to_string(), before) << "one undo step";
        }
    }
}

constexpr Key ENTER{NamedKey::Enter}, SHIFT_ENTER{NamedKey::Enter, SHIFT}, BACKSPACE{NamedKey::Backspace},
    TAB{NamedKey::Tab}, SHIFT_TAB{NamedKey::Tab, SHIFT}, LEFT{NamedKey::ArrowLeft}, RIGHT{NamedKey::ArrowRight},
    SHIFT_RIGHT{NamedKey::ArrowRight, SHIFT};

} // namespace

TEST(MarkdownKeys, EnterContinuesListsQuotesAndParagraphs) {
    // An item with text gets a next marker, counted up and with an unticked box where there was
    // one: "9) a" is followed by "10) ". An empty item instead moves out one level, so the empty
    // "- " under "1. a" becomes "2. ", and at the top level its marker goes. Shift+Enter stays in
    // the item and lines up with its text: "1. [ ] " is seven chars wide, so seven spaces follow
    // the quote mark.
    const Case cases[] = {
        {"1. a|", {ENTER}, "1. a\n2. |"},
        {"9) a|", {ENTER}, "9) a\n10) |"},
        {"- [x] a|", {ENTER}, "- [x] a\n- [ ] |"},
        {"* a|b", {ENTER}, "* a\n* |b"},
        {"> - a|", {ENTER}, "> - a\n> - |"},
        {"- |", {ENTER}, "\n|"},
        {"- |b", {ENTER}, "- \n- |b"},
        {"> - |", {ENTER}, ">\n> |"},
        {"- a\n  - b\n    - |", {ENTER}, "- a\n  - b\n  - |"},
        {"- a\n  text\n\n    - |", {ENTER}, "- a\n  text\n\n- |"},
        {"1. a\n   - |", {ENTER}, "1. a\n2. |"},
        {"> - a\n>   - |", {ENTER}, "> - a\n> - |"},
        {"  - |", {ENTER}, "- |"},
        {">> |", {ENTER}, ">\n> |"},
        {"> |", {ENTER}, "\n|"},
        {"> a|", {ENTER}, "> a\n>\n> |"},
        {"> |b", {ENTER}, "> \n>\n> |b"},
        {"a|\nb", {ENTER}, "a\n\n|b"},
        {"a|\n\nb", {ENTER}, "a\n\n|\n\nb"},
        {"a|b", {ENTER}, "a\n\n|b"},
        {"|", {ENTER}, "\n|"},
        {"|b", {ENTER}, "\n\n|b"},
        {"- a|", {SHIFT_ENTER}, "- a\n  |"},
        {"> 1. [ ] a|", {SHIFT_ENTER}, "> 1. [ ] a\n>        |"},
    };
    run_cases(cases);
}

TEST(MarkdownKeys, EnterClosesAnOpenedFenceOrMathBlock) {
    // The closing line copies the opener's marker and length, so four backticks are closed by
    // four, and inside "- " it is indented by two. No closer is added when one already follows,
    // when text stands after the caret, or when the line opens no fence, as with four spaces of
    // indent or a backtick in the info string.
    const Case cases[] = {
        {"```js|", {ENTER}, "```js\n|\n```"},
        {"````|", {ENTER}, "````\n|\n````"},
        {"- ~~~|\n", {ENTER}, "- ~~~\n  |\n  ~~~\n"},
        {"$$|", {ENTER}, "$$\n|\n$$"},
        {"```js|\n```", {ENTER}, "```js\n|\n```"},
        {"$$|\nx$$", {ENTER}, "$$\n|\nx$$"},
        {"```|x", {ENTER}, "```\n|x"},
        {"    ```|", {ENTER}, "    ```\n    |"},
        {"``` a`b|", {ENTER}, "``` a`b\n\n|"},
        {"```|", {SHIFT_ENTER}, "```\n|"},
    };
    run_cases(cases);
}

TEST(MarkdownKeys, BackspaceRemovesAPrefixOneStepAtATime) {
    // The task box goes first, then the list marker, which turns into spaces of the same width so
    // that the text stays in its column: "  12. " becomes six spaces. Quote and heading marks are
    // removed outright. "#x " is no heading, so only one char goes.
    const Case cases[] = {
        {"- [ ] |", {BACKSPACE}, "- |"},
        {"- [ ] |", {BACKSPACE, BACKSPACE}, "  |"},
        {"- [ ] a|", {BACKSPACE}, "- [ ] |"},
        {"  12. |x", {BACKSPACE}, "      |x"},
        {"> > |", {BACKSPACE}, "> |"},
        {"> |", {BACKSPACE}, "|"},
        {"## |", {BACKSPACE}, "|"},
        {"> ###   |", {BACKSPACE}, "> |"},
        {"a\n|", {BACKSPACE}, "a|"},
        {"#x |", {BACKSPACE}, "#x|"},
    };
    run_cases(cases);
}

TEST(MarkdownKeys, TabNestsUnderASiblingAndShiftTabOutdents) {
    // The indent is the width of the sibling's marker, two for "- " and four for "10. ", and it
    // goes after a quote mark. An item with no sibling before it cannot nest, so Tab types spaces
    // instead: three of them bring the caret from column 5 to column 8.
    const Case cases[] = {
        {"- a\n- b|", {TAB}, "- a\n  - b|"},
        {"- a\n- b|", {TAB, SHIFT_TAB}, "- a\n- b|"},
        {"10. a\n10. |b", {TAB}, "10. a\n    10. |b"},
        {"- a\n  - b\n  - c|", {SHIFT_TAB}, "- a\n  - b\n- c|"},
        {"> - a\n- x\n> - b|", {TAB}, "> - a\n- x\n>   - b|"},
        {"- a\n  - b|", {TAB}, "- a\n  - b   |"},
        {"  - |b", {SHIFT_TAB}, "- |b"},
    };
    run_cases(cases);
}

TEST(MarkdownKeys, LeftAndRightStepOverBlankLines) {
    // Right at the end of a line goes to the start of the next text, and Left comes back to before
    // any trailing spaces. With no text beyond the blank lines the caret moves by a single line.
    // Shift selects what is stepped over.
    const Case cases[] = {
        {"a|\n\n  \nb", {RIGHT}, "a\n\n  \n|b"},
        {"a\n\n  \n|b", {LEFT}, "a|\n\n  \nb"},
        {"a  |\n\nb", {RIGHT}, "a  \n\n|b"},
        {"a  \n\n|b", {LEFT}, "a|  \n\nb"},
        {"a|\n\n", {RIGHT}, "a\n|\n"},
        {"\n\n|b", {LEFT}, "\n|\nb"},
        {"a|b", {RIGHT}, "ab|"},
        {"a|\n\nb", {SHIFT_RIGHT}, "a[\n\n]b"},
    };
    run_cases(cases);
}

TEST(MarkdownKeys, EnterWorksOnThePrimaryCaretAndLeavesOnlyIt) {
    KeysWindow w("- a|\n- b");
    // Char 3 is the end of the first item and the second argument picks that caret as primary, so
    // the new item must appear between "a" and "b".
    const editor::Selection carets[] = {{1, 1}, {3, 3}, {7, 7}};
    w.doc().set_selections(carets, 1);
    MarkdownPreviewState& md = w.app.previews->markdown_preview;
    // Set beforehand so that the check below can see Enter clear it.
    md.caret_goal = PreviewCaretGoal{};
    w.press(ENTER);
    EXPECT_EQ(w.marked(), "- a\n- |\n- b");
    EXPECT_EQ(w.doc().selection_snapshot().selections.size(), 1u);
    EXPECT_FALSE(md.caret_goal);
    EXPECT_EQ(md.edited_from_preview, w.doc().id);
}

// Keys in a row never merge into one step, as typed text would.
TEST(MarkdownKeys, EachKeyUndoesAlone) {
    KeysWindow w("1. a|");
    w.press(ENTER);
    w.press(ENTER);
    // The second Enter took away the empty "2. " item, so the two undos have different edits to
    // take back.
    ASSERT_EQ(w.marked(), "1. a\n\n|");
    w.undo();
    EXPECT_EQ(w.doc().text().rope()->to_string(), "1. a\n2. ");
    w.undo();
    EXPECT_EQ(w.doc().text().rope()->to_string(), "1. a");
}

TEST(MarkdownKeys, TabKeepsTheSelectionOnItsChars) {
    KeysWindow w("- a\n- bc");
    // A backward selection of "bc", with the anchor at 8 and the head at 6. Tab puts two spaces
    // before the item, so both ends move by two and keep their direction.
    w.doc().set_selection(8, 6);
    w.press(TAB);
    EXPECT_EQ(w.marked(), "- a\n  - [bc]");
    EXPECT_EQ(w.doc().primary_anchor, 10u);
    EXPECT_EQ(w.doc().primary_head, 8u);
}

// What the keys leave to the normal editing keys.
TEST(MarkdownKeys, BlocksOtherThanTextAndAPendingCaretTakeNoKey) {
    // Inside a fenced block "- a" is code and not a list item, so Enter adds a bare line and
    // Backspace removes one char.
    const Case cases[] = {
        {"```\n- a|\n```", {ENTER}, "```\n- a\n|\n```"},
        {"```\n- |\n```", {BACKSPACE}, "```\n-|\n```"},
    };
    run_cases(cases);
    // A caret at the end of a table's last line leaves it over the blank
    // line; one inside the row stays to the normal keys.
    KeysWindow table("|| a |\n|---|\n| b |\n\npara");
    // Char 17 is the line break after the last row. Right passes it and the blank line and lands
    // at 19, before "para", while from 14, inside the cell, it moves by one char.
    table.doc().set_selection(17, 17);
    table.press(RIGHT);
    EXPECT_EQ(table.marked(), "| a |\n|---|\n| b |\n\n|para");
    table.doc().set_selection(14, 14);
    table.press(RIGHT);
    EXPECT_EQ(table.doc().primary_head, 15u);

    // A press that has not moved the caret yet: no fence closing, no
    // Backspace or Tab on the structure; lists still continue.
    const Case pending[] = {
        {"- [ ] |", {BACKSPACE}, "- [ ]|"},
        {"- a\n- b|", {TAB}, "- a\n- b |"},
        {"```|", {ENTER}, "```\n|"},
        {"- a|", {ENTER}, "- a\n- |"},
    };
    for (const Case& c : pending) {
        SCOPED_TRACE(c.in);
        KeysWindow w(c.in);
        editor::Document& d = w.doc();
        // The pending caret is the present one at the current version, so the state differs from
        // the other tests only in that a caret is waiting. Tab on "- b" then types one space, from
        // column 3 to 4, where it would otherwise nest the item.
        d.pending_selection = editor::SelectionHistoryEntry{{d.primary()}, 0, d.version()};
        w.press(c.keys[0]);
        EXPECT_EQ(w.marked(), c.out);
    }
}

TEST(MarkdownKeys, OnlyAnEditablePreviewTakesTheKeys) {
    struct Route {
        const char* what;
        test::PreviewInput how;
        Key key;
        const char* out;
    };
    // The same Enter on "- a" continues the list only in the first route; the others get the plain
    // line break of the normal keys.
    const Route routes[] = {
        {"edited", test::PreviewInput::Edited, ENTER, "- a\n- |"},
        {"Alt held", test::PreviewInput::Edited, {NamedKey::Enter, ALT}, "- a\n|"},
        {"Ctrl outside a table", test::PreviewInput::Edited, {NamedKey::Enter, CTRL}, "- a\n|"},
        {"beside the source", test::PreviewInput::Beside, ENTER, "- a\n|"},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        KeysWindow w("- a|", r.how);
        w.press(r.key);
        EXPECT_EQ(w.marked(), r.out);
    }
    // Kept out of the table because only the text is compared here: a preview for reading must
    // leave it unchanged.
    KeysWindow read("- a|", test::PreviewInput::Read);
    read.press(ENTER);
    EXPECT_EQ(read.doc().text().rope()->to_string(), "- a");
}
