// Quick open, as far as the window has it: the command palette's rows. The
// file list comes with the folder's views.

#include "zand-app/app/app.h"
#include "zand-app/editor/definition/places_popup.h"
#include "zand-navigation/places.h"

#include <algorithm>

namespace zand::app {

void App::open_quick_open() {
    (void)quick_open.query.set_text("");
    present_quick_open();
}

// Shows quick open over the active tab with the query as it is, the first
// row selected and the keys its own.
void App::present_quick_open() {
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
    caret_blink_start = shell::monotonic_now();
    caret_visible = true;
    needs_redraw = true;
}

void App::update_quick_open_results() {
    quick_open.command_rows.clear();
    if (quick_open.places_open()) {
        // The places popup filters its places by the query.
        quick_open.results.clear();
        if (places_popup)
            for (size_t index : navigation::filter_places(places_popup->items, quick_open.query.text))
                quick_open.results.push_back(index);
        quick_open.result_count = quick_open.results.size();
        quick_open.selected = 0;
        quick_open.scroll = 0;
        quick_open.places_remainder = 0;
        relayout();
        needs_redraw = true;
        return;
    }
    const std::string& query = quick_open.query.text;
    if (query.starts_with(">"))
        quick_open.command_rows = palette_list(query, settings.git.enabled.value_or(false),
                                               settings.terminal.enabled.value_or(false));
    quick_open.result_count = quick_open.command_rows.size();
    quick_open.selected = 0;
    quick_open.scroll = 0;
    needs_redraw = true;
}

void App::quick_open_move(int delta) {
    if (quick_open.result_count == 0) return;
    int64_t last = int64_t(quick_open.result_count) - 1;
    quick_open.selected = size_t(std::clamp<int64_t>(int64_t(quick_open.selected) + delta, 0, last));
    needs_redraw = true;
}

void App::quick_open_accept() {
    if (quick_open.places_open()) {
        if (!places_popup || quick_open.selected >= quick_open.results.size()) return;
        const uint64_t index = quick_open.results[quick_open.selected];
        if (index >= places_popup->items.size()) return;
        const navigation::Place place = places_popup->items[index];
        const std::string name = places_popup->name;
        close_quick_open();
        open_place(place, name);
        return;
    }
    if (quick_open.selected >= quick_open.command_rows.size()) return;
    CommandId command = quick_open.command_rows[quick_open.selected].command;
    close_quick_open();
    (void)run_command(command);
}

void App::new_untitled_tab_command() {
    documents.new_untitled();
    focus = Focus::Editor;
    relayout();
    needs_redraw = true;
}

} // namespace zand::app
