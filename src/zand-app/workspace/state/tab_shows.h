#pragma once
// What the active tab shows in the editor area, decided once from its
// document (`App::active_tab_shows`) and read by the painting, the keys and
// the pointer. A tab that holds two views at once is named as the pair, so
// that each reader keeps the order in which it hands the tab to them.

#include <cstdint>

namespace zand::app {

enum class TabShows : uint8_t {
    StartPage, // no tab, no folder
    Welcome,   // no tab in an open folder
    Image,     // an image shown alone: loading, shown, or why not
    Table,     // a table shown alone: loading, shown, or why not
    // A table shown alone in a history tab: the table is painted and has
    // the keys first; the keys it declines and the details pane are the
    // history log's.
    TableOverHistoryLog,
    MarkdownPreview, // a Markdown preview shown alone
    Diff,            // a comparison
    HistoryLog,      // the history log
    Reading,         // a file still being read
    // A Markdown preview chosen for a file still being read: the reading
    // panel is painted; the keys and the pointer are the preview's.
    MarkdownPreviewReading,
    Text,        // the text in the editor
    Placeholder, // a file that can't be shown, and what can be done instead
};

// The history log has the keys and the details pane.
constexpr bool is_history_log(TabShows shows) {
    return shows == TabShows::HistoryLog || shows == TabShows::TableOverHistoryLog;
}

// A table is shown alone; its cell cursor comes before the tab's other keys.
constexpr bool is_table_alone(TabShows shows) {
    return shows == TabShows::Table || shows == TabShows::TableOverHistoryLog;
}

// A Markdown preview fills the editor area for the pointer.
constexpr bool is_markdown_preview_alone(TabShows shows) {
    return shows == TabShows::MarkdownPreview || shows == TabShows::MarkdownPreviewReading;
}

} // namespace zand::app
