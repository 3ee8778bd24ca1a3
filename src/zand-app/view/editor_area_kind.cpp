// Stand-in until this view lands.

#include "zand-app/app/app.h"

namespace zand::app {

void App::draw_editor_area_by_kind(render::Canvas& canvas) {
    // An active index past the end counts as no tab, so the folder decides instead.
    if (documents.active && *documents.active < documents.documents.size())
        draw_editor_area(canvas, *documents.active);
    else if (!folder) {
        stand_in("start page");
        draw_start_page(canvas);
    } else {
        stand_in("editor welcome");
    }
    // Independent of the branch above.
    if (layout.split_preview.width > 0) stand_in("split preview");
}

} // namespace zand::app
