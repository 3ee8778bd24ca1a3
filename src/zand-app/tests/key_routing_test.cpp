// A window's keys and typed text on the in-memory shell: which taker a key
// reaches first (a tree drag, a dialog, a menu, the settings page, the Git
// form, the bindings, the focus), the shortcuts page's recorder, and where
// committed text goes.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/menu_fixture.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-editor/document_list.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using namespace zand::shell;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Window {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Window() { give_window(shell, app); }
    editor::Document& open(std::string content, std::optional<fs::path> path) {
        editor::Document& doc = open_document(app, content, std::move(path));
        app.relayout();
        return doc;
    }
    std::string text(size_t tab) {
        const editor::Document& doc = app.documents.documents[tab];
        return doc.text().slice_string(0, doc.text().len_chars());
    }
    // Presses (only) a key with these modifiers held.
    void press(const In& in) {
        if (std::optional<KeyEvent> k = begin_input(app, in)) app.handle_window_event(KeyInput{*k, false});
    }
    void type(std::string t) {
        app.handle_window_event(ImeInput{ImeInput::Kind::Commit, std::move(t), std::nullopt});
    }
    void open_dialog(bool check_box) {
        ConfirmDialog d;
        d.title = "Really?";
        d.buttons = {{"Yes", DIALOG_KEY_ENTER, true}, {"No", DIALOG_KEY_ESCAPE, false}};
        if (check_box) d.check_label = "Don't ask again";
        d.on_answer = [](uint64_t, uint8_t) { return std::optional<UserEvent>(); };
        ASSERT_TRUE(app.open_dialog(std::move(d)));
    }
};

// What may stand between a key and the bindings.
enum class Layer { None, Dialog, Menu, SettingsPage, GitForm };

void raise(Window& w, Layer layer) {
    switch (layer) {
    case Layer::None:
        break;
    case Layer::Dialog:
        w.open_dialog(true);
        break;
    case Layer::Menu:
        w.app.frame.context_menu_open = true;
        break;
    case Layer::SettingsPage:
        w.app.frame.settings_page_open = true;
        w.app.focus = Focus::SettingsPage;
        break;
    case Layer::GitForm:
        w.app.git_form.emplace();
        break;
    }
}

TEST(KeyPipeline, ModifierKeysAloneKeepTheEditorHint) {
    struct Case {
        In key;
        bool keeps;
    };
    const Case cases[] = {
        {key(NamedKey::Shift), true}, {key(NamedKey::Control), true},   {key(NamedKey::Alt), true},
        {key(NamedKey::Super), true}, {key(NamedKey::Escape), false},   {key(NamedKey::ArrowDown), false},
        {chr('a', 0), false},         {key(NamedKey::CapsLock), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keeps) + " case " + std::to_string(&c - cases));
        Window w;
        w.open("hello\n", fs::path("/tmp/hint.txt"));
        w.app.show_editor_hint("a hint");
        ASSERT_TRUE(w.app.notices.hint.text);
        w.press(c.key);
        bool kept = w.app.notices.hint.text && !w.app.notices.hint.closing;
        EXPECT_EQ(kept, c.keeps);
    }
}

TEST(KeyPipeline, KeyReleasesAndMadeUpKeysChangeNothing) {
    Window w;
    w.app.frame.context_menu_open = true;
    w.app.needs_redraw = false;
    Instant blink = w.app.caret_blink_start;
    w.shell.clock->advance(1s);
    KeyEvent k;
    k.kind = KeyEvent::Kind::Named;
    k.named = NamedKey::Escape;
    w.app.handle_window_event(KeyInput{k, true});
    k.pressed = false;
    w.app.handle_window_event(KeyInput{k, false});
    EXPECT_FALSE(w.app.needs_redraw);
    EXPECT_EQ(w.app.caret_blink_start, blink);
}

TEST(KeyPipeline, EscapeDuringATreeDragOnlyEndsTheDrag) {
    for (Layer layer : {Layer::None, Layer::Dialog, Layer::Menu, Layer::SettingsPage}) {
        SCOPED_TRACE(int(layer));
        Window w;
        raise(w, layer);
        w.app.input_state.tree_press = TreePress{"/p/a", {"/p/a"}, true, std::nullopt, false, {}};
        w.press(key(NamedKey::Escape));
        EXPECT_FALSE(w.app.input_state.tree_press);
        EXPECT_EQ(w.app.dialog.has_value(), layer == Layer::Dialog);
        EXPECT_EQ(w.app.frame.context_menu_open, layer == Layer::Menu);
        EXPECT_EQ(w.app.frame.settings_page_open, layer == Layer::SettingsPage);
    }
    // Before the drag starts, Escape is an ordinary key: the dialog takes it.
    Window w;
    w.open_dialog(false);
    w.app.input_state.tree_press = TreePress{"/p/a", {"/p/a"}, false, std::nullopt, false, {}};
    w.press(key(NamedKey::Escape));
    EXPECT_FALSE(w.app.dialog);
    EXPECT_TRUE(w.app.input_state.tree_press);
}

// Ctrl+S saves a file only where nothing stands before the bindings; the
// layer in front gets the key instead.
TEST(KeyPipeline, AnOpenLayerTakesKeysBeforeTheShortcuts) {
    struct Case {
        Layer layer;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {Layer::None, {}},         {Layer::Dialog, {}},  {Layer::Menu, {}},
        {Layer::SettingsPage, {}}, {Layer::GitForm, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.layer));
        test_support::TempDir dir;
        Window w;
        w.open("text\n", dir / "a.txt");
        raise(w, c.layer);
        w.press(chr('s', C));
        EXPECT_EQ(fs::exists(dir / "a.txt"), c.layer == Layer::None);
    }
}

TEST(KeyPipeline, TheDialogTakesSpaceAndTheTextOfItsKeys) {
    Window w;
    w.open("", fs::path("/tmp/d.txt"));
    w.open_dialog(true);
    send_input(w.app, key(NamedKey::Space));
    EXPECT_TRUE(w.app.dialog->check_state);
    // A plain letter answers nothing and types nothing behind the dialog.
    send_input(w.app, chr('y', 0));
    w.type("y");
    EXPECT_TRUE(w.app.dialog);
    EXPECT_EQ(w.text(0), "");
    send_input(w.app, key(NamedKey::Space));
    EXPECT_FALSE(w.app.dialog->check_state);
}

TEST(KeyPipeline, AnOpenMenuTakesEveryKeyAndItsText) {
    Window w;
    w.open("", fs::path("/tmp/m.txt"));
    open_test_menu(w.app, {menu_item("a", 1), menu_item("b", 2)});
    // A letter and its text go nowhere, not even into the menu.
    w.press(chr('x', 0));
    w.type("x");
    EXPECT_EQ(w.text(0), "");
    ASSERT_TRUE(w.app.context_menu);
    EXPECT_EQ(w.app.context_menu->popup.levels[0].highlight, std::nullopt);
    // A shortcut does not run either; Down moves in the menu.
    w.press(chr('p', C | S));
    EXPECT_FALSE(w.app.quick_open.visible);
    w.press(key(shell::NamedKey::ArrowDown));
    EXPECT_EQ(w.app.context_menu->popup.levels[0].highlight, 0u);
    w.press(key(shell::NamedKey::Escape));
    EXPECT_FALSE(w.app.context_menu);
    EXPECT_FALSE(w.app.frame.context_menu_open);
}

// A shortcut whose key also brings text (a character without a control
// form, as Ctrl+Alt+- does) types nothing; a shortcut whose text never
// comes leaves the next typed key alone, and so does other text committed
// without a key (an input method's).
TEST(KeyPipeline, AShortcutsOwnTextIsNotTyped) {
    Window w;
    w.open("", fs::path("/tmp/s.txt"));
    w.press(chr('-', C | A));
    w.type("-");
    EXPECT_EQ(w.text(0), "");
    w.press(chr('k', C | A));
    w.press(chr('a', 0));
    w.type("a");
    EXPECT_EQ(w.text(0), "a");
    w.press(chr('-', C | A));
    w.type("xy");
    EXPECT_EQ(w.text(0), "axy");
}

TEST(KeyPipeline, AShortcutCommitsATerminalTabRenameFromElsewhere) {
    for (Focus focus : {Focus::Editor, Focus::FileTree, Focus::TerminalTabRename}) {
        SCOPED_TRACE(int(focus));
        Window w;
        give_terminal_tabs(w.app, 1);
        w.app.terminal.visible = true;
        w.app.start_terminal_tab_rename(0);
        w.app.terminal.rename->second.text = "build";
        w.app.focus = focus;
        w.press(chr('p', C | S));
        ASSERT_TRUE(w.app.quick_open.visible);
        EXPECT_EQ(w.app.terminal.rename.has_value(), focus == Focus::TerminalTabRename);
        EXPECT_EQ(w.app.terminal.tabs[0].custom_name, focus == Focus::TerminalTabRename ? "" : "build");
    }
}

TEST(KeyPipeline, EachFocusHandsAnUnboundKeyToItsHandler) {
    struct Case {
        Focus focus;
        std::string call;
    };
    // Arrow Left (named key 10) is bound nowhere.
    const Case cases[] = {
        // The find bar's and the Git views' fields edit their own text.
        {Focus::FindField, ""},
        {Focus::ReplaceField, ""},
        {Focus::Prompt, ""},
        // The search panel's fields edit their own text, and its list acts
        // on its selection (tests/search_panel_test.cpp).
        {Focus::SearchQuery, ""},
        {Focus::SearchExclude, ""},
        {Focus::SearchResults, ""},
        {Focus::Terminal, ""},          // the terminal's own bytes, checked below
        {Focus::TerminalFind, ""},      // the find bar's field (terminal_find_test.cpp)
        {Focus::TerminalTabRename, ""}, // the rename field's own text (terminal_tab_strip_test.cpp)
        {Focus::SettingsField, ""},
        {Focus::SettingsPage, ""},
        {Focus::ShortcutsSearch, ""},
        {Focus::GitPanelField, ""},
        {Focus::GitChangeList, ""}, // the change list's keys (commit_list_test.cpp)
        {Focus::HistoryFilter, ""},
        {Focus::GitCreateForm, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.focus));
        Window w;
        w.app.focus = c.focus;
        if (c.focus == Focus::Terminal) {
            give_terminal_tabs(w.app, 1);
            connect_fake_helper(w.app);
        }
        w.press(key(NamedKey::ArrowLeft));
        if (c.focus == Focus::Terminal) { EXPECT_EQ(sent_input(w.app), "\x1b[D"); }
    }
}

// ---- The settings page and the shortcuts page's recorder.

struct KeysPage : Window {
    KeysPage() {
        app.frame.settings_page_open = true;
        app.focus = Focus::ShortcutsSearch;
    }
    const std::string& search() const { return app.keys_page.search.text; }
};

TEST(SettingsKeys, RecordingWritesChordLabelsIntoTheSearch) {
    KeysPage p;
    p.app.keys_page.search.text = "save";
    p.app.keys_page.search.caret = p.app.keys_page.search.anchor = 4;
    p.app.keys_page.keys_list_selection = 5;
    p.press(chr('k', A));
    ASSERT_TRUE(p.app.keys_page.key_recording);
    EXPECT_EQ(p.search(), "");
    EXPECT_EQ(p.app.keys_page.keys_list_selection, 0u);

    p.press(chr('k', C));
    EXPECT_EQ(p.search(), "Ctrl+K");
    p.app.keys_page.keys_list_selection = 3;
    p.press(chr('s', C));
    EXPECT_EQ(p.search(), "Ctrl+K Ctrl+S");
    EXPECT_EQ(p.app.keys_page.search.caret, p.search().size());
    EXPECT_EQ(p.app.keys_page.search.anchor, p.search().size());
    EXPECT_EQ(p.app.keys_page.keys_list_selection, 0u);
    // A third chord starts over; Escape with a modifier is a chord too.
    p.press(key(NamedKey::Escape, S));
    EXPECT_EQ(p.search(), "Shift+Esc");
    // No shortcut ran meanwhile, nor did the page close.
    EXPECT_FALSE(p.app.quick_open.visible);
    EXPECT_TRUE(p.app.frame.settings_page_open);

    // Plain Escape ends recording and keeps the text.
    p.press(key(NamedKey::Escape));
    EXPECT_FALSE(p.app.keys_page.key_recording);
    EXPECT_EQ(p.search(), "Shift+Esc");
    EXPECT_TRUE(p.app.frame.settings_page_open);
    // Alt+K again turns it on and starts from an empty field.
    p.press(chr('k', A));
    EXPECT_TRUE(p.app.keys_page.key_recording);
    EXPECT_EQ(p.search(), "");
}

TEST(SettingsKeys, EscapeEmptiesTheSearchThenClosesThePage) {
    KeysPage p;
    p.app.keys_page.search.text = "Ctrl+K";
    p.app.keys_page.recorded_chord = true;
    p.app.keys_page.keys_list_selection = 4;
    p.press(key(NamedKey::Escape));
    EXPECT_EQ(p.search(), "");
    EXPECT_FALSE(p.app.keys_page.recorded_chord);
    EXPECT_EQ(p.app.keys_page.keys_list_selection, 0u);
    EXPECT_TRUE(p.app.frame.settings_page_open);
    p.press(key(NamedKey::Escape));
    EXPECT_FALSE(p.app.frame.settings_page_open);
}

TEST(SettingsKeys, KeysByFocus) {
    using Row = SettingsRowId;
    // What the key left: the page open on a row with a focus, or closed.
    struct After {
        bool open = true;
        Row row = Row::ThemeMode;
        Focus focus = Focus::SettingsPage;
        config::ThemeMode mode = config::ThemeMode::Auto;
    };
    struct Case {
        Focus focus;
        In key;
        After after;
        std::vector<std::string> calls = {};
    };
    const After closed{.open = false, .focus = Focus::Editor};
    const Case cases[] = {
        // Enter commits and Escape ends the edit: settings_fields_test.cpp.
        {Focus::ShortcutsSearch, key(NamedKey::Tab, S), {.row = Row::TerminalModule}},
        {Focus::ShortcutsSearch,
         key(NamedKey::Tab),
         {.row = Row::KeySearch, .focus = Focus::ShortcutsSearch}},
        {Focus::ShortcutsSearch,
         key(NamedKey::ArrowDown),
         {.row = Row::KeySearch, .focus = Focus::ShortcutsSearch}},
        {Focus::ShortcutsSearch,
         key(NamedKey::ArrowUp),
         {.row = Row::KeySearch, .focus = Focus::ShortcutsSearch}},
        {Focus::ShortcutsSearch, chr('w', C), closed},
        {Focus::SettingsField, key(NamedKey::Enter), {.row = Row::EditorFont, .focus = Focus::SettingsField}},
        {Focus::SettingsField, key(NamedKey::Tab, S), {.row = Row::DarkTheme}},
        {Focus::SettingsField,
         key(NamedKey::Escape),
         {.row = Row::EditorFont, .focus = Focus::SettingsField}},
        {Focus::SettingsField, chr(',', C), closed},
        {Focus::SettingsPage, key(NamedKey::Space), {.mode = config::ThemeMode::Light}},
        {Focus::SettingsPage, key(NamedKey::Tab), {.row = Row::InterfaceLanguage}},
        {Focus::SettingsPage, key(NamedKey::ArrowUp), {}},
        {Focus::SettingsPage, key(NamedKey::ArrowRight), {.mode = config::ThemeMode::Light}},
        {Focus::SettingsPage, key(NamedKey::Escape), closed},
        {Focus::SettingsPage, chr('w', C), closed},
        {Focus::SettingsPage, chr('q', 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.focus) << " case " << (&c - cases));
        Window w;
        w.app.open_settings_page();
        w.app.focus = c.focus;
        w.app.settings_page.focused_row.id = c.focus == Focus::ShortcutsSearch ? Row::KeySearch
                                             : c.focus == Focus::SettingsField ? Row::EditorFont
                                                                               : Row::ThemeMode;
        w.press(c.key);
        EXPECT_EQ(w.app.frame.settings_page_open, c.after.open);
        if (c.after.open) { EXPECT_EQ(w.app.settings_page.focused_row.id, c.after.row); }
        EXPECT_EQ(w.app.focus, c.after.focus);
        EXPECT_EQ(w.app.theme_mode, c.after.mode);
    }
    // Down and Up scroll the shortcut list by a line, never above its top.
    Window w;
    w.app.frame.settings_page_open = true;
    w.app.layout.window = {0, 0, 1280, 820};
    w.app.settings_page.focused_row = SettingsRow{SettingsRowId::KeySearch};
    w.app.focus = Focus::ShortcutsSearch;
    w.press(key(NamedKey::ArrowDown));
    EXPECT_FLOAT_EQ(w.app.settings_page.scroll, 34);
    w.press(key(NamedKey::ArrowUp));
    w.press(key(NamedKey::ArrowUp));
    EXPECT_FLOAT_EQ(w.app.settings_page.scroll, 0);
    // Ctrl+V pastes into the search field.
    w.shell.clipboard->content = ClipboardBytes{"Ctrl", false};
    w.press(chr('v', C));
    EXPECT_EQ(w.app.keys_page.search.text, "Ctrl");
}

// ---- Typed text.

TEST(TypedText, GoesWhereTheFocusIs) {
    struct Case {
        Focus focus;
        bool prompt_open;
        bool name_edit_open;
        // Which field ends up with the text: "prompt", "name", "query", ""
        // for none.
        std::string field;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {Focus::FileTree, true, true, "", {}},
        {Focus::SearchResults, false, false, "", {}},
        {Focus::SettingsPage, false, false, "", {}},
        {Focus::GitChangeList, false, false, "", {}},
        {Focus::Terminal, false, false, "", {}}, // typed into the terminal, checked below
        {Focus::Prompt, false, false, "", {}},
        {Focus::Prompt, true, true, "prompt", {}},
        {Focus::Prompt, false, true, "name", {}},
        {Focus::SearchQuery, false, false, "query", {}},
        // A focus whose field is not open yet drops the text.
        {Focus::FindField, false, false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.focus) << " case " << (&c - cases));
        Window w;
        w.open("", fs::path("/tmp/t.txt"));
        w.app.focus = c.focus;
        if (c.prompt_open) w.app.prompt_field.emplace();
        if (c.name_edit_open) w.app.tree_view.name_edit.emplace();
        w.app.input_state.preedit_editor = "x";
        w.app.input_state.preedit_field = "y";
        w.app.needs_redraw = false;
        if (c.focus == Focus::Terminal) {
            give_terminal_tabs(w.app, 1);
            connect_fake_helper(w.app);
        }
        w.type("é");
        if (c.focus == Focus::Terminal) { EXPECT_EQ(sent_input(w.app), "é"); }
        EXPECT_TRUE(w.app.needs_redraw);
        EXPECT_EQ(w.app.input_state.preedit_editor, "");
        EXPECT_EQ(w.app.input_state.preedit_field, "");
        EXPECT_EQ(w.text(0), "");
        std::string prompt = w.app.prompt_field ? w.app.prompt_field->text : "";
        std::string name = w.app.tree_view.name_edit ? w.app.tree_view.name_edit->text : "";
        EXPECT_EQ(prompt, c.field == "prompt" ? "é" : "");
        EXPECT_EQ(name, c.field == "name" ? "é" : "");
        EXPECT_EQ(w.app.search_fields.query.text, c.field == "query" ? "é" : "");
        // Only the query reacts live, with a search: none starts here, as
        // the query is not empty.
    }
}

TEST(TypedText, ThePreeditGoesToTheCaretOrTheField) {
    for (Focus focus : {Focus::Editor, Focus::Terminal, Focus::SearchQuery, Focus::QuickOpen}) {
        SCOPED_TRACE(int(focus));
        Window w;
        w.app.focus = focus;
        w.app.handle_window_event(ImeInput{ImeInput::Kind::Preedit, "かな", std::pair<size_t, size_t>(0, 3)});
        bool at_caret = focus == Focus::Editor || focus == Focus::Terminal;
        EXPECT_EQ(w.app.input_state.preedit_editor, at_caret ? "かな" : "");
        EXPECT_EQ(w.app.input_state.preedit_field, at_caret ? "" : "かな");
        w.app.handle_window_event(ImeInput{ImeInput::Kind::Disabled, "", std::nullopt});
        EXPECT_EQ(w.app.input_state.preedit_editor + w.app.input_state.preedit_field, "");
    }
}

TEST(TypedText, AComparisonOfAWorkTreeFileEditsTheFileAndStaysInFront) {
    Window w;
    w.open("a = 1\n", fs::path("/tmp/a.py"));
    editor::Document& diff = open_diff_document(w.app, "a = 1\n", "a = 1\n", fs::path("/tmp/a.py"));
    w.app.relayout();
    const editor::DiffView& view = diff.diff_tab->view;
    w.type("x");
    EXPECT_EQ(w.text(0), "xa = 1\n");
    EXPECT_EQ(w.text(1), "");
    EXPECT_EQ(w.app.documents.active, 1u);
    // The view follows at once: one changed line.
    EXPECT_EQ(view.right.text.to_string(), "xa = 1\n");
    EXPECT_EQ(view.hunks.size(), 1u);

    // A comparison whose file is not open takes no text at all.
    diff.diff_tab->view.right.path = fs::path("/tmp/b.py");
    w.type("y");
    EXPECT_EQ(w.text(0), "xa = 1\n");
    EXPECT_EQ(w.text(1), "");
    EXPECT_EQ(w.app.documents.documents.size(), 2u);
}

TEST(TypedText, TheSearchWaitsForAPauseUnlessTheQueryWasEmptied) {
    Window w;
    w.app.folder = "/srv/project";
    const std::optional<workspace::SearchQuery>& searched = w.app.search_panel.results->query;
    w.app.focus = Focus::SearchQuery;
    w.type("ab");
    ASSERT_TRUE(w.app.search_restart.search_deadline);
    EXPECT_EQ(*w.app.search_restart.search_deadline, monotonic_now() + 300ms);
    EXPECT_FALSE(searched);

    // Typing into another search field moves the deadline on.
    w.shell.clock->advance(100ms);
    w.app.focus = Focus::SearchInclude;
    w.type("*.rs");
    EXPECT_EQ(*w.app.search_restart.search_deadline, monotonic_now() + 300ms);

    // Emptying the query itself restarts at once.
    w.app.focus = Focus::SearchQuery;
    w.app.search_fields.query.select_all();
    send_input(w.app, key(NamedKey::Backspace));
    EXPECT_EQ(w.app.search_fields.query.text, "");
    ASSERT_TRUE(searched);
    EXPECT_EQ(searched->include, "*.rs");
    EXPECT_FALSE(w.app.search_restart.search_deadline);
}

TEST(TypedText, ARefusedTextRunsNoReactionYetShowsTheCaret) {
    Window w;
    w.app.frame.settings_page_open = true;
    w.app.focus = Focus::ShortcutsSearch;
    w.app.keys_page.recorded_chord = true;
    w.app.keys_page.keys_list_selection = 2;
    w.app.caret_visible = false;
    w.shell.clock->advance(1s);
    w.type("\x01\x02");
    EXPECT_EQ(w.app.live_reactions, 0u);
    EXPECT_TRUE(w.app.keys_page.recorded_chord);
    EXPECT_TRUE(w.app.caret_visible);
    EXPECT_EQ(w.app.caret_blink_start, monotonic_now());
    // Accepted text runs the reaction: a search by name from the top.
    w.type("sa");
    EXPECT_EQ(w.app.keys_page.search.text, "sa");
    EXPECT_FALSE(w.app.keys_page.recorded_chord);
    EXPECT_EQ(w.app.keys_page.keys_list_selection, 0u);
}

} // namespace
