// The command table: each command's label message, its English name and the
// order the Keyboard Shortcuts page lists them in.

#include "zand-app/input/commands.h"
#include "zand-i18n/cached_message.h"

#include <cstddef>

namespace zand::app {

namespace {

struct CommandRow {
    CommandId id;
    std::string_view message_id;
    std::string_view english_name;
};

// Row i is command i; the checks below turn a dropped, doubled or shifted row
// into a compile error.
constexpr CommandRow COMMAND_ROWS[] = {
    {0, "cmd-show-commands", "Show All Commands"},
    {1, "cmd-quick-open", "Go to File"},
    {2, "cmd-go-to-symbol", "Go to Symbol in Editor"},
    {3, "cmd-go-to-line", "Go to Line"},
    {4, "cmd-go-to-definition", "Go to Definition"},
    {5, "cmd-find-references", "Find All References"},
    {6, "cmd-go-back", "Go Back"},
    {7, "cmd-go-forward", "Go Forward"},
    {8, "cmd-settings", "Settings"},
    {9, "cmd-keyboard-shortcuts", "Keyboard Shortcuts"},
    {10, "cmd-record-keys", "Record Keys"},
    {11, "cmd-new-file", "New File"},
    {12, "cmd-new-window", "New Window"},
    {13, "cmd-open-file", "Open"},
    {14, "cmd-open-folder", "Open Folder"},
    {15, "cmd-save", "Save"},
    {16, "cmd-save-as", "Save As"},
    {17, "cmd-close-tab", "Close Editor"},
    {18, "cmd-close-other-tabs", "Close Other Editors"},
    {19, "cmd-close-all-tabs", "Close All Editors"},
    {20, "cmd-reopen-closed", "Reopen Closed Editor"},
    {21, "cmd-next-tab", "Open Next Editor"},
    {22, "cmd-previous-tab", "Open Previous Editor"},
    {23, "cmd-close-folder", "Close Folder"},
    {24, "cmd-close-window", "Close Window"},
    {25, "cmd-copy-path", "Copy Path"},
    {26, "cmd-copy-relative-path", "Copy Relative Path"},
    {27, "cmd-copy-reference", "Copy Reference"},
    {28, "cmd-copy-absolute-reference", "Copy Absolute Reference"},
    {29, "common-reveal-in-folder", "Reveal in File Explorer"},
    {30, "cmd-copy-active-path", "Copy Path of Active File"},
    {31, "cmd-copy-key-path", "Copy Key Path"},
    {32, "cmd-reveal-active-file-in-folder", "Reveal Active File"},
    {33, "cmd-open-in-terminal", "Open in External Terminal"},
    {34, "cmd-quit", "Quit"},
    {35, "cmd-undo", "Undo"},
    {36, "cmd-redo", "Redo"},
    {37, "cmd-cut", "Cut"},
    {38, "cmd-copy", "Copy"},
    {39, "cmd-paste", "Paste"},
    {40, "cmd-select-all", "Select All"},
    {41, "cmd-toggle-comment", "Toggle Line Comment"},
    {42, "cmd-delete-line", "Delete Line"},
    {43, "cmd-delete-all-left", "Delete All Left"},
    {44, "cmd-indent-lines", "Indent Line"},
    {45, "cmd-outdent-lines", "Outdent Line"},
    {46, "cmd-move-lines-up", "Move Line Up"},
    {47, "cmd-move-lines-down", "Move Line Down"},
    {48, "cmd-copy-lines-up", "Copy Line Up"},
    {49, "cmd-copy-lines-down", "Copy Line Down"},
    {50, "cmd-join-lines", "Join Lines"},
    {51, "cmd-expand-selection", "Expand Selection"},
    {52, "cmd-shrink-selection", "Shrink Selection"},
    {53, "cmd-add-cursor-above", "Add Cursor Above"},
    {54, "cmd-add-cursor-below", "Add Cursor Below"},
    {55, "cmd-add-next-occurrence", "Add Selection to Next Find Match"},
    {56, "cmd-skip-to-next-occurrence", "Move Last Selection to Next Find Match"},
    {57, "cmd-select-all-occurrences", "Select All Occurrences of Find Match"},
    {58, "cmd-remove-secondary-cursors", "Remove Secondary Cursors"},
    {59, "cmd-add-cursors-to-line-ends", "Add Cursors to Line Ends"},
    {60, "cmd-cursor-undo", "Cursor Undo"},
    {61, "cmd-cursor-redo", "Cursor Redo"},
    {62, "cmd-column-select-up", "Column Select Up"},
    {63, "cmd-column-select-down", "Column Select Down"},
    {64, "cmd-column-select-left", "Column Select Left"},
    {65, "cmd-column-select-right", "Column Select Right"},
    {66, "cmd-jump-to-bracket", "Go to Bracket"},
    {67, "cmd-transform-to-uppercase", "Transform to Uppercase"},
    {68, "cmd-transform-to-lowercase", "Transform to Lowercase"},
    {69, "cmd-transform-to-titlecase", "Transform to Title Case"},
    {70, "cmd-sort-lines-ascending", "Sort Lines Ascending"},
    {71, "cmd-sort-lines-descending", "Sort Lines Descending"},
    {72, "cmd-trim-trailing-whitespace", "Trim Trailing Whitespace"},
    {73, "cmd-indent-using-spaces", "Indent Using Spaces"},
    {74, "cmd-indent-using-tabs", "Indent Using Tabs"},
    {75, "cmd-convert-indentation-to-spaces", "Convert Indentation to Spaces"},
    {76, "cmd-convert-indentation-to-tabs", "Convert Indentation to Tabs"},
    {77, "cmd-detect-indentation", "Detect Indentation from Content"},
    {78, "cmd-change-end-of-line", "Change End of Line Sequence"},
    {79, "cmd-change-language-mode", "Change Language Mode"},
    {80, "cmd-fold", "Fold"},
    {81, "cmd-unfold", "Unfold"},
    {82, "cmd-toggle-fold", "Toggle Fold"},
    {83, "cmd-fold-recursively", "Fold Recursively"},
    {84, "cmd-unfold-recursively", "Unfold Recursively"},
    {85, "cmd-fold-all", "Fold All"},
    {86, "cmd-unfold-all", "Unfold All"},
    {87, "cmd-fold-level-1", "Fold Level 1"},
    {88, "cmd-fold-level-2", "Fold Level 2"},
    {89, "cmd-fold-level-3", "Fold Level 3"},
    {90, "cmd-fold-level-4", "Fold Level 4"},
    {91, "cmd-fold-level-5", "Fold Level 5"},
    {92, "cmd-fold-level-6", "Fold Level 6"},
    {93, "cmd-fold-level-7", "Fold Level 7"},
    {94, "cmd-toggle-bookmark", "Toggle Bookmark"},
    {95, "cmd-next-bookmark", "Next Bookmark"},
    {96, "cmd-previous-bookmark", "Previous Bookmark"},
    {97, "cmd-list-bookmarks", "List Bookmarks"},
    {98, "cmd-clear-bookmarks", "Clear Bookmarks"},
    {99, "cmd-format", "Format Document"},
    {100, "cmd-format-selection", "Format Selection"},
    {101, "cmd-fix", "Fix All Problems"},
    {102, "cmd-find", "Find"},
    {103, "cmd-replace", "Replace"},
    {104, "cmd-find-next", "Find Next"},
    {105, "cmd-find-previous", "Find Previous"},
    {106, "cmd-replace-one", "Replace"},
    {107, "cmd-replace-all", "Replace All"},
    {108, "cmd-select-all-matches", "Select All Matches"},
    {109, "cmd-toggle-case", "Toggle Case Sensitive"},
    {110, "cmd-toggle-word", "Toggle Whole Word"},
    {111, "cmd-toggle-regex", "Toggle Regex"},
    {112, "cmd-filter-lines", "Show Only Matching Lines"},
    {113, "cmd-find-in-files", "Find in Files"},
    {114, "cmd-replace-in-files", "Replace in Files"},
    {115, "cmd-replace-all-in-files", "Replace All in Files"},
    {116, "cmd-next-result", "Focus Next Search Result"},
    {117, "cmd-previous-result", "Focus Previous Search Result"},
    {118, "cmd-rename-file", "Rename"},
    {119, "cmd-delete-file", "Delete"},
    {120, "cmd-open-selected", "Open"},
    {121, "cmd-preview-selected", "Open and Keep Focus"},
    {122, "cmd-find-in-folder", "Find in Folder"},
    {123, "cmd-toggle-sidebar", "Toggle Sidebar"},
    {124, "cmd-focus-sidebar", "Focus Sidebar"},
    {125, "cmd-show-files", "Show Explorer"},
    {126, "cmd-zoom-in", "Zoom In"},
    {127, "cmd-zoom-out", "Zoom Out"},
    {128, "cmd-reset-zoom", "Reset Zoom"},
    {129, "cmd-theme-auto", "Theme: Auto"},
    {130, "cmd-theme-light", "Theme: Light"},
    {131, "cmd-theme-dark", "Theme: Dark"},
    {132, "cmd-toggle-sticky-scroll", "Toggle Editor Sticky Scroll"},
    {133, "cmd-toggle-word-wrap", "Toggle Word Wrap"},
    {134, "cmd-toggle-preview", "Toggle Preview"},
    {135, "cmd-next-difference", "Go to Next Difference"},
    {136, "cmd-previous-difference", "Go to Previous Difference"},
    {137, "cmd-git-show-changes", "Git: Open Changes"},
    {138, "cmd-git-show-log", "Git: Show Log"},
    {139, "cmd-git-switch-worktree", "Git: Switch Worktree…"},
    {140, "cmd-git-new-worktree", "Git: New Worktree…"},
    {141, "cmd-git-file-history", "Git: Show File History"},
    {142, "cmd-git-blame", "Git: Toggle Blame"},
    {143, "cmd-show-commit", "Git: Commit"},
    {144, "cmd-git-revert-change", "Git: Revert Change"},
    {145, "cmd-toggle-terminal", "Toggle Terminal"},
    {146, "cmd-clear-terminal", "Terminal: Clear"},
    {147, "cmd-new-terminal", "New Terminal"},
    {148, "cmd-close-terminal", "Terminal: Close Tab"},
    {149, "cmd-next-terminal", "Terminal: Next Tab"},
    {150, "cmd-previous-terminal", "Terminal: Previous Tab"},
    {151, "cmd-find-in-terminal", "Terminal: Find"},
    {152, "cmd-maximize-terminal", "Terminal: Maximize Panel"},
    {153, "cmd-rename-terminal", "Terminal: Rename"},
    {154, "cmd-previous-command", "Terminal: Previous Command"},
    {155, "cmd-next-command", "Terminal: Next Command"},
    {156, "cmd-fold-output", "Terminal: Fold Command Output"},
    {157, "cmd-unfold-output", "Terminal: Unfold Command Output"},
    {158, "cmd-next-error", "Terminal: Next Error"},
    {159, "cmd-previous-error", "Terminal: Previous Error"},
    {160, "cmd-send-to-terminal", "Terminal: Run Selected Text"},
};

static_assert(std::size(COMMAND_ROWS) == COMMAND_COUNT, "one row per command");

constexpr bool rows_are_in_id_order() {
    for (size_t i = 0; i < std::size(COMMAND_ROWS); ++i) {
        if (COMMAND_ROWS[i].id != i) return false;
        if (COMMAND_ROWS[i].message_id.empty() || COMMAND_ROWS[i].english_name.empty()) return false;
    }
    return true;
}
static_assert(rows_are_in_id_order(), "row i must be command i, with a message id and an English name");

struct DisplayOrder {
    std::array<CommandId, COMMAND_COUNT> ids{};
    size_t count = 0;

    // Writing past the end stops the constant evaluation.
    constexpr void append(unsigned first, unsigned last) {
        for (unsigned id = first; id <= last; ++id)
            ids[count++] = CommandId(id);
    }
};

constexpr DisplayOrder build_display_order() {
    DisplayOrder order;
    order.append(1, 7);
    order.append(0, 0);
    order.append(8, 10);
    order.append(99, 117);
    order.append(11, 98);
    order.append(118, 134);
    order.append(143, 143);
    order.append(137, 142);
    order.append(144, 145);
    order.append(147, 147);
    order.append(146, 146);
    order.append(151, 153);
    order.append(148, 150);
    order.append(154, 160);
    order.append(135, 136);
    return order;
}

constexpr bool lists_each_command_once(const DisplayOrder& order) {
    if (order.count != COMMAND_COUNT) return false;
    std::array<bool, COMMAND_COUNT> seen{};
    for (CommandId id : order.ids) {
        if (!is_command(id) || seen[id]) return false;
        seen[id] = true;
    }
    return true;
}

constexpr DisplayOrder DISPLAY_ORDER = build_display_order();
static_assert(lists_each_command_once(DISPLAY_ORDER), "the display order lists each command once");

constexpr std::string_view GROUP_MESSAGE_IDS[] = {
    "cmd-group-general", "cmd-group-file", "cmd-group-edit",
    "cmd-group-find",    "cmd-group-tree", "cmd-group-view",
};

} // namespace

const std::array<CommandId, COMMAND_COUNT> COMMAND_DISPLAY_ORDER = DISPLAY_ORDER.ids;

std::string_view command_message_id(CommandId id) {
    return is_command(id) ? COMMAND_ROWS[id].message_id : std::string_view();
}

std::string_view command_label(CommandId id) {
    if (!is_command(id)) return {};
    static std::array<i18n::MessageSlots, COMMAND_COUNT> slots;
    return i18n::cached_message(slots[id], COMMAND_ROWS[id].message_id);
}

std::string_view command_english_name(CommandId id) {
    return is_command(id) ? COMMAND_ROWS[id].english_name : std::string_view();
}

std::string_view command_group_label(CommandGroup group) {
    size_t index = size_t(group);
    if (index >= std::size(GROUP_MESSAGE_IDS)) return {};
    static std::array<i18n::MessageSlots, std::size(GROUP_MESSAGE_IDS)> slots;
    return i18n::cached_message(slots[index], GROUP_MESSAGE_IDS[index]);
}

} // namespace zand::app
