// The window's location history (where the caret stayed, for Back and
// Forward) and the jumps to a line and column it makes.

#include "zand-app/app/app.h"
#include "zand-app/editor/navigation/deferred_actions.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/editor/navigation/text_tab.h"
#include "zand-editor/document_list.h"

#include <algorithm>
#include <system_error>

namespace zand::app {

namespace {

// The tab of the entry's document, else of a document at its path.
std::optional<size_t> tab_of(const editor::DocumentList& documents, const LocationEntry& entry) {
    const std::vector<editor::Document>& docs = documents.documents;
    auto by_id =
        std::ranges::find_if(docs, [&](const editor::Document& d) { return d.id == entry.document_id; });
    if (by_id != docs.end()) return size_t(by_id - docs.begin());
    if (!entry.path) return std::nullopt;
    auto by_path =
        std::ranges::find_if(docs, [&](const editor::Document& d) { return d.path == entry.path; });
    if (by_path != docs.end()) return size_t(by_path - docs.begin());
    return std::nullopt;
}

bool names_regular_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void restart_blink(App& app) {
    app.restart_caret_blink();
    app.needs_redraw = true;
}

} // namespace

void App::record_location() {
    const editor::Document* doc = active_document();
    // A document still loading has no caret of its own yet.
    if (!doc || doc->pending || !tab_shows_text(*this, *doc)) return;
    NavigationState& nav = navigation;
    std::vector<LocationEntry>& history = nav.location_history;
    size_t& current = nav.location_index;
    const RecordedCaret key{doc->id, doc->primary_head, doc->version()};
    if (current < history.size() && nav.last_recorded == key && history[current].document_id == doc->id &&
        history[current].path == doc->path)
        return;
    nav.last_recorded = key;

    const editor::DocumentText& text = doc->text();
    const uint64_t head = std::min(doc->primary_head, text.len_chars());
    const uint64_t line = text.char_to_line(head);
    const uint64_t column = std::min(head - text.line_to_char(line), text.line_len_chars(line));
    const bool edited = nav.last_seen_version && nav.last_seen_version->document_id == doc->id &&
                        nav.last_seen_version->version != doc->version();
    nav.last_seen_version = SeenVersion{doc->id, doc->version()};
    LocationEntry entry{doc->path, doc->id, line, column};

    if (current >= history.size()) {
        history.push_back(std::move(entry));
        current = history.size() - 1;
        return;
    }
    LocationEntry& at = history[current];
    uint64_t distance = line > at.line ? line - at.line : at.line - line;
    if (at.document_id == doc->id && (edited || distance <= LOCATION_MERGE_LINES)) {
        at = std::move(entry);
        return;
    }
    history.erase(history.begin() + ptrdiff_t(current) + 1, history.end());
    history.push_back(std::move(entry));
    if (history.size() > LOCATION_HISTORY_LIMIT) history.erase(history.begin());
    current = history.size() - 1;
}

void App::go_to_line_column(uint64_t line, uint64_t column) {
    editor::Document* doc = active_document();
    if (!doc) return;
    const editor::DocumentText& text = doc->text();
    line = std::min(line, text.len_lines() - 1);
    const uint64_t offset = text.line_to_char(line) + std::min(column, text.line_len_chars(line));
    scroll_line_into_view(line, true, 1.0f / 3);
    doc->set_selection(offset, offset);
    doc->primary_goal_column = std::nullopt;
    reveal_caret_keep_scroll();
    restart_blink(*this);
}

void App::go_to_line_centered(std::optional<LineColumnTarget> target) {
    editor::Document* doc = active_document();
    if (!target || !doc) return;
    scroll_line_into_view(target->line, true, 0.5f);
    const editor::DocumentText& text = doc->text();
    const uint64_t line = std::min(target->line, text.len_lines() - 1);
    const uint64_t start = text.line_to_char(line);
    const uint64_t anchor = start + std::min(target->start_column, text.line_len_chars(line));
    // The end may reach past the line into the ones below.
    const uint64_t head =
        target->end_column > text.len_chars() - start ? text.len_chars() : start + target->end_column;
    doc->set_selection(anchor, head);
    doc->primary_goal_column = std::nullopt;
    reveal_caret_keep_scroll();
    restart_blink(*this);
}

void App::navigate_history(bool forward) {
    record_location();
    NavigationState& nav = navigation;
    std::vector<LocationEntry>& history = nav.location_history;
    for (;;) {
        const size_t current = nav.location_index;
        if (forward ? current + 1 >= history.size() : current == 0 || current > history.size()) return;
        const size_t i = forward ? current + 1 : current - 1;
        const LocationEntry entry = history[i];
        std::optional<size_t> tab = tab_of(documents, entry);
        if (!tab && entry.path && names_regular_file(*entry.path)) {
            open_path(*entry.path);
            tab = tab_of(documents, entry);
            if (!tab) return;
        } else if (!tab) {
            // Its tab closed and nothing at its path reopens it.
            history.erase(history.begin() + ptrdiff_t(i));
            if (i < current) nav.location_index -= 1;
            continue;
        }
        if (documents.active != tab) activate_tab(*tab);
        editor::Document* doc = active_document();
        if (documents.active != tab || !doc) return;
        place_location_action(goto_line_column_action(entry.line, entry.column));
        nav.location_index = i;
        history[i].document_id = doc->id;
        nav.last_seen_version = SeenVersion{doc->id, doc->version()};
        return;
    }
}

void App::restore_scroll_after_preview() {
    if (!navigation.saved_preview_scroll) return;
    SavedPreviewScroll saved = *navigation.saved_preview_scroll;
    navigation.saved_preview_scroll.reset();
    for (editor::Document& doc : documents.documents) {
        if (doc.id != saved.document_id) continue;
        doc.scroll_y = saved.scroll_y;
        doc.scroll_x = saved.scroll_x;
        needs_redraw = true;
    }
}

} // namespace zand::app
