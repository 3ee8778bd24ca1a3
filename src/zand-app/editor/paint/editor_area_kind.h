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

struct App;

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

// The views the editor area hands itself to: the message panel and the
// welcome (editor/paint/).
// Paints the panel and makes its buttons the window's panel buttons
// (`App::hits.message_panel`); none: an empty list.
void draw_message_panel(App& app, render::Canvas& canvas, std::string_view text,
                        std::span<const PanelButton> buttons);
void draw_editor_welcome(App& app, render::Canvas& canvas);
void paint_markdown_preview(App& app, render::Canvas& canvas, const render::Rect& rect);
void draw_diff_tab(App& app, render::Canvas& canvas, size_t tab);
void draw_git_log_tab(App& app, render::Canvas& canvas, size_t tab);

} // namespace zand::app
