#pragma once
// The settings page's painters: the panel over a dimmed window and its open
// and close transition (transition.cpp), the panel frame with its page list
// and the Shortcuts page (paint_frame.cpp, paint_keys_page.cpp), and the
// rows of the other pages (paint_rows.cpp, paint_theme_cards.cpp). Logical
// pixels; main thread only.

#include "zand-app/settings/state/layout.h"
#include "zand-render/canvas.h"
#include "zand-shell/shell.h"

#include <optional>
#include <string_view>

namespace zand::app {

struct App;

// The page's scroll area among the window's scrollbar fades.
inline constexpr uint8_t SETTINGS_SCROLL_AREA = 5;

// The page for this frame, over everything but modal dialogs.
void draw_settings_page(App& app, render::Canvas& canvas);
// Composites the snapshots the transition's first frame took; nothing
// without a background snapshot.
void settings_page_transition(App& app, render::Canvas& canvas, const SettingsLayout& layout);
// Whether the stored snapshots still fit this canvas and panel, so that a
// transition frame can composite them alone.
bool settings_transition_snapshots_fit(const App& app, const render::Canvas& canvas,
                                       const SettingsLayout& layout);
// The panel's rectangle in device pixels at `scale`, with its corner radius.
render::DeviceRoundedRect settings_panel_pixels(const Rect& panel, float scale);

// The panel, its page list and header, then the current page; stores the
// caret of a field that showed one as the input method's cursor area.
void draw_settings_frame(App& app, render::Canvas& canvas, const SettingsLayout& layout);
// The Shortcuts page inside the content clip; the search field's caret.
std::optional<Rect> draw_keys_page(App& app, render::Canvas& canvas, const SettingsLayout& layout);

// Every page but Shortcuts; the caret of the open text field, if one was
// drawn. Records the install links it draws for the next frame's hits.
std::optional<Rect> draw_settings_rows(App& app, render::Canvas& canvas, const SettingsLayout& layout);
// A text row's control, idle or edited; the caret while edited.
std::optional<Rect> draw_settings_edit_row(App& app, render::Canvas& canvas, const SettingsLayoutRow& row,
                                           const Rect& clip);
void draw_settings_choice_box(App& app, render::Canvas& canvas, const Rect& control, std::string_view text,
                              bool muted, bool hovered, const Rect& clip);
// The six cards of the light or dark themes in the card area.
void draw_settings_theme_cards(App& app, render::Canvas& canvas, const SettingsLayoutRow& row,
                               const Rect& clip);

// The page's hovered element, as the pointer left it.
const std::optional<SettingsHit>& settings_hovered(const App& app);
bool settings_hovered_is(const App& app, const SettingsHit& hit);

} // namespace zand::app
