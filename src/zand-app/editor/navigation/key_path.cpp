// The caret's key path in the window: the active document's, copied on
// request, and the status bar's breadcrumb and key path, made again only
// when the document, its caret, its path or the folder changed.

#include "zand-app/app/app.h"
#include "zand-app/editor/navigation/key_path_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/paint/status_bar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-config/app_state.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <memory>

namespace zand::app {

namespace {

KeyPathState& key_path_state(App& app) {
    if (!app.key_paths) app.key_paths = std::make_shared<KeyPathState>();
    return *app.key_paths;
}

bool shown_for(const StatusKeyPathKey& key, const App& app, const editor::Document& doc) {
    return key.document_id == doc.id && key.version == doc.version() && key.head == doc.primary_head &&
           key.language == &doc.language() && key.path == doc.path && key.folder == app.folder;
}

// Keeps the status bar's texts for the document's current state.
KeyPathState& status_key_path(App& app, const editor::Document& doc) {
    KeyPathState& state = key_path_state(app);
    if (state.shown_key && shown_for(*state.shown_key, app, doc)) return state;
    state.shown_key =
        StatusKeyPathKey{doc.id, doc.version(), doc.primary_head, &doc.language(), doc.path, app.folder};
    state.segments.clear();
    state.toml_path.reset();
    const std::string_view id = doc.language().id;
    if (id == "json" || id == "yaml") {
        for (BreadcrumbSegment& segment : app.breadcrumb_segments())
            state.segments.push_back({std::move(segment.name), segment.path.has_value()});
        if (std::optional<std::string> path = app.key_path_at_caret())
            state.segments.push_back({std::move(*path), false});
    } else if (id == "toml") {
        state.toml_path = app.key_path_at_caret();
    }
    return state;
}

} // namespace

std::optional<std::string> App::key_path_at_caret() {
    const editor::Document* doc = active_document();
    if (!doc) return std::nullopt;
    const platform::Rope* rope = doc->text().rope();
    if (!rope) return std::nullopt;
    const uint64_t caret = std::min<uint64_t>(doc->primary_head, rope->len_chars());
    return navigation::key_path_at_caret(key_path_state(*this).cache, doc->id, doc->version(),
                                         doc->language().id, *rope, caret);
}

void App::copy_key_path() {
    std::optional<std::string> path = key_path_at_caret();
    if (!path) {
        show_notice_owned(i18n::format_message_current("workspace-key-path-none"));
        return;
    }
    std::string notice =
        i18n::format_message_current("workspace-key-path-copied", i18n::MessageArgs().set("path", *path));
    // Without a clipboard nothing was copied, and saying so would mislead.
    if (set_clipboard_text(std::move(*path), false)) show_notice_owned(std::move(notice));
}

std::span<const KeyPathSegment> key_path_segments(App& app, const editor::Document& doc) {
    return status_key_path(app, doc).segments;
}

std::optional<std::string_view> toml_key_path_at(App& app, const editor::Document& doc) {
    const KeyPathState& state = status_key_path(app, doc);
    if (!state.toml_path) return std::nullopt;
    return std::string_view(*state.toml_path);
}

std::optional<size_t> open_key_path_menu(const App& app) {
    if (!app.context_menu || app.context_menu->kind.tag != MenuKindTag::BreadcrumbMenu ||
        app.sidebar.menu_opener != MENU_OPENER_BREADCRUMB)
        return std::nullopt;
    return size_t(app.sidebar.menu_opener_index);
}

} // namespace zand::app
