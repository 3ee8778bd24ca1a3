// Scrolling the Markdown preview, the source kept in step beside it, and
// the caret put at a byte of the source.

#include "zand-app/app/app.h"
#include "zand-app/preview/preview_panes.h"

namespace zand::app {

void App::scroll_markdown_preview(float) {}
void App::scroll_preview_by(float) {}
void App::place_caret_at_byte(uint64_t) {}

} // namespace zand::app
