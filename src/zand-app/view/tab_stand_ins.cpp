// Stand-in for the painter of a single tab until it lands: the label only,
// and the rectangles pointer handling needs.

#include "zand-app/app/app.h"
#include "zand-app/view/tab_strip.h"

namespace zand::app {

namespace {
constexpr float LABEL_INSET = 29;
constexpr float CLOSE_BOX = 16;
constexpr float CLOSE_BOX_RIGHT = 22;
constexpr size_t ACTIVE_LABEL_COLOUR = 12;
constexpr size_t LABEL_COLOUR = 13;
} // namespace

TabRecord draw_tab(App& app, render::Canvas& canvas, size_t index, const render::Rect& rect,
                   const TabLabel& label, const render::Rect& clip) {
    bool active = app.documents.active == index;
    float size = app.fonts.ui_font_size;
    canvas.draw_text(render::SLOT_INTERFACE, false, false, label.label, size, rect.x + LABEL_INSET,
                     ui_text_baseline(app, rect.y + rect.height / 2, size),
                     app.theme->colors[active ? ACTIVE_LABEL_COLOUR : LABEL_COLOUR], clip);
    render::Rect close_box{rect.x + rect.width - CLOSE_BOX_RIGHT, rect.y + (rect.height - CLOSE_BOX) / 2,
                           CLOSE_BOX, CLOSE_BOX};
    return TabRecord{rect, close_box, index};
}

} // namespace zand::app
