// Stand-ins for the views the editor area hands itself to, until they land:
// each records its call and paints nothing.

#include "zand-app/app/app.h"
#include "zand-app/view/editor_area_kind.h"

namespace zand::app {

void paint_markdown_preview(App& app, render::Canvas&, const render::Rect& rect) {
    app.stand_ins.record("paint_markdown_preview", {int64_t(rect.x), int64_t(rect.width)});
}

} // namespace zand::app
