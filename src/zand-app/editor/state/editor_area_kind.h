#pragma once
// The editor area chosen by what the active tab holds, and the painters of
// the other views it hands the area to. Main thread only.

#include "zand-render/canvas.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::app {

// What a message panel's button does; its number is the button's hit id.
// Opening a binary file anyway is the placeholder's own action.
enum class PanelAction : uint8_t {
    OpenAnyway = 0,
    Retry = 1,
    OpenWithDefaultApp = 2,
    RevealInFolder = 3,
    ShowSource = 4,
};

struct PanelButton {
    PanelAction action = PanelAction::Retry;
    std::string_view label;
};

// The picture of an SVG file shown in the split preview pane.
struct PaneSvgState {
    uint64_t document = 0;             // the tab it was made for
    std::shared_ptr<const void> image; // the rendered image, when there is one
    std::optional<std::string> error;  // why there is none
};

struct EditorAreaKindState {
    std::optional<PaneSvgState> pane_svg;
};

} // namespace zand::app
