#include "zand-app/preview/paint/image_pane.h"

#include "zand-app/app/app.h"

namespace zand::app {

std::optional<ImagePaneFit> fit_image_in_pane(uint32_t, uint32_t, bool, const render::Rect&, float) {
    return std::nullopt;
}

void paint_image_preview(App& app, render::Canvas&, uint64_t document,
                         const std::shared_ptr<const preview::PreviewImage>&, const render::Rect& rect) {
    app.stand_ins.record("paint_image_preview", {int64_t(document), int64_t(rect.x), int64_t(rect.width)});
}
void paint_image_preview(App&, render::Canvas&, uint64_t, const std::shared_ptr<const preview::PreviewImage>&,
                         const render::Rect&, const PoolSubmit&) {}

} // namespace zand::app
