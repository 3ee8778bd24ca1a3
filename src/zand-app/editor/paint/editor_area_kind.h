#pragma once
// What the window does with the records of zand-app/editor/state/editor_area_kind.h.

#include "zand-app/editor/state/editor_area_kind.h"
#include "zand-render/canvas.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::app {

struct App;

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
