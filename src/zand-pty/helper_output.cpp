// What the editor learns of a terminal after a pass: thinned events, command
// blocks, replies routed to the child, paced screen updates, and the Rows
// answers from the history.
#include "zand-pty/helper.h"

#include "zand-platform/utf8.h"

#include <algorithm>
#include <unordered_set>

namespace zand::pty {

namespace {

// Kinds of which only the newest event of a pass matters.
bool newest_only(const TerminalEvent& e) {
    return !std::holds_alternative<TerminalEvent::Hyperlink>(e.value);
}

struct MarkedRow {
    uint64_t line = 0;
    uint8_t marks = 0;
    uint32_t exit_code = 0;
    uint32_t block_id = 0;
};

// FNV-1a constants; each row is mixed in as one value.
constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;
constexpr uint64_t FNV_PRIME = 0x100000001b3ULL;

uint64_t marks_hash_of(const std::vector<MarkedRow>& rows) {
    uint64_t h = FNV_OFFSET;
    for (const MarkedRow& r : rows)
        h = (h ^ r.line ^ (uint64_t(r.marks) << 56) ^ uint64_t(r.exit_code) ^ (uint64_t(r.block_id) << 24)) *
            FNV_PRIME;
    return h;
}

// A block being built from the marks, with whether its B mark was seen.
struct BlockDraft {
    WireCommandBlock block;
    bool has_b = false;
};

void apply_marks(std::vector<BlockDraft>& drafts, const MarkedRow& r) {
    // Within one row: C, D, A, B.
    BlockDraft* current = drafts.empty() ? nullptr : &drafts.back();
    if ((r.marks & mark::C) && current && !current->block.output_end && !current->block.output_start) {
        current->block.output_start = r.line;
        if (!current->has_b)
            current->block.command_line = std::max(r.line == 0 ? 0 : r.line - 1, current->block.prompt_line);
    }
    if ((r.marks & mark::D) && current && !current->block.output_end) {
        current->block.output_end = r.line;
        current->block.exit_code = r.exit_code;
    }
    if (r.marks & mark::A) {
        if (current && !current->block.output_end) current->block.output_end = r.line;
        WireCommandBlock b;
        b.block_id = r.block_id;
        b.prompt_line = r.line;
        b.command_line = r.line;
        drafts.push_back({std::move(b), false});
        current = &drafts.back();
    }
    if ((r.marks & mark::B) && current && !current->block.output_end && !current->block.output_start) {
        current->block.command_line = r.line;
        current->has_b = true;
    }
}

} // namespace

std::vector<TerminalEvent> thin_events(std::vector<TerminalEvent> events) {
    std::erase_if(events, [](const TerminalEvent& e) { return std::holds_alternative<TerminalEvent::ShellMark>(e.value); });
    if (events.size() <= 1) return events;
    // Walk from the newest: an event is kept unless a newer one of its kind was.
    std::vector<bool> keep(events.size(), true);
    bool seen[std::variant_size_v<TerminalEvent::Value>] = {};
    for (size_t i = events.size(); i-- > 0;) {
        if (!newest_only(events[i])) continue;
        size_t kind = events[i].value.index();
        if (seen[kind]) keep[i] = false;
        seen[kind] = true;
    }
    std::vector<TerminalEvent> kept;
    for (size_t i = 0; i < events.size(); ++i)
        if (keep[i]) kept.push_back(std::move(events[i]));
    return kept;
}

std::optional<HelperMessage::CommandBlocks> update_command_blocks(uint16_t id, Term& term) {
    // 1–2: the marked rows of the primary screen and their hash.
    uint64_t screen_line = term.screen_line();
    std::vector<MarkedRow> screen_marks;
    for (size_t r = 0; r < term.primary.rows.size(); ++r) {
        const CellRow& row = term.primary.rows[r];
        if (row.marks) screen_marks.push_back({screen_line + r, row.marks, row.exit_code, row.block_id});
    }
    uint64_t hash = marks_hash_of(screen_marks);

    // 3: rebuild only when something the list depends on changed.
    bool left_history =
        !term.last_sent_blocks.empty() && term.last_sent_blocks.front().prompt_line < term.history.first_line();
    if (!left_history && !term.blocks_changed && hash == term.marks_hash) return std::nullopt;
    term.blocks_changed = false;
    term.marks_hash = hash;

    // 4: blocks from the marks, history rows first.
    std::vector<BlockDraft> drafts;
    const HistoryRing& history = term.history;
    for (size_t i = 0; i < history.size(); ++i) {
        const WireRow& row = history[i];
        if (row.marks) apply_marks(drafts, {history.first_line() + i, row.marks, row.exit_code, row.block_id});
    }
    for (const MarkedRow& r : screen_marks)
        apply_marks(drafts, r);

    // 5: texts from the table, newest first, within the 8 MiB budget.
    constexpr size_t PER_BLOCK = 56;
    size_t total = 0;
    size_t first_kept = 0;
    for (size_t i = drafts.size(); i-- > 0;) {
        WireCommandBlock& b = drafts[i].block;
        size_t text_size = 0;
        if (auto it = term.blocks.find(b.block_id); it != term.blocks.end()) {
            CommandBlock& entry = it->second;
            b.duration = entry.duration;
            static const std::string NO_FOLDER;
            const std::string& folder = entry.folder ? *entry.folder : NO_FOLDER;
            if (total + entry.command.size() + folder.size() + PER_BLOCK > BLOCK_TEXT_BUDGET) {
                // Too big to send, now and later: the texts go for good.
                entry.command = std::string();
                entry.folder = std::make_shared<const std::string>();
            } else {
                b.command = entry.command;
                b.folder = folder;
                text_size = b.command.size() + b.folder.size();
            }
        }
        total += text_size + PER_BLOCK;
        if (total > BLOCK_TEXT_BUDGET) {
            first_kept = i + 1;
            break;
        }
    }
    std::vector<WireCommandBlock> blocks;
    blocks.reserve(drafts.size() - first_kept);
    for (size_t i = first_kept; i < drafts.size(); ++i)
        blocks.push_back(std::move(drafts[i].block));

    // 6: the table keeps the listed blocks and the current one.
    std::unordered_set<uint32_t> listed;
    for (const WireCommandBlock& b : blocks)
        listed.insert(b.block_id);
    std::erase_if(term.blocks, [&](const auto& entry) {
        return !listed.contains(entry.first) && term.current_block != entry.first;
    });

    // 7: sent only when the list changed.
    if (blocks == term.last_sent_blocks) return std::nullopt;
    term.last_sent_blocks = blocks;
    return HelperMessage::CommandBlocks{id, std::move(blocks), term.history_reset};
}

bool take_screen_update(uint16_t id, Term& term, std::string& output) {
    const TermScreen& screen = term.active_screen();
    SentScreenState candidate{uint16_t(screen.cursor_row),
                              uint16_t(screen.cursor_column),
                              term.cursor_shape,
                              term.cursor_blink,
                              term.cursor_visible,
                              term.wire_modes(),
                              screen.keyboard_top(),
                              term.history.first_line(),
                              term.screen_line()};
    bool any_dirty = std::ranges::any_of(term.dirty, [](uint8_t d) { return d != 0; });
    if (!term.full_redraw && !term.history_reset && !any_dirty && term.last_sent == candidate) return false;

    std::vector<std::pair<uint16_t, WireRow>> changed;
    for (size_t r = 0; r < screen.rows.size(); ++r) {
        if (!term.full_redraw && !term.dirty[r]) continue;
        WireRow row;
        screen.rows[r].to_wire_row(row);
        changed.emplace_back(uint16_t(r), std::move(row));
    }
    HelperMessage::ScreenUpdate u{
        .id = id,
        .columns = uint16_t(term.columns),
        .rows = uint16_t(term.rows),
        .history_reset = term.history_reset,
        .scroll_count = term.full_redraw ? uint16_t(0) : uint16_t(std::min<size_t>(term.scroll_count, UINT16_MAX)),
        .changed_rows = std::move(changed),
        .cursor_row = candidate.cursor_row,
        .cursor_column = candidate.cursor_column,
        .cursor_shape = candidate.cursor_shape,
        .cursor_blinks = candidate.cursor_blinks,
        .cursor_visible = candidate.cursor_visible,
        .modes = candidate.modes,
        .keyboard_flags = candidate.keyboard_flags,
        .first_held_line = candidate.first_held_line,
        .screen_line = candidate.screen_line,
    };
    term.clear_changes();
    term.last_sent = candidate;
    encode_helper_message(output, {std::move(u)});
    return true;
}

void terminal_output_pass(uint16_t id, TerminalSession& s, HelperTime now, std::string& output) {
    Term& term = s.term;
    // 1: events.
    for (TerminalEvent& e : thin_events(std::exchange(term.events, {})))
        encode_helper_message(output, {HelperMessage::Event{id, std::move(e)}});
    // 2: command blocks.
    if (auto blocks = update_command_blocks(id, term)) encode_helper_message(output, {std::move(*blocks)});
    // 3: answers to the program's queries queue behind pending input; they are
    // dropped rather than let it grow past 16 MiB.
    std::string replies = std::exchange(term.replies, {});
    if (!replies.empty() && s.master.valid() && s.pending_input.size() + replies.size() <= PENDING_INPUT_LIMIT) {
        s.pending_input.append(replies);
        flush_pty_input(s);
    }
    // 4: a due foreground check.
    poll_foreground_process(id, s, now, output);
    // 5: synchronized output (mode 2026) holds updates for up to 150 ms.
    if (term.synchronized_output) {
        if (!s.sync_hold_start) s.sync_hold_start = now;
        if (now < *s.sync_hold_start + SYNC_HOLD) return;
        s.sync_hold_start = now;
    } else {
        s.sync_hold_start.reset();
    }
    // 6: the screen update, once the editor has shown the last one.
    if (!s.ready) return;
    if (!take_screen_update(id, term, output)) return;
    s.ready = false;
    s.foreground_check = true;
    poll_foreground_process(id, s, now, output);
}

void answer_rows_request(uint16_t id, const Term& term, uint32_t token, uint64_t first_line, uint64_t end_line,
                         std::string& output) {
    const HistoryRing& history = term.history;
    uint64_t held_first = history.first_line();
    uint64_t held_end = term.screen_line();
    uint64_t first = std::clamp(first_line, held_first, held_end);
    uint64_t end = std::clamp(end_line, first, held_end);

    HelperMessage::Rows batch{id, token, first, {}, true};
    size_t batch_size = 0;
    for (uint64_t line = first; line < end; ++line) {
        const WireRow& row = history[size_t(line - held_first)];
        size_t row_size = wire_row_encoded_size(row);
        if (!batch.rows.empty() && batch_size + row_size > ROWS_BATCH_LIMIT) {
            uint64_t next = batch.first_line + batch.rows.size();
            encode_helper_message(output, {std::move(batch)});
            batch = HelperMessage::Rows{id, token, next, {}, true};
            batch_size = 0;
        }
        batch.rows.push_back(row);
        batch_size += row_size;
    }
    batch.more = false;
    encode_helper_message(output, {std::move(batch)});
}

} // namespace zand::pty
