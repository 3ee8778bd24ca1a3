#pragma once
// Which context menu is open and what it is about, and what the window
// keeps while it is open: the entry tree, copies of the branch and stash
// lists the menu showed, and the popup. At most one per window. Main thread
// only.

#include "zand-app/frame/state/popup_menu.h"
#include "zand-app/input/state/menu_entries.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-git/stash.h"
#include "zand-git/status.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// The 29 menus; the number orders the runner's table.
enum class MenuKindTag : uint8_t {
    TreeMenu = 0,
    TabMenu = 1,
    EditorMenu = 2,
    PreviewMenu = 3,
    DiffMenu = 4,
    FoldersMenu = 5,
    AddToolLanguageMenu = 6,
    ToolLanguagesMenu = 7,
    UiLanguageMenu = 8,
    ToolChoiceMenu = 9,
    IndentationMenu = 10,
    LineEndingMenu = 11,
    EncodingMenu = 12,
    LanguageMenu = 13,
    GitBranchesMenu = 14,
    CommitPanelMenu = 15,
    CommitOptionsMenu = 16,
    TreeToolsMenu = 17,
    TabListMenu = 18,
    ChangeListMenu = 19,
    LogBranchFilterMenu = 20,
    FormBaseBranchMenu = 21,
    LogAuthorFilterMenu = 22,
    LogCommitMenu = 23,
    CommitDetailsFileMenu = 24,
    TerminalTabMenu = 25,
    TerminalMenu = 26,
    SearchResultMenu = 27,
    BreadcrumbMenu = 28,
};

// A menu kind and its payload; fields a kind does not use stay empty.
struct MenuKind {
    MenuKindTag tag = MenuKindTag::TreeMenu;
    // 0: the row's path (none for the tree's empty area); 19, 24: the path.
    std::optional<std::filesystem::path> path;
    // 1, 2, 4, 10-13: the document's id.
    uint64_t document = 0;
    // 4: the editable side was pressed; 26: the press was on a command
    // block; 27: the row is a file heading.
    bool flag = false;
    // 6, 9: 0 format, 1 fix.
    uint8_t row_kind = 0;
    // 9: the language id; 23: the commit id.
    std::string text;
    // 25: the terminal's id.
    uint16_t terminal = 0;
    // 26: the command block's id.
    uint32_t block = 0;
    // 27: the result row.
    uint64_t row = 0;

    static MenuKind of(MenuKindTag tag) {
        MenuKind kind;
        kind.tag = tag;
        return kind;
    }
    static MenuKind tree(std::optional<std::filesystem::path> row_path) {
        MenuKind kind;
        kind.path = std::move(row_path);
        return kind;
    }
    static MenuKind for_document(MenuKindTag tag, uint64_t document) {
        MenuKind kind;
        kind.tag = tag;
        kind.document = document;
        return kind;
    }
};

// The shortcut context a kind's items look their keys up in; none for the
// breadcrumb menu, which shows no shortcuts.
std::optional<BindingContext> menu_shortcut_context(MenuKindTag tag);

// The window's open context menu.
struct OpenMenu {
    MenuKind kind;
    std::vector<MenuEntry> entries;
    // Kinds 14, 20, 21: the branch list as shown; kind 14: the stashes.
    std::vector<git::GitBranchRef> branches;
    std::vector<git::GitStash> stashes;
    Popup popup;
};

// The button whose menu is open, so that its painter draws it pressed.
inline constexpr uint8_t MENU_OPENER_TITLE = 0;
inline constexpr uint8_t MENU_OPENER_BRANCH = 1;
inline constexpr uint8_t MENU_OPENER_COMMIT_MENU = 2;
inline constexpr uint8_t MENU_OPENER_COMMIT_OPTIONS = 3;
inline constexpr uint8_t MENU_OPENER_TREE_OVERFLOW = 4;
inline constexpr uint8_t MENU_OPENER_ALL_TABS = 5;
inline constexpr uint8_t MENU_OPENER_BREADCRUMB = 6;
inline constexpr uint8_t MENU_OPENER_STATUS_SEGMENT = 7;
inline constexpr uint8_t MENU_OPENER_NONE = 255;

} // namespace zand::app
