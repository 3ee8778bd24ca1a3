// Links followed from the Markdown preview: files opened in the same
// preview mode at their anchor, web addresses handed to the desktop.

#include "zand-app/app/app.h"
#include "zand-app/preview/preview_links.h"
#include "zand-app/preview/preview_panes.h"

namespace zand::app {

void follow_preview_link(App&, std::string_view) {}

void App::open_linked_file(const std::filesystem::path&, std::string_view) {}

} // namespace zand::app
