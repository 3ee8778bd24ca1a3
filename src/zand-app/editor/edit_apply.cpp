// Edit requests carried out on the active document, and saving it: the
// window's side of editing, which keeps the caret in view and says why a
// request was refused.

#include "zand-app/app/app.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

uint64_t App::document_tab_width(const editor::Document& doc) const {
    uint64_t fallback = std::clamp<uint64_t>(settings.editor.tab_width.value_or(4), 1, 16);
    return std::max<uint64_t>(doc.tab_width(fallback), 1);
}

void App::apply_edit_action(editor::EditAction action) {
    editor::Document* doc = active_document();
    // Tabs that show something other than their text take no edits.
    if (!doc || !doc->text_is_interactive()) return;
    if (auto refusal = doc->edit_refusal(action.kind)) {
        show_notice(std::move(*refusal));
        return;
    }
    uint64_t lines = doc->text().len_lines();
    if (editor::moves_only(action.kind)) doc->push_selection_history();
    // A page keeps one row of the previous one in view.
    float row_height = fonts.editor_line_height;
    float visible = row_height > 0 ? std::floor(layout.text_area.height / row_height) : 1;
    uint64_t page_rows = uint64_t(std::max(std::max(visible, 1.0f) - 1, 1.0f));
    // Secondary cursors are not made by this editor; an edit leaves any it
    // was given stale, and they are then ignored.
    if (auto ran = doc->run_edit_action(std::move(action), page_rows, document_tab_width(*doc)); !ran)
        show_error_notice(ran.error().text());
    // The gutter's width follows the number of lines.
    if (doc->text().len_lines() != lines) relayout();
    float shown = doc->scroll_y;
    reveal_caret();
    if (doc->scroll_y != shown) animated_scroll_y(shown);
    caret_blink_start = shell::monotonic_now();
    caret_visible = true;
    needs_redraw = true;
}

void App::save_command() {
    if (editor::Document* doc = active_document()) (void)save_document(*doc);
}

bool App::save_document(editor::Document& doc) {
    std::string name = doc.display_name();
    auto print = [&](const std::string& text) {
        *diagnostics << "zand: " << text << '\n';
        diagnostics->flush();
    };
    auto failed = [&](std::string text) {
        print(text);
        show_error_notice(std::move(text));
    };
    // A document without a path says so ("The file has no path yet"): there
    // is no file chooser yet to give it one. A placeholder or read-only tab
    // gives its own reason, whatever happened to its file.
    if (auto refusal = doc.save_refusal()) {
        failed(i18n::format_message_current("workspace-save-failed",
                                            i18n::MessageArgs().set("name", name).set("error", *refusal)));
        return false;
    }
    // A file changed on disk (by another program, or a restored backup made
    // against another version of it) is not overwritten unasked. Until there
    // is a question with buttons, the refusal asks in a banner, and saving
    // again is the answer while that banner is on the screen, the text is as
    // it was and the file is the version asked about; else it asks again.
    if (doc.check_disk_change()) {
        std::optional<editor::DiskStamp> disk = doc.path ? editor::read_disk_stamp(*doc.path) : std::nullopt;
        const std::optional<OverwriteOffer>& o = overwrite_offer;
        bool answered = o && o->document_id == doc.id && o->version == doc.version() && o->presented &&
                        notices.info.text && notices.info.serial == o->notice_serial && o->disk == disk;
        if (!answered) {
            std::string text = i18n::format_message_current("workspace-save-changed-on-disk",
                                                            i18n::MessageArgs().set("name", name));
            print(text);
            uint64_t serial = show_question_notice(std::move(text), NoticeOffer::Save);
            overwrite_offer = OverwriteOffer{doc.id, doc.version(), serial, false, disk};
            return false;
        }
    }
    // The answer covers that change only.
    if (overwrite_offer && overwrite_offer->document_id == doc.id) {
        if (notices.info.text && notices.info.serial == overwrite_offer->notice_serial) notices.info = {};
        overwrite_offer.reset();
    }
    if (auto written = doc.write_to_disk(); !written) {
        failed(i18n::format_message_current(
            "workspace-save-failed",
            i18n::MessageArgs().set("name", name).set("error", written.error().text())));
        return false;
    }
    show_notice(i18n::format_message_current("workspace-saved", i18n::MessageArgs().set("name", name)));
    return true;
}

} // namespace zand::app
