// Multiple cursors: adding, moving and dropping secondary cursors, and
// selecting every occurrence of a text.
#include "zand-app/app/app.h"
#include "zand-app/editor/occurrences.h"
#include "zand-core/text_tests.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace zand::app {

using editor::GoalColumn;
using editor::Selection;

namespace {

// Bytes gathered from the rope before each scan.
constexpr size_t SCAN_BLOCK = 65536;
// Carets collected by "cursors at line ends": one past the cap, so that the
// store tells that it dropped some.
constexpr size_t LINE_END_CARETS = editor::MAX_SELECTIONS + 1;

bool is_word_char(char32_t c) {
    return core::word_char_class(c) == core::WordCharClass::Word;
}

// Tells once that the last store of the active document dropped selections
// over the cap.
void report_cursor_cap(App& app) {
    editor::Document* doc = app.active_document();
    if (!doc || !std::exchange(doc->too_many_cursors, false)) return;
    app.show_notice(i18n::format_message_current("editor-too-many-cursors",
                                                 i18n::MessageArgs().set("count", editor::MAX_SELECTIONS)));
}

// The common tail of the cursor commands: the cap, the caret in view with
// the scroll animated from `shown`, and a fresh blink.
void finish_cursor_command(App& app, float shown) {
    report_cursor_cap(app);
    editor::Document* doc = app.active_document();
    if (doc) {
        app.reveal_caret();
        if (doc->scroll_y != shown) app.animated_scroll_y(shown);
    }
    app.caret_blink_start = shell::monotonic_now();
    app.caret_visible = true;
    app.needs_redraw = true;
}

// The active document when it takes text input.
editor::Document* cursor_document(App& app) {
    editor::Document* doc = app.active_document();
    return doc && doc->text_is_interactive() ? doc : nullptr;
}

} // namespace

std::vector<std::pair<uint64_t, uint64_t>>
find_occurrences(const platform::Rope& rope, std::string_view needle, bool whole_word, size_t limit) {
    std::vector<std::pair<uint64_t, uint64_t>> found;
    if (needle.empty() || limit == 0) return found;
    const uint64_t needle_chars = platform::utf8_count_char_starts(needle);
    const size_t total = rope.len_bytes();
    // A buffer of whole chunks, keeping the bytes that a match may still
    // start in and four more before them, so that matches across chunk
    // edges are found and the char before a match is at hand.
    std::string buffer;
    buffer.reserve(SCAN_BLOCK + needle.size() + 8);
    size_t buffer_start = 0; // text offset of buffer[0]
    size_t search_from = 0;  // in the buffer
    size_t counted_byte = 0; // text offset up to which chars are counted
    uint64_t counted_chars = 0;
    auto chunks = rope.chunks();
    bool at_end = false;

    auto count_to = [&](size_t byte) {
        counted_chars += platform::utf8_count_char_starts(
            std::string_view(buffer).substr(counted_byte - buffer_start, byte - counted_byte));
        counted_byte = byte;
    };
    auto word_before = [&](size_t at) {
        if (buffer_start + at == 0) return false;
        unsigned char b = uint8_t(buffer[at - 1]);
        if (b < 0x80) return is_word_char(b);
        auto* begin = reinterpret_cast<const unsigned char*>(buffer.data());
        size_t len = platform::utf8_prev_len(begin, begin + at);
        return is_word_char(platform::utf8_decode(buffer, at - len).cp);
    };
    auto word_after = [&](size_t end) {
        if (buffer_start + end >= total) return false;
        unsigned char b = uint8_t(buffer[end]);
        if (b < 0x80) return is_word_char(b);
        // A char cut at the buffer's end is read from the rope.
        if (!at_end && buffer.size() - end < 4)
            return is_word_char(rope.char_at(rope.byte_to_char(buffer_start + end)));
        return is_word_char(platform::utf8_decode(buffer, end).cp);
    };

    while (true) {
        while (!at_end && buffer.size() < SCAN_BLOCK) {
            std::optional<std::string_view> chunk = chunks.next();
            if (!chunk)
                at_end = true;
            else
                buffer.append(*chunk);
        }
        while (search_from + needle.size() <= buffer.size()) {
            const void* hit = memmem(buffer.data() + search_from, buffer.size() - search_from, needle.data(),
                                     needle.size());
            if (!hit) break;
            size_t at = size_t(static_cast<const char*>(hit) - buffer.data());
            if (whole_word && (word_before(at) || word_after(at + needle.size()))) {
                search_from = at + 1;
                continue;
            }
            count_to(buffer_start + at);
            found.push_back({counted_chars, counted_chars + needle_chars});
            if (found.size() >= limit) return found;
            search_from = at + needle.size();
        }
        if (at_end) break;
        // Keep what a match may still start in, and four bytes before it.
        size_t keep_from = std::max(search_from, buffer.size() - std::min(buffer.size(), needle.size() - 1));
        size_t drop = keep_from >= 4 ? keep_from - 4 : 0;
        if (counted_byte < buffer_start + drop) count_to(buffer_start + drop);
        buffer.erase(0, drop);
        buffer_start += drop;
        search_from = keep_from - drop;
    }
    return found;
}

void App::add_cursor_vertical(bool below) {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return;
    const float shown = doc->scroll_y;
    editor::SelectionSet set = doc->selection_snapshot();
    std::vector<GoalColumn> goals = doc->goal_columns_snapshot(set.primary);
    const size_t source = below ? set.selections.size() - 1 : 0;
    const uint64_t from = set.selections[source].head;

    // Moves a plain caret from the source's head as the primary one would
    // move, then puts the primary selection back.
    const uint64_t anchor = doc->primary_anchor, head = doc->primary_head;
    const GoalColumn goal = doc->primary_goal_column;
    doc->primary_anchor = doc->primary_head = from;
    doc->primary_goal_column = goals[source];
    doc->move_vertically(below ? 1 : -1, editor::SelectionExtend::Move, document_tab_width(*doc));
    const uint64_t moved = doc->primary_head;
    const GoalColumn moved_goal = doc->primary_goal_column;
    doc->primary_anchor = anchor;
    doc->primary_head = head;
    doc->primary_goal_column = goal;

    // The first or last line, or another row of the same wrapped line.
    const editor::DocumentText& text = doc->text();
    if (text.char_to_line(moved) == text.char_to_line(from)) return;
    doc->push_selection_history();
    set.selections.push_back({moved, moved});
    goals.push_back(moved_goal);
    doc->store_selections(set.selections, goals, set.selections.size() - 1);
    finish_cursor_command(*this, shown);
}

void App::add_next_occurrence(bool move_last) {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return;
    const float shown = doc->scroll_y;
    const bool had_needle = doc->primary_anchor != doc->primary_head;
    auto changed = doc->add_next_match_cursor(move_last ? editor::NextMatch::Move : editor::NextMatch::Add);
    if (!changed)
        show_notice(changed.error().text());
    else if (!*changed && had_needle)
        show_notice(i18n::format_message_current("editor-no-other-match"));
    finish_cursor_command(*this, shown);
}

void App::select_all_occurrences() {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return;
    const float shown = doc->scroll_y;
    const editor::DocumentText& text = doc->text();
    const uint64_t len = text.len_chars();
    const Selection primary{std::min(doc->primary_anchor, len), std::min(doc->primary_head, len)};
    std::string needle;
    bool whole_word = false;
    if (primary.is_empty()) {
        std::optional<std::pair<uint64_t, uint64_t>> word = doc->word_at(primary.head);
        if (!word) return;
        needle = text.slice_string(word->first, word->second);
        whole_word = true;
    } else {
        needle = text.slice_string(primary.start(), primary.end());
        whole_word =
            doc->selections.is_current(doc->primary(), doc->version()) && doc->selections.whole_word();
    }
    if (text.is_large()) {
        show_notice(i18n::format_message_current("editor-large-no-multi-cursor"));
        return;
    }
    std::vector<std::pair<uint64_t, uint64_t>> found =
        find_occurrences(*text.rope(), needle, whole_word, editor::MAX_SELECTIONS);
    if (found.empty()) return;
    // The primary is the last occurrence that starts at or before the old one.
    auto after = std::partition_point(found.begin(), found.end(),
                                      [&](const auto& r) { return r.first <= primary.start(); });
    const uint64_t primary_index = after == found.begin() ? 0 : uint64_t(after - found.begin()) - 1;
    std::vector<Selection> list;
    list.reserve(found.size());
    for (const auto& [start, end] : found)
        list.push_back({start, end});
    doc->push_selection_history();
    doc->store_selections(list, {}, primary_index);
    doc->selections.set_whole_word(whole_word);
    if (found.size() >= editor::MAX_SELECTIONS)
        show_notice(i18n::format_message_current("editor-too-many-matches",
                                                 i18n::MessageArgs().set("count", found.size())));
    finish_cursor_command(*this, shown);
}

void App::keep_primary_cursor() {
    if (change_popup_open()) return;
    editor::Document* doc = active_document();
    if (!doc) return;
    const float shown = doc->scroll_y;
    // Only a set of several selections goes on the history; the others and
    // their whole-word record go either way.
    if (doc->keep_only_primary_selection()) finish_cursor_command(*this, shown);
}

void App::add_cursors_to_line_ends() {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return;
    const float shown = doc->scroll_y;
    const editor::DocumentText& text = doc->text();
    const uint64_t len = text.len_chars();
    const editor::SelectionSet set = doc->selection_snapshot();
    std::vector<Selection> carets;
    auto add = [&](uint64_t offset) {
        carets.push_back({offset, offset});
        return carets.size() < LINE_END_CARETS;
    };
    for (const Selection& s : set.selections) {
        const uint64_t low = std::min(s.start(), len), high = std::min(s.end(), len);
        const uint64_t first = text.char_to_line(low), last = text.char_to_line(high);
        bool room = true;
        for (uint64_t line = first; line < last && room; ++line)
            if (!doc->rows().is_hidden(line)) room = add(text.line_to_char(line) + text.line_len_chars(line));
        // A selection that ends at a line's start adds nothing for that line.
        if (room && (first == last || high != text.line_to_char(last))) room = add(high);
        if (!room) break;
    }
    if (carets.empty() || carets == set.selections) return;
    doc->push_selection_history();
    doc->store_selections(carets, {}, carets.size() - 1);
    finish_cursor_command(*this, shown);
}

void App::cursor_history_step(bool forward) {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return;
    const float shown = doc->scroll_y;
    doc->selection_history_step(forward ? editor::HistoryDirection::Forward : editor::HistoryDirection::Back);
    finish_cursor_command(*this, shown);
}

void App::column_select(int64_t columns, int64_t lines) {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return;
    const float shown = doc->scroll_y;
    const uint64_t tab = document_tab_width(*doc);
    std::shared_ptr<const core::TableLayout> table = doc->build_table_layout(tab);
    const editor::DocumentText& text = doc->text();
    const uint64_t len = text.len_chars();
    const uint64_t last_line = text.len_lines() - 1;
    auto column_of = [&](uint64_t offset) {
        uint64_t line = text.char_to_line(std::min(offset, len));
        return std::pair{line,
                         doc->line_prefix_width(table.get(), line, offset - text.line_to_char(line), tab)};
    };

    // Continue the box this command or a drag made last, while its caret is
    // still where it left it.
    uint64_t anchor_line, anchor_column, head_line, head_column;
    const std::optional<editor::BoxSelectionState>& box = doc->box_selection_state;
    if (box && box->primary == doc->primary() && box->version == doc->version()) {
        anchor_line = box->anchor_line;
        anchor_column = box->anchor_column;
        head_line = box->head_line;
        head_column = box->head_column;
    } else {
        std::tie(anchor_line, anchor_column) = column_of(std::min(doc->primary_anchor, len));
        std::tie(head_line, head_column) = column_of(std::min(doc->primary_head, len));
    }

    uint64_t new_line = head_line;
    if (lines < 0)
        new_line = head_line - std::min(head_line, uint64_t(-(lines + 1)) + 1);
    else
        new_line = std::min(last_line, head_line + std::min(uint64_t(lines), last_line));

    uint64_t new_column = head_column;
    if (columns != 0) {
        uint64_t target = columns < 0
                              ? head_column - std::min(head_column, uint64_t(-(columns + 1)) + 1)
                              : head_column + std::min(uint64_t(columns),
                                                       std::numeric_limits<uint64_t>::max() - head_column);
        const uint64_t line_len = text.line_len_chars(new_line);
        const uint64_t width = doc->line_prefix_width(table.get(), new_line, line_len, tab);
        if (width < std::max(head_column, target)) {
            // Past the line's end the box keeps its own column.
            new_column = target;
        } else {
            uint64_t index = std::min(line_len, doc->line_char_at_column(table.get(), new_line, target, tab));
            if (doc->line_prefix_width(table.get(), new_line, index, tab) == head_column) {
                // A tab or a wide char: step over it by chars.
                uint64_t old_index =
                    std::min(line_len, doc->line_char_at_column(table.get(), new_line, head_column, tab));
                int64_t stepped = int64_t(old_index) + columns;
                index = uint64_t(std::clamp<int64_t>(stepped, 0, int64_t(line_len)));
            }
            new_column = doc->line_prefix_width(table.get(), new_line, index, tab);
        }
    }

    doc->push_selection_history();
    doc->box_selection(anchor_line, anchor_column, new_line, new_column, tab);
    finish_cursor_command(*this, shown);
}

bool App::toggle_cursor_at(uint64_t offset) {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return false;
    const float shown = doc->scroll_y;
    doc->toggle_cursor_at(offset);
    doc->primary_goal_column.reset();
    finish_cursor_command(*this, shown);
    return true;
}

} // namespace zand::app
