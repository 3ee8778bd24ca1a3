// The named keys of the find bar's fields, the Git commit message and the
// Git history filter, pressed in a window of the in-memory shell: the
// field's text, caret and focus and the views' calls out.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-pty/wire_types.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using shell::NamedKey;

namespace {

// Presses keys in an app that runs on the in-memory shell, with no desktop window. Each test
// builds its own Keys, puts focus, text or repository state straight into the app, sends the key
// as window input, and then reads back the text, caret, focus and request counters. The UI
// language is set to US English first, because one test compares a notice by its English words.
// Moves between lines need painted caret stops, which paint_rows supplies by hand before the key
// is sent.
struct Keys {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Keys() {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
    }
    void press(NamedKey named, uint8_t mods = 0) { send_input(app, key(named, mods)); }
};

// The commit message painted on rows of 20 px: stops every 8 px, a new row
// after each line break.
void paint_rows(TextField& field) {
    // Stops from an earlier text must go, since one test paints the same field twice.
    field.painted = {};
    field.painted.row_height = 20;
    uint32_t row = 0;
    float x = 0;
    // The loop runs one past the last byte so that the end of the text has a stop too. For "a\nb"
    // it gives offsets 0 to 3 at x 0, 8, 0, 8 on rows 0, 0, 1, 1; the stop before a line break
    // stays on the row that the break ends.
    for (size_t i = 0; i <= field.text.size(); ++i) {
        field.painted.stops.push_back({i, x});
        field.painted.stop_rows.push_back(row);
        if (i < field.text.size() && field.text[i] == '\n') {
            ++row;
            x = 0;
        } else {
            x += 8;
        }
    }
}

} // namespace

// ---- The find bar.

TEST(FindFieldKeys, TabCyclesTheShownFieldsAndArrowsBrowseTheHistory) {
    Keys k;
    open_document(k.app, "one two one\n");
    k.app.relayout();
    k.app.open_find_bar(false);
    ASSERT_EQ(k.app.focus, Focus::FindField);
    k.press(NamedKey::Tab);
    EXPECT_EQ(k.app.focus, Focus::Editor) << "without the replace row";

    k.app.open_find_bar(true);
    k.app.focus = Focus::FindField;
    // Set by hand, so that finding it empty afterwards shows that the Tab press cleared it.
    k.app.input_state.preedit_field = "composing";
    k.press(NamedKey::Tab);
    EXPECT_EQ(k.app.focus, Focus::ReplaceField);
    EXPECT_EQ(k.app.input_state.preedit_field, "") << "a focus move drops the composition";
    k.press(NamedKey::Tab, S);
    EXPECT_EQ(k.app.focus, Focus::FindField);

    // Up loads the older entry and searches it at once; Down comes back.
    k.app.find.query.history.entries = {"one", "two"};
    // History entries run from oldest to newest, so the first Up gives "two". The counter starts
    // at zero here to count only the searches set off by the presses below.
    k.app.live_reactions = 0;
    k.press(NamedKey::ArrowUp);
    EXPECT_EQ(k.app.find.query.text, "two");
    EXPECT_EQ(k.app.live_reactions, 1u);
    EXPECT_EQ(k.app.pane.find.search.query, "two");
    k.press(NamedKey::ArrowUp);
    EXPECT_EQ(k.app.find.query.text, "one");
    k.press(NamedKey::ArrowDown);
    EXPECT_EQ(k.app.find.query.text, "two");
    // With Shift the arrows are the field's own.
    k.app.find.query.caret = k.app.find.query.anchor = 1;
    k.press(NamedKey::ArrowUp, S);
    EXPECT_EQ(k.app.find.query.text, "two");
    // Up with Shift on a single line takes the caret from 1 to the start of the text, and no
    // history entry is loaded.
    EXPECT_EQ(k.app.find.query.caret, 0u);
    // The three are "two", "one" and "two" again; the Shift press adds none.
    EXPECT_EQ(k.app.live_reactions, 3u) << "one search for each entry loaded";
}

TEST(FindFieldKeys, ShiftEnterInTheReplaceFieldStillReplaces) {
    Keys k;
    editor::Document& doc = open_document(k.app, "ab ab\n");
    k.app.relayout();
    k.app.open_find_bar(true);
    k.app.focus = Focus::FindField;
    k.app.find.query.set_text("ab");
    // field_changed() takes no field, so the focus is put on the edited field before each call.
    k.app.field_changed();
    k.app.focus = Focus::ReplaceField;
    k.app.find.replace.set_text("x");
    k.app.field_changed();
    // The document holds two matches for the two presses, one plain and one with Shift; "ab ab"
    // must end as "x x".
    k.press(NamedKey::Enter);
    k.press(NamedKey::Enter, S);
    EXPECT_EQ(doc.text().slice_string(0, doc.text().len_chars()), "x x\n");
}

// ---- The commit message.

TEST(CommitMessageKeys, EnterBreaksTheLineAndCtrlEnterCommits) {
    Keys k;
    // A clean repository: the commit is asked for and refused for want of
    // checked files.
    k.app.git.status = git::GitStatus{};
    k.app.focus = Focus::GitPanelField;
    send_input(k.app, text("fix"));
    k.press(NamedKey::Enter);
    send_input(k.app, text("body"));
    EXPECT_EQ(k.app.git_fields.commit_message.text, "fix\nbody");
    // Plain Enter asked for no commit, or the refusal would already be shown here.
    EXPECT_FALSE(k.app.notices.info.text);
    k.press(NamedKey::Enter, C);
    EXPECT_EQ(k.app.notices.info.text.value_or(""), "No files selected to commit");
    // A refused commit leaves the message in place, so nothing typed is lost.
    EXPECT_EQ(k.app.git_fields.commit_message.text, "fix\nbody");
}

TEST(CommitMessageKeys, TabGoesToTheListOpeningTheFirstRowOnlyWithoutASelection) {
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        Keys k;
        k.app.focus = Focus::GitPanelField;
        git::GitStatus status;
        // The order matters: "/r/a" is the first row, while the run with a selection uses "/r/b",
        // so a wrong jump to the first row would show.
        status.entries = {{"/r/a", std::nullopt, false, std::nullopt, git::GitFileStatus::Modified},
                          {"/r/b", std::nullopt, false, std::nullopt, git::GitFileStatus::Modified}};
        k.app.git.repository_root = "/r";
        k.app.git.status = std::move(status);
        if (selected) k.app.commit_panel.selected = "/r/b";
        k.press(NamedKey::Tab);
        EXPECT_EQ(k.app.focus, Focus::GitChangeList);
        // The diff of the first row, asked for by the change list.
        EXPECT_EQ(k.app.diff_tabs.diff_request, selected ? 0u : 1u);
        EXPECT_EQ(k.app.commit_panel.selected, selected ? "/r/b" : "/r/a");
    }
}

TEST(CommitMessageKeys, UpAndDownMoveByVisualLineOrRecallTheHistory) {
    Keys k;
    TextField& field = k.app.git_fields.commit_message;
    k.app.focus = Focus::GitPanelField;
    // Oldest first, as in the find bar: Up walks from the back of the list to the front.
    field.history.entries = {"older message", "last message"};

    // An empty message recalls the last one, then older ones while it
    // shows an entry of its history.
    k.press(NamedKey::ArrowUp);
    EXPECT_EQ(field.text, "last message");
    k.press(NamedKey::ArrowUp);
    EXPECT_EQ(field.text, "older message");
    k.press(NamedKey::ArrowDown);
    EXPECT_EQ(field.text, "last message");

    // Typed text: the caret moves to the nearest x a line up or down.
    field = TextField{};
    // The fresh TextField has dropped the history, the stops and this flag, so the flag is set
    // again for a message of several lines.
    field.accepts_line_breaks = true;
    field.text = "subject\n\nbody line";
    // Row 0 holds offsets 0 to 7, row 1 only offset 8, and row 2 offsets 9 to 18.
    paint_rows(field);
    field.caret = field.anchor = 3; // "sub|ject"
    k.press(NamedKey::ArrowUp);
    EXPECT_EQ(field.caret, 3u) << "nothing above the first line";
    k.press(NamedKey::ArrowDown);
    EXPECT_EQ(field.caret, 8u) << "the empty line's only stop";
    k.press(NamedKey::ArrowDown);
    // The move starts from x 0 of the empty line. The 24 px where the caret began are not
    // remembered, or it would land on 12.
    EXPECT_EQ(field.caret, 9u);
    k.press(NamedKey::ArrowDown);
    EXPECT_EQ(field.caret, 9u) << "nothing below the last line";
    field.caret = field.anchor = 14; // "body |line"
    k.press(NamedKey::ArrowUp, S);
    EXPECT_EQ(field.caret, 8u);
    EXPECT_EQ(field.anchor, 14u) << "Shift keeps the anchor";

    field.text = "first line\nsecond";
    // The stops describe the text they were painted from, so a new text needs new ones before the
    // next key.
    paint_rows(field);
    field.caret = field.anchor = 17; // "second|", 48 px in
    k.press(NamedKey::ArrowUp);
    EXPECT_EQ(field.caret, 6u) << "the stop nearest 48 px";
    EXPECT_EQ(field.anchor, 6u);
    EXPECT_EQ(field.text, "first line\nsecond");
}

TEST(CommitMessageKeys, EscapeLeavesForTheEditorOnlyWithATab) {
    Keys k;
    k.app.focus = Focus::GitPanelField;
    // No document is open yet, so there is no editor to go to and the focus stays.
    k.press(NamedKey::Escape);
    EXPECT_EQ(k.app.focus, Focus::GitPanelField);
    open_document(k.app, "x");
    k.app.input_state.preedit_field = "composing";
    k.press(NamedKey::Escape);
    EXPECT_EQ(k.app.focus, Focus::Editor);
    EXPECT_EQ(k.app.input_state.preedit_field, "");
}

// ---- The history filter.

TEST(HistoryFilterKeys, EscapeClearsUndoablyThenReturnsToTheList) {
    Keys k;
    k.app.documents.open_named("Git Log", new_git_log_tab);
    // A reference into the open tab, so each later check reads the filter as the last key left it.
    const git::GitLogFilter& filter = k.app.active_git_log_tab()->filter;
    TextField& field = k.app.git_fields.history_filter;
    k.app.focus = Focus::HistoryFilter;
    send_input(k.app, text("fix"));
    ASSERT_EQ(field.text, "fix");
    // Typing reaches the active tab's filter at once, without Enter.
    EXPECT_EQ(filter.query, "fix");
    k.press(NamedKey::Escape);
    EXPECT_EQ(field.text, "");
    EXPECT_EQ(k.app.focus, Focus::HistoryFilter);
    EXPECT_EQ(filter.query, "") << "shown unfiltered";
    send_input(k.app, chr('z', C));
    EXPECT_EQ(field.text, "fix") << "one undo brings it back";
    // The first Escape clears the restored "fix"; the second finds the field empty and leaves it.
    k.press(NamedKey::Escape);
    k.press(NamedKey::Escape);
    EXPECT_EQ(field.text, "");
    EXPECT_EQ(k.app.focus, Focus::Editor);

    // Unlike Escape, these two keys leave the field at once and keep its text.
    for (NamedKey named : {NamedKey::Enter, NamedKey::ArrowDown}) {
        k.app.focus = Focus::HistoryFilter;
        field.set_text("kept");
        k.press(named);
        EXPECT_EQ(k.app.focus, Focus::Editor);
        EXPECT_EQ(field.text, "kept");
    }
}
