#pragma once
// Records of a window's state that the frame cycle keeps: hover, overlays,
// the terminal panel's geometry, the timed states and animated flags of the
// frame upkeep. Main thread only.

#include "zand-app/kit/animation.h"
#include "zand-app/kit/text_field.h"
#include "zand-app/input/state/palette.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/kit/terminal_palette.h"
#include "zand-navigation/outline_symbols.h"
#include "zand-shell/shell.h"
#include "zand-workspace/file_index.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// Quick open and the places popup as the layout sees them.
struct QuickOpenState {
    bool visible = false;
    uint64_t result_count = 0;
    TextField query;
    // The rows of a query beginning with ">": ranked commands.
    std::vector<PaletteRow> command_rows;
    size_t selected = 0;
    float scroll = 0;
    // The places list scrolls by whole rows: wheel pixels short of a row.
    float places_remainder = 0;
    // Whether a tab was active when it opened.
    bool had_active_tab = false;
    bool places_open() const { return places_anchor.has_value(); }
    // The char position the places popup is anchored to, while it is shown.
    std::optional<uint64_t> places_anchor;
    // The caret position of the anchor, as the editor reports it (logical
    // px); none when the caret is not on screen.
    std::optional<std::pair<float, float>> anchor_point;
    // The document the overlay was opened for.
    std::optional<uint64_t> document;
    bool last_valid = false;
    float last_height = 0, last_width_window = 0, last_height_window = 0;
    Animation height_animation;
    float height_from = 0, height_to = 0;
    bool above = false;
    float bottom = 0;
    Animation appear;
    // The rows of files and symbols: file-index entry ids or positions in
    // the outline, the recently used ones at their head; how many files a
    // file query matched (none without one), and the "line" or
    // "line:column" split off a file query.
    std::vector<uint64_t> results;
    size_t recent_count = 0;
    std::optional<uint64_t> matched_files;
    std::optional<std::string> goto_line;
    // Commands run from the overlay, most recent first (at most 5).
    std::vector<Command> recent_commands;
    // The folder's file index, its scan and the filter cache; a set
    // `index_stale` makes the next follow of the folder rebuild it whole.
    workspace::FileIndexState index_state;
    bool index_stale = false;
    // The outline of one document, built on entering symbol mode, with that
    // document's scroll from before any preview.
    struct Symbols {
        bool too_large = false;
        std::vector<navigation::OutlineSymbol> entries;
        uint64_t document = 0;
        float saved_scroll_y = 0, saved_scroll_x = 0;
    };
    std::optional<Symbols> symbols;
    // The places list's appear animation, and whether it sits above its
    // anchor.
    Animation places_appear;
    bool places_above = false;
    // A places list that the closing picker keeps fading in place.
    struct FadingPlaces {
        Rect rect;
        Animation animation;
    };
    std::optional<FadingPlaces> fading_places;
};

struct ImeArea {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ImeArea&) const = default;
};

struct WheelScroll {
    uint64_t document = 0;
    Animation animation;
    float from = 0;
    float target = 0;
};

struct LoadHold {
    uint64_t document = 0;
    std::optional<shell::Instant> since;
    bool active = false;
};

// The state of the frame cycle.
struct FrameState {
    bool frame_incomplete = false;
    std::optional<ImeArea> ime_area;      // reported while painting
    std::optional<ImeArea> ime_area_sent; // last given to the window system
    bool pointer_inside = false;
    float pointer_x = 0, pointer_y = 0;
    PointerTarget hover_target;
    // When the pointer came to the hover target, and whether the delayed
    // redraw for its tooltip was done.
    std::optional<shell::Instant> hover_since;
    bool hover_redrawn = false;
    std::optional<WheelScroll> wheel_scroll;
    // The editor's scroll animation (document, from, to).
    struct ScrollAnimation {
        uint64_t document = 0;
        Animation animation;
        float from = 0, to = 0;
    };
    std::optional<ScrollAnimation> editor_scroll;
    LoadHold load_hold;
    bool context_menu_open = false;
    bool confirm_dialog_open = false;
    bool settings_page_open = false;
};

// The seven animated flags of the frame upkeep.
struct PanelFlags {
    static constexpr std::chrono::milliseconds PANEL_DURATION{180};
    static constexpr std::chrono::milliseconds SECTION_DURATION{160};
    ToggleAnimation git_operation, terminal_setting, repository, view_mode, link_button;
    ToggleAnimation search_section_a, search_section_b;
    bool panels_initialised = false;
    bool sections_initialised = false;
    // The search panel's sections as the last upkeep saw them (the Git
    // flags follow `App::git`).
    bool section_a = false, section_b = false;
};

} // namespace zand::app
