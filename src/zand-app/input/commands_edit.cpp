// The actions of the Edit commands: most become an edit action on the
// active tab; the rest call the editor pane's operations.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/fold_command.h"
#include "zand-app/frame/state/status_segment.h"
#include "zand-app/input/command_groups.h"
#include "zand-i18n/format_message.h"

namespace zand::app {

using editor::EditAction;
using editor::EditActionKind;

namespace {

// The edit action of a command, when it is one.
std::optional<EditAction> edit_action_of(CommandId command) {
    using K = EditActionKind;
    switch (command) {
    case 35:
        return EditAction::of(K::Undo);
    case 36:
        return EditAction::of(K::Redo);
    case 41:
        return EditAction::of(K::ToggleLineComment);
    case 42:
        return EditAction::of(K::DeleteLines);
    case 43:
        return EditAction::of(K::DeleteToLineStart);
    case 44:
        return EditAction::of(K::IndentLines);
    case 45:
        return EditAction::of(K::OutdentLines);
    case 46:
        return EditAction::of(K::MoveLines, 0);
    case 47:
        return EditAction::of(K::MoveLines, 1);
    case 48:
        return EditAction::of(K::CopyLines, 0);
    case 49:
        return EditAction::of(K::CopyLines, 1);
    case 50:
        return EditAction::of(K::JoinLines);
    case 51:
        return EditAction::of(K::ExpandSelection);
    case 52:
        return EditAction::of(K::ShrinkSelection);
    case 66:
        return EditAction::of(K::GoToBracket);
    case 67:
        return EditAction::of(K::TransformCase, 0);
    case 68:
        return EditAction::of(K::TransformCase, 1);
    case 69:
        return EditAction::of(K::TransformCase, 2);
    case 70:
        return EditAction::of(K::SortLines, 0);
    case 71:
        return EditAction::of(K::SortLines, 1);
    case 72:
        return EditAction::of(K::TrimTrailingWhitespace);
    default:
        return std::nullopt;
    }
}

} // namespace

bool run_edit_command(App& app, CommandId command) {
    if (std::optional<EditAction> action = edit_action_of(command)) {
        app.apply_edit_action_if_tab(std::move(*action));
        return true;
    }
    bool in_tree = app.focus == Focus::FileTree;
    switch (command) {
    case 37:
    case 38:
        if (in_tree) {
            if (!app.file_tree) return false;
            std::vector<std::string> roots = workspace::tree_selected_roots(*app.file_tree);
            if (roots.empty()) return false;
            if (command == 37)
                app.cut_tree_items(roots);
            else
                app.copy_tree_items(roots);
        } else {
            app.copy_selection(command == 37);
        }
        break;
    case 39:
        app.paste();
        break;
    case 40:
        if (app.preview_takes_input())
            app.preview_select_all();
        else if (app.merge_view_active())
            app.merge_view_select_all();
        else if (in_tree) {
            if (app.file_tree) workspace::tree_select_all(*app.file_tree);
        } else
            app.apply_edit_action_if_tab(EditAction::of(EditActionKind::SelectAll));
        break;
    case 53:
        app.add_cursor_vertical(false);
        break;
    case 54:
        app.add_cursor_vertical(true);
        break;
    case 55:
        app.add_next_occurrence(false);
        break;
    case 56:
        app.add_next_occurrence(true);
        break;
    case 57:
        app.select_all_occurrences();
        break;
    case 58:
        if (app.merge_view_active()) {
            shell::KeyEvent escape;
            escape.kind = shell::KeyEvent::Kind::Named;
            escape.named = shell::NamedKey::Escape;
            return app.merge_view_handle_key(escape);
        }
        app.keep_primary_cursor();
        break;
    case 59:
        app.add_cursors_to_line_ends();
        break;
    case 60:
        app.cursor_history_step(false);
        break;
    case 61:
        app.cursor_history_step(true);
        break;
    case 62:
        app.column_select(0, -1);
        break;
    case 63:
        app.column_select(0, 1);
        break;
    case 64:
        app.column_select(-1, 0);
        break;
    case 65:
        app.column_select(1, 0);
        break;
    case 73:
        app.set_indent_style(false);
        break;
    case 74:
        app.set_indent_style(true);
        break;
    case 75:
        app.convert_indentation(false);
        break;
    case 76:
        app.convert_indentation(true);
        break;
    case 77:
        app.detect_indentation();
        break;
    case 78:
        app.open_status_bar_menu(StatusSegment::LineEnding);
        break;
    case 79:
        app.open_language_menu();
        break;
    case 94:
        app.toggle_bookmark();
        break;
    case 95:
        app.jump_to_bookmark(true);
        break;
    case 96:
        app.jump_to_bookmark(false);
        break;
    case 97:
        app.list_bookmarks();
        break;
    case 98:
        app.clear_bookmarks();
        break;
    case 99:
        app.format_document();
        break;
    case 100: {
        const editor::Document* doc = app.active_document();
        if (doc && doc->primary_anchor == doc->primary_head)
            app.show_notice(i18n::format_message_current("cmd-no-selection"));
        else
            app.format_selection();
        break;
    }
    case 101:
        app.fix_document();
        break;
    default:
        if (command >= 80 && command <= 93) {
            if (command <= 86)
                app.fold_command(FoldCommand(command - 80), 0);
            else
                app.fold_command(FoldCommand::FoldLevel, uint8_t(command - 86));
            break;
        }
        return false;
    }
    return true;
}

} // namespace zand::app
