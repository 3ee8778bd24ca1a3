#include "zand-app/preview/layout/math_layout.h"

namespace zand::app {

// Weak until the math layout's own definition is linked in: an empty box.
__attribute__((weak)) MathBox layout_math(MarkdownLayoutContext&, float, const preview::MathNode&,
                                          const MathStyleRecord&) {
    return {};
}

} // namespace zand::app
