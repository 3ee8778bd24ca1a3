#pragma once
// The scroll areas whose bars fade in and out, by their fade slot.

#include <cstdint>

namespace zand::app {

enum class ScrollArea : uint8_t {
    EditorText = 0,
    TreeVertical = 1,
    TreeHorizontal = 2,
    SearchResults = 3,
    CommitList = 4,
    SettingsPage = 5,
    Terminal = 6,
};

} // namespace zand::app
