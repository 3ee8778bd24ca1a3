// Deferred location actions: each owns its inputs and runs once with the
// window, at once or after the active document's load.

#include "zand-app/app/app.h"
#include "zand-app/editor/navigation/deferred_actions.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/workspace/state/window_files.h"
#include "zand-editor/document.h"
#include "zand-editor/preview_paths.h"

#include <utility>

namespace zand::app {

DeferredLocationAction goto_search_match_action(bool known, uint64_t line, uint64_t start_column,
                                                uint64_t end_column) {
    return [known, target = LineColumnTarget{line, start_column, end_column}](App& app) {
        if (known) app.go_to_line_centered(target);
    };
}

DeferredLocationAction goto_line_column_action(uint64_t line, uint64_t column) {
    return [line, column](App& app) { app.go_to_line_column(line, column); };
}

DeferredLocationAction restore_caret_action(std::filesystem::path path, uint64_t caret) {
    return [path = std::move(path), caret](App& app) { app.restore_reopened_tab_caret(path, caret); };
}

DeferredLocationAction open_location_action(std::optional<std::string> location) {
    return [location = std::move(location)](App& app) {
        if (location) app.open_location_spec(*location);
    };
}

namespace {

// A file that can show a preview and shows none yet, so that a link may
// carry the mode of the tab it was clicked in.
bool previewable_without_state(const editor::Document& doc) {
    if (!doc.path || doc.name || doc.text().is_large() || doc.unsupported ||
        doc.encoding.tag == editor::TextEncodingTag::Binary)
        return false;
    if (!editor::is_svg_path(*doc.path) && !editor::is_markdown_path(*doc.path) &&
        !editor::is_table_path(*doc.path))
        return false;
    return !doc.image_preview && !doc.table_preview && !doc.preview_split && !doc.markdown_preview_only &&
           doc.preview_mode() == editor::PreviewMode::Source;
}

} // namespace

DeferredLocationAction markdown_link_action(std::optional<std::string> fragment, uint8_t preview_mode) {
    return [fragment = std::move(fragment), preview_mode](App& app) {
        const editor::Document* doc = app.active_document();
        if (!doc) return;
        const uint64_t id = doc->id;
        if (preview_mode != NO_PREVIEW_MODE && previewable_without_state(*doc))
            app.apply_preview_mode(editor::PreviewMode(preview_mode));
        if (fragment) app.pending_preview_anchor = PendingPreviewAnchor{id, *fragment};
    };
}

void App::place_location_action(DeferredLocationAction action) {
    const editor::Document* doc = active_document();
    if (doc && doc->pending) {
        after_load_actions.push_back({doc->id, std::move(action)});
        return;
    }
    action(*this);
}

} // namespace zand::app
