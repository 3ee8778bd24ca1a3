// Menu actions: the commands behind them, their labels, equality, and the
// formatter presets their payloads point into.

#include "zand-app/input/state/menu_action.h"

#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-syntax/language.h"
#include "zand-tools/formatter_presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace zand;
using namespace zand::app;
using T = MenuActionTag;

namespace {

// Checks menu actions against tables written out by hand: which command a tag runs, which label it
// shows, when two actions are equal, and which formatter presets the preset indices stand for.
// Labels depend on the current interface language, which is shared by the whole process, so this
// fixture sets English before each of its tests and puts the earlier language back afterwards. The
// equality and preset tests read no translated text and do without the fixture.
class MenuActions : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = i18n::current_ui_language();
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    }
    void TearDown() override { i18n::set_current_ui_language(saved); }
    i18n::UiLanguage saved{};
};

// Looks the text up in the language current at the time of the call, so expected labels have to be
// built inside a test body, after SetUp has run.
std::string msg(std::string_view id) {
    return i18n::format_message_current(id);
}

TEST_F(MenuActions, ExactlyTheTableOfActionsRunsACommand) {
    // The command each mapped action runs, by the command's own label id, so
    // that a wrong number shows as the wrong command.
    const std::map<int, std::string_view> COMMANDS = {
        {0, "cmd-new-file"},
        {2, "common-reveal-in-folder"},
        {3, "cmd-open-in-terminal"},
        {4, "cmd-find-in-folder"},
        {5, "cmd-copy-path"},
        {6, "cmd-copy-relative-path"},
        {7, "cmd-copy-reference"},
        {8, "cmd-rename-file"},
        {9, "cmd-delete-file"},
        {12, "cmd-close-tab"},
        {13, "cmd-close-other-tabs"},
        {17, "cmd-close-all-tabs"},
        {22, "cmd-open-folder"},
        {23, "cmd-close-folder"},
        {30, "cmd-cut"},
        {31, "cmd-copy"},
        {32, "cmd-paste"},
        {33, "cmd-go-to-definition"},
        {34, "cmd-find-references"},
        {35, "cmd-toggle-bookmark"},
        {36, "cmd-toggle-bookmark"},
        {37, "cmd-list-bookmarks"},
        {38, "cmd-format"},
        {39, "cmd-format-selection"},
        {40, "cmd-fix"},
        {49, "cmd-indent-using-spaces"},
        {50, "cmd-indent-using-tabs"},
        {52, "cmd-convert-indentation-to-spaces"},
        {53, "cmd-convert-indentation-to-tabs"},
        {54, "cmd-detect-indentation"},
        {73, "cmd-git-revert-change"},
        {102, "cmd-select-all"},
        {104, "cmd-find-in-terminal"},
        {105, "cmd-clear-terminal"},
        {106, "cmd-maximize-terminal"},
        {107, "cmd-new-terminal"},
        {108, "cmd-rename-terminal"},
        {109, "cmd-close-terminal"},
    };
    // A map silently drops a repeated key, so a tag listed twice would leave fewer than 38 entries
    // and stop the test here.
    ASSERT_EQ(COMMANDS.size(), 38u);
    // Walks the whole range of tags and not just the table, so an action that gains a command
    // without an entry above fails too.
    for (int tag = 0; tag < int(MENU_ACTION_COUNT); ++tag) {
        std::optional<Command> command = menu_item_command(T(tag));
        auto expected = COMMANDS.find(tag);
        if (expected == COMMANDS.end()) {
            EXPECT_FALSE(command) << "action " << tag;
            continue;
        }
        // Has to stop the test, because the next line reads through the optional.
        ASSERT_TRUE(command) << "action " << tag;
        EXPECT_EQ(command_message_id(*command), expected->second) << "action " << tag;
    }
    // Label ids alone can't tell all tags apart: 35 and 36 share one. These checks go by
    // enumerator instead, so they also catch a tag whose number has shifted.
    EXPECT_EQ(menu_item_command(T::AddBookmark), Command::ToggleBookmark);
    EXPECT_EQ(menu_item_command(T::TerminalFind), Command::TerminalFind);
    EXPECT_EQ(menu_item_command(T::TerminalRename), Command::TerminalRename);
    EXPECT_EQ(menu_item_command(T::CloseTab), Command::CloseEditor);
}

TEST_F(MenuActions, EveryPayloadFreeLabelIsACatalogueText) {
    // Catches a label id missing from the catalogue (formatting gives the id
    // back) or a row left empty by mistake.
    // Built per item, or (tab size 0, no table edit) out of range.
    const std::set<int> EMPTY = {19, 20, 21, 25, 26, 28, 51, 115};
    for (int tag = 0; tag < int(MENU_ACTION_COUNT); ++tag) {
        // Built without a payload, so actions that take an index or a byte are labelled from the
        // default value.
        std::string label = menu_action_label(MenuAction::of(T(tag)));
        if (EMPTY.contains(tag)) {
            EXPECT_EQ(label, "") << "action " << tag;
            // Skips the checks below, which demand a text that is not empty.
            continue;
        }
        EXPECT_FALSE(label.empty()) << "action " << tag;
        // An id that came back unformatted still carries its prefix, so finding one inside the
        // label reveals the missing entry.
        EXPECT_EQ(label.find("menu-"), std::string::npos) << label;
        EXPECT_EQ(label.find("cmd-"), std::string::npos) << label;
        EXPECT_EQ(label.find("git-"), std::string::npos) << label;
    }
}

TEST_F(MenuActions, LabelsByPayload) {
    // Most indexed actions are tried at both ends of their range: language 61 has a name and 62
    // gives an empty label, encodings end at 21, presets at 16, and tab sizes run from 1 to 8 with
    // 0 and 9 empty. For the log filters index 0 is the entry for all, while later ones have no
    // fixed text. Table edits must match exactly, so "Row" and "rows" give nothing.
    const struct {
        MenuAction action;
        // Owns its text, since msg() returns a temporary that a view would outlive.
        std::string label;
    } CASES[] = {
        {MenuAction::with_index(T::ChooseUiLanguage, 0), msg("settings-language-auto")},
        {MenuAction::with_index(T::ChooseUiLanguage, 1), "简体中文"},
        {MenuAction::with_index(T::ChooseUiLanguage, 2), "English"},
        {MenuAction::with_index(T::ChooseUiLanguage, 3), ""},
        {MenuAction::with_index(T::SetLanguage, 0), std::string(syntax::LANGUAGES[0].name)},
        {MenuAction::with_index(T::ToolLanguage, 61), std::string(syntax::LANGUAGES[61].name)},
        {MenuAction::with_index(T::SetLanguage, 62), ""},
        {MenuAction::of(T::SetPlainText), "Plain Text"},
        {MenuAction::with_index(T::ReopenWithEncoding, 0), "UTF-8"},
        {MenuAction::with_index(T::SaveWithEncoding, 21), msg("editor-encoding-windows-874")},
        {MenuAction::with_index(T::SaveWithEncoding, 22), ""},
        {MenuAction::with_index(T::ToolPreset, 0), "rustfmt"},
        {MenuAction::with_index(T::ToolPreset, 16), "Biome"},
        {MenuAction::with_index(T::ToolPreset, 17), ""},
        {MenuAction::with_index(T::TabSize, 0), ""},
        {MenuAction::with_index(T::TabSize, 1), "1"},
        {MenuAction::with_index(T::TabSize, 8), "8"},
        {MenuAction::with_index(T::TabSize, 9), ""},
        {MenuAction::with_byte(T::SetLineEnding, 0), "LF"},
        {MenuAction::with_byte(T::SetLineEnding, 1), "CRLF"},
        {MenuAction::with_byte(T::SetLineEnding, 2), "CR"},
        {MenuAction::with_byte(T::GitBranchesHeading, 1), msg("menu-git-remote-branches")},
        {MenuAction::with_byte(T::GitBranchesHeading, 0), msg("menu-git-local-branches")},
        {MenuAction::with_byte(T::CommitCheck, 1), msg("menu-commit-check")},
        {MenuAction::with_byte(T::CommitCheck, 0), msg("menu-commit-uncheck")},
        {MenuAction::with_byte(T::SearchResultReplace, 1), msg("cmd-replace-all")},
        {MenuAction::with_byte(T::SearchResultReplace, 0), msg("cmd-replace")},
        {MenuAction::with_index(T::LogBranchFilter, 0), msg("menu-log-all-branches")},
        {MenuAction::with_index(T::LogBranchFilter, 1), ""},
        {MenuAction::with_index(T::FormBaseBranch, 2), ""},
        {MenuAction::with_index(T::LogAuthorFilter, 0), msg("menu-log-all-authors")},
        {MenuAction::branch_op(BranchOp::Delete, 4), msg("git-branch-delete")},
        {MenuAction::stash_op(StashOpCode::Pop, 1), msg("git-stash-pop")},
        {MenuAction::stash_op(StashOpCode::Drop, 0), msg("git-stash-drop")},
        {MenuAction::table_edit("row"), msg("menu-table-insert-row-below")},
        {MenuAction::table_edit("delete"), msg("preview-table-delete")},
        {MenuAction::table_edit("Row"), ""},
        {MenuAction::table_edit("rows"), ""},
        {MenuAction::of(T::TerminalFind), msg("cmd-find")},
        {MenuAction::of(T::TerminalRename), msg("cmd-rename-file")},
        {MenuAction::of(T::CloseTab), msg("common-close")},
        {MenuAction::of(T::OpenSelected), msg("cmd-open-selected")},
    };
    // All rows share this one line, so the tag and the index are printed to tell which of them
    // failed.
    for (const auto& c : CASES)
        EXPECT_EQ(menu_action_label(c.action), c.label) << int(c.action.tag) << " " << c.action.index;
    // Two different tags may share a label; both are checked so that neither is left out when the
    // text changes.
    EXPECT_EQ(menu_action_label(MenuAction::of(T::GitNewBranch)), msg("git-branch-new-from"));
    EXPECT_EQ(menu_action_label(MenuAction::of(T::LogNewBranch)), msg("git-branch-new-from"));
}

TEST_F(MenuActions, LabelsFollowTheLanguageOnceCached) {
    std::string english = menu_action_label(MenuAction::of(T::NewFolder));
    // The English label has just been asked for, so a cache that ignored the language would hand
    // it back here. Switching back to English afterwards checks the opposite direction.
    i18n::set_current_ui_language(i18n::UiLanguage::ZhCN);
    std::string chinese = menu_action_label(MenuAction::of(T::NewFolder));
    EXPECT_EQ(chinese, i18n::format_message_current("menu-new-folder"));
    EXPECT_NE(chinese, english);
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    EXPECT_EQ(menu_action_label(MenuAction::of(T::NewFolder)), english);
}

// Codes 0, 3 and 6 have labels of their own, while 7, 9 and 255 fall back to the label of code 0.
// A code out of range therefore yields a usable text and not an empty one.
TEST_F(MenuActions, BranchOperationLabels) {
    EXPECT_EQ(branch_menu_label(0), msg("git-branch-checkout"));
    EXPECT_EQ(branch_menu_label(3), msg("git-branch-merge-into-current"));
    EXPECT_EQ(branch_menu_label(6), msg("git-branch-compare-with-current"));
    EXPECT_EQ(branch_menu_label(7), msg("git-branch-checkout"));
    EXPECT_EQ(branch_menu_label(9), msg("git-branch-checkout"));
    EXPECT_EQ(branch_menu_label(255), msg("git-branch-checkout"));
}

TEST(MenuActionEq, ComparesThePayloadTheTagCarries) {
    // The tag decides which fields count: Copy with a stray index of 3 still equals plain Copy,
    // while ShowTab 2 and SetLanguage 2 differ despite the same index. Branch operations compare
    // both the operation and the index. The last row passes the first 3 chars of "row-above", a
    // view equal to "row" at another address with no terminator after it, so the text must be
    // compared by length and content.
    const struct {
        MenuAction a, b;
        bool equal;
    } CASES[] = {
        {MenuAction::of(T::Copy), MenuAction::of(T::Cut), false},
        {MenuAction::of(T::Copy), MenuAction::of(T::Copy), true},
        // A payload-free action ignores stray payload fields.
        {MenuAction::of(T::Copy), MenuAction::with_index(T::Copy, 3), true},
        {MenuAction::with_byte(T::SetLineEnding, 1), MenuAction::with_byte(T::SetLineEnding, 2), false},
        {MenuAction::with_byte(T::SetLineEnding, 1), MenuAction::with_byte(T::SetLineEnding, 1), true},
        {MenuAction::with_index(T::ShowTab, 1), MenuAction::with_index(T::ShowTab, 2), false},
        {MenuAction::with_index(T::LogAuthorFilter, 0), MenuAction::with_index(T::LogAuthorFilter, 0), true},
        {MenuAction::with_index(T::ShowTab, 2), MenuAction::with_index(T::SetLanguage, 2), false},
        {MenuAction::branch_op(BranchOp::Merge, 2), MenuAction::branch_op(BranchOp::Merge, 2), true},
        {MenuAction::branch_op(BranchOp::Merge, 2), MenuAction::branch_op(BranchOp::Rebase, 2), false},
        {MenuAction::branch_op(BranchOp::Merge, 2), MenuAction::branch_op(BranchOp::Merge, 3), false},
        {MenuAction::stash_op(StashOpCode::Pop, 0), MenuAction::stash_op(StashOpCode::Drop, 0), false},
        {MenuAction::table_edit("row"), MenuAction::table_edit("Row"), false},
        {MenuAction::table_edit("row"), MenuAction::table_edit(std::string_view("row-above", 3)), true},
    };
    for (const auto& c : CASES) {
        EXPECT_EQ(c.a.eq(c.b), c.equal) << int(c.a.tag) << " vs " << int(c.b.tag);
        // Equality has to hold in both directions, so a rule that looked at the left side's fields
        // alone would show up here.
        EXPECT_EQ(c.b.eq(c.a), c.equal);
    }
}

// A ToolPreset action carries an index into this table, so moving an entry changes what existing
// indices mean. Names can't serve as keys: Ruff stands at 5 and 14, and Biome at 3 and 16.
TEST(FormatterPresets, NameRealLanguagesInTheirOrder) {
    const char* NAMES[] = {
        "rustfmt",     "gofmt",        "Prettier",    "Biome",  "Black", "Ruff",
        "ClangFormat", "swift-format", "SwiftFormat", "Taplo",  "shfmt", "google-java-format",
        "jq",          "xmllint",      "Ruff",        "ESLint", "Biome"};
    // Must hold before the loop, which uses one index for both arrays.
    ASSERT_EQ(std::size(NAMES), tools::FORMATTER_PRESET_COUNT);
    for (size_t i = 0; i < tools::FORMATTER_PRESET_COUNT; ++i) {
        const tools::FormatterPreset& preset = tools::FORMATTER_PRESETS[i];
        EXPECT_EQ(preset.name, NAMES[i]);
        // The entries from 14 on, Ruff, ESLint and Biome, fix code; those before them format it.
        // The task is what separates the two entries of the same name.
        EXPECT_EQ(preset.task, i >= 14 ? tools::FormatTask::Fix : tools::FormatTask::Format) << preset.name;
        // Without this an empty list would pass, as the loop below would have nothing to check.
        ASSERT_FALSE(preset.languages.empty());
        // Each id must be that of a known language, so a misspelt one fails here instead of
        // leaving a preset that matches no file of that language.
        for (std::string_view id : preset.languages)
            EXPECT_TRUE(
                std::ranges::any_of(syntax::LANGUAGES, [&](const syntax::Language& l) { return l.id == id; }))
                << preset.name << " names unknown language " << id;
    }
    EXPECT_EQ(tools::preset_program(tools::FORMATTER_PRESETS[0]), "rustfmt");
    EXPECT_EQ(tools::preset_program(tools::FORMATTER_PRESETS[1]), "gofmt");
    // XML has only a tool that is never picked automatically; JSON has more.
    EXPECT_EQ(tools::FORMATTER_PRESETS[13].tier, tools::PresetTier::Manual);
    // Index 13 is xmllint and index 2 is Prettier, so these lines break if the order above
    // changes.
    EXPECT_TRUE(tools::FORMATTER_PRESETS[13].serves("xml"));
    EXPECT_FALSE(tools::FORMATTER_PRESETS[2].serves("xml"));
}

} // namespace
