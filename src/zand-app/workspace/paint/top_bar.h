#pragma once
// One tab of the top bar: the name whose icon it shows (the painter,
// draw_tab, is declared with the strip in frame/paint/tab_strip.h).

#include "zand-editor/document.h"

#include <string>

namespace zand::app {

// The name whose file icon a tab shows: for a comparison, the file name of
// its second side (else its first); otherwise the display name up to the
// first " · " of a titled tab ("a.txt · HEAD" shows a.txt's icon).
std::string tab_icon_name(const editor::Document& document);

} // namespace zand::app
