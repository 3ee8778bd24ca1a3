// What the active tab shows, asked of its document once, in the order the
// editor area is painted: a view that covers the text comes before it.

#include "zand-app/workspace/state/tab_shows.h"
#include "zand-app/app/app.h"
#include "zand-editor/document.h"
#include "zand-editor/preview_paths.h"

namespace zand::app {

namespace {

// A file tab whose text is in memory as usual: no placeholder, not a large
// document, read already, with a path.
bool ordinary_file_tab(const editor::Document& doc) {
    return !doc.unsupported && !doc.text().is_large() && !doc.pending && doc.path.has_value();
}

// A table tab in split mode shows its text in the editor area and the
// table in the pane beside it.
bool table_in_split(const editor::Document& doc) {
    return doc.preview_split && !doc.markdown_preview_only && !doc.unsupported && !doc.diff_tab &&
           !doc.log_tab;
}

} // namespace

TabShows App::active_tab_shows() const {
    using editor::PreviewKind, editor::PreviewMode;
    const editor::Document* doc = active_document();
    if (!doc) return folder ? TabShows::Welcome : TabShows::StartPage;
    if (doc->image_preview) return TabShows::Image;
    if (doc->table_preview && !table_in_split(*doc))
        return doc->log_tab ? TabShows::TableOverHistoryLog : TabShows::Table;
    if (ordinary_file_tab(*doc) && editor::is_markdown_path(*doc->path) && !editor::is_svg_path(*doc->path) &&
        doc->preview_mode() == PreviewMode::Preview)
        return TabShows::MarkdownPreview;
    if (doc->diff_tab) return TabShows::Diff;
    if (doc->log_tab) return TabShows::HistoryLog;
    if (doc->pending)
        return doc->preview_kind() == PreviewKind::Markdown && doc->preview_mode() == PreviewMode::Preview
                   ? TabShows::MarkdownPreviewReading
                   : TabShows::Reading;
    return doc->unsupported ? TabShows::Placeholder : TabShows::Text;
}

} // namespace zand::app
