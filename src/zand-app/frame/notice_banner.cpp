// App::draw_notice_banners: a layer of the frame, after the disk-conflict
// bar and before the drag ghost. Colours are the notice box's: the face in
// slot 3, its ring in slot 8 as the banner's lower edge, the message in
// slot 12, the warning mark of an error in slot 19, the action in slot 16.

#include "zand-app/frame/notice_banner.h"

#include "zand-app/app/app.h"
#include "zand-app/input/key_bindings.h"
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

std::string notice_key_hint(NoticeOffer offer) {
    switch (offer) {
    case NoticeOffer::Save:
        return binding_text(*first_binding(cmd::SAVE)) + " " +
               i18n::format_message_current("workspace-close-save");
    }
    return {};
}

void App::draw_notice_banners(render::Canvas& canvas) {
    notices.painted.clear();
    notices.error.action_button.reset();
    notices.error.close_button.reset();
    const render::Theme& t = *theme;
    const Rect& area = layout.editor_area;
    float size = fonts.ui_font_size;
    float y = area.y;
    for (bool error : {true, false}) {
        const std::optional<std::string>& text = error ? notices.error.text : notices.info.text;
        if (!text) continue;
        Rect banner{area.x, y, area.width, std::min(NOTICE_BANNER_HEIGHT, area.y + area.height - y)};
        if (banner.width <= 0 || banner.height <= 0) break;
        canvas.fill_rect_in_clip(banner, t.colors[THEME_NOTICE_FACE], {}, banner);
        canvas.fill_rect_in_clip({banner.x, banner.y + banner.height - 1, banner.width, 1},
                                 t.colors[THEME_NOTICE_RING], {}, banner);
        if (error)
            canvas.fill_rect_in_clip({banner.x, banner.y, WARNING_MARK_WIDTH, banner.height},
                                     t.colors[THEME_NOTICE_WARNING], {}, banner);
        // The key hint or the button keeps its place at the right; the
        // message gives way.
        float right = banner.x + banner.width - PADDING;
        std::optional<std::string> end_label;
        if (error && notices.error.action)
            end_label = i18n::format_message_current(notice_action_label_id(*notices.error.action), {});
        else if (!error && notices.info.offer)
            end_label = notice_key_hint(*notices.info.offer);
        if (end_label) {
            float width = canvas.fonts.text_width(render::SLOT_INTERFACE, *end_label, size);
            float label_x = std::max(banner.x + PADDING, right - width);
            draw_centered_label(canvas, *this, *end_label, t.colors[THEME_ACCENT], banner, label_x, banner.y,
                                NOTICE_BANNER_HEIGHT);
            if (error) notices.error.action_button = Rect{label_x, banner.y, right - label_x, banner.height};
            right = label_x - PADDING;
        }
        float text_x = banner.x + PADDING;
        ElidedText shown = elide_text(canvas, *text, ElideMode::End, size, std::max(right - text_x, 0.0f));
        Rect text_clip{banner.x, banner.y, std::max(right - banner.x, 0.0f), banner.height};
        draw_centered_label(canvas, *this, shown.view(), t.colors[THEME_TEXT], text_clip, text_x, banner.y,
                            NOTICE_BANNER_HEIGHT);
        notices.painted.push_back(error ? notices.error.serial : notices.info.serial);
        y += NOTICE_BANNER_HEIGHT;
    }
}

} // namespace zand::app
