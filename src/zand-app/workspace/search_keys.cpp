// The named keys of the search panel: in its four fields (Enter searches or
// goes to the next result, Tab moves around the panel, Up and Down walk the
// field's history) and in its result list.

#include "zand-app/workspace/search_panel_ops.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/text_field.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document_list.h"

#include <algorithm>

namespace zand::app {

namespace {

using shell::NamedKey;

// Shift is not tested here, so Shift+Enter and Shift+Tab still count as plain and search_panel_key
// reads Shift itself.
bool plain_named(const App& app, const shell::KeyEvent& key, bool ctrl) {
    const shell::Modifiers& held = app.input_state.modifiers;
    return key.kind == shell::KeyEvent::Kind::Named && !ctrl && !held.alt && !held.super;
}

// Goes to the next or previous match and opens it, the focus staying put.
void step_keeping_focus(App& app, bool forward) {
    // open_search_result, called with focus_editor false at the end of the step, moves the focus
    // to the result list. Without the saved value, a second Enter in a field would go to the list
    // instead.
    const Focus kept = app.focus;
    app.step_search_result(forward);
    app.focus = kept;
}

// Enter in a field: a stale search runs again; else the replace field
// replaces the selected match and shows the one after it, and the other
// fields go to the next result.
void enter_in_field(App& app, bool shift) {
    // Pushed before the branches below, so the text enters the field's history whether Enter
    // searches, replaces or steps.
    if (TextField* field = app.field_of_focus()) field->history.push(field->text);
    // This comes before the replace branch: while the query is stale, the listed matches belong to
    // another search, and none of them may be replaced.
    if (search_query_changed(app)) {
        app.start_global_search();
        return;
    }
    SearchPanel& panel = app.search_panel;
    // Resolves the selection anew at each call, so the second call, made after the replacement,
    // works on the rows as they then stand. A file row gives none, as does a lost selection.
    auto selected_match = [&]() -> std::optional<size_t> {
        std::optional<size_t> row = panel.row_target();
        if (row && panel.rows[*row].kind == SearchRowKind::Match) return row;
        return std::nullopt;
    };
    // With no match selected, as after a new search, Enter falls through to the step below. The
    // first Enter then selects and opens a match, and the next one replaces it.
    if (app.focus == Focus::SearchReplace) {
        if (std::optional<size_t> row = selected_match()) {
            app.replace_result(*row);
            // The row now at the replaced one's place is the next match.
            if (std::optional<size_t> next = selected_match()) {
                const Focus kept = app.focus;
                open_search_result(app, *next, false);
                app.focus = kept;
                return;
            }
        }
    }
    step_keeping_focus(app, !shift);
}

} // namespace

// Keys that end in `break` restart the caret blink at the bottom. Those handed to
// text_field_shortcut return before that.
void App::search_panel_key(const shell::KeyEvent& key, std::string_view text, bool ctrl) {
    if (!plain_named(*this, key, ctrl)) {
        text_field_shortcut(key, text, ctrl);
        return;
    }
    const bool shift = input_state.modifiers.shift;
    switch (key.named) {
    case NamedKey::Enter:
        enter_in_field(*this, shift);
        break;
    case NamedKey::Tab:
        cycle_search_focus(*this, shift);
        break;
    case NamedKey::ArrowUp:
    case NamedKey::ArrowDown:
        if (shift) {
            text_field_shortcut(key, text, ctrl);
            return;
        }
        if (TextField* field = field_of_focus())
            if (field->history_step(key.named == NamedKey::ArrowUp)) field_changed();
        break;
    case NamedKey::Escape:
        input_state.preedit_field.clear();
        // Without an active document there is no editor to take the keys, so the focus goes to the
        // query field.
        focus = documents.active ? Focus::Editor : Focus::SearchQuery;
        break;
    default:
        text_field_shortcut(key, text, ctrl);
        return;
    }
    restart_search_caret(*this);
}

void App::search_results_key(shell::KeyEvent::Kind kind, NamedKey named) {
    if (kind != shell::KeyEvent::Kind::Named) return;
    needs_redraw = true;
    SearchPanel& panel = search_panel;
    const std::optional<size_t> row = panel.row_target();
    // A copy, because the fold and dismiss operations below rebuild panel.rows.
    const std::optional<SearchRow> selected = row ? std::optional(panel.rows[*row]) : std::nullopt;
    const bool on_match = selected && selected->kind == SearchRowKind::Match;
    auto folded = [&](size_t group) {
        return group < panel.results->files.size() &&
               platform::path_set_contains(panel.collapsed, panel.results->files[group].path);
    };
    // Zero for an empty list too; select_search_row returns at once when there are no rows, so End
    // does nothing then.
    const size_t last = panel.rows.empty() ? 0 : panel.rows.size() - 1;
    switch (named) {
    case NamedKey::Enter:
    case NamedKey::Space:
        // On a match, Enter hands the keys to the editor while Space leaves them in the list. On a
        // file row both toggle the fold.
        if (on_match)
            open_search_result(*this, *row, named == NamedKey::Enter);
        else if (selected)
            set_result_file_collapsed(*this, selected->file, !folded(selected->file));
        break;
    case NamedKey::Tab:
        cycle_search_focus(*this, input_state.modifiers.shift);
        break;
    case NamedKey::ArrowDown:
        move_search_selection(*this, 1);
        break;
    case NamedKey::ArrowUp:
        move_search_selection(*this, -1);
        break;
    case NamedKey::ArrowLeft:
        if (on_match) {
            // Walks up to the nearest file row, which heads the match's group. From row 3 it
            // checks 2, 1 and 0; the test before the decrement keeps the unsigned index from going
            // below zero.
            for (size_t i = *row; i-- > 0;)
                if (panel.rows[i].kind == SearchRowKind::File) {
                    select_search_row(*this, i);
                    break;
                }
        } else if (selected) {
            set_result_file_collapsed(*this, selected->file, true);
        }
        break;
    case NamedKey::ArrowRight:
        if (selected && !on_match) set_result_file_collapsed(*this, selected->file, false);
        break;
    case NamedKey::Home:
        select_search_row(*this, 0);
        break;
    case NamedKey::End:
        select_search_row(*this, last);
        break;
    case NamedKey::PageDown:
    case NamedKey::PageUp: {
        // Without a selection there is no row to count from, so both page keys select the first
        // row.
        if (!row) {
            select_search_row(*this, 0);
            break;
        }
        const size_t page = search_page_rows(search_results_layout().list.height);
        // Both ends are clamped before the unsigned arithmetic can wrap. With a page of 9 and last
        // row 10, row 4 goes down to min(13, 10) = 10 and up to 4 - min(4, 9) = 0.
        select_search_row(*this, named == NamedKey::PageDown ? std::min(*row + page, last)
                                                             : *row - std::min(*row, page));
        break;
    }
    case NamedKey::Backspace:
    case NamedKey::Delete:
        if (row) dismiss_search_result(*row);
        break;
    case NamedKey::Escape:
        focus = Focus::SearchQuery;
        break;
    default:
        break;
    }
}

} // namespace zand::app
