// Stand-ins for the views the editor area hands itself to, until they land:
// each records its call and paints nothing.

#include "zand-app/app/app.h"
#include "zand-app/view/editor_area_kind.h"

namespace zand::app {

void paint_image_preview(App& app, render::Canvas&, uint64_t document, const std::shared_ptr<const void>&,
                         const render::Rect& rect) {
    app.stand_ins.record("paint_image_preview", {int64_t(document), int64_t(rect.x), int64_t(rect.width)});
}

void paint_table_preview(App& app, render::Canvas&, size_t tab, const render::Rect& rect) {
    app.stand_ins.record("paint_table_preview", {int64_t(tab), int64_t(rect.x), int64_t(rect.width)});
}

} // namespace zand::app
