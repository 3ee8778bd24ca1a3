// The command executor and the shortcut dispatch on the in-memory shell:
// keys and commands in; edits, focus, notices and the calls the window makes
// to the operations of other views out.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/preview/internal.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/markdown_preview_fixture.h"
#include "zand-app/tests/table_preview_fixture.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/close_answer.h"
#include "zand-editor/document_list.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-platform/utf8.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
namespace fs = std::filesystem;

namespace {

// Modifier bits, joined with | for press() and KeyChord::of_char.
constexpr uint8_t C = CHORD_CTRL, S = CHORD_SHIFT, A = CHORD_ALT;

// One app window on the in-memory shell. The shell is declared before the app, so it is built
// first and destroyed last, and outlives the app that uses it.
struct Window {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() { test::give_window(shell, app); }
    // Appends a tab with a fresh id, makes it the active one and lays the window out again. The
    // path is only a label, as nothing is written to disk here. Take the id rather than keep the
    // reference when more tabs are added later, since adding to the list can move the documents.
    editor::Document& open(std::string content, std::optional<fs::path> path = fs::path("/tmp/notes.py")) {
        editor::Document doc =
            editor::Document::new_document(++app.documents.last_id, platform::Rope(content));
        doc.path = path;
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        app.relayout();
        return app.documents.documents.back();
    }
    // The whole text of the tab at this index, which must exist. The slice is counted in
    // characters, not bytes.
    std::string text(size_t tab) {
        const editor::Document& doc = app.documents.documents[tab];
        return doc.text().slice_string(0, doc.text().len_chars());
    }
    // A key press with these modifiers held: a char key by its char, else a
    // named key.
    void press(char32_t c, uint8_t mods) {
        KeyEvent k;
        k.kind = KeyEvent::Kind::Character;
        k.text = platform::utf8_encode(c);
        press(k, mods);
    }
    void press(NamedKey named, uint8_t mods) {
        KeyEvent k;
        k.kind = KeyEvent::Kind::Named;
        k.named = named;
        press(k, mods);
    }
    // Both other overloads end here. It sends the events a window would get, so a press runs the
    // same path as a real key. No release follows, and the modifiers stay held until a later press
    // asks for others.
    void press(KeyEvent k, uint8_t mods) {
        Modifiers m{bool(mods & S), bool(mods & C), bool(mods & A)};
        // The change of modifiers has to arrive before the key, because the key event itself
        // carries none. It is sent only when the held set differs, so two Ctrl presses in a row
        // give one change.
        if (m != app.input_state.modifiers) app.handle_window_event(ModifiersChanged{m});
        app.handle_window_event(KeyInput{k, false});
    }
    // An empty slot reads as an empty string, so a case that expects no notice compares with "".
    std::string notice() const { return app.notices.info.text.value_or(std::string()); }
    // What the system clipboard holds.
    std::optional<std::string> clipboard() const {
        // Empty until something is put on the clipboard, which differs from holding an empty text.
        if (!shell.clipboard->content) return std::nullopt;
        return shell.clipboard->content->bytes;
    }
};

// One case of a command group: the focus and the state the window is in,
// the command, whether it acts, the calls it must and must not make, the
// notice and what it puts on the clipboard.
struct CommandCase {
    const char* what;
    Command command;
    Focus focus = Focus::Editor;
    // Runs on a window that already has one tab, before the focus is set.
    std::function<void(Window&)> setup = {};
    // The expected return value of run_command: false means that the command declined and the key
    // may go on to others.
    bool acts = true;
    std::vector<std::string> calls = {};
    std::vector<std::string> not_calls = {};
    // Left empty, the case demands that no notice is shown.
    std::string notice = {};
    // Left unset, the case demands an empty clipboard. A setup that fills the clipboard must
    // therefore name its content here, even when the command only reads it.
    std::optional<std::string> clipboard = {};
    // What must hold afterwards, for operations that leave state rather
    // than a call.
    std::function<bool(Window&)> check = {};
};

// Runs each case in a window of its own, so no state leaks from one to the next. The return value,
// the notice and the clipboard are compared in every case, also where the case leaves them at
// their defaults; the check runs only where one is given.
void run_cases(std::span<const CommandCase> cases) {
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        // The starting tab is "a = 1\n" under /tmp/notes.py with the caret at 0. A setup that
        // opens another document adds it as a second tab and makes that one active.
        w.open("a = 1\n");
        if (c.setup) c.setup(w);
        // Set after the setup, since opening a page or a panel there can move the focus and would
        // otherwise override the one the case asks for.
        w.app.focus = c.focus;
        EXPECT_EQ(w.app.run_command(c.command), c.acts);
        EXPECT_EQ(w.notice(), c.notice);
        EXPECT_EQ(w.clipboard(), c.clipboard);
        if (c.check) { EXPECT_TRUE(c.check(w)); }
    }
}

// Both modules are off in a fresh window, so a case that needs one switches it on first.
auto git_on = [](Window& w) { w.app.settings.git.enabled = true; };
auto terminal_on = [](Window& w) { w.app.settings.terminal.enabled = true; };
// The active tab's file is the focused item outside the tree and results.
auto focused_path = [](Window& w) { w.open("x", fs::path("/tmp/x.txt")); };
// Only the active index is cleared; the document itself stays in the list.
auto no_tab = [](Window& w) { w.app.documents.active.reset(); };

} // namespace

// A table preview has its own select-all and Esc of extra cursors.
TEST(CommandExecutor, ATablePreviewTakesSelectAllAndEscOfExtraCursors) {
    // Three rows of two columns, so selecting all runs from cell (0, 0) to cell (2, 1).
    Window w;
    editor::Document& doc = test::open_table(w.app, "a,b\nc,d\ne,f\n");
    editor::TableViewState& view = doc.table_preview->view;
    EXPECT_TRUE(w.app.run_command(Command::SelectAll));
    EXPECT_EQ(std::pair(view.anchor_row, view.anchor_column), std::pair(0ul, 0ul));
    EXPECT_EQ(std::pair(view.cursor_row, view.cursor_column), std::pair(2ul, 1ul));
    // The selection of the text under the table is left alone, so the command did not fall through
    // to the plain editor.
    EXPECT_EQ(doc.primary(), (editor::Selection{0, 0}));
    // Esc first collapses the selection, then hides the cell's detail.
    EXPECT_TRUE(w.app.run_command(Command::RemoveSecondaryCursors));
    EXPECT_EQ(view.anchor_row, 2u);
    EXPECT_FALSE(view.detail_dismissed);
    EXPECT_TRUE(w.app.run_command(Command::RemoveSecondaryCursors));
    EXPECT_TRUE(view.detail_dismissed);
}

TEST(CommandExecutor, BackAndForwardStepAHistoryLogBeforeTheLocationHistory) {
    // The same two commands run twice: first with the text tab active, where they walk the
    // location history, then with a history log active, which takes the step itself.
    for (bool log_steps : {false, true}) {
        Window w;
        editor::Document& doc = w.open(std::string(30, '\n'));
        const uint64_t text_id = doc.id;
        w.app.navigation.location_history = {{doc.path, doc.id, 2, 0}, {doc.path, doc.id, 25, 0}};
        w.app.navigation.location_index = 1;
        doc.set_selection(25, 25);
        GitLogTab* log = nullptr;
        if (log_steps) {
            // A history tab that went from c0 to c1.
            w.app.documents.open_named("Git Log", new_git_log_tab);
            log = w.app.active_git_log_tab();
            log->log.rows.resize(2);
            log->log.rows[0].oid = "c0";
            log->log.rows[1].oid = "c1";
            log->selected = 1;
            // The log stands on row 1 with "c0" to go back to, so Back must select row 0 and
            // Forward row 1 again.
            w.app.git_log.git_log_back = {"c0"};
        }
        SCOPED_TRACE(log_steps);
        EXPECT_TRUE(w.app.run_command(Command::GoBack));
        EXPECT_EQ(w.app.navigation.location_index, log_steps ? 1u : 0u);
        // Looked up by id, because opening the log added a tab and the earlier reference may no
        // longer hold.
        EXPECT_EQ(w.app.documents.find_by_id(text_id)->primary_head, log_steps ? 25u : 2u);
        if (log) { EXPECT_EQ(log->selected, 0u); }
        EXPECT_TRUE(w.app.run_command(Command::GoForward));
        if (log) { EXPECT_EQ(log->selected, 1u); }
        EXPECT_EQ(w.app.documents.find_by_id(text_id)->primary_head, 25u);
    }
}

TEST(CommandExecutor, GeneralAndFileCommands) {
    // The fields are given by position: name, command, focus, setup, whether it acts, the two
    // lists of calls, notice, clipboard, check. An empty pair of braces stands for the field's
    // empty default and is needed only to reach a later one.
    const CommandCase cases[] = {
        {"Go to Line", Command::GoToLine, Focus::Editor, {}, true},
        {"Keyboard Shortcuts",
         Command::KeyboardShortcuts,
         Focus::Editor,
         {},
         true,
         {},
         {},
         {},
         {},
         [](Window& w) {
             // The command does more than open the page: the row with the search field is focused
             // and the keyboard goes there too, so typing filters the shortcuts at once.
             return w.app.frame.settings_page_open &&
                    w.app.settings_page.focused_row.id == SettingsRowId::KeySearch &&
                    w.app.focus == Focus::ShortcutsSearch;
         }},
        {"Record Keys off its page",
         Command::RecordKeys,
         Focus::Editor,
         {},
         false,
         {},
         {},
         {},
         {},
         [](Window& w) { return !w.app.keys_page.key_recording; }},
        {"Record Keys on the open page",
         Command::RecordKeys,
         Focus::ShortcutsSearch,
         [](Window& w) { w.app.open_settings_page(); },
         true,
         {},
         {},
         {},
         {},
         [](Window& w) { return w.app.keys_page.key_recording; }},
        // Save As: desktop_actions_test.cpp sees the chooser it starts.
        {"Save As without a loop", Command::SaveAs, Focus::Editor, {}, true},
        // Close Other and Close All: CommandExecutor.CloseOtherAndAllTabsCloseThem.
        {"Close All Tabs without tabs", Command::CloseAllEditors, Focus::Editor,
         [](Window& w) { w.app.documents.documents.clear(), w.app.documents.active.reset(); }, true},
        {"Copy Path without a focused item",
         Command::CopyPath,
         Focus::Editor,
         [](Window& w) { w.open("", std::nullopt); },
         true,
         {},
         {},
         "No file selected"},
        {"Copy Path copies the focused item",
         Command::CopyPath,
         Focus::Editor,
         focused_path,
         true,
         {},
         {},
         "Copied path",
         "/tmp/x.txt"},
        {"Show in Folder without a focused item",
         Command::RevealInFileExplorer,
         Focus::Editor,
         [](Window& w) { w.open("", std::nullopt); },
         true,
         {},
         {},
         "No file selected"},
        {"Copy Path of Current File",
         Command::CopyPathOfActiveFile,
         Focus::Editor,
         {},
         true,
         {},
         {},
         "Copied path",
         "/tmp/notes.py"},
        {"Copy Path of Current File, no path",
         Command::CopyPathOfActiveFile,
         Focus::Editor,
         [](Window& w) { w.open("", std::nullopt); },
         true,
         {},
         {},
         "The current tab has no file"},
        {"Show Current File without a tab",
         Command::RevealActiveFile,
         Focus::Editor,
         no_tab,
         true,
         {},
         {},
         "The current tab has no file"},
        {"New Window: one without a folder",
         Command::NewWindow,
         Focus::Editor,
         {},
         true,
         {},
         {},
         {},
         {},
         [](Window& w) {
             // The window can't open another one itself. It leaves a request on the list it shares
             // with the rest of the app, and with no folder open the request carries none.
             const std::vector<AppRequest>& requests = *w.app.shared->requests.borrow();
             if (requests.size() != 1) return false;
             const auto* open = std::get_if<OpenInNewWindowRequest>(&requests[0]);
             return open && !open->folder;
         }},
        {"Open in External Terminal, the terminal module on",
         Command::OpenInExternalTerminal,
         Focus::Editor,
         [](Window& w) { focused_path(w), terminal_on(w); },
         true,
         {},
         {},
         {},
         std::nullopt,
         [](Window& w) { return w.app.terminal.visible && w.app.terminal.pending_opens.size() == 1; }},
    };
    run_cases(cases);
}

TEST(CommandExecutor, EditCommands) {
    // Cut with only a caret takes the whole line with its newline, which is why "a = 1\n" lands on
    // the clipboard. A command whose focus has nothing to work on either declines or acts without
    // effect, and the cases pin down which of the two.
    const CommandCase cases[] = {
        {"Cut in the editor", Command::Cut, Focus::Editor, {}, true, {}, {}, {}, "a = 1\n"},
        {"Copy in the tree without a tree declines", Command::Copy, Focus::FileTree, {}, false},
        {"Paste",
         Command::Paste,
         Focus::Editor,
         [](Window& w) {
             // Paste only reads the clipboard, so the same "b" is expected there afterwards.
             w.shell.clipboard->content = shell::ClipboardBytes{"b", false};
         },
         true,
         {},
         {},
         {},
         "b"},
        {"Select All in a preview",
         Command::SelectAll,
         Focus::Editor,
         [](Window& w) {
             // The preview has to be laid out before the command runs, because its selection is
             // measured in the laid-out text and ends at that layout's text_len. The check also
             // wants text_len above zero, or an empty layout would pass with a selection from 0 to
             // 0.
             test::show_markdown_preview(w.app, test::open_document(w.app, "# a\n"), test::PreviewInput::Read);
             render::FontSetRef fonts = test::half_em_fonts();
             test::lay_out_preview(w.app, *fonts, preview_rect(w.app));
         },
         true,
         {},
         {},
         {},
         {},
         [](Window& w) {
             const MarkdownPreviewState& md = w.app.previews->markdown_preview;
             return md.selection && md.selection->anchor == 0 && md.selection->head == md.layout->text_len &&
                    md.layout->text_len > 0;
         }},
        // A document in conflict is resolved in its own text.
        {"Select All in a document in conflict",
         Command::SelectAll,
         Focus::Editor,
         [](Window& w) {
             w.app.settings.git.enabled = true;
             w.open("<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n");
         },
         true,
         {},
         {},
         {},
         {},
         [](Window& w) {
             // Looks first that a conflict was really found in the text. Without that the case
             // would prove no more than select all in a plain document.
             const editor::Document& doc = *w.app.active_document();
             return !w.app.conflict_regions(*w.app.documents.active)->empty() &&
                    doc.primary() == editor::Selection{0, doc.text().len_chars()};
         }},
        {"Keep Only Primary Cursor", Command::RemoveSecondaryCursors, Focus::Editor, {}, true},
        {"Column Select: Left", Command::ColumnSelectLeft, Focus::Editor, {}, true},
        {"Fold Level 3", Command::FoldLevel3, Focus::Editor, {}, true},
        {"Unfold All", Command::UnfoldAll, Focus::Editor, {}, true},
        {"Format Selection with only a caret",
         Command::FormatSelection,
         Focus::Editor,
         {},
         true,
         {},
         {},
         "Nothing selected"},
        // Nothing to format: no run starts and nothing is said.
        {"Format Selection without a tab", Command::FormatSelection, Focus::Editor, no_tab, true},
        {"Undo in a terminal's find field declines", Command::Undo, Focus::TerminalFind, {}, false},
        {"Copy in a terminal without a tab still acts", Command::Copy, Focus::Terminal, {}, true},
        {"Copy in a terminal",
         Command::Copy,
         Focus::Terminal,
         [](Window& w) {
             // The row is filled by hand, then selected whole. The copy carries no newline after
             // the single row.
             give_terminal_tabs(w.app, 1);
             w.app.terminal.tabs[0].rows[0].text = "$ ls";
             w.app.terminal_select_all();
         },
         true,
         {},
         {},
         "Selection copied",
         "$ ls"},
    };
    run_cases(cases);
}

TEST(CommandExecutor, CutAndPasteGoThroughTheClipboard) {
    // The line cut without a selection leaves an empty document, and pasting brings back exactly
    // the same text, newline included.
    Window w;
    w.open("a = 1\n");
    EXPECT_TRUE(w.app.run_command(Command::Cut));
    EXPECT_EQ(w.text(0), "");
    EXPECT_EQ(w.clipboard(), "a = 1\n");
    EXPECT_TRUE(w.app.run_command(Command::Paste));
    EXPECT_EQ(w.text(0), "a = 1\n");
}

TEST(CommandExecutor, FindTreeAndViewCommands) {
    // Five places in the search panel times three toggles give fifteen windows. No tab is open in
    // them, so the toggles can't depend on an editor or its find bar.
    auto all_search_focus = {Focus::SearchQuery, Focus::SearchReplace, Focus::SearchInclude,
                             Focus::SearchExclude, Focus::SearchResults};
    for (Focus focus : all_search_focus)
        for (Command command :
             {Command::ToggleCaseSensitive, Command::ToggleWholeWord, Command::ToggleRegex}) {
            Window w;
            w.app.focus = focus;
            EXPECT_TRUE(w.app.run_command(command));
            // The panel's own toggles: match case, whole word, regex.
            const SearchPanel& panel = w.app.search_panel;
            // All three flags are compared together, so a command that turned on its own option
            // and another one as well would fail.
            EXPECT_EQ((std::array{panel.case_sensitive, panel.whole_word, panel.regex}),
                      (std::array{command == Command::ToggleCaseSensitive,
                                  command == Command::ToggleWholeWord, command == Command::ToggleRegex}));
        }
    // The same command depends on where it lands: Find goes to the filter field in a history log,
    // and Delete looks at the tree when the focus is there but at the active tab's file in the
    // editor. The cases that decline return false and show no notice.
    const CommandCase cases[] = {
        {"Find in a history log",
         Command::Find,
         Focus::Editor,
         [](Window& w) { w.app.documents.open_named("Git Log", new_git_log_tab); },
         true,
         {},
         {},
         {},
         {},
         [](Window& w) { return w.app.focus == Focus::HistoryFilter; }},
        {"Match Case with the find bar closed", Command::ToggleCaseSensitive, Focus::Editor, {}, false},
        {"Delete without a focused item declines", Command::DeleteFile, Focus::Editor,
         [](Window& w) { w.open("", std::nullopt); }, false},
        // Without a folder nothing is asked (tree_commands_test.cpp trashes).
        {"Delete in the editor", Command::DeleteFile, Focus::Editor, focused_path, true},
        {"Delete in the tree without a tree declines", Command::DeleteFile, Focus::FileTree, focused_path,
         false},
        {"Zoom",
         Command::ZoomIn,
         Focus::Editor,
         // Without fonts the window has no metrics to measure.
         [](Window& w) { w.app.renderer.reset(); },
         true,
         {},
         {},
         "Editor font size 13",
         {},
         [](Window& w) { return w.app.settings.editor.size == 13.0f; }},
        {"Theme: Dark",
         Command::ThemeDark,
         Focus::Editor,
         {},
         true,
         {},
         {},
         {},
         {},
         [](Window& w) { return w.app.theme_mode == config::ThemeMode::Dark && w.app.theme->dark; }},
        {"Word wrap",
         Command::ToggleWordWrap,
         Focus::Editor,
         {},
         true,
         {},
         {},
         "Word wrap on",
         {},
         [](Window& w) { return w.app.settings.editor.word_wrap == true; }},
        // Neither a conflict nor a change: nothing handles it.
        {"Next Change where there is none", Command::GoToNextDifference, Focus::Editor, {}, false},
        {"Next Change at a conflict",
         Command::GoToNextDifference,
         Focus::Editor,
         [](Window& w) {
             git_on(w);
             // "a\n" is two characters, so the conflict starts at offset 2, and that is where the
             // caret must jump from 0.
             w.open("a\n<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> b\n");
         },
         true,
         {},
         {},
         {},
         {},
         [](Window& w) { return w.app.active_document()->primary_head == 2; }},
    };
    run_cases(cases);
}

TEST(CommandExecutor, FindBarCommandsReachTheBar) {
    {
        Window w;
        w.open("a = a\n");
        // The log is active although a text tab is open beside it. Find belongs to the active tab,
        // so the find bar must stay hidden.
        w.app.documents.open_named("Git Log", new_git_log_tab);
        EXPECT_TRUE(w.app.run_command(Command::Find));
        EXPECT_FALSE(w.app.find_bar_visible);
    }
    Window w;
    editor::Document& doc = w.open("a = a\n");
    // Find Next works with the bar closed, seeding the word at the caret.
    EXPECT_TRUE(w.app.run_command(Command::FindNext));
    EXPECT_EQ(w.app.find.query.text, "a");
    // The caret is at 0, on the first "a", and the search selects that match rather than skipping
    // to the one at offset 4.
    EXPECT_EQ(doc.primary(), (core::Selection{0, 1}));
    // Replacing needs the open bar.
    w.app.set_find_replacement("b");
    // The query and a selected match are already there, so only the closed bar can make the
    // command decline. The text must stay as it was.
    EXPECT_FALSE(w.app.run_command(Command::ReplaceOne));
    EXPECT_EQ(w.text(0), "a = a\n");
    // Show Only Matching Lines opens it.
    EXPECT_TRUE(w.app.run_command(Command::ShowOnlyMatchingLines));
    EXPECT_TRUE(w.app.find_bar_visible);
    EXPECT_TRUE(w.app.find.filter_lines);
    // The toggle acts on the find bar's option when the focus is in its field, so the focus is put
    // there instead of relying on the command before.
    w.app.focus = Focus::FindField;
    EXPECT_TRUE(w.app.run_command(Command::ToggleCaseSensitive));
    EXPECT_TRUE(w.app.find.match_case);
    EXPECT_TRUE(w.app.run_command(Command::ReplaceOne));
    // Only the selected match is replaced; the second "a" stays.
    EXPECT_EQ(w.text(0), "b = a\n");
}

TEST(CommandExecutor, ModulesSwitchedOffDeclineTheirCommands) {
    // The Git commands, then the terminal's.
    for (auto n = std::to_underlying(Command::GitOpenChanges);
         n <= std::to_underlying(Command::TerminalRunSelectedText); ++n) {
        // The loop walks the numeric values from the first Git command to the last terminal
        // command, so it relies on their order in the enum. A new command of these modules has to
        // be added between the two ends, or this test passes it by.
        const Command command = Command(n);
        Window w;
        w.open("a");
        // With three terminal tabs at hand, a terminal command can only decline because its module
        // is off, not for want of a terminal.
        give_terminal_tabs(w.app, 3);
        EXPECT_FALSE(w.app.run_command(command)) << int(command);
    }
    // With their module on the same commands act, or say why they can't. Stepping through terminal
    // tabs goes round: with a single tab Next stays at index 0, and with three tabs Previous goes
    // from the first to index 2.
    const CommandCase cases[] = {
        // Outside a repository it says so (git_log_tab_test.cpp opens one).
        {"Git: Show Log",
         Command::GitShowLog,
         Focus::Editor,
         git_on,
         true,
         {},
         {},
         "The current folder isn’t a Git repository"},
        {"Git: New Worktree",
         Command::GitNewWorktree,
         Focus::Editor,
         [](Window& w) {
             git_on(w);
             // An empty status is enough to count as an open repository here. Without one the form
             // would have nothing to work on, as in the case before.
             w.app.git.status = git::GitStatus{};
         },
         true,
         {},
         {},
         {},
         std::nullopt,
         [](Window& w) {
             // The form opens as the worktree kind and takes the keyboard.
             return w.app.git_form && w.app.git_form->kind == GitFormKind::NewWorktree &&
                    w.app.focus == Focus::GitCreateForm;
         }},
        // Without a change on the caret's line it says so (git_changes_test.cpp reverts).
        {"Git: Revert Change",
         Command::GitRevertChange,
         Focus::Editor,
         git_on,
         true,
         {},
         {},
         "No change on the current line"},
        {"Toggle Terminal",
         Command::ToggleTerminal,
         Focus::Editor,
         terminal_on,
         true,
         {},
         {},
         {},
         std::nullopt,
         [](Window& w) { return w.app.terminal.visible && w.app.focus == Focus::Terminal; }},
        {"Next terminal tab with one tab",
         Command::TerminalNextTab,
         Focus::Editor,
         [](Window& w) { w.app.settings.terminal.enabled = true, give_terminal_tabs(w.app, 1); },
         true,
         {},
         {},
         {},
         std::nullopt,
         [](Window& w) { return w.app.terminal.active == 0; }},
        {"Previous terminal tab wraps",
         Command::TerminalPreviousTab,
         Focus::Editor,
         [](Window& w) { w.app.settings.terminal.enabled = true, give_terminal_tabs(w.app, 3); },
         true,
         {},
         {},
         {},
         std::nullopt,
         [](Window& w) { return w.app.terminal.active == 2; }},
        {"Terminal find without a tab",
         Command::TerminalFind,
         Focus::Editor,
         terminal_on,
         false,
         {},
         {},
         {},
         std::nullopt,
         [](Window& w) { return !w.app.terminal.find; }},
    };
    run_cases(cases);
}

TEST(CommandExecutor, AComparisonThatFollowsItsFileEditsTheFile) {
    Window w;
    w.open("a = 1\n", fs::path("/tmp/a.py"));
    // Gives the file one step that can be undone. The comparison opened next must reach exactly
    // this step.
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "x"));
    ASSERT_EQ(w.text(0), "xa = 1\n");
    // It carries the same path as the first tab, and its right side has that tab's current text;
    // this ties the two together. The left side is "xa = 1" without a newline, six characters
    // long.
    editor::Document& diff = test::open_diff_document(w.app, "xa = 1", "xa = 1\n", fs::path("/tmp/a.py"));
    const editor::DiffView& view = diff.diff_tab->view;
    size_t diff_tab = *w.app.documents.active;

    EXPECT_TRUE(w.app.run_command(Command::Undo));
    EXPECT_EQ(w.text(0), "a = 1\n");
    // The edit lands in the other tab, but the comparison stays in front.
    EXPECT_EQ(w.app.documents.active, diff_tab);
    // The view follows the edit.
    EXPECT_EQ(view.right.text.to_string(), "a = 1\n");
    // The comparison remembers the version it last took over. Equal versions mean that it is up to
    // date and has not merely ended up with the same text.
    EXPECT_EQ(view.followed_version, w.app.documents.documents[0].version());

    // Folding and bookmarks stay with the comparison's own tab.
    EXPECT_TRUE(w.app.run_command(Command::Fold));
    EXPECT_TRUE(w.app.run_command(Command::ToggleBookmark));
    // The bookmark command was accepted, yet the file has no bookmark: it did not go through to
    // the file as Undo did.
    EXPECT_TRUE(w.app.documents.documents[0].bookmarks.empty());
    EXPECT_EQ(w.app.documents.active, diff_tab);

    // Its own selection: select all takes the whole left text, copy copies it.
    diff.diff_tab->view.left_selection = std::pair<uint64_t, uint64_t>(3, 1);
    EXPECT_TRUE(w.app.run_command(Command::Copy));
    // The selection was made backwards, from 3 to 1. Copy puts the ends in order and takes
    // characters 1 and 2 of "xa = 1", an "a" and a space.
    EXPECT_EQ(w.clipboard(), "a ");
    EXPECT_TRUE(w.app.run_command(Command::SelectAll));
    EXPECT_EQ(view.left_selection, (std::pair<uint64_t, uint64_t>(0, 6)));

    // Without the keys on its right side the tab keeps its commands.
    diff.diff_tab->view.left_selection.reset();
    // Redo would put the "x" back if it still reached the file. The return value is dropped, since
    // only the file's text matters here.
    diff.diff_tab->view.right_focused = false;
    (void)w.app.run_command(Command::Redo);
    EXPECT_EQ(w.text(0), "a = 1\n");
}

TEST(CommandExecutor, ThePaletteCommandTogglesAndLeavesOneArrow) {
    // The palette must work without any tab as well, so both windows go through the same steps.
    for (bool with_tab : {true, false}) {
        SCOPED_TRACE(with_tab);
        Window w;
        if (with_tab) w.open("a");
        // No folder is open, so nothing here can come from a list of files.
        ASSERT_FALSE(w.app.folder);
        // A leftover query, to see that the palette replaces it instead of adding its arrow to it.
        w.app.quick_open.query.text = "old";
        w.app.quick_open.query.caret = 3;
        EXPECT_TRUE(w.app.run_command(Command::ShowAllCommands));
        const TextField& query = w.app.quick_open.query;
        EXPECT_TRUE(w.app.quick_open.visible);
        EXPECT_EQ(w.app.focus, Focus::QuickOpen);
        // The arrow is what makes quick open list commands. The caret and the anchor both stand
        // behind it with nothing selected, so typing goes on after the arrow rather than
        // overwriting it.
        EXPECT_EQ(query.text, ">");
        EXPECT_EQ(query.caret, 1u);
        EXPECT_EQ(query.anchor, 1u);
        // Every palette command but those of the Git and terminal modules,
        // which are off.
        EXPECT_EQ(w.app.quick_open.command_rows.size(), palette_commands().size() - 24);
        // One undo step brings the old query back.
        EXPECT_TRUE(w.app.quick_open.query.undo());
        EXPECT_EQ(w.app.quick_open.query.text, "old");
        // The arrow must be back before the next call: the command closes quick open when the
        // palette is what it shows, and the old query is not the palette.
        ASSERT_TRUE(w.app.quick_open.query.redo());
        // Again: it closes.
        EXPECT_TRUE(w.app.run_command(Command::ShowAllCommands));
        EXPECT_FALSE(w.app.quick_open.visible);
        EXPECT_EQ(w.app.focus, Focus::Editor);
    }
}

TEST(CommandExecutor, CloseOtherAndAllTabsCloseThem) {
    Window w;
    w.open("a = 1\n", fs::path("/tmp/a.py"));
    // Only the id is kept, because the next open adds another tab and could leave a reference
    // dangling.
    const uint64_t kept = w.open("b = 1\n", fs::path("/tmp/b.py")).id;
    w.open("c = 1\n", fs::path("/tmp/c.py"));
    // The last opened tab is active by now. Moving to the middle one gives it a neighbour on each
    // side, so closing the others has to work in both directions.
    w.app.documents.active = 1;
    EXPECT_TRUE(w.app.run_command(Command::CloseOtherEditors));
    ASSERT_EQ(w.app.documents.documents.size(), 1u);
    EXPECT_EQ(w.app.documents.documents[0].id, kept);
    // None of these tabs was edited, so they close at once and no question has to be answered
    // first.
    EXPECT_TRUE(w.app.run_command(Command::CloseAllEditors));
    EXPECT_TRUE(w.app.documents.documents.empty());
}

TEST(CommandExecutor, GoToFileClosesQuickOpenUnlessItShowsThePalette) {
    Window w;
    w.open("a");
    // Go to File lists the folder's files: it needs a folder.
    const fs::path folder = fs::temp_directory_path() / ("zand-go-to-file-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    w.app.folder = folder;
    ASSERT_TRUE(w.app.run_command(Command::ShowAllCommands));
    // Quick open is visible but shows the palette, so the first call switches it to files and
    // empties the query. Only the second call, with files already listed, closes it.
    EXPECT_TRUE(w.app.run_command(Command::GoToFile));
    EXPECT_TRUE(w.app.quick_open.visible);
    EXPECT_EQ(w.app.quick_open.query.text, "");
    EXPECT_TRUE(w.app.run_command(Command::GoToFile));
    EXPECT_FALSE(w.app.quick_open.visible);
    fs::remove_all(folder);
}

// The same keys pressed with the focus in a terminal, in the file tree and in the editor.
// handle_shortcut_key returns true when the key was used up, also when it only starts a chord, and
// false when it should go on to whatever has the focus.
TEST(ShortcutDispatch, KeysByWhereTheyArePressed) {
    {
        SCOPED_TRACE("terminal");
        Window w;
        w.open("a");
        w.app.settings.terminal.enabled = true;
        give_terminal_tabs(w.app, 1);
        w.app.focus = Focus::Terminal;
        // With a folder, so that a search panel asked for would show.
        w.app.folder = "/srv/project";
        // Plain Ctrl keys belong to the program in the terminal. Ctrl+K in particular must not
        // start a chord there, which is why the pending chord is still empty after the three keys.
        EXPECT_FALSE(w.app.handle_shortcut_key(KeyChord::of_char(U'k', C)));
        EXPECT_FALSE(w.app.handle_shortcut_key(KeyChord::of_char(U'v', C)));
        EXPECT_FALSE(w.app.handle_shortcut_key(KeyChord::of_char(U'j', C)));
        EXPECT_TRUE(w.app.input_state.pending_chord.is_none());
        w.app.terminal.tabs[0].rows[0].text = "$ ls";
        w.app.terminal_select_all();
        // With Shift the key is a shortcut again, and it copies the terminal's selection. The tab
        // count and the list of pending opens show that it did not start another terminal instead.
        EXPECT_TRUE(w.app.handle_shortcut_key(KeyChord::of_char(U'c', C | S)));
        EXPECT_EQ(w.clipboard(), "$ ls");
        EXPECT_EQ(w.app.terminal.tabs.size(), 1u) << "no new terminal";
        EXPECT_TRUE(w.app.terminal.pending_opens.empty());
        // The terminal's own find field opens and takes the focus. The folder set above makes the
        // other outcome, the search panel, visible if it were chosen by mistake.
        EXPECT_TRUE(w.app.handle_shortcut_key(KeyChord::of_char(U'f', C | S)));
        EXPECT_TRUE(w.app.terminal.find);
        EXPECT_EQ(w.app.focus, Focus::TerminalFind);
        EXPECT_NE(w.app.sidebar.view, SidebarView::Search) << "no search panel";
        // Pressed from the find field, not from the terminal itself, and the panel stays in view.
        EXPECT_TRUE(w.app.handle_shortcut_key(KeyChord::of_char(U'`', C)));
        EXPECT_TRUE(w.app.terminal.visible);
    }
    {
        SCOPED_TRACE("tree");
        Window w;
        test_support::TempDir dir;
        // The temporary stream is closed at the end of the statement, and the file has to exist
        // before the tree reads the folder.
        std::ofstream(dir.path() / "f.txt") << "x";
        w.app.file_tree = *workspace::FileTree::create(dir.path().string());
        // The file is the only entry, so row 0 is the one that gets copied.
        workspace::tree_set_cursor(*w.app.file_tree, 0);
        w.app.focus = Focus::FileTree;
        EXPECT_TRUE(w.app.handle_shortcut_key(KeyChord::of_char(U'c', C)));
        EXPECT_EQ(w.shell.clipboard->file_list,
                  "file://" + (std::filesystem::canonical(dir.path()) / "f.txt").string());
    }
    {
        SCOPED_TRACE("editor");
        Window w;
        w.open("a");
        // Alone this key means nothing in the editor. The same key right after Ctrl+K is the
        // second half of a chord, and then it runs.
        EXPECT_FALSE(w.app.handle_shortcut_key(KeyChord::of_char(U'c', C | A)));
        EXPECT_TRUE(w.app.handle_shortcut_key(KeyChord::of_char(U'k', C)));
        EXPECT_TRUE(w.app.handle_shortcut_key(KeyChord::of_char(U'c', C | A)));
        EXPECT_EQ(w.notice(), "Copied path"); // copy path ran
        // Match case declines with the find bar closed, so the key goes on.
        EXPECT_FALSE(w.app.handle_shortcut_key(KeyChord::of_char(U'c', A)));
    }
}

TEST(ShortcutDispatch, TwoKeyChordNotices) {
    Window w;
    w.open("a = 1\nb = 2\n");
    w.press(U'k', C);
    EXPECT_EQ(w.notice(), "Ctrl+K was pressed. Press the second key…");
    // The prompt has no end time: it stays until the second key settles the chord.
    EXPECT_EQ(w.app.notices.info.expiry, std::nullopt);
    // A lone modifier keeps the chord pending.
    w.press(NamedKey::Control, C);
    EXPECT_FALSE(w.app.input_state.pending_chord.is_none());
    // No modifier is held now, so the helper first reports that Ctrl was let go. That change must
    // not end the chord either.
    w.press(U'x', 0);
    EXPECT_EQ(w.notice(), "Ctrl+K X isn’t assigned to any command");
    // The exact comparison works because the clock stands still unless a test moves it. Unlike the
    // prompt, this notice goes away by itself after four seconds.
    EXPECT_EQ(w.app.notices.info.expiry, monotonic_now() + std::chrono::seconds(4));
    // The text the second key types after its press is dropped, and only
    // that text.
    w.app.handle_window_event(ImeInput{ImeInput::Kind::Commit, "x", std::nullopt});
    EXPECT_EQ(w.text(0), "a = 1\nb = 2\n");
    // The second commit is typed normally at the caret, which is still at 0. This shows that the
    // dropping ended with the first commit and does not swallow later typing.
    w.app.handle_window_event(ImeInput{ImeInput::Kind::Commit, "y", std::nullopt});
    EXPECT_EQ(w.text(0), "ya = 1\nb = 2\n");

    // Esc abandons the chord and clears the slot.
    w.press(U'k', C);
    w.press(NamedKey::Escape, 0);
    EXPECT_FALSE(w.app.notices.info.text);
    EXPECT_TRUE(w.app.input_state.pending_chord.is_none());

    // The second key is looked up where the focus is then: format selection
    // only in the editor.
    w.press(U'k', C);
    // The focus moves between the two keys of one chord. Had the lookup used the place where
    // Ctrl+K was pressed, the command would have run here too.
    w.app.focus = Focus::QuickOpen;
    w.press(U'f', C);
    EXPECT_EQ(w.notice(), "Ctrl+K Ctrl+F isn’t assigned to any command");
    w.app.focus = Focus::Editor;
    w.press(U'k', C);
    w.press(U'f', C);
    // This notice comes from the format command itself, which found only a caret, so it proves
    // that the chord was recognised and the command ran.
    EXPECT_EQ(w.notice(), "Nothing selected");
}

TEST(ShortcutDispatch, AHeldKeyIsARepeatOnlyWhileItIsHandled) {
    Window w;
    w.open("a = 1\n", std::nullopt);
    // An unsaved change in a tab without a file, which gives quitting something to ask about.
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "b"));
    KeyEvent q;
    q.kind = KeyEvent::Kind::Character;
    q.text = "q";
    // A held Ctrl+Q asks once: its repeats neither answer nor, once the
    // question is cancelled, ask again.
    w.press(q, C);
    ASSERT_TRUE(w.app.dialog);
    std::string question = w.app.dialog->title;
    // From here on the same event is sent as the repeat of a key that is still held.
    q.repeat = true;
    w.press(q, C);
    // The question takes the keys while it is open, so a repeat could have counted as an answer.
    // Neither the title nor the quit flag may have changed.
    EXPECT_FALSE(w.app.quit_confirmed);
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, question);
    w.app.answer_dialog(1);
    // Cancelling ends the close that was under way, so the next repeat meets a window with no
    // dialog, just as the first press did. Only the repeat flag tells the two apart.
    w.app.continue_close(CloseAnswer::Cancel);
    w.press(q, C);
    EXPECT_FALSE(w.app.dialog);
    EXPECT_FALSE(w.app.quit_confirmed);
    // Once the key is handled, commands run by other means are no repeats.
    EXPECT_FALSE(w.app.input_state.key_repeat);
}

