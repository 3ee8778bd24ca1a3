#pragma once
// Following a link target clicked in the Markdown preview (links.cpp).

#include <string_view>

namespace zand::app {

struct App;

// Opens a link's target: a local file of the active document's folder in a
// tab, anything else through the desktop's opener; a notice says why not.
void follow_preview_link(App& app, std::string_view target);

} // namespace zand::app
