#pragma once
// What the search view keeps from frame to frame: its replacement preview,
// rebuilt only when the query or the replace text changes. Main thread only.

namespace zand::app {

struct SearchViewState {};

} // namespace zand::app
