#pragma once
// Which part of a window takes the keys.

#include <cstdint>

namespace zand::app {

enum class Focus : uint8_t {
    Editor = 0,
    FileTree = 1,
    FindField = 2,
    ReplaceField = 3,
    // The prompt overlay, or the file tree's name edit.
    Prompt = 4,
    SearchQuery = 5,
    SearchReplace = 6,
    SearchInclude = 7,
    SearchExclude = 8,
    SearchResults = 9,
    Terminal = 10,
    TerminalFind = 11,
    TerminalTabRename = 12,
    QuickOpen = 13,
    // A settings field being edited.
    SettingsField = 14,
    SettingsPage = 15,
    ShortcutsSearch = 16,
    // The Git panel's commit message.
    GitPanelField = 17,
    // The Git change list, or the commit list.
    GitChangeList = 18,
    HistoryFilter = 19,
    GitCreateForm = 20,
};

} // namespace zand::app
