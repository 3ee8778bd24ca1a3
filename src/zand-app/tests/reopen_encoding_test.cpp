// Reopening a document's file in another encoding: at once when nothing is
// lost, after a question otherwise; the refusals; the reread put back with
// the caret where it was; lossy decodings read-only; and only the newest
// request's result taken.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;

// The encoding of the menu's row (its payload index).
editor::TextEncoding row(size_t index) {
    // The index has to stay below `encoding_rows().size()`, which the last test pins at 22.
    return editor::encoding_rows()[index].text_encoding();
}
// Positions in `encoding_rows()`, so they depend on its order: if a row is added before one of
// them or the rows are sorted anew, these have to follow, or the tests ask for another encoding.
constexpr size_t UTF8 = 0, WINDOWS_1252 = 10;

// Each test makes its own `PaneWindow`, so the table tests start every case with a fresh window.
// Unless a test sets `proxy`, the reread is over when the request returns, and the checks can
// follow it directly.
class ReopenEncoding : public ::testing::Test {
  protected:
    // The expected notices and dialog texts are written out in English, so the language must not
    // depend on the machine.
    void SetUp() override { i18n::set_current_ui_language(i18n::UiLanguage::EnUS); }

    // The file holding `bytes`, open as the active tab of `w` as if read as
    // UTF-8 (clean).
    editor::Document& open_file(PaneWindow& w, std::string_view bytes, std::string_view text) {
        fs::path path = dir.path() / "f.txt";
        // `bytes` go to disk and `text` into the tab, and nothing here compares them. A test can
        // therefore give a tab text that differs from its file, and see by the text whether the
        // file was really read again.
        editor::test::write_file(path, bytes);
        // `fs::canonical` fails on a path that doesn't exist, so the file has to be written first.
        return open_document(w.app, text, fs::canonical(path));
    }

    test_support::TempDir dir;
};

TEST_F(ReopenEncoding, ACleanDocumentIsReopenedAtOnceWithTheCaretOnItsLineAndColumn) {
    PaneWindow w;
    editor::Document& doc = open_file(w, "one\ncaf\xC3\xA9 au lait\n", "one\ncafé au lait\n");
    // Offsets count characters: 4 for "one\n", then 6 into "café au lait". The é turns into two
    // characters in Windows-1252, so offset 10 stays on column 6 but ends up before the "a"
    // instead of after it: the column is kept, not the neighbouring character.
    doc.set_selection(4 + 6, 4 + 6); // line 1, column 6
    doc.bookmarks = {1};
    w.app.confirm_reopen_with_encoding(doc.id, row(WINDOWS_1252));
    EXPECT_FALSE(w.app.dialog);
    editor::Document& now = w.doc();
    EXPECT_EQ(text_of(now), "one\ncafÃ© au lait\n");
    EXPECT_EQ(now.encoding, row(WINDOWS_1252));
    EXPECT_FALSE(now.read_only);
    EXPECT_EQ(now.primary(), (core::Selection{4 + 6, 4 + 6}));
    // The reread is a new starting point, not an edit: undo must not lead back to the text of the
    // former encoding.
    EXPECT_TRUE(now.history().undo_steps().empty());
    EXPECT_FALSE(now.history().is_modified());
    EXPECT_EQ(now.bookmarks, std::vector<uint64_t>{1});
    EXPECT_FALSE(w.app.notices.info.text);
    EXPECT_FALSE(w.app.notices.error.text);

    // Back as UTF-8; a caret past a now shorter line goes to its end.
    now.set_selection(4 + 13, 4 + 13);
    w.app.reopen_with_encoding(now.id, row(UTF8));
    EXPECT_EQ(text_of(w.doc()), "one\ncafé au lait\n");
    // "cafÃ© au lait" has 13 characters and "café au lait" 12, so column 13 is cut to 12 and the
    // caret doesn't slip onto the next line.
    EXPECT_EQ(w.doc().primary(), (core::Selection{4 + 12, 4 + 12}));
}

TEST_F(ReopenEncoding, AModifiedDocumentAsksFirstWhereSomeoneCanAnswer) {
    struct Case {
        const char* name;
        bool native_window;
        bool other_dialog;
        const char* notice; // none: the question is asked
    };
    const Case cases[] = {
        {"asks", true, false, nullptr},
        {"no native window", false, false, "There are unsaved changes; save or undo them before reopening"},
        {"another dialog", true, true, "A dialog is already open in this window; close it first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneWindow w;
        // Without a native window there is nobody to answer, so the request has to be refused with
        // a notice instead of leaving a question open.
        if (!c.native_window) w.app.native_window.reset();
        if (c.other_dialog) w.app.dialog = ConfirmDialog{.hover = {},
                                                        .title = "other",
                                                        .detail = {},
                                                        .buttons = {},
                                                        .button_rects = {},
                                                        .check_box_rect = {},
                                                        .check_label = {},
                                                        .on_answer = {}};
        editor::Document& doc = open_file(w, "caf\xC3\xA9", "café");
        // Only the tab changes; the file keeps the bytes without "!", which is how the reread is
        // recognized below.
        type_at_end(doc, "!");
        w.app.confirm_reopen_with_encoding(doc.id, row(WINDOWS_1252));
        EXPECT_EQ(text_of(w.doc()), "café!");
        if (c.notice) {
            EXPECT_EQ(w.app.notices.info.text.value_or(""), c.notice);
            // A refusal neither opens a dialog nor closes the one already there.
            EXPECT_EQ(w.app.dialog.has_value(), c.other_dialog);
            if (c.other_dialog) { EXPECT_EQ(w.app.dialog->title, "other"); }
            continue;
        }
        ASSERT_TRUE(w.app.dialog);
        EXPECT_EQ(w.app.dialog->title, "Discard changes and reopen with a different encoding?");
        EXPECT_EQ(w.app.dialog->detail, "All unsaved changes will be lost.");
        // Answers are button indices, 0 to discard and 1 to cancel, so the order of the buttons
        // matters as much as their labels.
        ASSERT_EQ(w.app.dialog->buttons.size(), 2u);
        EXPECT_EQ(w.app.dialog->buttons[0].label, "Discard Changes and Reopen");
        EXPECT_EQ(w.app.dialog->buttons[1].label, "Cancel");

        // Cancel keeps the edits.
        w.app.answer_dialog(1);
        EXPECT_EQ(text_of(w.doc()), "café!");
        EXPECT_TRUE(w.doc().history().is_modified());

        // Discarding rereads the file: the edits and their undo steps go.
        w.app.confirm_reopen_with_encoding(doc.id, row(WINDOWS_1252));
        w.app.answer_dialog(0);
        EXPECT_FALSE(w.app.dialog);
        // The bytes C3 A9 read as two Windows-1252 characters, and the typed "!" is gone because
        // the text comes from the file.
        EXPECT_EQ(text_of(w.doc()), "cafÃ©");
        EXPECT_EQ(w.doc().encoding, row(WINDOWS_1252));
        EXPECT_FALSE(w.doc().history().is_modified());
        EXPECT_TRUE(w.doc().history().undo_steps().empty());
    }
}

TEST_F(ReopenEncoding, DocumentsThatCannotBeReadAgainAreRefused) {
    // Only four bytes long: the "large" case depends on how `open_large` opens the file, not on
    // its size.
    fs::path big = dir.path() / "big.txt";
    editor::test::write_file(big, "a\nb\n");
    // Never written, so this path can't go through `open_file`, whose `fs::canonical` needs an
    // existing file.
    fs::path gone = dir.path() / "gone.txt";
    struct Case {
        const char* name;
        // The lambdas below spell out their return type because a deduced one would drop the
        // reference and return a copy of the document.
        std::function<editor::Document&(PaneWindow&)> open;
        std::string error;
    };
    const Case cases[] = {
        {"untitled", [](PaneWindow& w) -> editor::Document& { return open_document(w.app, "x"); },
         "Couldn’t reopen: The file has no path yet"},
        {"large",
         [&](PaneWindow& w) -> editor::Document& {
             // Put together by hand because the text comes from `open_large` and not from a
             // string; the id, path and active index then have to be set here too, or `w.doc()`
             // would not find this document.
             w.app.documents.documents.push_back(editor::Document::new_document(
                 ++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(big))));
             w.app.documents.documents.back().path = big;
             w.app.documents.active = w.app.documents.documents.size() - 1;
             return w.app.documents.documents.back();
         },
         "Couldn’t reopen: The file is too large; it can only be opened as UTF-8"},
        {"binary",
         [&](PaneWindow& w) -> editor::Document& {
             // The path is that of a readable file, so the encoding tag alone must cause the
             // refusal.
             editor::Document& doc = open_document(w.app, "x", big);
             doc.encoding = editor::TextEncoding::of(editor::TextEncodingTag::Binary);
             return doc;
         },
         "Couldn’t reopen: This is a binary file"},
        // Removed since it was read: the job's read fails.
        {"no file any more",
         [&](PaneWindow& w) -> editor::Document& { return open_document(w.app, "kept", gone); },
         "Couldn’t reopen: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneWindow w;
        editor::Document& doc = c.open(w);
        // Text and encoding are copied before the request, since `doc` is a reference to the very
        // document that might change.
        const std::string before = text_of(doc);
        const editor::TextEncoding encoding = doc.encoding;
        w.app.confirm_reopen_with_encoding(doc.id, row(WINDOWS_1252));
        EXPECT_EQ(w.app.notices.error.text.value_or(""), c.error);
        EXPECT_EQ(text_of(w.doc()), before);
        EXPECT_EQ(w.doc().encoding, encoding);
    }
}

TEST_F(ReopenEncoding, UndecodableBytesLeaveAReadOnlyDocumentAndSaySo) {
    PaneWindow w;
    // FF and FE occur nowhere in valid UTF-8, and each becomes one U+FFFD. The tab starts with
    // just "ok ", so the full text can only come from the reread.
    editor::Document& doc = open_file(w, "ok \xFF\xFE end", "ok ");
    w.app.reopen_with_encoding(doc.id, row(UTF8));
    EXPECT_EQ(text_of(w.doc()), "ok \uFFFD\uFFFD end");
    // The tag is not the UTF-8 that was asked for: it records that the text no longer stands for
    // the file's exact bytes.
    EXPECT_EQ(w.doc().encoding.tag, editor::TextEncodingTag::Lossy);
    EXPECT_TRUE(w.doc().readonly_reason());
    EXPECT_EQ(w.app.notices.info.text.value_or(""),
              "Some content couldn’t be decoded as UTF-8; opened as read-only");
}

// The reread is the file's text: a conflict with it is over, and the caret,
// kept on its line, is scrolled into view.
TEST_F(ReopenEncoding, TheReopenedActiveDocumentEndsItsConflictAndShowsItsCaret) {
    PaneWindow w;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "caf\xC3\xA9 " + std::to_string(i) + "\n";
    editor::Document& doc = open_file(w, text, text);
    doc.set_selection(doc.text().line_to_char(80), doc.text().line_to_char(80));
    doc.mark_changed_on_disk();
    w.app.reopen_with_encoding(doc.id, row(WINDOWS_1252));
    editor::Document& now = w.doc();
    EXPECT_FALSE(now.changed_on_disk());
    EXPECT_EQ(now.text().char_to_line(now.primary_head), 80u);
    EXPECT_GT(now.scroll_y, 0.0f);
    EXPECT_LE(now.scroll_y, 80.0f);
}

// With a loop the reads run on the pool; their results are taken here in
// the order that shows the fault: the older one last.
TEST_F(ReopenEncoding, OnlyTheNewestRequestOfAnUnchangedDocumentApplies) {
    PaneWindow w;
    // From here on a request returns before its read is done, and the result waits in the channel
    // until it is drained.
    w.app.proxy = w.shell.proxy();
    editor::Document& doc = open_file(w, "caf\xC3\xA9", "café");
    auto take_two = [&] {
        std::vector<editor::FileJobResult> got;
        for (int i = 0; i < 2; ++i) {
            // `recv` waits for a result, so both jobs have finished after two rounds, in whichever
            // order they ran.
            std::optional<editor::FileJobResult> r = w.app.results.file_results.receiver.recv();
            EXPECT_TRUE(r);
            if (r) got.push_back(std::move(*r));
        }
        // Highest generation first, so the older result is sent back last and would win if the
        // last one taken simply applied.
        std::ranges::sort(got, std::greater{}, &editor::FileJobResult::generation);
        return got;
    };

    w.app.reopen_with_encoding(doc.id, row(UTF8));
    w.app.reopen_with_encoding(doc.id, row(WINDOWS_1252));
    for (editor::FileJobResult& r : take_two())
        (void)w.app.results.file_results.sender.send(std::move(r));
    w.app.drain_file_results();
    EXPECT_EQ(text_of(w.doc()), "cafÃ©");

    // Typed into before the results came: both are dropped, silently.
    w.app.reopen_with_encoding(doc.id, row(UTF8));
    w.app.reopen_with_encoding(doc.id, row(UTF8));
    // Typed after both requests but before their results are drained, so even the newest one no
    // longer fits the document and must not overwrite the edit.
    type_at_end(w.doc(), "!");
    for (editor::FileJobResult& r : take_two())
        (void)w.app.results.file_results.sender.send(std::move(r));
    w.app.drain_file_results();
    EXPECT_EQ(text_of(w.doc()), "cafÃ©!");
    EXPECT_FALSE(w.app.notices.info.text);
    EXPECT_FALSE(w.app.notices.error.text);
}

TEST_F(ReopenEncoding, TheConfirmedEventReopens) {
    PaneWindow w;
    editor::Document& doc = open_file(w, "caf\xC3\xA9", "café");
    UserEvent event(EventTarget::of(1), UserEvent::ReopenWithEncoding{doc.id, row(WINDOWS_1252)});
    w.app.handle_user_event(event);
    EXPECT_EQ(text_of(w.doc()), "cafÃ©");
    // A document closed meanwhile: nothing happens.
    UserEvent stale(EventTarget::of(1), UserEvent::ReopenWithEncoding{doc.id + 100, row(UTF8)});
    w.app.handle_user_event(stale);
    EXPECT_EQ(text_of(w.doc()), "cafÃ©");
}

// The encoding menu's items carry a row index; one past the 22 rows, as a
// stale or forged item would, neither asks, rereads nor saves.
TEST_F(ReopenEncoding, AnItemBeyondTheEncodingRowsDoesNothing) {
    PaneWindow w;
    editor::Document& doc = open_file(w, "caf\xC3\xA9", "café");
    // With unsaved text a wrongly accepted item would show: a reopen would ask or reread, a save
    // would write the "!" to disk.
    type_at_end(doc, "!");
    // The size itself is the first index out of range, the one an off-by-one check would let
    // through.
    const size_t beyond = editor::encoding_rows().size();
    ASSERT_EQ(beyond, 22u);
    for (MenuActionTag tag : {MenuActionTag::ReopenWithEncoding, MenuActionTag::SaveWithEncoding}) {
        const MenuAction item = MenuAction::with_index(tag, beyond);
        w.app.context_menu = OpenMenu{
            MenuKind::for_document(MenuKindTag::EncodingMenu, doc.id), {MenuEntry::item(item)}, {}, {}, {}};
        w.app.frame.context_menu_open = true;
        w.app.run_menu_action(item);
        EXPECT_FALSE(w.app.dialog) << int(tag);
        EXPECT_EQ(text_of(w.doc()), "café!");
        EXPECT_EQ(w.doc().encoding, editor::TextEncoding::utf8());
        EXPECT_EQ(editor::test::read_file(dir.path() / "f.txt"), "caf\xC3\xA9");
    }
}

} // namespace
