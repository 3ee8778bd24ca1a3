// The window's modal question: what each question's answer gives for each
// button, opening and answering, the keys it takes, and the save question
// of a closing window.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/close_answer.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace zand::shell;
namespace fs = std::filesystem;

namespace {

using test_support::slurp;

// Paths separated by commas; an empty list gives an empty string.
std::string joined(const std::vector<fs::path>& paths) {
    std::string out;
    for (const fs::path& p : paths)
        out += (out.empty() ? "" : ",") + p.string();
    return out;
}

// An answer's event as one line; "" for none.
std::string describe(const std::optional<UserEvent>& event) {
    if (!event) return "";
    using E = UserEvent;
    // Flags come out as 0 or 1, as in the expected strings of the table below.
    auto n = [](auto v) { return std::to_string(v); };
    return std::visit(
        [&]<class T>(const T& e) -> std::string {
            // Each event type has its own form. A type not listed ends in "unexpected", which
            // makes the comparison fail with a readable text instead of passing unnoticed. An
            // empty field still leaves its space: a hard reset has no stash, so its line ends in
            // two spaces.
            if constexpr (std::is_same_v<T, E::ReopenWithEncoding>)
                return "reopen " + n(e.document) + " " + e.encoding.label();
            else if constexpr (std::is_same_v<T, E::TerminalInput>)
                return "terminal input " + n(e.terminal) + " " + e.text;
            else if constexpr (std::is_same_v<T, E::GitLogOp>)
                return "log op " + n(int(e.operation.kind)) + " " + e.operation.commit + " " +
                       e.operation.stash.name + " " + e.operation.stash.oid;
            else if constexpr (std::is_same_v<T, E::AbortOperationConfirmed>)
                return "abort";
            else if constexpr (std::is_same_v<T, E::RollbackConfirmed>)
                return "rollback " + joined(e.paths);
            else if constexpr (std::is_same_v<T, E::TrashEntries>)
                return "trash " + joined(e.paths);
            else if constexpr (std::is_same_v<T, E::CloseTerminalTab>)
                return "close terminal " + n(e.terminal);
            else if constexpr (std::is_same_v<T, E::ReplaceAllConfirmed>)
                return "replace all " + n(e.total);
            else if constexpr (std::is_same_v<T, E::FocusWindowWithFolder>)
                return "focus " + e.folder.string();
            else if constexpr (std::is_same_v<T, E::TreeDropAnswer>)
                return "drop " + joined(e.paths) + " into " + e.destination.string() + " dont_ask " +
                       n(e.dont_ask);
            else if constexpr (std::is_same_v<T, E::OpenFolderAnswer>)
                return "open " + e.folder.string() + " new " + n(e.new_window) + " remember " + n(e.remember);
            else if constexpr (std::is_same_v<T, E::CloseTerminalsAnswer>)
                return "close terminals " + n(e.proceed);
            else if constexpr (std::is_same_v<T, E::CloseContinue>)
                return "close " + n(uint8_t(e.answer));
            else if constexpr (std::is_same_v<T, E::SaveConflictAnswer>)
                return "conflict " + n(e.document) + " " + n(e.answer);
            else if constexpr (std::is_same_v<T, E::RepositoryTrustAnswer>)
                return "trust " + e.root.string() + " " + n(e.fingerprint) + " " + n(e.allowed);
            else if constexpr (std::is_same_v<T, E::ToolChoice>)
                return "tool " + e.question.key.string() + " " + n(uint8_t(e.answer));
            else if constexpr (std::is_same_v<T, E::RemoveWorktree>)
                return "remove " + e.worktree.string() + " " + e.branch.value_or("-");
            else
                return "unexpected";
        },
        event->body);
}

// A window of 1280 × 820 without fonts and without a backups folder, so that
// nothing keeps unsaved text and a close asks.
struct Window {
    // Declared before the app, so it is still there while the app is destroyed.
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::ostringstream diagnostics;
    test_support::TempDir temp;
    // The buttons answered, with the event each answer gave.
    std::vector<std::pair<uint64_t, std::string>> answered;

    // The dialog texts are compared in English. The app gets a window from the fake shell, and its
    // diagnostics go to a stream that a test can search.
    Window() {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        test::give_window(shell, app);
        app.diagnostics = &diagnostics;
    }
    // A modified document; saved to `file` under the temporary folder, none
    // for an untitled one.
    editor::Document& open(std::optional<std::string> file, std::string typed = "typed ") {
        // A file is written with the same text that the document is given, so the two agree until
        // something is typed.
        std::optional<fs::path> path;
        if (file) {
            path = temp.path() / *file;
            std::ofstream(*path) << "on disk\n";
        }
        editor::Document doc =
            editor::Document::new_document(++app.documents.last_id, platform::Rope("on disk\n"));
        doc.path = path;
        // Taken after the file is written, so that the stamp describes the file as it now is on
        // disk.
        if (path) doc.refresh_disk_stamp();
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        app.relayout();
        // The reference points into the document list. Do not use it after another document has
        // been added.
        editor::Document& added = app.documents.documents.back();
        // Inserted at the caret, which is at the start, so the default gives "typed on disk\n" and
        // leaves the document modified. With nothing typed it stays unmodified.
        if (!typed.empty())
            app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, typed));
        return added;
    }
    // A key press and release, then the text the key types, as the window
    // system sends it: a char key without Ctrl and Space type.
    void send(const In& in) {
        std::optional<KeyEvent> k = test::send_input(app, in);
        if (!k) return;
        // Letters type only without Ctrl, and of the named keys only Space types. A key that got
        // past a dialog would therefore show up in the document's text.
        std::string typed = k->kind == KeyEvent::Kind::Named ? (k->named == NamedKey::Space ? " " : "")
                            : (in.mods & C)                  ? ""
                                                             : k->text;
        if (!typed.empty()) app.handle_window_event(ImeInput{ImeInput::Kind::Commit, typed, std::nullopt});
    }
    // Records each answer of the open dialog, which still gives its event.
    void watch_answers() {
        // Wraps the handler of the dialog that is open now, so a dialog must be open when this is
        // called, and a dialog opened later is not watched.
        DialogAnswer inner = app.dialog->on_answer;
        app.dialog->on_answer = [this, inner](uint64_t button, uint8_t check) {
            std::optional<UserEvent> event = inner(button, check);
            answered.emplace_back(button, describe(event));
            return event;
        };
    }
    // A question whose answer gives no event, for tests that look at the dialog alone.
    ConfirmDialog question(std::vector<DialogButton> buttons,
                           std::optional<std::string> check = std::nullopt) {
        ConfirmDialog d;
        d.title = "Question?";
        d.buttons = std::move(buttons);
        d.check_label = std::move(check);
        d.on_answer = [](uint64_t, uint8_t) { return std::nullopt; };
        return d;
    }
    // Asks for the close through the window event, the way a user's close arrives.
    void close_window() { app.handle_window_event(CloseRequested{}); }
    std::string text_of(const editor::Document& doc) {
        return doc.text().slice_string(0, doc.text().len_chars());
    }
};

// The answers for buttons 0, 1, 2 and 5, each with the check box off, then
// on.
using Answers = std::array<std::string, 8>;
// For questions where only button 0 does something: its two answers come first, and buttons 1, 2
// and 5 give no event.
Answers confirm_only(const std::string& unchecked, const std::string& checked) {
    return {unchecked, checked, "", "", "", "", "", ""};
}

} // namespace

// Button 5 shows what a number without a meaning of its own does: the close question counts it as
// Cancel, the trust question as not allowed, and a plain confirmation gives no event.
TEST(DialogAnswers, EachQuestionGivesItsEventOrNone) {
    ToolApprovalQuestion tool;
    tool.key = "/p/.zand";
    tool.cancel_button = 1;
    // The same question without a cancel button. Button 1 then answers 0, where with cancel_button
    // set to 1 it answers 2; button 0 answers 1 in both.
    ToolApprovalQuestion allow = tool;
    allow.cancel_button.reset();
    struct Case {
        const char* question;
        DialogAnswer answer;
        Answers expect;
    };
    // The button's number is not always the answer's: in the close question button 1, Cancel,
    // gives 2 and button 2, Don't Save, gives 1. The check box changes the result only where the
    // question has a use for it, as in the tree drop, whose event carries dont_ask 0 or 1, and in
    // the worktree removal, which names the branch only when it is on.
    const Case cases[] = {
        {"reopen", reopen_encoding_answer(7, editor::TextEncoding::of(editor::TextEncodingTag::Utf16Le)),
         confirm_only("reopen 7 UTF-16 LE", "reopen 7 UTF-16 LE")},
        {"terminal paste", terminal_paste_answer("ls\npwd\n", 3),
         confirm_only("terminal input 3 ls\npwd\n", "terminal input 3 ls\npwd\n")},
        {"reset hard", git_log_op_answer(GitLogOperation::reset_hard("abc123")),
         confirm_only("log op 1 abc123  ", "log op 1 abc123  ")},
        {"drop stash", git_log_op_answer(GitLogOperation::drop_stash({"stash@{1}", "5e7", "On main: wip"})),
         confirm_only("log op 2  stash@{1} 5e7", "log op 2  stash@{1} 5e7")},
        {"abort", abort_operation_answer(), confirm_only("abort", "abort")},
        {"rollback", rollback_answer({"/r/a", "/r/b"}),
         confirm_only("rollback /r/a,/r/b", "rollback /r/a,/r/b")},
        {"trash", trash_answer({"/r/a"}), confirm_only("trash /r/a", "trash /r/a")},
        {"close terminal tab", close_terminal_tab_answer(9),
         confirm_only("close terminal 9", "close terminal 9")},
        {"replace all", replace_all_answer(12), confirm_only("replace all 12", "replace all 12")},
        {"worktree elsewhere", worktree_elsewhere_answer("/w"), confirm_only("focus /w", "focus /w")},
        {"tree drop", tree_drop_answer({"/r/a", "/r/b"}, "/r/d"),
         confirm_only("drop /r/a,/r/b into /r/d dont_ask 0", "drop /r/a,/r/b into /r/d dont_ask 1")},
        {"open folder",
         open_folder_answer("/f"),
         {"open /f new 0 remember 0", "open /f new 0 remember 1", "open /f new 1 remember 0",
          "open /f new 1 remember 1", "", "", "", ""}},
        {"close terminals",
         close_terminals_answer(),
         {"close terminals 1", "close terminals 1", "close terminals 0", "close terminals 0",
          "close terminals 0", "close terminals 0", "close terminals 0", "close terminals 0"}},
        {"close save",
         close_save_answer(),
         {"close 0", "close 0", "close 2", "close 2", "close 1", "close 1", "close 2", "close 2"}},
        {"save conflict",
         save_conflict_answer(4),
         {"conflict 4 0", "conflict 4 0", "conflict 4 2", "conflict 4 2", "conflict 4 1", "conflict 4 1",
          "conflict 4 2", "conflict 4 2"}},
        {"trust",
         trust_answer("/r", 99),
         {"trust /r 99 0", "trust /r 99 0", "trust /r 99 1", "trust /r 99 1", "trust /r 99 0",
          "trust /r 99 0", "trust /r 99 0", "trust /r 99 0"}},
        {"run question, cancel second",
         tool_choice_answer(tool),
         {"tool /p/.zand 1", "tool /p/.zand 1", "tool /p/.zand 2", "tool /p/.zand 2", "tool /p/.zand 0",
          "tool /p/.zand 0", "tool /p/.zand 0", "tool /p/.zand 0"}},
        {"allow question",
         tool_choice_answer(allow),
         {"tool /p/.zand 1", "tool /p/.zand 1", "tool /p/.zand 0", "tool /p/.zand 0", "tool /p/.zand 0",
          "tool /p/.zand 0", "tool /p/.zand 0", "tool /p/.zand 0"}},
        {"remove worktree, remove second",
         remove_worktree_answer("/w", "topic", 1),
         {"", "", "remove /w -", "remove /w topic", "", "", "", ""}},
        {"remove worktree, no branch offered",
         remove_worktree_answer("/w", std::nullopt, 0),
         {"remove /w -", "remove /w -", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // Walks the expected strings in the order they are written, two for each button; button 2
        // with the check box on is entry 5.
        size_t i = 0;
        for (uint64_t button : {0, 1, 2, 5})
            for (uint8_t check : {0, 1}) {
                EXPECT_EQ(describe(c.answer(button, check)), c.expect[i])
                    << "button " << button << " check " << int(check);
                ++i;
            }
    }
}

TEST(Dialog, OneAtATimeAndAnsweredOnce) {
    Window w;
    // The pointer rests on the sidebar toggle.
    w.app.relayout();
    w.app.handle_window_event(PointerMoved{20, 20});
    // The later checks need this start: they compare the pointer's target with it once a dialog
    // opens and closes.
    ASSERT_EQ(w.app.frame.hover_target, PointerTarget{PointerTargetKind::SidebarToggle});

    // Answering without a dialog does nothing.
    w.app.needs_redraw = false;
    w.app.answer_dialog(0);
    EXPECT_FALSE(w.app.needs_redraw);

    ConfirmDialog first =
        w.question({{"Move", DIALOG_KEY_ENTER, true}, {"Cancel", DIALOG_KEY_ESCAPE, false}});
    // Values left from some earlier display. Opening must clear them, or the new dialog would
    // start with a button lit and a rectangle that is not its own.
    first.hover = {DialogHover::Kind::Button, 1};
    first.button_rects = {{1, 2, 3, 4}};
    EXPECT_TRUE(w.app.open_dialog(std::move(first)));
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->hover, DialogHover{});
    EXPECT_TRUE(w.app.dialog->button_rects.empty());
    // The dialog takes the pointer from what lies behind it, so the sidebar toggle is no longer
    // the target.
    EXPECT_EQ(w.app.frame.hover_target, PointerTarget{});
    EXPECT_TRUE(w.app.needs_redraw);

    // A second question is refused and the first stays.
    ConfirmDialog second = w.question({{"Other", DIALOG_KEY_ENTER, false}});
    second.title = "Second?";
    // The refusal is told twice: by the return value for the caller and by an info notice for the
    // user.
    EXPECT_FALSE(w.app.open_dialog(std::move(second)));
    EXPECT_EQ(w.app.dialog->title, "Question?");
    ASSERT_TRUE(w.app.notices.info.text);
    EXPECT_EQ(w.app.notices.info.text.value(), "A dialog is already open in this window; close it first");

    // The dialog is out of the slot when its answer runs, so that the answer
    // may ask the next question; the pointer's target is taken anew and the
    // window redrawn.
    bool slot_empty = false, next_opened = false;
    // Set so that the answer can be seen to receive it as check 1.
    w.app.dialog->check_state = true;
    // Opens the next question while the first one's answer is still running. That works only if
    // the first dialog has been taken out of the slot before the call; otherwise open_dialog would
    // refuse it.
    w.app.dialog->on_answer = [&](uint64_t button, uint8_t check) -> std::optional<UserEvent> {
        EXPECT_EQ(button, 1u);
        EXPECT_EQ(check, 1);
        slot_empty = !w.app.dialog;
        next_opened = w.app.open_dialog(w.question({{"Next", DIALOG_KEY_ENTER, false}}));
        return UserEvent(UserEvent::CloseContinue{CloseAnswer::Cancel});
    };
    w.app.answer_dialog(1);
    EXPECT_TRUE(slot_empty);
    EXPECT_TRUE(next_opened);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->buttons[0].label, "Next");

    // The next one opened over the answered one's target; answering it takes
    // the target under the pointer again, and redraws even when unchanged.
    w.app.answer_dialog(0);
    EXPECT_FALSE(w.app.dialog);
    EXPECT_EQ(w.app.frame.hover_target, PointerTarget{PointerTargetKind::SidebarToggle});
    EXPECT_TRUE(w.app.open_dialog(w.question({{"Again", DIALOG_KEY_ENTER, false}})));
    // Put by hand to what the pointer at (20, 20) will find, so that the target does not change
    // and the redraw can only come from the answer itself.
    w.app.frame.hover_target = PointerTarget{PointerTargetKind::SidebarToggle};
    w.app.needs_redraw = false;
    w.app.answer_dialog(0);
    EXPECT_TRUE(w.app.needs_redraw);
}

// Enter answers only the first button and only if that button has the Enter key; Escape takes the
// first button with the Escape key; a letter needs Ctrl and ignores case.
TEST(Dialog, KeysAnswerByTheButtonsKeys) {
    using enum NamedKey;
    const std::vector<DialogButton> save_like = {
        {"Save", DIALOG_KEY_ENTER, false}, {"Cancel", DIALOG_KEY_ESCAPE, false}, {"Don't", 'd', false}};
    // Enter on the second button only, Escape twice, a letter twice.
    const std::vector<DialogButton> odd = {{"a", 'x', false},
                                           {"b", DIALOG_KEY_ENTER, false},
                                           {"c", DIALOG_KEY_ESCAPE, false},
                                           {"d", DIALOG_KEY_ESCAPE, false},
                                           {"e", 'x', false}};
    const std::vector<DialogButton> no_escape = {{"OK", DIALOG_KEY_ENTER, false}};
    struct Case {
        const char* what;
        // Refers to one of the lists above, which must outlive the rows.
        const std::vector<DialogButton>& buttons;
        In input;
        std::optional<uint64_t> answered;
    };
    const Case cases[] = {
        {"enter", save_like, key(Enter), 0},
        {"escape", save_like, key(Escape), 1},
        {"ctrl d", save_like, chr('d', C), 2},
        {"ctrl shift D", save_like, chr('D', C | S), 2},
        {"D alone", save_like, chr('D', S), std::nullopt},
        {"d alone", save_like, chr('d', 0), std::nullopt},
        {"ctrl s, no button's", save_like, chr('s', C), std::nullopt},
        {"tab", save_like, key(Tab), std::nullopt},
        {"space without a check box", save_like, key(Space), std::nullopt},
        {"enter not on the first button", odd, key(Enter), std::nullopt},
        {"the first escape button", odd, key(Escape), 2},
        {"the first button of a letter", odd, chr('X', C), 0},
        {"no escape button", no_escape, key(Escape), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        // An unmodified document behind the dialog, so that a key that went through would change
        // its text.
        editor::Document& doc = w.open(std::nullopt, "");
        ASSERT_TRUE(w.app.open_dialog(w.question(c.buttons)));
        w.watch_answers();
        w.send(c.input);
        if (c.answered) {
            ASSERT_EQ(w.answered.size(), 1u);
            EXPECT_EQ(w.answered[0].first, *c.answered);
            EXPECT_FALSE(w.app.dialog);
        } else {
            // A key that belongs to no button leaves the question open rather than closing it
            // without an answer.
            EXPECT_TRUE(w.answered.empty());
            EXPECT_TRUE(w.app.dialog);
        }
        // Every key went to the dialog: nothing reached the text behind it,
        // no shortcut ran.
        EXPECT_EQ(w.text_of(doc), "on disk\n");
        EXPECT_FALSE(w.app.notices.error.text);
    }

    // Space flips the check box, and nothing else.
    Window w;
    ASSERT_TRUE(w.app.open_dialog(w.question(save_like, "Don't ask again")));
    w.watch_answers();
    w.app.needs_redraw = false;
    // send also delivers the text " " after the key. The box must flip once for the two together,
    // not once for each.
    w.send(key(Space));
    EXPECT_TRUE(w.app.dialog->check_state);
    EXPECT_TRUE(w.app.needs_redraw);
    w.send(key(Space));
    EXPECT_FALSE(w.app.dialog->check_state);
    EXPECT_TRUE(w.answered.empty());
}

// Without a backups folder (as in a one-off process) nothing keeps unsaved
// text, so closing asks in the save question.
TEST(Closing, TheSaveQuestionNamesTheUnsavedDocuments) {
    Window one;
    one.open("notes.py");
    // With another window still open, closing hides this one instead of quitting, so hidden is the
    // flag to look at. With a count of 1 it is quit_confirmed.
    one.app.shared->window_count = 2;
    one.close_window();
    EXPECT_FALSE(one.app.hidden);
    ASSERT_TRUE(one.app.dialog);
    EXPECT_EQ(one.app.dialog->title, "Do you want to save the changes you made to “notes.py”?");
    EXPECT_EQ(one.app.dialog->detail, "Your changes will be lost if you don’t save them.");
    std::vector<std::pair<std::string, DialogButtonKey>> buttons;
    for (const DialogButton& b : one.app.dialog->buttons)
        buttons.emplace_back(b.label, b.key);
    EXPECT_EQ(buttons, (std::vector<std::pair<std::string, DialogButtonKey>>{
                           {"Save", DIALOG_KEY_ENTER}, {"Cancel", DIALOG_KEY_ESCAPE}, {"Don’t Save", 'd'}}));
    EXPECT_FALSE(one.app.dialog->check_label);
    ASSERT_TRUE(one.app.pending_close.unsaved_answer);
    // The ids are kept for the answer, which comes later through continue_close.
    EXPECT_EQ(one.app.pending_close.unsaved_answer->unsaved, std::vector<uint64_t>{1});

    // Up to ten names, then how many more; an unmodified document is not
    // asked about.
    for (size_t count : {10, 12}) {
        SCOPED_TRACE(count);
        Window many;
        // Takes id 1 but has no changes, so neither the count in the title nor the list of names
        // includes it.
        many.open("clean.txt", "");
        for (size_t i = 0; i < count; ++i)
            many.open("f" + std::to_string(i) + ".txt");
        many.app.shared->window_count = 1;
        many.close_window();
        ASSERT_TRUE(many.app.dialog);
        EXPECT_EQ(many.app.dialog->title,
                  "Do you want to save the changes to the following " + std::to_string(count) + " files?");
        // Ten names are shown in the order the documents were opened. A count of 10 fills the list
        // and adds no line; 12 adds "…and 2 more files".
        std::string names;
        for (size_t i = 0; i < 10; ++i)
            names += "f" + std::to_string(i) + ".txt\n";
        EXPECT_EQ(many.app.dialog->detail, names + (count == 12 ? "…and 2 more files\n" : "") +
                                               "\nYour changes will be lost if you don’t save them.");
        EXPECT_EQ(many.app.dialog->buttons[0].label, "Save All");
        // The documents beyond the tenth are left out of the text only; they are still among those
        // to save.
        EXPECT_EQ(many.app.pending_close.unsaved_answer->unsaved.size(), count);
    }
}

TEST(Closing, ASecondCloseOrAnOpenDialogDropsTheClose) {
    Window w;
    w.open("notes.py");
    w.app.shared->window_count = 1;
    w.close_window();
    ASSERT_TRUE(w.app.dialog);
    // Cleared first, so that a notice found below can only come from the second close.
    w.app.notices.info = {};
    w.close_window();
    // The second request neither closes nor asks anew: the first question stays and is still the
    // one to answer.
    EXPECT_FALSE(w.app.quit_confirmed);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, "Do you want to save the changes you made to “notes.py”?");
    EXPECT_FALSE(w.app.notices.info.text) << "dropped silently";

    // Another question is open: the close says so and waits for nothing.
    Window other;
    other.open("notes.py");
    other.app.shared->window_count = 1;
    // This question has nothing to do with closing. Its answer must not go on to close the window,
    // so the refused close leaves no unsaved_answer behind.
    ASSERT_TRUE(other.app.open_dialog(other.question({{"OK", DIALOG_KEY_ENTER, false}})));
    other.close_window();
    EXPECT_FALSE(other.app.quit_confirmed);
    EXPECT_EQ(other.app.dialog->title, "Question?");
    EXPECT_FALSE(other.app.pending_close.unsaved_answer);
    ASSERT_TRUE(other.app.notices.info.text);
    EXPECT_EQ(other.app.notices.info.text.value(), "A dialog is already open in this window; close it first");
}

TEST(Closing, TheKeysOfTheSaveQuestion) {
    using enum NamedKey;
    struct Case {
        In input;
        std::string event;
    };
    // The events carry the answer as a number: 0 saves, 1 closes without saving, 2 cancels.
    for (const Case& c :
         {Case{key(Escape), "close 2"}, Case{key(Enter), "close 0"}, Case{chr('d', C), "close 1"}}) {
        SCOPED_TRACE(c.event);
        Window w;
        w.open("notes.py");
        w.app.shared->window_count = 1;
        w.close_window();
        ASSERT_TRUE(w.app.dialog);
        // The close has opened its dialog by now, so the handler wrapped here is the save
        // question's own and the recorded event is the one it really gives.
        w.watch_answers();
        w.send(c.input);
        ASSERT_EQ(w.answered.size(), 1u);
        EXPECT_EQ(w.answered[0].second, c.event);
        EXPECT_FALSE(w.app.dialog);
    }
}

TEST(Closing, SaveWritesEachDocumentThenCloses) {
    Window w;
    w.open("a.txt");
    w.open("b.txt", "");
    w.open("c.txt", "more ");
    w.app.shared->window_count = 2;
    w.close_window();
    ASSERT_TRUE(w.app.pending_close.unsaved_answer);
    // The app has no loop to carry the answer's event back, so the test closes the dialog here and
    // passes the answer to continue_close itself.
    w.app.answer_dialog(0);
    w.app.continue_close(CloseAnswer::Save);
    EXPECT_EQ(slurp(w.temp.path() / "a.txt"), "typed on disk\n");
    EXPECT_EQ(slurp(w.temp.path() / "b.txt"), "on disk\n");
    EXPECT_EQ(slurp(w.temp.path() / "c.txt"), "more on disk\n");
    for (const editor::Document& doc : w.app.documents.documents)
        EXPECT_FALSE(doc.history().is_modified());
    EXPECT_TRUE(w.app.hidden);
    EXPECT_FALSE(w.app.pending_close.unsaved_answer);
    // Answered again, or with nothing pending: nothing more happens.
    w.app.hidden = false;
    // unsaved_answer was used up by the first call, so this one finds no close to go on with.
    w.app.continue_close(CloseAnswer::Save);
    EXPECT_FALSE(w.app.hidden);
}

// A save refused or failed ends the close: the window stays with the
// document still modified and the reason shown; the documents saved before
// it stay saved. (An untitled document asks for a path instead:
// close_flow_test.cpp.)
TEST(Closing, AnUnwritableDocumentKeepsTheWindow) {
    struct Case {
        const char* what;
        std::optional<std::string> second;
        std::string error;
    };
    const Case cases[] = {
        // Its folder is a file.
        {"unwritable", "a.txt/notes.txt", "Couldn’t save “notes.txt”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.open("a.txt");
        editor::Document& second = w.open(std::nullopt);
        // Set after the document is opened, because open would try to write a file there. a.txt is
        // a file by now, so no folder of that name can be made and the save fails.
        if (c.second) second.path = w.temp.path() / *c.second;
        w.app.shared->window_count = 1;
        w.close_window();
        w.app.answer_dialog(0);
        w.app.continue_close(CloseAnswer::Save);
        EXPECT_FALSE(w.app.quit_confirmed);
        // The documents are saved in order, so a.txt is written before the second one fails.
        EXPECT_EQ(slurp(w.temp.path() / "a.txt"), "typed on disk\n");
        EXPECT_TRUE(second.history().is_modified());
        ASSERT_TRUE(w.app.notices.error.text);
        // Only this part is compared, since the text goes on with the system's reason.
        EXPECT_NE(w.app.notices.error.text.value().find(c.error), std::string::npos)
            << w.app.notices.error.text.value();
        // The failure goes to the diagnostics as well as to the notice.
        EXPECT_NE(w.diagnostics.str().find(c.error), std::string::npos);
        // The close is over: closing again asks again.
        EXPECT_FALSE(w.app.pending_close.unsaved_answer);
        w.close_window();
        ASSERT_TRUE(w.app.dialog);
        // Document 1 was saved by the first try and is no longer modified, so only 2 is asked
        // about.
        EXPECT_EQ(w.app.pending_close.unsaved_answer->unsaved, std::vector<uint64_t>{2});
    }
}

TEST(Closing, DontSaveClosesAndCancelChangesNothing) {
    Window w;
    editor::Document& doc = w.open("notes.py");
    w.app.shared->window_count = 1;
    w.close_window();
    // Button 1 is Cancel, and the matching answer is passed on by hand.
    w.app.answer_dialog(1);
    w.app.continue_close(CloseAnswer::Cancel);
    EXPECT_FALSE(w.app.quit_confirmed);
    EXPECT_FALSE(w.app.hidden);
    EXPECT_FALSE(w.app.dialog);
    EXPECT_FALSE(w.app.pending_close.unsaved_answer);
    EXPECT_EQ(w.text_of(doc), "typed on disk\n");
    // Still modified, so the second close has something to ask about.
    EXPECT_TRUE(doc.history().is_modified());

    w.close_window();
    ASSERT_TRUE(w.app.dialog);
    w.app.answer_dialog(2);
    w.app.continue_close(CloseAnswer::DontSave);
    EXPECT_TRUE(w.app.quit_confirmed);
    // The file keeps its old text: the changes are dropped, not written.
    EXPECT_EQ(slurp(w.temp.path() / "notes.py"), "on disk\n");

    // Nothing unsaved: the last window quits at once, asking nothing.
    Window saved;
    saved.open("notes.py", "");
    saved.app.shared->window_count = 1;
    // No question comes between, so quit_confirmed is set within this call.
    saved.close_window();
    EXPECT_TRUE(saved.app.quit_confirmed);
    EXPECT_FALSE(saved.app.dialog);
}
