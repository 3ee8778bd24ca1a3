// The project search from the panel's fields: opening the panel with a seed
// from the editor, starting the search over, taking in what it found while
// the selection follows its item, and searching one folder of the tree.

#include "zand-app/workspace/search_panel_ops.h"

#include "zand-app/app/app.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/file_tree.h"

#include <algorithm>

namespace zand::app {

namespace fs = std::filesystem;

// search_query_changed compares this snapshot with the query of the last search, so a value added
// here also decides when the listed results count as stale.
workspace::SearchQuery snapshot_search_query(const SearchPanel& panel, const SearchFields& fields) {
    return workspace::SearchQuery{fields.query.text,    fields.include.text, fields.exclude.text,
                                  panel.case_sensitive, panel.whole_word,    panel.regex};
}

std::shared_ptr<const editor::DocumentText> find_tab_with_path(const editor::DocumentList& documents,
                                                               const fs::path& path) {
    for (const editor::Document& doc : documents.documents) {
        if (!doc.path || !platform::paths_equal(doc.path->native(), path.native())) continue;
        // Only the first document with the path counts.
        if (!doc.history().is_modified()) return nullptr;
        const platform::Rope* rope = doc.text().rope();
        // A text without a rope gives none, just like an unmodified or unopened file; the caller
        // cannot tell these cases apart.
        if (!rope) return nullptr;
        return std::make_shared<const editor::DocumentText>(*rope);
    }
    return nullptr;
}

void restart_search_caret(App& app) {
    app.restart_caret_blink();
    app.needs_redraw = true;
}

void App::open_search_panel(bool with_replace) {
    if (!folder) {
        show_notice(i18n::format_message_current("workspace-open-folder-first"));
        return;
    }
    set_sidebar_search_shown(SidebarView::Search);
    if (!sidebar_visible) set_sidebar_visible(true);

    TextField& query = search_fields.query;
    std::optional<std::string> seed = seed_find_query();
    // A seed equal to the present query keeps the results already listed and only selects the
    // text.
    if (!seed || *seed == query.text) {
        query.select_all();
    } else {
        // The old query goes into the history before it is overwritten, so ArrowUp can bring it
        // back. Selecting everything first makes the seed replace the whole text.
        query.history.push(query.text);
        query.select_all();
        (void)query.replace_range(*seed, false);
        // Selected as the find bar leaves its seed, so typing replaces it.
        query.select_all();
        start_global_search();
    }

    if (with_replace) {
        search_panel.replace_shown = true;
        // With an empty query there is nothing to replace yet, so the query field gets the focus
        // although the replace row opens.
        if (!query.text.empty()) {
            search_fields.replace.select_all();
            focus = Focus::SearchReplace;
        } else {
            focus = Focus::SearchQuery;
        }
    } else {
        focus = Focus::SearchQuery;
    }
    relayout();
    restart_search_caret(*this);
}

void App::start_global_search() {
    // Cleared even when no folder is open. A deadline left set would make search_query_changed
    // keep reporting a stale query, and Enter would search again instead of stepping.
    search_restart.search_deadline.reset();
    if (!folder) return;
    const workspace::SearchQuery query = snapshot_search_query(search_panel, search_fields);
    workspace::OpenDocumentTexts texts = snapshot_open_documents();

    workspace::SearchResults& found = *search_panel.results;
    // The earlier search is cancelled before its root, query and matcher are overwritten.
    workspace::cancel_project_search(found);
    found.root = folder->string();
    // Stored before the patterns are checked, so a query that fails with an error still counts as
    // searched: Enter does not run it again until something changes.
    found.query = query;

    if (!query.text.empty()) {
        platform::ErrorOr<editor::SearchMatcher> matcher = editor::build_search_regex(query.find_query());
        if (!matcher) {
            found.error = workspace::SearchError{
                workspace::SearchErrorKind::Regex,
                i18n::format_message_current("workspace-search-regex-error",
                                             i18n::MessageArgs().set("error", matcher.error().text()))};
        } else if (auto filter = workspace::build_glob_filters(found.root, query.include, query.exclude);
                   !filter) {
            found.error = workspace::SearchError{workspace::SearchErrorKind::Pattern, filter.error()};
        } else {
            found.matcher = std::move(*matcher);
            // Without an event loop proxy the search gets an empty waker.
            found.waker =
                proxy ? progress_waker<UserEvent::GlobalSearchProgress>(*proxy, EventTarget::of(window_id))
                      : workspace::SearchWaker{};
            workspace::start_project_search(found, workspace::FolderScope{std::move(*filter)},
                                            std::move(texts), std::nullopt);
        }
    }

    // The list starts over at the top with nothing selected, so the next ArrowDown picks the first
    // row.
    search_panel.scroll = 0;
    search_panel.selection.reset();
    rebuild_search_rows(search_panel);
    needs_redraw = true;
}

bool App::global_search_running() const {
    return search_panel.results->search.has_value();
}

void App::poll_global_search() {
    // Resolved before the poll, while rows and results still match; afterwards the position of a
    // vanished item could no longer be found.
    const std::optional<size_t> selected = search_panel.row_target();
    if (!workspace::poll_project_search(*search_panel.results)) return;
    // An unconditional rebuild would also reset collapse_animation and cut a running fold short at
    // each poll.
    if (search_panel.rows_revision != search_panel.results->revision) rebuild_search_rows(search_panel);
    // The selected item went away: the row now at its place takes over.
    if (selected && !search_panel.row_target()) refresh_search_rows(*this, *selected);
    clamp_search_scroll(*this);
    needs_redraw = true;
}

// A waiting deadline counts as changed even if the fields match the last query again, and so does
// having no query yet.
bool search_query_changed(const App& app) {
    const workspace::SearchResults& found = *app.search_panel.results;
    return app.search_restart.search_deadline || !found.query ||
           *found.query != snapshot_search_query(app.search_panel, app.search_fields);
}

namespace {

// The folder relative to the tree's root, "/" between components; none
// for the root itself, a path outside it, or a window without a tree.
std::optional<std::string> relative_to_tree(const App& app, const fs::path& path) {
    if (!app.file_tree) return std::nullopt;
    const fs::path root(app.file_tree->root);
    const fs::path inside = path.lexically_normal().lexically_relative(root.lexically_normal());
    // For a root /p/app, the path /p/app/src/ui gives "src/ui". The root itself gives "." and
    // /p/lib gives "../lib", and both end up as none.
    if (inside.empty() || inside == "." || *inside.begin() == "..") return std::nullopt;
    return platform::utf8_lossy(inside.generic_string());
}

} // namespace

void App::search_in_folder(const fs::path& path) {
    std::error_code error;
    fs::path dir = path;
    // A file stands for the folder that holds it. The error_code overload returns false on failure
    // instead of throwing, so a path that cannot be examined also falls back to its parent.
    if (!fs::is_directory(path, error) && path.has_parent_path()) dir = path.parent_path();
    const std::optional<std::string> relative = relative_to_tree(*this, dir);
    // Gives "./src/ui" for a folder below the root. For the root or an outside path the include
    // text is empty, which clears any earlier folder filter.
    const std::string include = relative ? "./" + *relative : std::string();
    TextField& field = search_fields.include;
    if (field.text != include) (void)field.set_text(include);
    if (!include.empty()) search_panel.filters_shown = true;
    // Called after the include field is set, because a new seed from the editor starts a search in
    // here that reads the field.
    open_search_panel(false);
    // Needed when the query did not change, since open_search_panel then starts nothing. If it did
    // start one, this call cancels it and begins again with the same fields.
    if (!search_fields.query.text.empty()) start_global_search();
}

} // namespace zand::app
