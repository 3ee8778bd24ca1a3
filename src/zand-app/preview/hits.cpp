// Where an anchor of the Markdown preview lies, and which text position
// lies under a point of it.

#include "zand-app/app/app.h"
#include "zand-app/preview/preview_panes.h"

namespace zand::app {

std::optional<float> App::jump_to_preview_anchor(std::string_view) const {
    return std::nullopt;
}

PreviewHit App::preview_hit_at(float, float) const {
    return {};
}

} // namespace zand::app
