// git_form_layout: the create form's rectangles, the same for painting and
// for the form's pointer handling.

#include "zand-app/git/git_form.h"

namespace zand::app {

GitFormLayout git_form_layout(const render::Rect&, bool, std::span<const uint8_t>) {
    return {};
}

} // namespace zand::app
