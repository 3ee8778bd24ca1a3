// Standard input's document takes what the reader sent, between frames.

#include "zand-app/app/app.h"

#include <algorithm>
#include <variant>

namespace zand::app {

void App::apply_stdin_chunks() {
    if (!stdin_document) return;
    auto& docs = documents.documents;
    bool finished = false;
    while (auto got = stdin_document->receiver.try_recv()) {
        if (auto* text = std::get_if<StdinMessage::Text>(&got.value->value)) {
            // Appended without an undo step: what arrives is the document's
            // text, not the user's typing; the carets stay where they were.
            // A closed tab takes nothing, and the reader goes on for nobody.
            auto doc = std::find_if(docs.begin(), docs.end(), [&](const editor::Document& d) {
                return d.id == stdin_document->document;
            });
            if (doc != docs.end()) {
                doc->append_text(text->text);
                needs_redraw = true;
            }
        } else {
            finished = true;
            auto& message = std::get<StdinMessage::Finished>(got.value->value).message;
            if (message) show_error_notice(std::move(*message));
        }
    }
    if (finished) stdin_document.reset();
}

} // namespace zand::app
