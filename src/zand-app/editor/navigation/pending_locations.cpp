// Work that waited for a document to load: run once the active document has
// its text, dropped when its document closed first.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-editor/document_list.h"

#include <algorithm>

namespace zand::app {

void App::apply_pending_locations() {
    if (after_load_actions.empty()) return;
    std::erase_if(after_load_actions, [&](const AfterLoadAction& a) {
        return std::ranges::none_of(documents.documents,
                                    [&](const editor::Document& d) { return d.id == a.document_id; });
    });
    const editor::Document* doc = active_document();
    if (!doc || doc->pending) return;
    const uint64_t id = doc->id;
    // Taken out first: an action may queue work of its own.
    std::vector<AfterLoadAction> due;
    std::erase_if(after_load_actions, [&](AfterLoadAction& a) {
        if (a.document_id != id) return false;
        due.push_back(std::move(a));
        return true;
    });
    for (AfterLoadAction& a : due)
        a.action(*this);
}

} // namespace zand::app
