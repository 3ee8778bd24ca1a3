// Term: shell-integration marks (OSC 133) and the command-block table.
#include "zand-pty/term.h"

#include "zand-platform/utf8.h"

#include <limits>

namespace zand::pty {

namespace {

// A decimal signed 32-bit number with an optional sign.
std::optional<int32_t> parse_i32(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Refuses both empty text and a lone sign such as "-".
    if (s.empty()) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        // The limit is one above the largest int32 because the sign is applied later:
        // "-2147483648" must get through here. Stopping at once also keeps v from overflowing,
        // however many digits follow.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    // Catches 2147483648 without a minus, which the loop let through.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(v);
}

} // namespace

void Term::osc133(std::span<const std::string_view> params) {
    if (params.size() < 2 || params[1].empty()) return;
    using Mark = TerminalEvent::ShellMark;
    switch (params[1][0]) {
    case 'A':
        for (size_t i = 2; i < params.size(); ++i) {
            std::string_view p = params[i];
            // "redraw=" has 7 chars, so size 8 means a value of exactly one char. Values other
            // than 0 and 1 change nothing, and the last valid one wins.
            if (p.size() == 8 && p.starts_with("redraw=")) {
                if (p[7] == '1') prompt_redraw = true;
                if (p[7] == '0') prompt_redraw = false;
            }
        }
        shell_mark(mark::A, false, 0, std::nullopt);
        // The event goes out even on the alternate screen, where shell_mark returns early.
        events.push_back({Mark{Mark::A, std::nullopt}});
        return;
    case 'B':
        shell_mark(mark::B, false, 0, std::nullopt);
        events.push_back({Mark{Mark::B, std::nullopt}});
        return;
    case 'C': {
        // Only the shell knows the nonce: a program in the terminal cannot
        // make its own command line count.
        std::optional<std::string> command;
        // The size check makes the nonce match as a whole, not as a prefix. On a mismatch command
        // stays empty and shell_mark keeps the block's earlier text.
        if (params.size() >= 3 && nonce && params[2].size() == 6 + nonce->size() && params[2].starts_with("nonce=") &&
            params[2].substr(6) == *nonce) {
            std::string rest;
            // A command line with semicolons arrives in pieces: "cmdline=a" and "b" are joined to
            // "cmdline=a;b" again.
            for (size_t i = 3; i < params.size(); ++i) {
                if (i > 3) rest += ';';
                rest += params[i];
            }
            rest = platform::utf8_lossy(rest);
            // Percent decoding can produce invalid UTF-8 from valid text (%FF), so the result is
            // cleaned a second time.
            if (rest.starts_with("cmdline_url="))
                command = platform::utf8_lossy(percent_decode_bytes(std::string_view(rest).substr(12)));
            else if (rest.starts_with("cmdline="))
                command = rest.substr(8);
            else
                command = std::string();
        }
        shell_mark(mark::C, false, 0, std::move(command));
        events.push_back({Mark{Mark::C, std::nullopt}});
        return;
    }
    case 'D': {
        std::optional<int32_t> code;
        if (params.size() >= 3) code = parse_i32(platform::utf8_lossy(params[2]));
        shell_mark(mark::D, code.has_value(), code.value_or(0), std::nullopt);
        std::optional<uint32_t> wire;
        // Negative codes wrap: -1 travels as 4294967295.
        if (code) wire = uint32_t(*code);
        events.push_back({Mark{Mark::D, wire}});
        return;
    }
    default: return;
    }
}

void Term::shell_mark(uint8_t kind, bool has_exit_code, int32_t exit_code, std::optional<std::string> command) {
    if (alternate_active) return; // a full-screen program's marks leave no trace
    uint32_t new_id = 0;
    // The current id may have no entry in the table, so marks C and D check for end() before
    // touching a block.
    auto current = current_block ? blocks.find(*current_block) : blocks.end();
    switch (kind) {
    case mark::A: {
        // After the largest id the count restarts at 1, as 0 is the value of a row without a
        // block.
        new_id = last_block_id == std::numeric_limits<uint32_t>::max() ? 1 : last_block_id + 1;
        last_block_id = new_id;
        current_block = new_id;
        at_prompt = true;
        blocks[new_id] = CommandBlock{new_id, {}, std::nullopt, std::nullopt, working_folder};
        blocks_changed = true;
        break;
    }
    case mark::C:
        if (current != blocks.end()) {
            CommandBlock& b = current->second;
            if (command) {
                // Cuts at a char boundary, so a long command never ends in half a UTF-8 sequence.
                command->resize(platform::utf8_floor_char_boundary(*command, MAX_COMMAND_BYTES));
                b.command = std::move(*command);
            }
            b.folder = working_folder;
            b.started = std::chrono::steady_clock::now();
        }
        blocks_changed = true;
        at_prompt = false;
        break;
    case mark::D:
        if (current != blocks.end()) {
            CommandBlock& b = current->second;
            // Only mark C sets the start, and it is cleared below, so a repeated D leaves the
            // first duration alone.
            if (b.started) {
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                *b.started)
                              .count();
                b.duration = uint32_t(std::min<int64_t>(std::max<int64_t>(ms, 0), 4294967295LL));
                b.started.reset();
            }
        }
        blocks_changed = true;
        break;
    default: break;
    }
    CellRow& row = primary.rows[primary.cursor_row];
    // Marks add up, since one row can carry several, such as D followed by A.
    row.marks |= kind;
    if (kind == mark::D) row.exit_code = has_exit_code ? uint32_t(exit_code) : 0;
    // Guarded because new_id is 0 for other kinds and would wipe the row's id.
    if (kind == mark::A) row.block_id = new_id;
    mark_dirty(primary.cursor_row);
}

} // namespace zand::pty
