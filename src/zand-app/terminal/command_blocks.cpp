// Moving between a terminal's commands, folding their output, and running
// the editor's selection (or the caret's line) in the terminal.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"
#include "zand-workspace/fuzzy_score.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::app {

namespace {

// The most code one run sends: the wire's largest frame.
constexpr uint64_t RUN_LIMIT_BYTES = 67'108'864;

// A command still running has no end and does not qualify, nor does one whose output starts and
// ends at the same position: there would be nothing to fold.
bool output_finished_and_non_empty(const CommandBlock& block) {
    return block.output_start && block.output_end && *block.output_start < *block.output_end;
}

// Decodes whole code points, so white space beyond ASCII counts too. Empty text gives true, which
// lets the caller drop it with the same test.
bool only_white_space(std::string_view text) {
    for (size_t byte = 0; byte < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, byte);
        byte += step.len;
        if (!platform::is_white_space(step.cp)) return false;
    }
    return true;
}

// The primary selection's text, or the caret's whole line with its break;
// none when it cannot be read or is too long to send.
std::optional<std::string> code_to_run(const editor::Document& doc) {
    const editor::DocumentText& text = doc.text();
    core::Selection selection = doc.primary();
    // The head lies before the anchor in a selection made backwards; ordering the two gives the
    // same range either way.
    uint64_t start = std::min(selection.anchor, selection.head);
    uint64_t end = std::max(selection.anchor, selection.head);
    // With no selection the caret's line is taken up to the start of the next one, its break
    // included. The last line has no next line, so it ends at the text's length.
    if (start == end) {
        uint64_t line = text.char_to_line(selection.head);
        start = text.line_to_char(line);
        end = line + 1 < text.len_lines() ? text.line_to_char(line + 1) : text.len_chars();
    }
    // Sized before it is read, so that a huge selection is never copied.
    auto bytes = text.range_byte_len(start, end);
    if (!bytes || *bytes > RUN_LIMIT_BYTES) return std::nullopt;
    auto read = text.read_range(start, end);
    if (!read) return std::nullopt;
    return std::move(*read);
}

} // namespace

// Steps through the candidates from the focused block. With candidates at blocks 2, 5 and 6 and
// the focus on 5, previous goes to 2 and next to 6; next once more clears the focus and returns to
// the bottom, while previous on 2 stays there.
void App::focus_command_block(bool next) {
    TerminalTab* tab = terminal.active_tab();
    if (!tab || tab->alternate_screen()) return;
    // Blocks whose prompt the helper still holds and that produced output.
    std::vector<size_t> candidates;
    // The end of the output is not asked for, so a command still running can be focused as well.
    for (size_t k = 0; k < tab->blocks.size(); ++k)
        if (tab->blocks[k].output_start && tab->blocks[k].prompt_line >= tab->history_start) candidates.push_back(k);
    std::optional<size_t> target; // into candidates
    std::optional<size_t> at;
    // A focused block that is no longer a candidate leaves `at` empty: previous then starts from
    // the latest candidate, and next goes to the bottom.
    if (tab->focused_block)
        for (size_t i = 0; i < candidates.size(); ++i)
            if (tab->blocks[candidates[i]].block_id == *tab->focused_block) at = i;
    if (at) {
        if (!next)
            target = *at == 0 ? 0 : *at - 1;
        else if (*at + 1 < candidates.size())
            target = *at + 1;
    } else if (!next && !candidates.empty()) {
        target = candidates.size() - 1;
    }
    if (target) {
        const CommandBlock& block = tab->blocks[candidates[*target]];
        tab->focused_block = block.block_id;
        scroll_line_to(*tab, block.prompt_line, 0);
    } else {
        // Reached by next past the last candidate or without a focus, and by previous when there
        // are no candidates.
        tab->focused_block.reset();
        tab->scroll_back = 0;
    }
    request_visible_terminal_rows();
    needs_redraw = true;
}

// The block is chosen in this order: the focused one, then the one at the viewport's top line
// while scrolled back, else the latest whose state differs from `fold`.
void App::fold_command_output(bool fold) {
    TerminalTab* tab = terminal.active_tab();
    if (!tab) return;
    std::optional<uint32_t> id = tab->focused_block;
    if (!id && tab->scroll_back > 0) {
        std::optional<size_t> k = block_at_line(*tab, viewport_top_line(*tab));
        if (!k) return;
        id = tab->blocks[*k].block_id;
    } else if (!id) {
        // The latest output not folded yet (fold), or the latest folded one.
        for (size_t k = tab->blocks.size(); k > 0 && !id; --k) {
            // `k` runs one above the index, because an unsigned counter could not go below 0 to
            // end the loop.
            const CommandBlock& block = tab->blocks[k - 1];
            if (!output_finished_and_non_empty(block)) continue;
            bool folded = std::ranges::find(tab->folded_blocks, block.block_id) != tab->folded_blocks.end();
            // With blocks 6 and 7 finished and only 7 folded, folding picks 6 and unfolding picks
            // 7, so repeated calls work their way up through the history.
            if (folded != fold) id = block.block_id;
        }
        if (!id) return;
    }
    // Looked up again because a focused id may no longer be in the list, and because the first two
    // ways of choosing have not checked that the output is finished.
    auto block = std::ranges::find(tab->blocks, *id, &CommandBlock::block_id);
    if (block == tab->blocks.end() || !output_finished_and_non_empty(*block)) return;
    set_block_folded(*tab, *id, fold);
    request_visible_terminal_rows();
    needs_redraw = true;
}

void App::run_selection_in_terminal() {
    // 1.
    if (settings.terminal.enabled != true) {
        show_notice(ZAND_CACHED_MESSAGE("terminal-module-disabled"));
        return;
    }
    // 2.
    const editor::Document* doc = active_document();
    if (!doc) return;
    std::optional<std::string> code = code_to_run(*doc);
    if (!code) return;
    // 3.
    while (!code->empty() && (code->back() == '\n' || code->back() == '\r')) code->pop_back();
    // Checked after the trailing breaks are gone, so a blank line does not send a lone return to
    // the shell.
    if (only_white_space(*code)) return;
    // 4.
    TerminalPanel& panel = terminal;
    std::string bytes;
    // Only inner breaks are left by now: "ls\n" goes out as plain "ls", while "a\nb" is encoded as
    // a paste.
    if (code->find('\n') != std::string::npos) {
        const TerminalTab* tab = panel.active_tab();
        bytes.reserve(code->size() + 16);
        // The encoding follows the active tab's modes; with no tab yet, it is done with no mode
        // set.
        pty::encode_terminal_paste(*code, tab ? tab->modes : 0, bytes);
    } else {
        bytes = std::move(*code);
    }
    // Added after the encoding, so this return is not part of the pasted text.
    bytes += '\r';
    // 5. The code goes to the terminal; the keyboard stays where it was.
    Focus kept = focus;
    const TerminalTab* tab = panel.active_tab();
    // Only a live tab under a running helper gets the bytes directly. In the other cases they are
    // put in `pending_input` before the restart or the new tab, replacing whatever was waiting
    // there.
    if (panel.helper_exited && !panel.tabs.empty()) {
        reveal_terminal_panel();
        panel.pending_input = std::move(bytes);
        restart_terminal_helper();
    } else if (panel.helper_exited || panel.tabs.empty()) {
        panel.pending_input = std::move(bytes);
        open_terminal_tab({});
    } else if (tab && tab->exit_status) {
        reveal_terminal_panel();
        panel.pending_input = std::move(bytes);
        restart_terminal_helper();
    } else {
        reveal_terminal_panel();
        send_terminal_input(bytes);
    }
    // Put back last, after the calls that reveal, open or restart the terminal, so that a focus
    // change made by them does not stick.
    focus = kept;
    relayout();
    needs_redraw = true;
}

} // namespace zand::app
