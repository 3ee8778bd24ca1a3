// The built-in key bindings: the table's texts, its single build, what a
// chord means in each context, and typed shortcut text.

#include "zand-app/input/state/key_bindings.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <utility>
#include <vector>

using namespace zand::app;

namespace {

constexpr uint8_t C = CHORD_CTRL, S = CHORD_SHIFT, A = CHORD_ALT;
using Ctx = BindingContext;
using Kind = KeyLookup::Kind;

// The table fits in 16 KiB.
static_assert(sizeof(KeyBinding) * KEY_BINDING_COUNT < 16 * 1024);

// Turns a command list into its ids, each followed by a space, so that ids 3 and 7 give "3 7 ".
// Comparing the texts compares order as well as content, and a failure prints readable ids. An
// empty list gives an empty text.
std::string list_text(std::span<const Command> list) {
    std::string text;
    for (Command id : list)
        text += std::to_string(std::to_underlying(id)) + " ";
    return text;
}

TEST(KeyChords, NormalizeShortcutText) {
    // Plus signs and white space separate words and are dropped, and the words are joined in lower
    // case. "control+shift+p" splits into control, shift and p, the first becomes ctrl, and the
    // result is "ctrlshiftp". The replacement works on whole words, so "controls" stays as it is.
    // Text made of separators alone gives an empty result.
    const std::pair<std::string, std::string> cases[] = {
        {"Ctrl + Shift + P", "ctrlshiftp"},
        {"control+shift+p", "ctrlshiftp"},
        {"Ctrl+K Ctrl+W", "ctrlkctrlw"},
        {"CONTROL", "ctrl"},
        {"controls", "controls"},
        {"", ""},
        {" + + ", ""},
        // Unicode white space splits too; lower-casing is full.
        {"Ctrl\u3000\u00a0É\tÀ", "ctrléà"},
        {"Control\u2003Ö", "ctrlö"},
    };
    for (const auto& [text, expect] : cases)
        EXPECT_EQ(normalize_shortcut_text(text), expect) << text;
}

TEST(KeyBindings, TableTextsAndTooltips) {
    std::span<const KeyBinding> table = key_bindings();
    ASSERT_EQ(table.size(), KEY_BINDING_COUNT);
    EXPECT_EQ(default_key_bindings().size(), KEY_BINDING_COUNT);
    // Rows are picked by their place in the table, so a row inserted or removed above one of them
    // shifts these numbers and they must be changed with it. The picks cover two-key rows, a
    // second key without modifiers, a backslash, the keypad and a second chord with three
    // modifiers.
    EXPECT_EQ(binding_text(table[53]), "Ctrl+K Ctrl+F");
    EXPECT_EQ(binding_text(table[55]), "Ctrl+K M");
    EXPECT_EQ(binding_text(table[140]), "Ctrl+`");
    EXPECT_EQ(binding_text(table[75]), "Ctrl+Shift+\\");
    EXPECT_EQ(binding_text(table[145]), "Ctrl+NumPad+");
    EXPECT_EQ(binding_text(table[90]), "Ctrl+K Ctrl+Shift+Alt+C");

    // The commands that have no built-in key. The loop below holds this set to the table in both
    // directions: a command that gains a row must leave the set, and a new command without a row
    // must join it.
    std::set<Command> unbound = {Command::CloseOtherEditors,
                                 Command::CopyKeyPath,
                                 Command::DeleteAllLeft,
                                 Command::JoinLines,
                                 Command::ColumnSelectUp,
                                 Command::ColumnSelectDown,
                                 Command::ColumnSelectLeft,
                                 Command::ColumnSelectRight,
                                 Command::TransformToUppercase,
                                 Command::TransformToLowercase,
                                 Command::TransformToTitleCase,
                                 Command::SortLinesAscending,
                                 Command::SortLinesDescending,
                                 Command::IndentUsingSpaces,
                                 Command::IndentUsingTabs,
                                 Command::ConvertIndentationToSpaces,
                                 Command::ConvertIndentationToTabs,
                                 Command::DetectIndentationFromContent,
                                 Command::ChangeEndOfLineSequence,
                                 Command::FixAllProblems,
                                 Command::ThemeAuto,
                                 Command::ThemeLight,
                                 Command::ThemeDark,
                                 Command::ToggleEditorStickyScroll,
                                 Command::GitOpenChanges,
                                 Command::GitSwitchWorktree,
                                 Command::GitNewWorktree,
                                 Command::GitShowFileHistory,
                                 Command::GitToggleBlame,
                                 Command::TerminalRename};
    // Running over the numeric ids means that a newly added command is checked too, as long as
    // COMMAND_COUNT grows with the enum.
    for (unsigned id = 0; id < COMMAND_COUNT; ++id)
        EXPECT_EQ(first_binding(Command(id)) == nullptr, unbound.contains(Command(id))) << id;

    // A tooltip is the label, a tab and the text of the command's first row. A command without a
    // row gets the bare label with no tab, as the last check here shows.
    EXPECT_EQ(command_tooltip("Find Next", Command::FindNext), "Find Next\tF3");
    // The first row wins whatever its scope: copy shows the terminal's key.
    EXPECT_EQ(command_tooltip("Copy", Command::Copy), "Copy\tCtrl+Shift+C");
    // Zoom In also has a keypad row, Ctrl+NumPad+, at index 145. The tooltip shows Ctrl+= because
    // that row comes earlier in the table, so moving rows changes what users read.
    EXPECT_EQ(command_tooltip("Zoom In", Command::ZoomIn), "Zoom In\tCtrl+=");
    EXPECT_EQ(command_tooltip("Close Others", Command::CloseOtherEditors), "Close Others");
}

TEST(KeyBindings, ThreadsUsingTheTableFirstBuildItOnce) {
    // Run alone (as ctest does) no thread has built the table yet.
    EXPECT_LE(key_bindings_build_count(), 1u);
    // The vector has its full size before the threads start, and each thread writes its own slot,
    // so the slots need no lock. The index is captured by value because the loop goes on changing
    // it.
    std::vector<const KeyBinding*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = key_bindings().data(); });
    for (std::thread& t : threads)
        t.join();
    // The count is read after the joins. Exactly one build together with equal data pointers means
    // that all eight threads were given the same table, and none kept a second copy of its own.
    EXPECT_EQ(key_bindings_build_count(), 1u);
    for (const KeyBinding* data : seen)
        EXPECT_EQ(data, seen[0]);
}

TEST(KeyBindings, FocusGivesContext) {
    // The array is indexed by the numeric value of Focus: 5 to 9 are the search panel and 10 to 12
    // the terminal. Reordering the enum breaks the match, and a new value in the middle needs an
    // entry here at the same place. KeysPage is not among these results.
    const Ctx expect[] = {Ctx::Editor,      Ctx::Tree,        Ctx::FindBar,     Ctx::ReplaceField,
                          Ctx::Other,       Ctx::SearchPanel, Ctx::SearchPanel, Ctx::SearchPanel,
                          Ctx::SearchPanel, Ctx::SearchPanel, Ctx::Terminal,    Ctx::Terminal,
                          Ctx::Terminal,    Ctx::Other,       Ctx::Other,       Ctx::Other,
                          Ctx::Other,       Ctx::Other,       Ctx::Other,       Ctx::Other,
                          Ctx::Other};
    for (size_t focus = 0; focus < std::size(expect); ++focus)
        EXPECT_EQ(binding_context(Focus(focus)), expect[focus]) << focus;
}

TEST(KeyBindings, Lookup) {
    const KeyChord none = KeyChord::none();
    const KeyChord ctrl_k = KeyChord::of_char(U'k', C);
    auto ch = [](char32_t c, uint8_t mods) { return KeyChord::of_char(c, mods); };
    // One press to look up. The pending chord is the first half of a two-key shortcut that has
    // already been pressed, or none. Kind and commands together are the expected answer, since an
    // empty list occurs with NoMatch, Pending and Commands alike.
    struct Case {
        const char* what;
        KeyChord chord;
        KeyChord pending;
        Ctx context;
        Kind kind;
        std::vector<Command> commands;
    };
    // A two-key shortcut takes two lookups. Ctrl+K in the editor gives Pending; Ctrl+F looked up
    // with that chord pending then gives FormatSelection. An unknown second key, such as X, gives
    // Commands with an empty list and not NoMatch, so a caller can tell a chord that ended in
    // nothing from a key that was never a shortcut.
    const Case cases[] = {
        // The terminal keeps plain Ctrl keys; Ctrl+Shift and its own rows win.
        {"terminal Ctrl+K", ctrl_k, none, Ctx::Terminal, Kind::NoMatch, {}},
        {"terminal Ctrl+V", ch(U'v', C), none, Ctx::Terminal, Kind::NoMatch, {}},
        {"terminal Ctrl+J", ch(U'j', C), none, Ctx::Terminal, Kind::NoMatch, {}},
        {"terminal F4", KeyChord::of_f(4, 0), none, Ctx::Terminal, Kind::NoMatch, {}},
        {"terminal Ctrl+Shift+C", ch(U'c', C | S), none, Ctx::Terminal, Kind::Commands, {Command::Copy, Command::OpenInExternalTerminal}},
        {"terminal Ctrl+Shift+F", ch(U'f', C | S), none, Ctx::Terminal, Kind::Commands, {Command::TerminalFind}},
        {"terminal Ctrl+Shift+V", ch(U'v', C | S), none, Ctx::Terminal, Kind::Commands, {Command::Paste}},
        {"terminal Ctrl+Shift+W", ch(U'w', C | S), none, Ctx::Terminal, Kind::Commands, {Command::TerminalCloseTab, Command::CloseWindow}},
        {"terminal Ctrl+Shift+P", ch(U'p', C | S), none, Ctx::Terminal, Kind::Commands, {Command::ShowAllCommands}},
        {"terminal Ctrl+`", ch(U'`', C), none, Ctx::Terminal, Kind::Commands, {Command::ToggleTerminal}},
        {"terminal Ctrl+K M", ch(U'm', 0), ctrl_k, Ctx::Terminal, Kind::Commands, {}},
        {"tree Ctrl+C", ch(U'c', C), none, Ctx::Tree, Kind::Commands, {Command::Copy}},
        {"tree Ctrl+Alt+C", ch(U'c', C | A), none, Ctx::Tree, Kind::Commands, {Command::CopyPath}},
        {"tree Space", KeyChord::of_key(ChordKey::Space, 0), none, Ctx::Tree, Kind::Commands, {Command::OpenAndKeepFocus}},
        {"editor Ctrl+Alt+C", ch(U'c', C | A), none, Ctx::Editor, Kind::NoMatch, {}},
        {"editor Ctrl+K", ctrl_k, none, Ctx::Editor, Kind::Pending, {}},
        {"editor Ctrl+K Ctrl+Alt+C", ch(U'c', C | A), ctrl_k, Ctx::Editor, Kind::Commands, {Command::CopyPath}},
        {"editor Ctrl+K Ctrl+F", ch(U'f', C), ctrl_k, Ctx::Editor, Kind::Commands, {Command::FormatSelection}},
        {"editor Ctrl+K X", ch(U'x', 0), ctrl_k, Ctx::Editor, Kind::Commands, {}},
        // A pending chord looks at two-key rows only.
        {"editor Ctrl+K Ctrl+Z", ch(U'z', C), ctrl_k, Ctx::Editor, Kind::Commands, {}},
        {"editor Alt+C", ch(U'c', A), none, Ctx::Editor, Kind::Commands, {Command::ToggleCaseSensitive}},
        {"editor Ctrl+Shift+[", ch(U'[', C | S), none, Ctx::Editor, Kind::Commands, {Command::Fold}},
        {"editor Ctrl+Shift+V", ch(U'v', C | S), none, Ctx::Editor, Kind::Commands, {Command::TogglePreview}},
        {"editor Ctrl+Shift+F", ch(U'f', C | S), none, Ctx::Editor, Kind::Commands, {Command::FindInFiles}},
        {"editor Ctrl+Y", ch(U'y', C), none, Ctx::Editor, Kind::Commands, {Command::Redo}},
        {"editor Ctrl+NumPad+", KeyChord::of_numpad(U'+', C), none, Ctx::Editor, Kind::Commands, {Command::ZoomIn}},
        {"editor Ctrl++ off the keypad", ch(U'+', C), none, Ctx::Editor, Kind::NoMatch, {}},
        {"find Ctrl+Alt+Enter",
         KeyChord::of_key(ChordKey::Enter, C | A),
         none,
         Ctx::FindBar,
         Kind::Commands,
         {Command::ReplaceAll}},
        {"panel Ctrl+Alt+Enter",
         KeyChord::of_key(ChordKey::Enter, C | A),
         none,
         Ctx::SearchPanel,
         Kind::Commands,
         {Command::ReplaceAllInFiles}},
        {"panel Alt+C", ch(U'c', A), none, Ctx::SearchPanel, Kind::Commands, {Command::ToggleCaseSensitive}},
        {"other Alt+K", ch(U'k', A), none, Ctx::Other, Kind::NoMatch, {}},
        {"other Ctrl+Shift+P", ch(U'p', C | S), none, Ctx::Other, Kind::Commands, {Command::ShowAllCommands}},
        {"recorder Alt+K", ch(U'k', A), none, Ctx::KeysPage, Kind::Commands, {Command::RecordKeys}},
        {"recorder Ctrl+Shift+P", ch(U'p', C | S), none, Ctx::KeysPage, Kind::NoMatch, {}},
        {"recorder Ctrl+`", ch(U'`', C), none, Ctx::KeysPage, Kind::NoMatch, {}},
        {"recorder Ctrl+K", ctrl_k, none, Ctx::KeysPage, Kind::NoMatch, {}},
    };
    // Every case is looked up in the same built-in table with no state kept between them, so the
    // order of the cases does not matter. The label is printed on failure because the chord itself
    // would not read well.
    for (const Case& c : cases) {
        KeyLookup got = lookup_key_binding(key_bindings(), c.chord, c.pending, c.context);
        EXPECT_EQ(got.kind, c.kind) << c.what;
        // The lists are compared in order. Ctrl+Shift+W in the terminal must name TerminalCloseTab
        // before CloseWindow; the same two commands the other way round would fail.
        EXPECT_EQ(list_text(got.list()), list_text(c.commands)) << c.what;
    }
}

// Checks admission row by row, where the lookup test tries a few chords. Row 16 must be the Alt+K
// row of RecordKeys; adding a row above it means changing the number here. A second row admitted
// on that page would take its chord away from the recorder.
TEST(KeyBindings, OnlyAltKReachesTheRecorder) {
    std::span<const KeyBinding> table = key_bindings();
    for (size_t row = 0; row < table.size(); ++row)
        EXPECT_EQ(binding_admitted(table[row].when, table[row].key, table[row].command, Ctx::KeysPage),
                  row == 16)
            << row;
}

TEST(KeyBindings, NoKeyStartsTwoKeyRowsWhereItIsBoundAlone) {
    // Otherwise the one-key binding would hide the two-key rows for good.
    std::span<const KeyBinding> table = key_bindings();
    // The contexts are listed by hand. One added to the enum is not covered until it is added here
    // too.
    const Ctx contexts[] = {Ctx::Editor, Ctx::FindBar, Ctx::ReplaceField, Ctx::SearchPanel,
                            Ctx::Tree,   Ctx::Other,   Ctx::KeysPage,     Ctx::Terminal};
    size_t two_key_rows = 0;
    // Each two-key row is paired with the one-key rows that have the same first chord. For Ctrl+K
    // M that means any row bound to Ctrl+K alone. Such a pair is allowed in the table as long as
    // no single context admits both rows.
    for (const KeyBinding& first : table) {
        if (!first.is_two_key()) continue;
        ++two_key_rows;
        for (const KeyBinding& single : table) {
            // Pairs that cannot clash are skipped: another two-key row may share the first chord,
            // as the Ctrl+K rows do, and a different key has no bearing on this one.
            if (single.is_two_key() || !(single.key == first.key)) continue;
            // The test asks binding_admitted and does not compare the scopes themselves, because
            // admission depends on the key and the command as well as on the scope.
            for (Ctx context : contexts)
                EXPECT_FALSE(binding_admitted(first.when, first.key, first.command, context) &&
                             binding_admitted(single.when, single.key, single.command, context))
                    << binding_text(first) << " and " << binding_text(single) << " in " << int(context);
        }
    }
    // Without this the test would pass on a table with no two-key rows at all, where the inner
    // checks do not run.
    EXPECT_GT(two_key_rows, 0u);
}

} // namespace
