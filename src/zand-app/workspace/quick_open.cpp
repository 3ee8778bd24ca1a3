// Quick open: opening it, re-filtering its rows by the mode the query's
// first char chooses (or the places list it hosts), moving the selection,
// carrying out the selected row and closing it. The rows of each mode are
// made in quick_open_filter.cpp, the folder's file index is kept in
// quick_open_index.cpp.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/definition/places_popup.h"
#include "zand-app/editor/navigation/deferred_actions.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/internal.h"
#include "zand-i18n/format_message.h"
#include "zand-navigation/places.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zand::app {

namespace {

constexpr float FIELD_BAND = 36;
constexpr float LIST_PADDING = 12;
constexpr float ROW_HEIGHT = 24;
constexpr float PLACES_HEADER = 28;
constexpr size_t RECENT_COMMAND_LIMIT = 5;

// The tree's inline name box gives way to the overlay: committed, and
// dropped when the commit left it open.
void leave_tree_name_edit(App& app) {
    if (!app.tree_view.name_edit) return;
    const bool typing_there = app.focus == Focus::Prompt && !app.prompt_field;
    app.commit_tree_edit();
    if (!app.tree_view.name_edit) return;
    app.tree_view.name_edit.reset();
    if (typing_there) app.focus = Focus::FileTree;
    app.relayout();
    app.needs_redraw = true;
}

void note_recent_command(QuickOpenState& q, Command command) {
    std::erase(q.recent_commands, command);
    q.recent_commands.insert(q.recent_commands.begin(), command);
    if (q.recent_commands.size() > RECENT_COMMAND_LIMIT) q.recent_commands.resize(RECENT_COMMAND_LIMIT);
}

} // namespace

void App::open_quick_open() {
    if (!folder) {
        show_notice(i18n::format_message_current("workspace-open-folder-first"));
        return;
    }
    // Replaced rather than set, so that the clearing can be undone.
    TextField& query = quick_open.query;
    query.select_all();
    (void)query.replace_range("", false);
    query.caret = query.anchor = 0;
    query.last_edit_was_typing = false;
    present_quick_open();
}

// Shows quick open over the active tab with the query as it is, the first
// row selected and the keys its own.
void App::present_quick_open() {
    leave_tree_name_edit(*this);
    quick_open.places_anchor.reset();
    // The reopened picker takes the place of a list still fading out.
    quick_open.fading_places.reset();
    quick_open.visible = true;
    const editor::Document* doc = active_document();
    quick_open.had_active_tab = doc != nullptr;
    quick_open.document = doc ? std::optional<uint64_t>(doc->id) : std::nullopt;
    quick_open.selected = 0;
    quick_open.scroll = 0;
    focus = Focus::QuickOpen;
    update_quick_open_results();
    relayout();
    restart_caret_blink();
    needs_redraw = true;
}

void App::update_quick_open_results() {
    QuickOpenState& q = quick_open;
    // Every change of the query puts the selection back on the first row.
    q.selected = 0;
    q.recent_count = 0;
    q.scroll = 0;
    q.command_rows.clear();
    q.matched_files.reset();
    const std::string& query = q.query.text;
    if (q.places_open()) {
        // The places popup filters its places by the query.
        q.goto_line.reset();
        q.results.clear();
        if (places_popup)
            for (size_t index : navigation::filter_places(places_popup->items, query))
                q.results.push_back(index);
        q.places_remainder = 0;
    } else if (query.starts_with('@')) {
        filter_quick_open_symbols(*this);
    } else {
        undo_quick_open_symbol_preview(*this);
        if (query.starts_with('>')) {
            filter_quick_open_commands(*this);
        } else if (!folder) {
            q.goto_line.reset();
            q.results.clear();
        } else {
            filter_quick_open_files(*this);
        }
    }
    q.result_count = query.starts_with('>') && !q.places_open() ? q.command_rows.size() : q.results.size();
    relayout();
    needs_redraw = true;
}

void App::quick_open_move(int delta) {
    QuickOpenState& q = quick_open;
    if (q.result_count == 0) return;
    // The selection stops at either end.
    const int64_t last = int64_t(q.result_count) - 1;
    q.selected = size_t(std::clamp<int64_t>(int64_t(q.selected) + delta, 0, last));
    (void)quick_open_list_geometry(*this);
    if (!q.places_open() && q.query.text.starts_with('@')) preview_quick_open_symbol(*this);
    needs_redraw = true;
}

float quick_open_list_geometry(App& app) {
    QuickOpenState& q = app.quick_open;
    // The height the overlay is going to, not the one its animation shows.
    const float height = q.last_valid ? q.last_height : app.layout.quick_open.height;
    const float below_field = height - FIELD_BAND;
    const float header = q.places_open() ? PLACES_HEADER : 0;
    const float list =
        std::max(below_field - LIST_PADDING - std::min(std::max(below_field, 0.0f), header), 0.0f);
    if (!std::isfinite(q.scroll) || q.scroll < 0) q.scroll = 0;
    const float top = float(q.selected) * ROW_HEIGHT;
    if (top < q.scroll)
        q.scroll = top;
    else if (top + ROW_HEIGHT > q.scroll + list)
        q.scroll = std::max(top + ROW_HEIGHT - list, 0.0f);
    return list;
}

void App::quick_open_accept() {
    QuickOpenState& q = quick_open;
    if (q.places_open()) {
        if (!places_popup || q.selected >= q.results.size()) return;
        const uint64_t index = q.results[q.selected];
        if (index >= places_popup->items.size()) return;
        const navigation::Place place = places_popup->items[index];
        const std::string name = places_popup->name;
        close_quick_open();
        open_place(place, name);
        return;
    }
    const std::string& query = q.query.text;
    if (query.starts_with('>')) {
        if (q.selected >= q.command_rows.size()) return;
        const Command command = q.command_rows[q.selected].command;
        close_quick_open();
        note_recent_command(q, command);
        (void)run_command(command);
        needs_redraw = true;
        return;
    }
    if (query.starts_with('@')) {
        if (!q.symbols || q.selected >= q.results.size() ||
            q.results[q.selected] >= q.symbols->entries.size())
            return;
        const navigation::OutlineSymbol symbol = q.symbols->entries[size_t(q.results[q.selected])];
        // Dropped first: the jump keeps the previewed scroll to start from.
        q.symbols.reset();
        close_quick_open();
        go_to_location(symbol.line, symbol.column, platform::utf8_char_count(symbol.name));
        return;
    }
    std::optional<std::string> position = std::exchange(q.goto_line, std::nullopt);
    std::optional<std::string> path;
    if (q.selected < q.results.size() && q.results[q.selected] <= UINT32_MAX)
        path = workspace::index_entry_path(q.index_state, uint32_t(q.results[q.selected]));
    if (path) {
        close_quick_open();
        open_path(*path);
        // Applied once the file's text is there when it is still being read.
        if (position) place_location_action(open_location_action(std::move(position)));
        needs_redraw = true;
        return;
    }
    if (position && active_document()) {
        close_quick_open();
        focus = Focus::Editor;
        open_location_spec(*position);
        needs_redraw = true;
    }
}

void App::close_quick_open() {
    undo_quick_open_symbol_preview(*this);
    workspace::FileIndexState& index = quick_open.index_state;
    index.cached_query.clear();
    index.cached_matches.clear();
    if (frame.hover_target.kind == PointerTargetKind::QuickOpenRow) frame.hover_target = {};
    // The picker shrinks away through its overlay slot; a places list it
    // showed fades out in place instead.
    if (quick_open.visible && quick_open.places_open()) {
        Animation fading = start_animation(*this, std::chrono::milliseconds(110));
        if (fading.running())
            quick_open.fading_places = QuickOpenState::FadingPlaces{layout.quick_open, fading};
    }
    quick_open.visible = false;
    quick_open.places_anchor.reset();
    quick_open.document.reset();
    if (focus == Focus::QuickOpen) focus = Focus::Editor;
    needs_redraw = true;
    relayout();
}

} // namespace zand::app
