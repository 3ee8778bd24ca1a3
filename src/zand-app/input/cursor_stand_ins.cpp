// What the cursor shape asks of views still to come: each query answers
// what `stand_ins` holds.

#include "zand-app/app/app.h"

namespace zand::app {

bool App::git_form_pointer_on_field(float, float) const {
    return stand_ins.git_form_pointer_on_field;
}

std::optional<StandIns::SettingsPointerHit> App::settings_pointer_hit(float, float) const {
    return stand_ins.settings_pointer_hit;
}

bool App::preview_region_under(float, float) const {
    return stand_ins.preview_region_under;
}

bool App::log_details_text_at(float, float) const {
    return stand_ins.log_details_text;
}

bool App::terminal_reference_hovered() const {
    return stand_ins.terminal_reference_hovered;
}

} // namespace zand::app

namespace zand::app {

// Until the press handlers define the field hit test this answers none; it
// is weak so that their definition replaces it when both are linked.
[[gnu::weak]] std::optional<Focus> App::field_focus_at(float, float) const {
    return std::nullopt;
}

} // namespace zand::app
