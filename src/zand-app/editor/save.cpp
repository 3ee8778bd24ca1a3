// Saving a document to its file, asking first when the file changed on
// disk since it was read.

#include "zand-app/app/app.h"
#include "zand-i18n/format_message.h"

namespace zand::app {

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
    note_document_saved(doc.id);
    show_notice(i18n::format_message_current("workspace-saved", i18n::MessageArgs().set("name", name)));
    return true;
}

} // namespace zand::app
