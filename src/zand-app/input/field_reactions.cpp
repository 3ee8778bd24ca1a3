// What a window does at once when the text of its focused field changed.

#include "zand-app/app/app.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/input/internal.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-workspace/project_search.h"

namespace zand::app {

void App::field_changed() {
    ++live_reactions;
    TextField* field = field_of_focus();
    switch (focus) {
    case Focus::FindField:
        if (field) set_find_query(field->text);
        find_in_file_tab();
        break;
    case Focus::ReplaceField:
        if (field) set_find_replacement(field->text);
        break;
    case Focus::SearchQuery:
    case Focus::SearchInclude:
    case Focus::SearchExclude: {
        // Typing waits for a pause before the project search restarts; an
        // empty query restarts it at once, which empties the results.
        TextField* query = field_for(*this, Focus::SearchQuery);
        if (query && !query->text.empty()) {
            search_restart.search_deadline = shell::monotonic_now() + SearchRestart::DELAY;
        } else {
            search_restart.search_deadline.reset();
            start_global_search();
        }
        break;
    }
    case Focus::TerminalFind:
        restart_terminal_find();
        break;
    case Focus::QuickOpen:
        update_quick_open_results();
        break;
    case Focus::SettingsField:
        preview_font_field();
        break;
    case Focus::ShortcutsSearch:
        // Typed text searches by name again, from the top of the list.
        keys_page.keys_list_selection = 0;
        keys_page.recorded_chord = false;
        settings_page.scroll = 0;
        break;
    case Focus::HistoryFilter:
        filter_git_log_from_field();
        break;
    // A new name makes the last failure's text stale.
    case Focus::GitCreateForm:
        if (git_form) git_form->error.reset();
        break;
    // The prompt, the tree's name edit, the search panel's replace field,
    // the terminal tab rename and the commit message react to nothing.
    default:
        break;
    }
    restart_caret_blink();
    needs_redraw = true;
}

} // namespace zand::app
