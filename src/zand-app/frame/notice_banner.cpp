// App::draw_notice_banners: a layer of the frame, after the disk-conflict
// bar and before the drag ghost. Colours are the notice box's: the face in
// slot 3, its ring in slot 8 as the banner's lower edge, the message in
// slot 12, the warning mark of an error in slot 19, the action in slot 16.

#include "zand-app/frame/notice_banner.h"

#include "zand-app/app/app.h"
#include "zand-app/input/key_chord.h"
#include "zand-app/view/text_drawing.h"
#include "zand-i18n/format_message.h"
#include "zand-render/font_set.h"

#include <algorithm>

namespace zand::app {

namespace {

constexpr size_t THEME_NOTICE_FACE = 3;
constexpr size_t THEME_NOTICE_RING = 8;
constexpr size_t THEME_NOTICE_WARNING = 19;
constexpr float PADDING = 12;
constexpr float WARNING_MARK_WIDTH = 3;

} // namespace

std::string notice_key_hint(NoticeAction action) {
    switch (action) {
    case NoticeAction::Save:
        return chord_label(save_key_chord()) + " " + i18n::format_message_current("workspace-close-save");
    }
    return {};
}

void App::draw_notice_banners(render::Canvas& canvas) {
    notices.painted.clear();
    const render::Theme& t = *theme;
    const Rect& area = layout.editor_area;
    float size = fonts.ui_font_size;
    float y = area.y;
    for (const std::optional<Notice>* slot : {&notices.error, &notices.info}) {
        if (!*slot) continue;
        const Notice& notice = **slot;
        Rect banner{area.x, y, area.width, std::min(NOTICE_BANNER_HEIGHT, area.y + area.height - y)};
        if (banner.width <= 0 || banner.height <= 0) break;
        canvas.fill_rect_in_clip(banner, t.colors[THEME_NOTICE_FACE], {}, banner);
        canvas.fill_rect_in_clip({banner.x, banner.y + banner.height - 1, banner.width, 1},
                                 t.colors[THEME_NOTICE_RING], {}, banner);
        if (slot == &notices.error)
            canvas.fill_rect_in_clip({banner.x, banner.y, WARNING_MARK_WIDTH, banner.height},
                                     t.colors[THEME_NOTICE_WARNING], {}, banner);
        // The key hint keeps its place at the right; the message gives way.
        float right = banner.x + banner.width - PADDING;
        if (notice.action) {
            std::string hint = notice_key_hint(*notice.action);
            float hint_x = std::max(banner.x + PADDING, right - canvas.fonts.text_width(render::SLOT_INTERFACE, hint, size));
            draw_centered_label(canvas, *this, hint, t.colors[THEME_ACCENT], banner, hint_x, banner.y,
                                NOTICE_BANNER_HEIGHT);
            right = hint_x - PADDING;
        }
        float text_x = banner.x + PADDING;
        ElidedText shown =
            elide_text(canvas, notice.text, ElideMode::End, size, std::max(right - text_x, 0.0f));
        Rect text_clip{banner.x, banner.y, std::max(right - banner.x, 0.0f), banner.height};
        draw_centered_label(canvas, *this, shown.view(), t.colors[THEME_TEXT], text_clip, text_x, banner.y,
                            NOTICE_BANNER_HEIGHT);
        notices.painted.push_back(notice.serial);
        y += NOTICE_BANNER_HEIGHT;
    }
}

} // namespace zand::app
