// Standard input's document takes what the reader sent, between frames.

#include "zand-app/app/app.h"
#include "zand-app/app/state/stdin_document.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"

#include <algorithm>
#include <variant>

namespace zand::app {

void App::apply_stdin_chunks() {
    if (!stdin_document) return;
    auto& docs = documents.documents;
    const uint64_t id = stdin_document->document;
    auto doc = std::ranges::find(docs, id, &editor::Document::id);
    // The tab was closed: the reader's next send fails and it stops.
    if (doc == docs.end()) {
        stdin_document.reset();
        return;
    }

    // Everything waiting goes in as one piece, so that a fast writer costs
    // one append and one layout per wake-up, not one per block.
    std::string arrived;
    bool finished = false;
    std::optional<std::string> end_message;
    for (;;) {
        platform::Received<StdinMessage> got = stdin_document->receiver.try_recv();
        if (got.state == platform::RecvState::Empty) break;
        // A reader gone without its end message ended all the same.
        if (got.state == platform::RecvState::Disconnected) {
            finished = true;
            break;
        }
        if (auto* text = std::get_if<StdinMessage::Text>(&got.value->value)) {
            arrived += text->text;
        } else {
            finished = true;
            end_message = std::move(std::get<StdinMessage::Finished>(got.value->value).message);
        }
    }

    if (!arrived.empty()) {
        const bool active = active_document() == &*doc;
        // Appended without an undo step: what arrives is the document's
        // text, not the user's typing. A selection stays as it is; a caret
        // on the last line follows the end, one the user moved up stays.
        const editor::DocumentText& text = doc->text();
        const bool follow =
            doc->primary_anchor == doc->primary_head &&
            text.char_to_line(std::min(doc->primary_head, text.len_chars())) + 1 == text.len_lines();
        doc->append_text(arrived);
        if (follow) {
            const uint64_t end = doc->text().len_chars();
            doc->set_selection(end, end);
        }
        if (active) {
            relayout();
            if (follow) reveal_caret_keep_scroll();
        }
    }
    if (finished) {
        stdin_document.reset();
        if (end_message) show_error_notice(std::move(*end_message));
    }
    needs_redraw = true;
}

} // namespace zand::app
