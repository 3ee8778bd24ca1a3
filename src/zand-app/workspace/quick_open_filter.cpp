// The rows of quick open's three modes: the folder's files (with a trailing
// ":line[:column]" split off and the recently opened files first for an
// empty query), the palette's commands (the recently used ones first for a
// bare ">"), and the active document's outline with the selected symbol
// previewed in the editor.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/palette.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-navigation/outline_symbols.h"
#include "zand-platform/path_components.h"
#include "zand-workspace/fuzzy_score.h"
#include "zand-workspace/line_column_suffix.h"

#include <algorithm>
#include <numeric>

namespace zand::app {

namespace {

constexpr std::string_view BLANKS = " \t\r\n\f\v";

// An empty view counts as blank too, since the search finds nothing in it either.
bool blank(std::string_view text) {
    return text.find_first_not_of(BLANKS) == std::string_view::npos;
}

// The query and its matches are cleared together, so that neither is left standing beside the
// other's older value.
void clear_filter_cache(workspace::FileIndexState& state) {
    state.cached_query.clear();
    state.cached_matches.clear();
}

// The index's entry of an absolute path under its root.
std::optional<uint32_t> entry_of_path(const workspace::FileIndexState& state, std::string_view path) {
    if (!state.root) return std::nullopt;
    std::string_view root = *state.root;
    // A root stored as "/work/app/" must compare like "/work/app"; the loop stops at one
    // character, so the root never becomes empty.
    while (root.size() > 1 && root.ends_with('/'))
        root.remove_suffix(1);
    // The size test rejects the root itself and keeps the separator lookup in range. With root
    // "/work/app", "/work/app/a.cpp" passes, while "/work/application/a.cpp" fails because the
    // character after the root is not a slash.
    if (!path.starts_with(root) || path.size() <= root.size() + 1 || path[root.size()] != '/')
        return std::nullopt;
    std::optional<std::string> relative = workspace::index_path_text(path.substr(root.size() + 1));
    if (!relative) return std::nullopt;
    auto [found, at] = workspace::find_index_entry(*state.index, *relative);
    if (!found || at > UINT32_MAX) return std::nullopt;
    return uint32_t(at);
}

} // namespace

void filter_quick_open_files(App& app) {
    // This may swap in another index, so it comes before anything below reads entries or ids from
    // it.
    restart_file_index_if_root_changed(app);
    QuickOpenState& q = app.quick_open;
    workspace::FileIndexState& index_state = q.index_state;
    const auto [name, position] = workspace::split_line_column_suffix(q.query.text);
    // Reset when the query has no position, so that one from an earlier query does not linger.
    q.goto_line = position ? std::optional<std::string>(*position) : std::nullopt;
    q.results.clear();
    const bool no_name = blank(name);
    // Only a position: the painter offers to go to it in the current file.
    if (no_name && position) {
        clear_filter_cache(index_state);
        return;
    }
    const std::vector<char32_t> chars = workspace::lowercase_query_chars(name);
    if (chars.empty()) {
        clear_filter_cache(index_state);
        // With no characters to match, the ids are simply the first positions of the index: three
        // entries give rows 0, 1, 2.
        const size_t count = std::min(index_state.index->size(), workspace::QUICK_OPEN_RESULT_LIMIT);
        q.results.resize(count);
        std::iota(q.results.begin(), q.results.end(), uint64_t(0));
    } else {
        const std::vector<uint32_t> ids = workspace::filter_file_index(index_state, chars);
        q.results.assign(ids.begin(), ids.end());
        // Counts the cached matches once the filter has run, not the rows put into the results.
        q.matched_files = index_state.cached_matches.size();
    }
    if (!no_name) return;

    // The recently opened files the index holds, the active one left out.
    const editor::Document* active = app.active_document();
    std::vector<uint64_t> recent;
    for (const std::filesystem::path& path : app.recent_paths) {
        if (active && active->path && platform::paths_equal(active->path->native(), path.native())) continue;
        std::optional<uint32_t> id = entry_of_path(index_state, path.native());
        // A path outside the folder or absent from the index has no id and is skipped. If two
        // paths lead to one entry, the first keeps its place.
        if (id && std::ranges::find(recent, uint64_t(*id)) == recent.end()) recent.push_back(*id);
    }
    if (recent.empty()) return;
    // Removed before the insertion so that no file is listed twice: rows 0 1 2 3 with recent 3 1
    // become 0 2, then 3 1 0 2.
    std::erase_if(q.results, [&](uint64_t id) { return std::ranges::find(recent, id) != recent.end(); });
    q.results.insert(q.results.begin(), recent.begin(), recent.end());
    // The cut is made at the tail, so the recent files in front are the last to go.
    if (q.results.size() > workspace::QUICK_OPEN_RESULT_LIMIT)
        q.results.resize(workspace::QUICK_OPEN_RESULT_LIMIT);
    // The recent files alone can exceed the limit, and the count must not run past the rows that
    // are left.
    q.recent_count = std::min(recent.size(), q.results.size());
}

void filter_quick_open_commands(App& app) {
    QuickOpenState& q = app.quick_open;
    q.goto_line.reset();
    q.results.clear();
    const std::string& query = q.query.text;
    // Leaves out the commands of a module that is off.
    q.command_rows = palette_list(query, app.settings.git.enabled.value_or(false),
                                  app.settings.terminal.enabled.value_or(false));
    const size_t start = query.find_first_not_of('>');
    // A query of nothing but ">" gives npos, which substr would throw on, so it is turned into an
    // empty view. Any other text after the prompt keeps the order palette_list returned.
    if (!blank(start == std::string::npos ? std::string_view() : std::string_view(query).substr(start)))
        return;
    // A bare prompt lists the recently used commands first, most recent
    // first; one no longer listed is skipped.
    std::vector<PaletteRow> front;
    // Each row is copied before it is erased, as erasing invalidates the iterator. Rows A B C D
    // with recent C A end as C A B D, and a command repeated in the recent list is no longer found
    // the second time.
    for (Command command : q.recent_commands) {
        auto found = std::ranges::find(q.command_rows, command, &PaletteRow::command);
        if (found == q.command_rows.end()) continue;
        front.push_back(*found);
        q.command_rows.erase(found);
    }
    q.command_rows.insert(q.command_rows.begin(), front.begin(), front.end());
    q.recent_count = front.size();
}

void filter_quick_open_symbols(App& app) {
    QuickOpenState& q = app.quick_open;
    q.goto_line.reset();
    q.results.clear();
    editor::Document* doc = app.active_document();
    if (!doc) {
        q.symbols.reset();
        return;
    }
    // Built once per document while it stays active: typing only ranks.
    if (!q.symbols || q.symbols->document != doc->id) {
        // Must run before the new state is stored: it gives the previously previewed document its
        // scroll position back, and that position is held only in the old symbols.
        undo_quick_open_symbol_preview(app);
        QuickOpenState::Symbols symbols;
        symbols.document = doc->id;
        // Taken before the first preview below moves the view, as this is the position the undo
        // returns to.
        symbols.saved_scroll_y = doc->scroll_y;
        symbols.saved_scroll_x = doc->scroll_x;
        // Without a rope no outline is built, and the entries stay empty.
        if (const platform::Rope* rope = doc->text().rope())
            symbols.entries = navigation::document_symbols(*rope, doc->language());
        else
            symbols.too_large = true;
        q.symbols = std::move(symbols);
    }
    const std::vector<navigation::OutlineSymbol>& entries = q.symbols->entries;
    const std::string& text = q.query.text;
    const size_t start = text.find_first_not_of('@');
    const std::vector<char32_t> query = normalise_query(
        start == std::string::npos ? std::string_view() : std::string_view(text).substr(start));
    if (query.empty()) {
        q.results.resize(entries.size());
        std::iota(q.results.begin(), q.results.end(), uint64_t(0));
        // The symbol the caret is in, or the last one above it.
        const editor::DocumentText& body = doc->text();
        // The caret is clamped to the text's length before it is turned into a line.
        const uint64_t caret_line = body.char_to_line(std::min(doc->primary_head, body.len_chars()));
        for (size_t i = 0; i < entries.size() && entries[i].line <= caret_line; ++i)
            q.selected = i;
    } else {
        // Symbols that do not match are dropped and the lowest cost comes first: costs 5, 2, 5 for
        // entries 0, 1, 2 give rows 1, 0, 2.
        std::vector<std::pair<uint32_t, uint64_t>> ranked;
        for (size_t i = 0; i < entries.size(); ++i)
            if (std::optional<uint32_t> cost = fuzzy_match_score(query, entries[i].name))
                ranked.emplace_back(*cost, i);
        // (cost, position) keys keep equal costs in document order.
        std::ranges::sort(ranked);
        for (const auto& [cost, i] : ranked)
            q.results.push_back(i);
    }
    preview_quick_open_symbol(app);
}

void preview_quick_open_symbol(App& app) {
    QuickOpenState& q = app.quick_open;
    const editor::Document* doc = app.active_document();
    // The symbols must belong to the document now active, or their lines would be applied to
    // another text.
    if (!doc || !q.symbols || q.symbols->document != doc->id || q.selected >= q.results.size()) return;
    const uint64_t index = q.results[q.selected];
    // The results hold file ids in the files mode, so a row is checked against the outline before
    // it is used as an index.
    if (index >= q.symbols->entries.size()) return;
    app.scroll_line_into_view(q.symbols->entries[size_t(index)].line, false, 1.0f / 3);
    app.needs_redraw = true;
}

void undo_quick_open_symbol_preview(App& app) {
    app.restore_scroll_after_preview();
    if (!app.quick_open.symbols) return;
    // Moved out and reset first, so a second call finds nothing and cannot overwrite later
    // scrolling.
    const QuickOpenState::Symbols symbols = std::move(*app.quick_open.symbols);
    app.quick_open.symbols.reset();
    for (editor::Document& doc : app.documents.documents) {
        // Looked up by id, since the previewed document may no longer be the active one; if it has
        // been closed, nothing is restored.
        if (doc.id != symbols.document) continue;
        doc.scroll_y = symbols.saved_scroll_y;
        doc.scroll_x = symbols.saved_scroll_x;
        // Dropped only when it belongs to this document, whose scroll position has just been
        // replaced.
        if (app.frame.editor_scroll && app.frame.editor_scroll->document == doc.id)
            app.frame.editor_scroll.reset();
        app.needs_redraw = true;
    }
}

} // namespace zand::app
