#pragma once
// What the window does with the records of zand-app/diff/state/diff_tabs.h.

#include "zand-app/diff/state/diff_tabs.h"
#include "zand-app/kit/animation.h"
#include "zand-editor/diff_view.h"
#include "zand-platform/channel.h"
#include "zand-render/geometry.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace zand::app {

struct App;

// The line of the followed document's primary caret, when the tab's right
// side is focused and follows an open document.
std::optional<uint64_t> diff_followed_caret_line(const App& app, size_t tab);

} // namespace zand::app
