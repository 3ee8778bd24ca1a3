// The editor-text and terminal-area menus' runners, and what the terminal
// menu asks of a command block.

#include "zand-app/app/app.h"
#include "zand-app/input/state/menu_action.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"

#include <algorithm>

namespace zand::app {

namespace {

// Ctrl+U: the shell drops what is typed on its line before the command is
// typed again.
constexpr char CLEAR_LINE = 0x15;

// The first block with the id that holds a command: the command text is
// what the shell reported for it, the same for every block of the id.
const CommandBlock* command_block(std::span<const CommandBlock> blocks, uint32_t id) {
    auto found = std::ranges::find_if(
        blocks, [&](const CommandBlock& block) { return block.block_id == id && !block.command.empty(); });
    return found == blocks.end() ? nullptr : &*found;
}

// Typing a command again is safe only into a shell waiting at its prompt:
// both processes alive, no full-screen program, no command still running.
bool terminal_takes_rerun(const App& app, const TerminalTab& tab, std::span<const CommandBlock> blocks) {
    if (tab.exit_status || app.terminal.helper_exited || tab.alternate_screen()) return false;
    return std::ranges::none_of(
        blocks, [](const CommandBlock& block) { return block.output_start && !block.output_end; });
}

} // namespace

void App::run_editor_menu_item(const MenuAction& action, uint64_t document) {
    const editor::Document* doc = active_document();
    if (!doc || doc->id != document) return;
    switch (action.tag) {
    case MenuActionTag::CopyReference:
        copy_reference(false);
        break;
    case MenuActionTag::Cut:
        copy_selection(true);
        break;
    case MenuActionTag::Copy:
        copy_selection(false);
        break;
    case MenuActionTag::Paste:
        paste();
        break;
    case MenuActionTag::GoToDefinition:
        go_to_definition();
        break;
    case MenuActionTag::FindReferences:
        find_references();
        break;
    case MenuActionTag::AddBookmark:
        toggle_bookmark(BookmarkOp::Add);
        break;
    case MenuActionTag::RemoveBookmark:
        toggle_bookmark(BookmarkOp::Remove);
        break;
    case MenuActionTag::ListBookmarks:
        list_bookmarks();
        break;
    case MenuActionTag::FormatDocument:
        format_document();
        break;
    case MenuActionTag::FormatSelection:
        format_selection();
        break;
    case MenuActionTag::FixProblems:
        fix_document();
        break;
    case MenuActionTag::GitBlame:
        toggle_blame();
        break;
    default:
        break;
    }
}

void App::run_terminal_item_action(const MenuAction& action, bool block_flag, uint32_t block) {
    const TerminalTab* tab = terminal.active_tab();
    switch (action.tag) {
    case MenuActionTag::TerminalNew:
        open_terminal_tab();
        return;
    case MenuActionTag::TerminalMaximize:
        if (terminal.visible)
            toggle_terminal_maximized();
        else
            show_terminal_panel(PanelSize::Maximized);
        relayout();
        needs_redraw = true;
        return;
    default:
        break;
    }
    // Everything else works on the active tab.
    if (!tab) return;
    switch (action.tag) {
    case MenuActionTag::Copy:
        copy_terminal_selection();
        break;
    case MenuActionTag::Paste:
        confirm_terminal_paste();
        break;
    case MenuActionTag::SelectAllText:
        terminal_select_all();
        needs_redraw = true;
        break;
    case MenuActionTag::TerminalFind:
        start_terminal_find();
        break;
    case MenuActionTag::TerminalClear:
        clear_terminal();
        break;
    case MenuActionTag::TerminalClose:
        confirm_close_terminal_tab();
        break;
    case MenuActionTag::TerminalCopyCommand: {
        if (!block_flag) break;
        const CommandBlock* found = command_block(tab->blocks, block);
        // Only a copy that reached the clipboard is reported.
        if (found && set_clipboard_text(found->command))
            show_notice(i18n::format_message_current("terminal-command-copied"));
        break;
    }
    case MenuActionTag::TerminalCopyOutput:
        if (!block_flag || !command_block_output_range(block)) break;
        request_visible_terminal_rows();
        copy_terminal_selection();
        needs_redraw = true;
        break;
    case MenuActionTag::TerminalRerun: {
        if (!block_flag || !terminal_takes_rerun(*this, *tab, tab->blocks)) break;
        const CommandBlock* found = command_block(tab->blocks, block);
        if (!found) break;
        std::string input(1, CLEAR_LINE);
        encode_terminal_paste(found->command, terminal_modes(), input);
        input += '\r';
        send_terminal_input(input);
        break;
    }
    default:
        break;
    }
}

std::optional<TerminalBlockMenuState>
terminal_block_menu_state(std::span<const CommandBlock> blocks, const App& app, uint32_t id) {
    if (std::ranges::none_of(blocks, [&](const CommandBlock& block) { return block.block_id == id; }))
        return std::nullopt;
    const CommandBlock* found = command_block(blocks, id);
    const TerminalTab* tab = app.terminal.active_tab();
    return TerminalBlockMenuState{
        .has_command = found != nullptr,
        .may_run_again = found && tab && terminal_takes_rerun(app, *tab, blocks),
    };
}

} // namespace zand::app
