#pragma once
// The sidebar painter: its background, the view switcher and the view it
// shows, each under the same panel header with a title button for the
// folder and, in the commit view, a branch pill. Immediate mode: nothing
// survives a frame but the rectangles written back for the pointer and the
// animation state it advances. Main thread only.

#include "zand-config/app_state.h"
#include "zand-render/canvas.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::app {

struct App;

// What the panel header's title button shows.
struct SidebarTitle {
    std::string title;
    bool has_folder = false;
    float x = 0;
    float title_width = 0;
    // The commit view's branch label (the branch, or "(" + the first 7
    // chars of the commit id + ")" for a detached head) and its width in
    // the small font.
    std::optional<std::string> branch_label;
    float branch_width = 0;
};

// Widths are measured with `fonts`: the window's renderer is lent to the
// canvas while a frame paints.
SidebarTitle sidebar_title_model(const App& app, render::FontSet& fonts);

// Paints the sidebar; the caller paints it only while it shows.
void draw_sidebar(App& app, render::Canvas& canvas);
// The title button and branch pill, ending before `right_limit` where the
// view's own header tools begin.
void draw_sidebar_title(App& app, render::Canvas& canvas, const SidebarTitle& title, float right_limit);

// The badge's letters: the first two letters or digits of a folder name,
// upper-cased; a fixed letter when the name has none.
std::string badge_initials(std::string_view name);
// The colour pair (0 to 9) of a folder's badge: its stored pair, else a
// hash of its name.
uint8_t folder_badge_color_index(std::span<const config::FolderBadge> badges,
                                 const std::filesystem::path& folder);

// A title line and a wrapped hint centred in `rect`, clipped to `clip`.
void draw_empty_state(App& app, render::Canvas& canvas, const render::Rect& rect, const render::Rect& clip,
                      std::string_view title, std::string_view hint);

// The centre line of a pictogram beside text whose baseline is `baseline`
// in a font of `size`, snapped to half pixels.
float pictogram_centre(const App& app, float baseline, float size);

// The sidebar's views (sidebar/paint/panel.cpp, sidebar/paint/tree_view.cpp).
void draw_search_view(App& app, render::Canvas& canvas);
void draw_file_tree_view(App& app, render::Canvas& canvas);

} // namespace zand::app
