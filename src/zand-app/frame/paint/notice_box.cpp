// App::draw_notices: the error notice at the top right of the editor area,
// with its show animation, and the fading copy of the one that expired.

#include "zand-app/frame/paint/notice_box.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/floating_box.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-i18n/format_message.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"

#include <algorithm>

namespace zand::app {

namespace {

// Room the box keeps beside its message: the icon and the padding, and what
// the area keeps beside the box.
constexpr float MESSAGE_PADDING = 50;
constexpr float AREA_RESERVE = 86;
constexpr float BUTTON_PADDING = 24;
// The show animation slides the box down by this much.
constexpr float SLIDE = 6;

} // namespace

NoticeLayout draw_notice(App& app, render::Canvas& canvas, std::string_view message,
                         std::optional<std::string_view> action_label, float offset) {
    const render::Rect& area = app.layout.editor_area;
    const float size = app.fonts.ui_font_size;
    float button_width = 0;
    if (action_label)
        button_width = BUTTON_PADDING + canvas.fonts.text_width(render::SLOT_INTERFACE, *action_label, size);
    ElidedText shown = elide_text(canvas, message, ElideMode::Middle, size,
                                  std::max(area.width - AREA_RESERVE - button_width, 0.0f));
    const float text_width = canvas.fonts.text_width(render::SLOT_INTERFACE, shown.view(), size);
    const float width = text_width + MESSAGE_PADDING + button_width;
    NoticeLayout out;
    out.box = {area.x + area.width - BOX_RIGHT_MARGIN - width,
               box_stack_bottom(app, BoxStack::MergeCard) + BOX_STACK_GAP + offset, width, BOX_ROW_HEIGHT};
    const render::Rect& box = out.box;
    draw_floating_box(app, canvas, box);
    draw_warning_icon(app, canvas, box.x, box.y, box);
    draw_centered_label(canvas, app, shown.view(), app.theme->color(ThemeSlot::Text), box,
                        box.x + BOX_TEXT_INSET, box.y, BOX_ROW_HEIGHT);
    if (action_label) {
        out.has_button = true;
        out.button = {box.x + width - button_width, box.y + BOX_BUTTON_TOP, button_width - BOX_RIGHT_MARGIN,
                      BOX_BUTTON_HEIGHT};
        const bool hovered = app.frame.hover_target == PointerTarget{PointerTargetKind::NoticeActionButton};
        draw_box_button(app, canvas, out.button, box.y, *action_label, hovered, box);
    }
    return out;
}

void App::draw_notices(render::Canvas& canvas) {
    bars.notice.reset();
    notices.error.action_button.reset();
    notices.error.close_button.reset();
    // Clears the list of painted notices, so it comes first.
    draw_notice_banners(canvas);
    const Instant now = shell::monotonic_now();
    if (const std::optional<std::string>& text = notices.error.text) {
        std::optional<std::string> label;
        if (notices.error.action)
            label = i18n::format_message_current(notice_action_label_id(*notices.error.action), {});
        float offset = 0, opacity = 1;
        if (notices.error.appear.running()) {
            const float e = 1 - std::min(notices.error.appear.progress(now), 1.0f);
            offset = -SLIDE * e * e * e;
            opacity = 1 - e * e;
        }
        OpacityScope fade(canvas, total_clamp(opacity, 0, 1));
        bars.notice = draw_notice(*this, canvas, *text, label, offset);
        if (bars.notice->has_button) notices.error.action_button = bars.notice->button;
        notices.painted.push_back(notices.error.serial);
    }
    if (const std::optional<ClosingErrorNotice>& copy = notices.error.closing) {
        const float t = std::min(copy->closing.progress(now), 1.0f);
        OpacityScope fade(canvas, total_clamp(1 - t * t, 0, 1));
        // Painted in place but never recorded: it can no longer be pressed.
        (void)draw_notice(*this, canvas, copy->text, copy->action_label, 0);
    }
}

} // namespace zand::app
