// The window's clipboard on the in-memory shell: text put and read, copy and
// cut in the editor, and paste into the editor and the fields.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/link_paste.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/settings/state/model.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-i18n/ui_language.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"
#include "zand-workspace/search_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
using zand::core::LineEnding;
using zand::editor::Selection;
namespace fs = std::filesystem;

namespace {

// Runs clipboard reads, writes, copy, cut and paste through a real App on a fake shell and
// compares what comes out with exact text. A test builds a fresh Window, opens a document, sets
// selections as char offsets and fills the clipboard either through the app or behind its back. It
// then calls one operation and looks at four places: the bytes the fake holds, the document's
// text, the notices, and the app's memory of a whole-line copy. That memory links copy to paste,
// because it decides whether a paste goes above the line or at the caret. Most tests are tables
// whose rows each get their own Window, so no clipboard state leaks between them.
struct Window {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::ostringstream diagnostics;

    Window() {
        test::give_window(shell, app);
        // The app keeps a pointer to this object's own stream, so a Window has to stay where it
        // was built and not be copied or moved.
        app.diagnostics = &diagnostics;
    }
    // The file name picks the language, which is how the paste tests switch Markdown on and off.
    // The line ending is set by hand and does not convert the content, so a caller passing CrLf
    // writes the \r\n into the text as well.
    editor::Document& open(std::string content, fs::path path = "/tmp/notes.txt",
                           LineEnding ending = LineEnding::Lf) {
        editor::Document& doc = test::open_document(app, content, path);
        doc.detect_language(path.filename().string());
        doc.line_ending = ending;
        app.relayout();
        return doc;
    }
    // Dereferences the active document unchecked, so open() has to come before this, content() or
    // select().
    editor::Document& doc() { return *app.active_document(); }
    std::string content() { return doc().text().slice_string(0, doc().text().len_chars()); }
    // Offsets count chars, with CR and LF as one each: in "a\r\nb" the b is {3, 4}. A pair with
    // equal ends is a caret, and {3, 1} is a selection made backwards.
    void select(std::vector<Selection> list, uint64_t primary = 0) { doc().set_selections(list, primary); }
    // What the system clipboard holds, as UTF-8 bytes.
    std::optional<std::string> clipboard() {
        // nullopt means the fake holds nothing, which differs from holding an empty string. The
        // bytes come back as stored, without a look at their Latin-1 flag.
        if (!shell.clipboard->content) return std::nullopt;
        return shell.clipboard->content->bytes;
    }
    // Writes into the fake directly, as another program would: the app's whole-line memory is not
    // touched and put_count does not rise.
    void put(std::string bytes, bool latin1 = false) {
        shell.clipboard->content = ClipboardBytes{bytes, latin1};
    }
    std::optional<std::string> error_notice() { return app.notices.error.text; }
    std::optional<std::string> info_notice() { return app.notices.info.text; }
};

} // namespace

// The Latin-1 flag decides how a byte is read. E9 with the flag is U+00E9 and becomes C3 A9 in
// UTF-8; the same byte without it starts a three-byte sequence that the following "t" breaks, so
// the whole read is refused and not just the bad byte.
TEST(Clipboard, ReadsUtf8AndLatin1AndRefusesOtherBytes) {
    struct Case {
        const char* what;
        std::optional<ClipboardBytes> held;
        std::optional<std::string> expect;
    } cases[] = {
        {"UTF-8", ClipboardBytes{"h\xC3\xA9llo", false}, "h\xC3\xA9llo"},
        {"Latin-1 E9", ClipboardBytes{"\xE9", true}, "\xC3\xA9"},
        {"Latin-1 ASCII and FF", ClipboardBytes{"a\xFF", true}, "a\xC3\xBF"},
        {"invalid UTF-8", ClipboardBytes{"\xE9t\xE9", false}, std::nullopt},
        {"no text", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.shell.clipboard->content = c.held;
        EXPECT_EQ(w.app.read_clipboard(), c.expect);
    }
}

TEST(Clipboard, OneHandlePerWindowAndTheWholeLineCopy) {
    Window w;
    // The second argument marks the text as a whole-line copy, and the app remembers the text
    // itself and not just a flag.
    EXPECT_TRUE(w.app.set_clipboard_text("a\n", true));
    EXPECT_EQ(w.app.pane.clipboard.whole_line_copy, "a\n");
    EXPECT_EQ(w.clipboard(), "a\n");
    // Any other write forgets the whole-line copy, even one that fails.
    EXPECT_TRUE(w.app.set_clipboard_text("b"));
    EXPECT_FALSE(w.app.pane.clipboard.whole_line_copy);
    w.app.set_clipboard_text("c\n", true);
    // The refused write leaves "c\n" on the system clipboard, yet the memory of it is gone, so the
    // two are checked separately below.
    w.shell.clipboard->refuse_put = true;
    EXPECT_FALSE(w.app.set_clipboard_text("d"));
    EXPECT_FALSE(w.app.pane.clipboard.whole_line_copy);
    EXPECT_EQ(w.clipboard(), "c\n");
    (void)w.app.read_clipboard();
    // The fake window logs calls by name. The read just above makes the count cover reading as
    // well as writing: both share the one handle.
    auto& calls = w.shell.windows[0]->calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "create_clipboard"), 1);
}

TEST(Clipboard, AFailedCreationMakesEveryOperationDoNothing) {
    Window w;
    // Text is placed first so that a read that did reach the clipboard would return something and
    // fail the test.
    w.put("there");
    // Setting the error after the window exists still works, because the clipboard is created at
    // its first use.
    w.shell.clipboard->create_error = platform::Error::from_string("no X server");
    EXPECT_FALSE(w.app.set_clipboard_text("x"));
    EXPECT_FALSE(w.app.read_clipboard());
    EXPECT_TRUE(w.app.pane.clipboard.unavailable);
    // Not tried again.
    w.shell.clipboard->create_error.reset();
    EXPECT_FALSE(w.app.read_clipboard());
    EXPECT_EQ(w.clipboard(), "there");
    // The one logged call is the failed attempt; clearing the error did not lead to a second.
    auto& calls = w.shell.windows[0]->calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "create_clipboard"), 1);
}

// With at least one non-empty selection, the parts are joined by the document's line ending and an
// empty one adds an empty part: "a" and "" give "a\n", which is not a whole-line copy even though
// it ends in a break. With carets alone, each line touched is taken once, and a last line without
// a break gets one in the document's ending.
TEST(CopyCut, CopiesTheSelectionsOrTheirWholeLines) {
    struct Case {
        const char* what;
        std::string text;
        LineEnding ending;
        std::vector<Selection> selections;
        std::string expect;
        bool whole_line;
    } cases[] = {
        {"a selection", "hello", LineEnding::Lf, {{1, 3}}, "el", false},
        {"a reversed selection", "hello", LineEnding::Lf, {{3, 1}}, "el", false},
        {"caret on a line with its break", "one\ntwo\n", LineEnding::Lf, {{1, 1}}, "one\n", true},
        {"caret on the line before a final break", "one\n", LineEnding::Lf, {{1, 1}}, "one\n", true},
        {"caret on a last line without break", "one\ntwo", LineEnding::Lf, {{5, 5}}, "two\n", true},
        {"caret on the empty last line", "one\n", LineEnding::Lf, {{4, 4}}, "\n", true},
        {"last line of a CR LF text", "a\r\nb", LineEnding::CrLf, {{4, 4}}, "b\r\n", true},
        {"three carets on one line", "abc\ndef", LineEnding::Lf, {{0, 0}, {1, 1}, {2, 2}}, "abc\n", true},
        {"carets on two lines", "abc\ndef", LineEnding::Lf, {{1, 1}, {5, 5}}, "abc\ndef\n", true},
        {"two selections in CR LF", "a\r\nb", LineEnding::CrLf, {{0, 1}, {3, 4}}, "a\r\nb", false},
        {"an empty one among selections", "ab c", LineEnding::Lf, {{0, 1}, {3, 3}}, "a\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.open(c.text, "/tmp/notes.txt", c.ending);
        w.select(c.selections);
        w.app.copy_selection(false);
        EXPECT_EQ(w.clipboard(), c.expect);
        EXPECT_EQ(w.app.pane.clipboard.whole_line_copy.has_value(), c.whole_line);
        EXPECT_EQ(w.content(), c.text);
        // A notice belongs to a refused copy, so an ordinary one must stay silent.
        EXPECT_FALSE(w.info_notice());
    }
}

// The caret at 5 copies "two\n". Pasted with the caret at 1, inside "one", it goes in at the
// line's start, offset 0, and leaves "one" unsplit.
TEST(CopyCut, AWholeLineCopyPastesAboveTheCaretsLine) {
    Window w;
    w.open("one\ntwo");
    w.select({{5, 5}});
    w.app.copy_selection(false);
    w.select({{1, 1}});
    w.app.paste();
    EXPECT_EQ(w.content(), "two\none\ntwo");

    // With a selection it is a plain paste over it.
    w.select({{0, 3}});
    w.app.paste();
    // The selected "two" gives way to "two\n", and the break that already followed it stays, hence
    // the empty line.
    EXPECT_EQ(w.content(), "two\n\none\ntwo");
}

// Copy, cut and paste at several cursors, through the window's clipboard.
TEST(CopyCut, SeveralCursorsCopyCutAndPasteAPartEach) {
    using editor::EditAction;
    using editor::EditActionKind;
    {
        // Two selections of a CR LF document: joined by CR LF, one part a
        // cursor when pasted at two.
        Window w;
        w.open("a\r\nb\r\nx\r\ny", "/tmp/notes.txt", LineEnding::CrLf);
        w.select({{0, 1}, {3, 4}});
        w.app.copy_selection(false);
        EXPECT_EQ(w.clipboard(), "a\r\nb");
        // Offsets 6 and 9 stand before x and y. Two parts meet two cursors, so "a" lands at x and
        // "b" at y.
        w.select({{6, 6}, {9, 9}});
        w.app.paste();
        EXPECT_EQ(w.content(), "a\r\nb\r\nax\r\nby");
    }
    {
        // A cut at empty carets on two lines takes both lines in one step.
        Window w;
        w.open("one\ntwo\nthree\n");
        w.select({{1, 1}, {5, 5}});
        w.app.copy_selection(true);
        EXPECT_EQ(w.clipboard(), "one\ntwo\n");
        EXPECT_EQ(w.content(), "three\n");
        // A single undo has to bring both lines back, which shows that the two deletions form one
        // step.
        w.app.apply_edit_action(EditAction::of(EditActionKind::Undo));
        EXPECT_EQ(w.content(), "one\ntwo\nthree\n");
    }
    {
        // A whole-line copy pasted at three carets goes above each line.
        Window w;
        w.open("x\na\nb\nc");
        w.select({{0, 0}});
        w.app.copy_selection(false);
        // The carets sit on the lines a, b and c, the last at the end of the text. One copied line
        // meets three carets, so each gets all of it, at its line's start.
        w.select({{2, 2}, {4, 4}, {7, 7}});
        w.app.paste();
        EXPECT_EQ(w.content(), "x\nx\na\nx\nb\nx\nc");
    }
}

// On a last line without a break, the clipboard and the deletion differ: "two\n" is copied with an
// added break, while the text loses the break before the line, so "one" remains with no empty line
// after it.
TEST(CopyCut, CutRemovesWhatWasCopiedInOneStep) {
    struct Case {
        const char* what;
        std::string text;
        Selection selection;
        std::string clipboard, after;
    } cases[] = {
        {"a selection", "hello world", {0, 6}, "hello ", "world"},
        {"the caret's line", "one\ntwo\nthree", {5, 5}, "two\n", "one\nthree"},
        {"the last line and the break before it", "one\ntwo", {6, 6}, "two\n", "one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.open(c.text);
        w.select({c.selection});
        w.app.copy_selection(true);
        EXPECT_EQ(w.clipboard(), c.clipboard);
        EXPECT_EQ(w.content(), c.after);
        w.app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo));
        EXPECT_EQ(w.content(), c.text);
    }
}

TEST(CopyCut, MoreThan64MiBIsRefusedWithANotice) {
    // 65 MiB of ASCII, so chars and bytes agree: 68,157,440 against a limit of 67,108,864.
    const std::string big((uint64_t(65) << 20), 'x');
    struct Case {
        bool cut;
        i18n::UiLanguage language;
        const char* notice;
    };
    const Case cases[] = {
        {false, i18n::UiLanguage::EnUS, "The selection is larger than 64 MB and can’t be copied"},
        {true, i18n::UiLanguage::ZhCN, "选中内容超过 64 MB，无法复制"},
    };
    // The UI language is shared by the whole process, so each round puts it back. The checks in
    // between are EXPECTs, which do not leave the function early and skip that.
    const i18n::UiLanguage saved = i18n::current_ui_language();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut ? "cut" : "copy");
        i18n::set_current_ui_language(c.language);
        Window w;
        w.put("before");
        w.open(big);
        w.select({{0, w.doc().text().len_chars()}});
        w.app.copy_selection(c.cut);
        EXPECT_EQ(w.clipboard(), "before");
        // put() does not count, so zero means that the app never tried to write. For the cut, the
        // unchanged length below shows that nothing was deleted either.
        EXPECT_EQ(w.shell.clipboard->put_count, 0u);
        EXPECT_EQ(w.doc().text().len_chars(), big.size());
        EXPECT_EQ(w.info_notice(), c.notice);
        i18n::set_current_ui_language(saved);
    }
    // Summed over several selections: two halves of 33 MiB pass the limit.
    Window w;
    w.open(big);
    // The parts are 33 MiB and 32 MiB: each alone would pass, and only their sum of 65 MiB is
    // refused.
    w.select({{0, uint64_t(33) << 20}, {uint64_t(33) << 20, uint64_t(65) << 20}});
    w.app.copy_selection(false);
    EXPECT_EQ(w.shell.clipboard->put_count, 0u);
    EXPECT_TRUE(w.info_notice());
}

// A cut may delete only after the clipboard has accepted the text, otherwise the text would be
// lost. Both ways to fail are tried: no clipboard at all, and one that refuses the write.
TEST(CopyCut, ACutTheClipboardDidNotTakeDeletesNothing) {
    for (bool refuse_creation : {false, true}) {
        SCOPED_TRACE(refuse_creation ? "no clipboard" : "put refused");
        Window w;
        if (refuse_creation)
            w.shell.clipboard->create_error = platform::Error::from_string("no X server");
        else
            w.shell.clipboard->refuse_put = true;
        w.open("one\ntwo");
        w.select({{0, 2}});
        w.app.copy_selection(true);
        EXPECT_EQ(w.content(), "one\ntwo");
        EXPECT_EQ(w.error_notice(), "The clipboard isn’t available");
        // A copy that got nowhere says nothing.
        w.app.notices.error.text.reset();
        w.app.copy_selection(false);
        EXPECT_FALSE(w.error_notice());
    }
}

// A link needs one of three prefixes, at least one char after it and no white space inside, the
// no-break space included. Trimming also handles wide spaces such as U+3000.
TEST(Paste, LinkTextTrimmingAndMarkdownLinks) {
    struct LinkCase {
        const char* text;
        bool link;
    } links[] = {
        {"https://a", true},    {"https://", false},         {"http://a", true},      {"http://", false},
        {"mailto:x", true},     {"mailto:", false},          {"ftp://a.b", false},    {"a b", false},
        {"https://a b", false}, {"https://a\u00A0b", false}, {"https://a\nb", false},
    };
    for (const LinkCase& c : links)
        EXPECT_EQ(is_link_text(c.text), c.link) << c.text;
    EXPECT_EQ(trim_white_space("\u3000 https://a\n"), "https://a");
    EXPECT_EQ(trim_white_space("  "), "");
    // Parentheses in the address would clash with those of the Markdown link, so the address goes
    // in angle brackets, and its own < and > then need a backslash. Without parentheses it is
    // written as it is, even with < and > in it.
    EXPECT_EQ(markdown_link("w", "https://e.com/a(b)"), "[w](<https://e.com/a(b)>)");
    EXPECT_EQ(markdown_link("w", "https://e.com/<a>(b)"), "[w](<https://e.com/\\<a\\>(b)>)");
    EXPECT_EQ(markdown_link("w", "https://e.com/<a>"), "[w](https://e.com/<a>)");
}

// The link form needs all of this at once: a Markdown file, a link on the clipboard, and a
// non-empty selection on one line that is no link itself and lies outside code. Each plain-paste
// row breaks one condition. An unclosed backtick or fence before the selection counts as code; a
// closed one does not.
TEST(Paste, ALinkOverSelectedMarkdownTextBecomesAMarkdownLink) {
    struct Case {
        const char* what;
        fs::path path;
        std::string text;
        Selection selection;
        std::string clipboard, after;
    } cases[] = {
        {"a word",
         "/tmp/a.md",
         "a word here",
         {2, 6},
         "https://example.com",
         "a [word](https://example.com) here"},
        {"trimmed link", "/tmp/a.md", "a word", {2, 6}, " https://x.org\n", "a [word](https://x.org)"},
        {"parentheses",
         "/tmp/a.md",
         "word",
         {0, 4},
         "https://example.com/a(b)",
         "[word](<https://example.com/a(b)>)"},
        {"empty selection", "/tmp/a.md", "ab", {1, 1}, "https://x.org", "ahttps://x.orgb"},
        {"plain text file", "/tmp/a.txt", "a word", {2, 6}, "https://x.org", "a https://x.org"},
        {"two words", "/tmp/a.md", "a word", {2, 6}, "a b", "a a b"},
        {"selected link", "/tmp/a.md", "http://old.org", {0, 14}, "https://x.org", "https://x.org"},
        {"inside inline code", "/tmp/a.md", "`a word", {3, 7}, "https://x.org", "`a https://x.org"},
        {"after closed inline code",
         "/tmp/a.md",
         "`a` word",
         {4, 8},
         "https://x.org",
         "`a` [word](https://x.org)"},
        {"inside a fence", "/tmp/a.md", "```\nword\n", {4, 8}, "https://x.org", "```\nhttps://x.org\n"},
        {"after a closed fence",
         "/tmp/a.md",
         "~~~\nx\n~~~\nword",
         {10, 14},
         "https://x.org",
         "~~~\nx\n~~~\n[word](https://x.org)"},
        {"over two lines", "/tmp/a.md", "a\nb", {0, 3}, "https://x.org", "https://x.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.open(c.text, c.path);
        w.select({c.selection});
        w.put(c.clipboard);
        w.app.paste();
        EXPECT_EQ(w.content(), c.after);
        // One undo restores the selected text, so replacing it with the link is a single edit.
        w.app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo));
        EXPECT_EQ(w.content(), c.text);
    }
}

TEST(Paste, ByFocus) {
    struct Case {
        Focus focus;
        bool terminal; // the clipboard goes to a terminal
    } cases[] = {
        {Focus::FileTree, false}, // its own tests: tree_clipboard_test.cpp
        {Focus::Terminal, true},
        {Focus::SearchResults, false},
        {Focus::SettingsPage, false},
        {Focus::GitChangeList, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.focus));
        Window w;
        w.open("text");
        w.put("x");
        // Every row gets a terminal tab and a connected helper, so an empty list of sent messages
        // shows that the focus kept the text away, not that there was no one to receive it.
        give_terminal_tabs(w.app, 1);
        connect_fake_helper(w.app);
        w.app.focus = c.focus;
        w.app.paste();
        EXPECT_EQ(w.content(), "text");
        std::vector<pty::EditorMessage> sent = take_sent(w.app);
        EXPECT_EQ(sent.size(), c.terminal ? 1u : 0u);
        // None of these targets is a text field, so no field reaction may run.
        EXPECT_EQ(w.app.live_reactions, 0u);
    }
}

TEST(Paste, AFieldTakesTheTextAndReacts) {
    Window w;
    w.open("a needle");
    w.app.find_bar_visible = true;
    w.app.focus = Focus::FindField;
    w.put("needle\n");
    w.app.paste();
    // A line break is no part of a one-line field.
    EXPECT_EQ(w.app.find.query.text, "needle");
    // The search runs again and selects the match.
    EXPECT_EQ(w.app.pane.find.search.query, "needle");
    EXPECT_EQ(w.app.pane.find.search.matches.size(), 1u);
    // In "a needle" the match covers chars 2 to 8. The selection moves there, but the text stays
    // the same because the paste went to the field.
    EXPECT_EQ(w.doc().primary_anchor, 2u);
    EXPECT_EQ(w.doc().primary_head, 8u);
    EXPECT_EQ(w.content(), "a needle");

    w.app.focus = Focus::QuickOpen;
    w.put("main");
    w.app.paste();
    EXPECT_EQ(w.app.quick_open.query.text, "main");
    // The count runs on from the find field's paste: one reaction there and one here.
    EXPECT_EQ(w.app.live_reactions, 2u);
}

TEST(Paste, BytesThatAreNoTextPasteNothing) {
    Window w;
    w.open("abc");
    // FF and FE occur nowhere in UTF-8, and put() leaves the Latin-1 flag off, so the read yields
    // no text.
    w.put("\xFF\xFE");
    w.app.paste();
    EXPECT_EQ(w.content(), "abc");
    w.app.focus = Focus::QuickOpen;
    w.app.paste();
    EXPECT_EQ(w.app.quick_open.query.text, "");
    // A field that received nothing must not react, or it would search again for an unchanged
    // query.
    EXPECT_EQ(w.app.live_reactions, 0u);
}

TEST(Paste, PasteTextSelectingSelectsTheRangeOfTheText) {
    Window w;
    w.open("ab");
    w.select({{1, 1}});
    // The range counts from the start of the pasted text: {2, 7} is the word "image" after "![".
    // Pasted at offset 1, it becomes {3, 8} in the document.
    w.app.paste_text_selecting("![image](image.png)", std::pair<uint64_t, uint64_t>{2, 7});
    EXPECT_EQ(w.content(), "a![image](image.png)b");
    EXPECT_EQ(w.doc().primary(), (Selection{3, 8}));
}
