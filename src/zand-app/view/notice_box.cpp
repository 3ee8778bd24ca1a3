// App::draw_notices: the error notice at the top right of the editor area,
// with its show animation, and the fading copy of the one that expired.

#include "zand-app/view/notice_box.h"

#include "zand-app/app/app.h"

namespace zand::app {

NoticeLayout draw_notice(App&, render::Canvas&, std::string_view, std::optional<std::string_view>, float) {
    return {};
}

void App::draw_notices(render::Canvas& canvas) {
    draw_notice_banners(canvas);
}

} // namespace zand::app
