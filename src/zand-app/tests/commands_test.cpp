// The command table: labels through the catalogues, the fixed English names
// and the order of the Keyboard Shortcuts page.

#include "zand-app/input/commands.h"
#include "zand-i18n/ui_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

// Switches the UI language while it lives.
class UiLanguageScope {
  public:
    explicit UiLanguageScope(i18n::UiLanguage language) : m_saved(i18n::current_ui_language()) {
        i18n::set_current_ui_language(language);
    }
    ~UiLanguageScope() { i18n::set_current_ui_language(m_saved); }

  private:
    i18n::UiLanguage m_saved;
};

struct CommandText {
    unsigned id;
    std::string_view label;
    std::string_view english_name;
};

// Every command's en-US label and English name, as the table of commands
// gives them.
constexpr CommandText COMMAND_TEXTS[] = {
    {0, "Show All Commands", "Show All Commands"},
    {1, "Go to File…", "Go to File"},
    {2, "Go to Symbol in File…", "Go to Symbol in Editor"},
    {3, "Go to Line…", "Go to Line"},
    {4, "Go to Definition", "Go to Definition"},
    {5, "Find References", "Find All References"},
    {6, "Back", "Go Back"},
    {7, "Forward", "Go Forward"},
    {8, "Settings", "Settings"},
    {9, "Keyboard Shortcuts", "Keyboard Shortcuts"},
    {10, "Record Keys", "Record Keys"},
    {11, "New File", "New File"},
    {12, "New Window", "New Window"},
    {13, "Open…", "Open"},
    {14, "Open Folder…", "Open Folder"},
    {15, "Save", "Save"},
    {16, "Save As…", "Save As"},
    {17, "Close Tab", "Close Editor"},
    {18, "Close Other Tabs", "Close Other Editors"},
    {19, "Close All Tabs", "Close All Editors"},
    {20, "Reopen Closed Tab", "Reopen Closed Editor"},
    {21, "Next Tab", "Open Next Editor"},
    {22, "Previous Tab", "Open Previous Editor"},
    {23, "Close Folder", "Close Folder"},
    {24, "Close Window", "Close Window"},
    {25, "Copy Path", "Copy Path"},
    {26, "Copy Relative Path", "Copy Relative Path"},
    {27, "Copy Code Reference", "Copy Reference"},
    {28, "Copy Code Reference (Absolute Path)", "Copy Absolute Reference"},
    {29, "Show in Folder", "Reveal in File Explorer"},
    {30, "Copy Path of Current File", "Copy Path of Active File"},
    {31, "Copy Key Path", "Copy Key Path"},
    {32, "Show Current File in Folder", "Reveal Active File"},
    {33, "Open in External Terminal", "Open in External Terminal"},
    {34, "Quit", "Quit"},
    {35, "Undo", "Undo"},
    {36, "Redo", "Redo"},
    {37, "Cut", "Cut"},
    {38, "Copy", "Copy"},
    {39, "Paste", "Paste"},
    {40, "Select All", "Select All"},
    {41, "Toggle Line Comment", "Toggle Line Comment"},
    {42, "Delete Line", "Delete Line"},
    {43, "Delete to Line Start", "Delete All Left"},
    {44, "Indent Line", "Indent Line"},
    {45, "Outdent Line", "Outdent Line"},
    {46, "Move Line Up", "Move Line Up"},
    {47, "Move Line Down", "Move Line Down"},
    {48, "Copy Line Up", "Copy Line Up"},
    {49, "Copy Line Down", "Copy Line Down"},
    {50, "Join Lines", "Join Lines"},
    {51, "Expand Selection", "Expand Selection"},
    {52, "Shrink Selection", "Shrink Selection"},
    {53, "Add Cursor Above", "Add Cursor Above"},
    {54, "Add Cursor Below", "Add Cursor Below"},
    {55, "Add Selection to Next Match", "Add Selection to Next Find Match"},
    {56, "Move Last Selection to Next Match", "Move Last Selection to Next Find Match"},
    {57, "Select All Occurrences", "Select All Occurrences of Find Match"},
    {58, "Keep Only Primary Cursor", "Remove Secondary Cursors"},
    {59, "Add Cursors to Line Ends", "Add Cursors to Line Ends"},
    {60, "Undo Cursor Change", "Cursor Undo"},
    {61, "Redo Cursor Change", "Cursor Redo"},
    {62, "Column Select: Up", "Column Select Up"},
    {63, "Column Select: Down", "Column Select Down"},
    {64, "Column Select: Left", "Column Select Left"},
    {65, "Column Select: Right", "Column Select Right"},
    {66, "Go to Bracket", "Go to Bracket"},
    {67, "Transform to Uppercase", "Transform to Uppercase"},
    {68, "Transform to Lowercase", "Transform to Lowercase"},
    {69, "Transform to Title Case", "Transform to Title Case"},
    {70, "Sort Lines Ascending", "Sort Lines Ascending"},
    {71, "Sort Lines Descending", "Sort Lines Descending"},
    {72, "Trim Trailing Whitespace", "Trim Trailing Whitespace"},
    {73, "Indent Using Spaces", "Indent Using Spaces"},
    {74, "Indent Using Tabs", "Indent Using Tabs"},
    {75, "Convert Indentation to Spaces", "Convert Indentation to Spaces"},
    {76, "Convert Indentation to Tabs", "Convert Indentation to Tabs"},
    {77, "Detect Indentation from Content", "Detect Indentation from Content"},
    {78, "Change End of Line Sequence", "Change End of Line Sequence"},
    {79, "Change File Language…", "Change Language Mode"},
    {80, "Fold", "Fold"},
    {81, "Unfold", "Unfold"},
    {82, "Toggle Fold", "Toggle Fold"},
    {83, "Fold Recursively", "Fold Recursively"},
    {84, "Unfold Recursively", "Unfold Recursively"},
    {85, "Fold All", "Fold All"},
    {86, "Unfold All", "Unfold All"},
    {87, "Fold Level 1", "Fold Level 1"},
    {88, "Fold Level 2", "Fold Level 2"},
    {89, "Fold Level 3", "Fold Level 3"},
    {90, "Fold Level 4", "Fold Level 4"},
    {91, "Fold Level 5", "Fold Level 5"},
    {92, "Fold Level 6", "Fold Level 6"},
    {93, "Fold Level 7", "Fold Level 7"},
    {94, "Toggle Bookmark", "Toggle Bookmark"},
    {95, "Next Bookmark", "Next Bookmark"},
    {96, "Previous Bookmark", "Previous Bookmark"},
    {97, "List Bookmarks", "List Bookmarks"},
    {98, "Clear All Bookmarks", "Clear Bookmarks"},
    {99, "Format Document", "Format Document"},
    {100, "Format Selection", "Format Selection"},
    {101, "Fix Problems", "Fix All Problems"},
    {102, "Find", "Find"},
    {103, "Replace", "Replace"},
    {104, "Find Next", "Find Next"},
    {105, "Find Previous", "Find Previous"},
    {106, "Replace This Match", "Replace"},
    {107, "Replace All", "Replace All"},
    {108, "Select All Find Results", "Select All Matches"},
    {109, "Match Case", "Toggle Case Sensitive"},
    {110, "Match Whole Word", "Toggle Whole Word"},
    {111, "Use Regular Expression", "Toggle Regex"},
    {112, "Show Only Matching Lines", "Show Only Matching Lines"},
    {113, "Find in Files", "Find in Files"},
    {114, "Replace in Files", "Replace in Files"},
    {115, "Replace All in Files", "Replace All in Files"},
    {116, "Next Search Result", "Focus Next Search Result"},
    {117, "Previous Search Result", "Focus Previous Search Result"},
    {118, "Rename…", "Rename"},
    {119, "Delete", "Delete"},
    {120, "Open", "Open"},
    {121, "Open (Keep Focus in File Tree)", "Open and Keep Focus"},
    {122, "Find in Folder…", "Find in Folder"},
    {123, "Show or Hide Sidebar", "Toggle Sidebar"},
    {124, "Focus Sidebar", "Focus Sidebar"},
    {125, "Show Files", "Show Explorer"},
    {126, "Increase Font Size", "Zoom In"},
    {127, "Decrease Font Size", "Zoom Out"},
    {128, "Reset Font Size", "Reset Zoom"},
    {129, "Theme: Match System", "Theme: Auto"},
    {130, "Theme: Light", "Theme: Light"},
    {131, "Theme: Dark", "Theme: Dark"},
    {132, "Toggle Sticky Scroll", "Toggle Editor Sticky Scroll"},
    {133, "Toggle Word Wrap", "Toggle Word Wrap"},
    {134, "Toggle Preview", "Toggle Preview"},
    {135, "Next Change", "Go to Next Difference"},
    {136, "Previous Change", "Go to Previous Difference"},
    {137, "Git: Show Changes", "Git: Open Changes"},
    {138, "Git: Show Log", "Git: Show Log"},
    {139, "Git: Switch Worktree…", "Git: Switch Worktree…"},
    {140, "Git: New Worktree…", "Git: New Worktree…"},
    {141, "Git: Show History of Current File", "Git: Show File History"},
    {142, "Git: Blame", "Git: Toggle Blame"},
    {143, "Git: Commit…", "Git: Commit"},
    {144, "Git: Revert Change at Cursor", "Git: Revert Change"},
    {145, "Show or Hide Terminal", "Toggle Terminal"},
    {146, "Terminal: Clear", "Terminal: Clear"},
    {147, "New Terminal", "New Terminal"},
    {148, "Terminal: Close Tab", "Terminal: Close Tab"},
    {149, "Terminal: Next Tab", "Terminal: Next Tab"},
    {150, "Terminal: Previous Tab", "Terminal: Previous Tab"},
    {151, "Terminal: Find", "Terminal: Find"},
    {152, "Terminal: Maximize Panel", "Terminal: Maximize Panel"},
    {153, "Terminal: Rename", "Terminal: Rename"},
    {154, "Terminal: Previous Command", "Terminal: Previous Command"},
    {155, "Terminal: Next Command", "Terminal: Next Command"},
    {156, "Terminal: Fold Command Output", "Terminal: Fold Command Output"},
    {157, "Terminal: Unfold Command Output", "Terminal: Unfold Command Output"},
    {158, "Terminal: Next Error", "Terminal: Next Error"},
    {159, "Terminal: Previous Error", "Terminal: Previous Error"},
    {160, "Terminal: Run Selected Code", "Terminal: Run Selected Text"},
};

TEST(Commands, EveryCommandHasItsLabelAndEnglishName) {
    UiLanguageScope english(i18n::UiLanguage::EnUS);
    ASSERT_EQ(std::size(COMMAND_TEXTS), COMMAND_COUNT);
    for (unsigned i = 0; i < std::size(COMMAND_TEXTS); ++i) {
        const CommandText& row = COMMAND_TEXTS[i];
        ASSERT_EQ(row.id, i);
        auto id = CommandId(row.id);
        EXPECT_EQ(command_label(id), row.label) << "command " << row.id;
        EXPECT_EQ(command_english_name(id), row.english_name) << "command " << row.id;
        // Only "Show in Folder" borrows a shared message; the platform picks its text.
        if (id == cmd::REVEAL_IN_FOLDER)
            EXPECT_EQ(command_message_id(id), "common-reveal-in-folder");
        else
            EXPECT_TRUE(command_message_id(id).starts_with("cmd-")) << "command " << row.id;
    }
    EXPECT_EQ(command_label(cmd::REVEAL_IN_FOLDER), "Show in Folder");

    constexpr std::pair<CommandGroup, std::string_view> GROUPS[] = {
        {CommandGroup::General, "General"}, {CommandGroup::File, "File"},      {CommandGroup::Edit, "Edit"},
        {CommandGroup::Find, "Find"},       {CommandGroup::Tree, "File Tree"}, {CommandGroup::View, "View"},
    };
    for (auto [group, label] : GROUPS)
        EXPECT_EQ(command_group_label(group), label);
}

TEST(Commands, DisplayOrderListsEachCommandOnce) {
    std::vector<CommandId> sorted(COMMAND_DISPLAY_ORDER.begin(), COMMAND_DISPLAY_ORDER.end());
    std::sort(sorted.begin(), sorted.end());
    for (unsigned i = 0; i < COMMAND_COUNT; ++i)
        ASSERT_EQ(sorted[i], i);

    const std::vector<CommandId> head = {1, 2, 3, 4, 5, 6, 7, 0, 8, 9, 10, 99};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), COMMAND_DISPLAY_ORDER.begin()));
    // The Git and terminal rows are the ones out of id order.
    const std::vector<CommandId> tail = {134, 143, 137, 138, 139, 140, 141, 142, 144, 145, 147, 146, 151, 152,
                                         153, 148, 149, 150, 154, 155, 156, 157, 158, 159, 160, 135, 136};
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), COMMAND_DISPLAY_ORDER.rbegin()));
}

TEST(Commands, NumbersPastTheTableHaveNoTexts) {
    for (auto language : {i18n::UiLanguage::EnUS, i18n::UiLanguage::ZhCN}) {
        UiLanguageScope scope(language);
        for (unsigned id : {161u, 200u, 254u, unsigned(COMMAND_NONE)}) {
            EXPECT_EQ(command_label(CommandId(id)), "") << id;
            EXPECT_EQ(command_english_name(CommandId(id)), "") << id;
            EXPECT_EQ(command_message_id(CommandId(id)), "") << id;
        }
    }
}

TEST(Commands, LabelsFollowTheUiLanguageAndEnglishNamesStay) {
    UiLanguageScope english(i18n::UiLanguage::EnUS);
    std::vector<std::string> english_labels;
    for (unsigned id = 0; id < COMMAND_COUNT; ++id)
        english_labels.emplace_back(command_label(CommandId(id)));
    {
        UiLanguageScope chinese(i18n::UiLanguage::ZhCN);
        for (unsigned id = 0; id < COMMAND_COUNT; ++id) {
            auto command = CommandId(id);
            EXPECT_NE(command_label(command), "") << id;
            EXPECT_NE(command_label(command), english_labels[id]) << id;
            EXPECT_EQ(command_english_name(command), COMMAND_TEXTS[id].english_name) << id;
        }
        EXPECT_EQ(command_label(cmd::SAVE), "保存");
        EXPECT_EQ(command_label(cmd::REVEAL_IN_FOLDER), "在目录中显示");
        EXPECT_EQ(command_group_label(CommandGroup::Tree), "文件树");
    }
    // Back in English at the next call, from the other language's slot.
    EXPECT_EQ(command_label(cmd::SAVE), "Save");
    EXPECT_EQ(command_group_label(CommandGroup::Tree), "File Tree");
}

} // namespace
