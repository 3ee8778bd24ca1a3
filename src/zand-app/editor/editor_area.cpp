// The active document, and the row painter the change popup still uses.

#include "zand-app/app/app.h"
#include "zand-app/editor/paint/glyph_row.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-render/canvas.h"
#include "zand-syntax/token.h"

#include <utility>

namespace zand::app {

// `active` may be unset or lie past the end of the list, so both are checked and callers must
// handle null. The pointer leads into the list's own storage: fetch it again after anything that
// adds or removes documents.
editor::Document* App::active_document() {
    return documents.active && *documents.active < documents.documents.size()
               ? &documents.documents[*documents.active]
               : nullptr;
}
const editor::Document* App::active_document() const {
    return documents.active && *documents.active < documents.documents.size()
               ? &documents.documents[*documents.active]
               : nullptr;
}

// The last argument is accepted but has no effect, and the result of the overload that does the
// drawing is dropped.
void draw_glyph_row(App& app, render::Canvas& canvas, std::span<const char32_t> chars,
                    std::span<const syntax::Token> tokens, float x, float baseline, uint64_t tab_width,
                    const render::Rect& clip, uint64_t) {
    (void)draw_glyph_row(std::as_const(app), canvas, chars, tokens, x, baseline, tab_width, clip);
}

} // namespace zand::app
