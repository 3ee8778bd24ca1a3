// The actions of the Edit commands: most become an edit action on the
// active tab; the rest call the editor pane's operations.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/fold_command.h"
#include "zand-app/frame/state/status_segment.h"
#include "zand-app/input/command_groups.h"
#include "zand-app/input/state/commands.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-workspace/file_tree.h"

namespace zand::app {

using editor::EditAction;
using editor::EditActionKind;

namespace {

// The edit action of a command, when it is one.
std::optional<EditAction> edit_action_of(Command command) {
    using K = EditActionKind;
    // Maps a command to a complete edit action, so run_edit_command() can pass it on without a
    // case of its own. Commands that differ only in direction or variant share one kind and are
    // told apart by the second argument.
    switch (command) {
    case Command::Undo:
        return EditAction::of(K::Undo);
    case Command::Redo:
        return EditAction::of(K::Redo);
    case Command::ToggleLineComment:
        return EditAction::of(K::ToggleLineComment);
    case Command::DeleteLine:
        return EditAction::of(K::DeleteLines);
    case Command::DeleteAllLeft:
        return EditAction::of(K::DeleteToLineStart);
    case Command::IndentLine:
        return EditAction::of(K::IndentLines);
    case Command::OutdentLine:
        return EditAction::of(K::OutdentLines);
    case Command::MoveLineUp:
        // For MoveLines and CopyLines the argument is the direction: 0 is up, 1 is down.
        return EditAction::of(K::MoveLines, 0);
    case Command::MoveLineDown:
        return EditAction::of(K::MoveLines, 1);
    case Command::CopyLineUp:
        return EditAction::of(K::CopyLines, 0);
    case Command::CopyLineDown:
        return EditAction::of(K::CopyLines, 1);
    case Command::JoinLines:
        return EditAction::of(K::JoinLines);
    case Command::ExpandSelection:
        return EditAction::of(K::ExpandSelection);
    case Command::ShrinkSelection:
        return EditAction::of(K::ShrinkSelection);
    case Command::GoToBracket:
        return EditAction::of(K::GoToBracket);
    case Command::TransformToUppercase:
        // TransformCase takes the target case as a number: 0 uppercase, 1 lowercase, 2 title case.
        return EditAction::of(K::TransformCase, 0);
    case Command::TransformToLowercase:
        return EditAction::of(K::TransformCase, 1);
    case Command::TransformToTitleCase:
        return EditAction::of(K::TransformCase, 2);
    case Command::SortLinesAscending:
        // 0 sorts ascending, 1 descending.
        return EditAction::of(K::SortLines, 0);
    case Command::SortLinesDescending:
        return EditAction::of(K::SortLines, 1);
    case Command::TrimTrailingWhitespace:
        return EditAction::of(K::TrimTrailingWhitespace);
    // No action is a normal answer, not an error: run_edit_command() then tries its own switch.
    default:
        return std::nullopt;
    }
}

} // namespace

// True means the command was taken, even when it had nothing to change; false means it was not,
// either because it is no Edit command or because its target is missing. Simple edit actions are
// tried first, so a command listed in edit_action_of() never reaches the switch below.
bool run_edit_command(App& app, Command command) {
    if (std::optional<EditAction> action = edit_action_of(command)) {
        app.apply_edit_action_if_tab(std::move(*action));
        return true;
    }
    bool in_tree = app.focus == Focus::FileTree;
    switch (command) {
    case Command::Cut:
    case Command::Copy:
        // Focus alone picks the target. With the tree focused but nothing selected in it, the
        // command is declined instead of falling back to the editor's text, which the user is not
        // looking at.
        if (in_tree) {
            if (!app.file_tree) return false;
            std::vector<std::string> roots = workspace::tree_selected_roots(*app.file_tree);
            if (roots.empty()) return false;
            if (command == Command::Cut)
                app.cut_tree_items(roots);
            else
                app.copy_tree_items(roots);
        } else {
            // The flag is true for Cut, which also removes the text, and false for Copy.
            app.copy_selection(command == Command::Cut);
        }
        break;
    case Command::Paste:
        app.paste();
        break;
    case Command::SelectAll:
        // The first view that applies wins: the preview, then the merge view, then the focused
        // tree, and last the active tab's text. A new view that takes over input has to be tested
        // before the tab.
        if (app.preview_takes_input())
            app.preview_select_all();
        else if (app.merge_view_active())
            app.merge_view_select_all();
        else if (in_tree) {
            // Without a tree nothing is selected, yet the command still counts as taken, unlike
            // Cut and Copy above.
            if (app.file_tree) workspace::tree_select_all(*app.file_tree);
        } else
            app.apply_edit_action_if_tab(EditAction::of(EditActionKind::SelectAll));
        break;
    case Command::AddCursorAbove:
        app.add_cursor_vertical(false);
        break;
    case Command::AddCursorBelow:
        app.add_cursor_vertical(true);
        break;
    case Command::AddSelectionToNextFindMatch:
        // False adds the next match to the selections; true moves the last selection there.
        app.add_next_occurrence(false);
        break;
    case Command::MoveLastSelectionToNextFindMatch:
        app.add_next_occurrence(true);
        break;
    case Command::SelectAllOccurrencesOfFindMatch:
        app.select_all_occurrences();
        break;
    case Command::RemoveSecondaryCursors:
        // The merge view gets this command as a plain Escape key press and its answer is returned
        // unchanged, so the result can be false here. Outside the merge view the command is always
        // taken.
        if (app.merge_view_active()) {
            shell::KeyEvent escape;
            escape.kind = shell::KeyEvent::Kind::Named;
            escape.named = shell::NamedKey::Escape;
            return app.merge_view_handle_key(escape);
        }
        app.keep_primary_cursor();
        break;
    case Command::AddCursorsToLineEnds:
        app.add_cursors_to_line_ends();
        break;
    case Command::CursorUndo:
        // False steps back through the cursor history, true steps forward.
        app.cursor_history_step(false);
        break;
    case Command::CursorRedo:
        app.cursor_history_step(true);
        break;
    case Command::ColumnSelectUp:
        // The arguments are the column step and the line step: up is (0, -1), right is (1, 0).
        app.column_select(0, -1);
        break;
    case Command::ColumnSelectDown:
        app.column_select(0, 1);
        break;
    case Command::ColumnSelectLeft:
        app.column_select(-1, 0);
        break;
    case Command::ColumnSelectRight:
        app.column_select(1, 0);
        break;
    case Command::IndentUsingSpaces:
        // In this and the next three cases true stands for tabs and false for spaces.
        app.set_indent_style(false);
        break;
    case Command::IndentUsingTabs:
        app.set_indent_style(true);
        break;
    case Command::ConvertIndentationToSpaces:
        app.convert_indentation(false);
        break;
    case Command::ConvertIndentationToTabs:
        app.convert_indentation(true);
        break;
    case Command::DetectIndentationFromContent:
        app.detect_indentation();
        break;
    case Command::ChangeEndOfLineSequence:
        app.open_status_bar_menu(StatusSegment::LineEnding);
        break;
    case Command::ChangeLanguageMode:
        app.open_language_menu();
        break;
    case Command::ToggleBookmark:
        app.toggle_bookmark();
        break;
    case Command::NextBookmark:
        app.jump_to_bookmark(true);
        break;
    case Command::PreviousBookmark:
        app.jump_to_bookmark(false);
        break;
    case Command::ListBookmarks:
        app.list_bookmarks();
        break;
    case Command::ClearBookmarks:
        app.clear_bookmarks();
        break;
    case Command::FormatDocument:
        app.format_document();
        break;
    case Command::FormatSelection: {
        const editor::Document* doc = app.active_document();
        // Equal anchor and head mean an empty primary selection, for example both at 12, so a
        // notice is shown instead of formatting.
        if (doc && doc->primary_anchor == doc->primary_head)
            app.show_notice(i18n::format_message_current("cmd-no-selection"));
        else
            app.format_selection();
        break;
    }
    case Command::FixAllProblems:
        app.fix_document();
        break;
    default:
        // The fold commands are handled by range, which relies on their order in Command: first
        // those from Fold to UnfoldAll, then the levels up to FoldLevel7. In the first part the
        // distance from Fold is cast to FoldCommand, so both enums must keep the same order. In
        // the second the distance from UnfoldAll is the level itself: the command right after
        // UnfoldAll gives 1. A command inserted between them would shift these numbers.
        if (command >= Command::Fold && command <= Command::FoldLevel7) {
            if (command <= Command::UnfoldAll)
                app.fold_command(FoldCommand(command_offset(command, Command::Fold)), 0);
            else
                app.fold_command(FoldCommand::FoldLevel, uint8_t(command_offset(command, Command::UnfoldAll)));
            break;
        }
        return false;
    }
    return true;
}

} // namespace zand::app
