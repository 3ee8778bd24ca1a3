// Multiple cursors: adding, moving and dropping secondary cursors, and
// selecting every occurrence of a text.
#include "zand-app/app/app.h"
#include "zand-app/editor/internal.h"
#include "zand-app/editor/occurrences.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace zand::app {

using editor::GoalColumn;
using editor::Selection;

namespace {

// Carets collected by "cursors at line ends": one past the cap, so that the
// store tells that it dropped some.
constexpr size_t LINE_END_CARETS = editor::MAX_SELECTIONS + 1;

} // namespace

// The flag is read and cleared in one exchange, so a store that dropped cursors gives one notice
// and later commands stay quiet until the flag is set again.
void report_cursor_cap(App& app) {
    editor::Document* doc = app.active_document();
    if (!doc || !std::exchange(doc->too_many_cursors, false)) return;
    app.show_notice(i18n::format_message_current("editor-too-many-cursors",
                                                 i18n::MessageArgs().set("count", editor::MAX_SELECTIONS)));
}

namespace {

// The common tail of the cursor commands: the cap, the caret in view with
// the scroll animated from `shown`, and a fresh blink.
void finish_cursor_command(App& app, float shown) {
    // The document is looked up afresh here, and a missing one only skips the scrolling: the blink
    // and the redraw happen either way.
    report_cursor_cap(app);
    editor::Document* doc = app.active_document();
    if (doc) {
        // Revealing the caret may change scroll_y. Comparing it with `shown`, the offset the
        // command read before it touched anything, tells whether there is a movement to animate.
        // Callers must therefore take `shown` first.
        app.reveal_caret();
        if (doc->scroll_y != shown) app.animated_scroll_y(shown);
    }
    app.restart_caret_blink();
    app.needs_redraw = true;
}

// The active document when it takes text input.
editor::Document* cursor_document(App& app) {
    // Null covers both no document and one whose text takes no input, so the commands below need a
    // single check before they change anything.
    editor::Document* doc = app.active_document();
    return doc && doc->text_is_interactive() ? doc : nullptr;
}

} // namespace

// The new caret is found by lending the primary selection's fields to the ordinary vertical move,
// reading where it lands, and restoring them. That way wrapping, tabs and goal columns follow the
// same path as a normal arrow key.
void App::add_cursor_vertical(bool below) {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return;
    const float shown = doc->scroll_y;
    editor::SelectionSet set = doc->selection_snapshot();
    // Goals run parallel to set.selections: the same index means the same cursor. Anything added
    // to one list must be added to the other.
    std::vector<GoalColumn> goals = doc->goal_columns_snapshot(set.primary);
    // Downwards the last selection is the source, upwards the first, so with three selections
    // `below` starts from index 2. This relies on the snapshot being in text order.
    const size_t source = below ? set.selections.size() - 1 : 0;
    const uint64_t from = set.selections[source].head;

    // Moves a plain caret from the source's head as the primary one would
    // move, then puts the primary selection back.
    const uint64_t anchor = doc->primary_anchor, head = doc->primary_head;
    const GoalColumn goal = doc->primary_goal_column;
    // Anchor and head are made equal so that the move starts from a plain caret even when the
    // source is a selection. The source's own goal column goes with it, not the primary's.
    doc->primary_anchor = doc->primary_head = from;
    doc->primary_goal_column = goals[source];
    doc->move_vertically(below ? 1 : -1, editor::SelectionExtend::Move, document_tab_width(*doc));
    // The result has to be read before the three fields are restored below.
    const uint64_t moved = doc->primary_head;
    const GoalColumn moved_goal = doc->primary_goal_column;
    doc->primary_anchor = anchor;
    doc->primary_head = head;
    doc->primary_goal_column = goal;

    // The first or last line, or another row of the same wrapped line.
    const editor::DocumentText& text = doc->text();
    // The primary is already back in place here, so leaving early changes nothing. The history
    // push waits until after this test, so a step that adds no cursor leaves no history entry.
    if (text.char_to_line(moved) == text.char_to_line(from)) return;
    doc->push_selection_history();
    // The new caret goes to the end of the list even when it lies above the others, and the index
    // size() - 1 passed to the store makes it the primary one.
    set.selections.push_back({moved, moved});
    goals.push_back(moved_goal);
    doc->store_selections(set.selections, goals, set.selections.size() - 1);
    finish_cursor_command(*this, shown);
}

void App::add_next_occurrence(bool move_last) {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return;
    const float shown = doc->scroll_y;
    // Read before the call, which may change the primary selection. Starting from a plain caret, a
    // result of false shows no notice, because nothing had been selected to find again.
    const bool had_needle = doc->primary_anchor != doc->primary_head;
    // There are three outcomes: an error shows its own text, false means that nothing changed, and
    // true needs no notice. The common tail runs after each of them.
    auto changed = doc->add_next_match_cursor(move_last ? editor::NextMatch::Move : editor::NextMatch::Add);
    if (!changed)
        show_notice(changed.error().text());
    else if (!*changed && had_needle)
        show_notice(i18n::format_message_current("editor-no-other-match"));
    finish_cursor_command(*this, shown);
}

// The needle is the primary selection's text, or the word at a plain caret. Every match becomes a
// selection in one store, up to the cap, and the old set goes on the history first.
void App::select_all_occurrences() {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return;
    const float shown = doc->scroll_y;
    const editor::DocumentText& text = doc->text();
    const uint64_t len = text.len_chars();
    // Both ends are limited to the text's length before they are used to slice it.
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
        // A selection searches as a whole word only while the recorded flag still belongs to this
        // primary and this version of the text. A word picked from a caret by this command
        // therefore stays a whole-word search when the command is repeated, until an edit or
        // another selection ends it.
        whole_word =
            doc->selections.is_current(doc->primary(), doc->version()) && doc->selections.whole_word();
    }
    // This has to return before the rope is dereferenced below.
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
    // With matches starting at 3, 10 and 20 and the old primary at 12, the partition point is
    // index 2 and the primary becomes index 1. With the old primary at 1 no match starts early
    // enough, and index 0 is taken. The search by halves needs the matches in ascending order.
    const uint64_t primary_index = after == found.begin() ? 0 : uint64_t(after - found.begin()) - 1;
    std::vector<Selection> list;
    list.reserve(found.size());
    for (const auto& [start, end] : found)
        list.push_back({start, end});
    doc->push_selection_history();
    doc->store_selections(list, {}, primary_index);
    // Set after the store, so that the flag describes the new selections; the next call reads it
    // back above.
    doc->selections.set_whole_word(whole_word);
    // The search was given this same limit, so a full list cannot tell whether more matches
    // follow, and reaching the limit already shows the notice.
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
    // Returns whether another caret may follow. The caret that fills the list is still added.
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
    // Plain carets alone reproduce the same list, so the command then leaves no history entry.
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
    // The shared pointer is held for the whole command, because every width below is measured
    // through the raw pointer taken from it.
    std::shared_ptr<const core::TableLayout> table = doc->build_table_layout(tab);
    const editor::DocumentText& text = doc->text();
    const uint64_t len = text.len_chars();
    const uint64_t last_line = text.len_lines() - 1;
    // Turns a character offset into its line and its display column, where a tab can count for
    // several columns. The box is kept in display columns so that its edges stay straight across
    // lines.
    auto column_of = [&](uint64_t offset) {
        uint64_t line = text.char_to_line(std::min(offset, len));
        return std::pair{line,
                         doc->line_prefix_width(table.get(), line, offset - text.line_to_char(line), tab)};
    };

    // Continue the box this command or a drag made last, while its caret is
    // still where it left it.
    uint64_t anchor_line, anchor_column, head_line, head_column;
    const std::optional<editor::BoxSelectionState>& box = doc->box_selection_state;
    // The stored corners count only while both the primary selection and the text version are
    // unchanged. Otherwise the box starts anew from the primary's anchor and head.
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
    // A purely vertical step keeps the column as it is, even when the new line is shorter, so the
    // box does not shrink on its way past short lines.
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
            // The target is snapped to a character of the new line. In front of a tab 4 columns
            // wide, a step from column 0 to 1 can snap back to column 0; the step is then counted
            // in characters, from index 0 to 1, and the column becomes 4.
            uint64_t index = std::min(line_len, doc->line_char_at_column(table.get(), new_line, target, tab));
            if (doc->line_prefix_width(table.get(), new_line, index, tab) == head_column) {
                // A tab or a wide char: step over it by chars.
                uint64_t old_index =
                    std::min(line_len, doc->line_char_at_column(table.get(), new_line, head_column, tab));
                int64_t stepped = int64_t(old_index) + columns;
                // Clamped while still signed, so a step left of the line's start gives 0 and does
                // not wrap.
                index = uint64_t(std::clamp<int64_t>(stepped, 0, int64_t(line_len)));
            }
            new_column = doc->line_prefix_width(table.get(), new_line, index, tab);
        }
    }

    doc->push_selection_history();
    doc->box_selection(anchor_line, anchor_column, new_line, new_column, tab);
    finish_cursor_command(*this, shown);
}

// The result tells whether a document took the toggle, not whether a cursor was added or removed.
bool App::toggle_cursor_at(uint64_t offset) {
    editor::Document* doc = cursor_document(*this);
    if (!doc) return false;
    const float shown = doc->scroll_y;
    doc->toggle_cursor_at(offset);
    // Drops the remembered column, so the next vertical move does not aim for one kept from before
    // the toggle.
    doc->primary_goal_column.reset();
    finish_cursor_command(*this, shown);
    return true;
}

} // namespace zand::app
