// What the window's file jobs bring back: a reopen in another encoding is
// put into its document; a reload after a change on disk is still recorded
// only (app/stand_ins.h).

#include "zand-app/app/app.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"

#include <algorithm>

namespace zand::app {

namespace {

// A document that held unsaved changes (the user chose to discard them): a
// new record in its place, so that its undo history goes too, keeping what
// the user set up for the tab.
editor::Document reopened_in_place_of(const editor::Document& old, editor::LoadedFile loaded) {
    editor::Document fresh = editor::Document::new_document(old.id, platform::Rope());
    fresh.path = old.path;
    fresh.name = old.name;
    fresh.editorconfig = old.editorconfig;
    fresh.set_language(old.language());
    fresh.tab_width_override = old.tab_width_override;
    fresh.indent_override = old.indent_override;
    fresh.preview_split = old.preview_split;
    fresh.markdown_preview_only = old.markdown_preview_only;
    fresh.open_binary = old.open_binary;
    fresh.scroll_x = old.scroll_x;
    fresh.scroll_y = old.scroll_y;
    fresh.install_loaded_text(std::move(loaded));
    const uint64_t lines = fresh.text().len_lines();
    for (uint64_t line : old.bookmarks)
        if (line < lines) fresh.bookmarks.push_back(line);
    return fresh;
}

void apply_reopen_result(App& app, uint64_t document_id, editor::FileJobResult::Reopen reopen) {
    auto& docs = app.documents.documents;
    auto it = std::ranges::find(docs, document_id, &editor::Document::id);
    if (it == docs.end()) return;
    // Edited, renamed or saved elsewhere since the job started: the result
    // is about a text the tab no longer shows.
    if (it->version() != reopen.version || !it->path ||
        !platform::paths_equal(it->path->native(), reopen.path.native()))
        return;
    if (!reopen.outcome) {
        app.show_error_notice(i18n::format_message_current(
            "workspace-reopen-failed", i18n::MessageArgs().set("error", reopen.outcome.error().fmt())));
        app.needs_redraw = true;
        return;
    }
    const bool active = app.active_document() == &*it;
    const editor::DocumentText& old_text = it->text();
    const uint64_t head = std::min(it->primary_head, old_text.len_chars());
    const uint64_t line = old_text.char_to_line(head);
    const uint64_t column = head - old_text.line_to_char(line);

    if (!it->history().is_modified()) {
        // In place: the tab keeps its previews, folds aside, and histories.
        (void)it->install_reload(editor::DiskReload{std::move(*reopen.outcome), reopen.path, reopen.version});
    } else {
        editor::Document fresh = reopened_in_place_of(*it, std::move(*reopen.outcome));
        fresh.take_place_of(*it);
        *it = std::move(fresh);
    }
    editor::Document& doc = *it;
    (void)doc.keep_only_primary_selection();
    const uint64_t caret = doc.text().offset_of(line, column);
    doc.set_selection(caret, caret);
    doc.clamp_to_line_count(0);

    if (active) {
        app.relayout();
        app.clamp_active_editor_scroll();
        app.reveal_caret_keep_scroll();
    }
    if (doc.encoding.tag == editor::TextEncodingTag::Lossy)
        app.show_notice_owned(i18n::format_message_current(
            "workspace-reopen-lossy", i18n::MessageArgs().set("encoding", reopen.requested.label())));
    app.needs_redraw = true;
}

} // namespace

void App::apply_file_job_result(editor::FileJobResult result) {
    // Only the newest job of the document counts; an older one's text goes.
    if (!job_generations.files.accepts(result.document_id, result.generation)) return;
    if (auto* reopen = std::get_if<editor::FileJobResult::Reopen>(&result.outcome)) {
        apply_reopen_result(*this, result.document_id, std::move(*reopen));
        return;
    }
    stand_ins.record("apply_file_job_result", {int64_t(result.document_id), int64_t(result.generation)});
}

} // namespace zand::app
