// App::draw_notice_banners: the banner of a question notice, painted with
// the notices. Colours are the notice box's: the face in slot 3, its ring in
// slot 8 as the banner's lower edge, the message in slot 12, the key hint in
// slot 16.

#include "zand-app/frame/notice_banner.h"

#include "zand-app/app/app.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-i18n/format_message.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <algorithm>

namespace zand::app {

namespace {

constexpr float PADDING = 12;

} // namespace

std::string notice_key_hint(NoticeOffer offer) {
    switch (offer) {
    case NoticeOffer::Save:
        return binding_text(*first_binding(Command::Save)) + " " +
               i18n::format_message_current("workspace-close-save");
    }
    return {};
}

void App::draw_notice_banners(render::Canvas& canvas) {
    notices.painted.clear();
    if (!notices.info.text || !notices.info.offer) return;
    const render::Theme& t = *theme;
    const Rect& area = layout.editor_area;
    const float size = fonts.ui_font_size;
    Rect banner{area.x, area.y, area.width, std::min(NOTICE_BANNER_HEIGHT, area.height)};
    if (banner.width <= 0 || banner.height <= 0) return;
    canvas.fill_rect_in_clip(banner, t.color(ThemeSlot::PopupBackground), {}, banner);
    canvas.fill_rect_in_clip({banner.x, banner.y + banner.height - 1, banner.width, 1},
                             t.color(ThemeSlot::BoxRing), {}, banner);
    // The key hint keeps its place at the right; the message gives way.
    float right = banner.x + banner.width - PADDING;
    const std::string hint = notice_key_hint(*notices.info.offer);
    const float width = canvas.fonts.text_width(render::SLOT_INTERFACE, hint, size);
    const float hint_x = std::max(banner.x + PADDING, right - width);
    draw_centered_label(canvas, *this, hint, t.color(ThemeSlot::Accent), banner, hint_x, banner.y,
                        NOTICE_BANNER_HEIGHT);
    right = hint_x - PADDING;
    const float text_x = banner.x + PADDING;
    ElidedText shown =
        elide_text(canvas, *notices.info.text, ElideMode::End, size, std::max(right - text_x, 0.0f));
    Rect text_clip{banner.x, banner.y, std::max(right - banner.x, 0.0f), banner.height};
    draw_centered_label(canvas, *this, shown.view(), t.color(ThemeSlot::Text), text_clip, text_x, banner.y,
                        NOTICE_BANNER_HEIGHT);
    notices.painted.push_back(notices.info.serial);
}

} // namespace zand::app
