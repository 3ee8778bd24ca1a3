// One row of the file tree and the colour of its name. Runs for every
// visible row of every frame: names are measured by glyph advances and
// drawn straight from the model, so nothing here allocates.

#include "zand-app/kit/theme_slot.h"
#include "zand-app/sidebar/paint/tree_view.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/paint/sidebar.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-config/app_state.h"
#include "zand-editor/document.h"
#include "zand-platform/path_components.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

namespace zand::app {

namespace {

// Horizontal geometry from the list's left edge (b = list x + 14 - scroll).
constexpr float GUIDE_BASE = 14;
// Added once per level of depth, to the guides, icons and name alike, so that they move in step.
constexpr float INDENT = 16;
constexpr float GUIDE_OFFSET = 4;
constexpr float CHEVRON_OFFSET = 4;
constexpr float FOLDER_ICON_OFFSET = 14;
constexpr float FILE_ICON_OFFSET = 15.5f;
// Counted from the list's left edge itself, while the guide, chevron and icon offsets above start
// at GUIDE_BASE. At depth 2 with no scroll, the name starts at 48 + 32 = 80.
constexpr float NAME_INSET = 48;
// Names fade out over this many one-pixel columns before their cut.
constexpr int FADE_COLUMNS = 20;
// A name ending within this of the list's right edge overflows.
constexpr float FADE_LIMIT = 12;
// The Git marker's distance from the list's right edge, a folder's dot
// size, and the gap kept between the name and the marker.
constexpr float MARKER_INSET = 16;
constexpr float DOT_SIZE = 6;
constexpr float MARKER_GAP = 6;
constexpr float HIGHLIGHT_INSET_X = 8;
constexpr float HIGHLIGHT_INSET_Y = 1;
constexpr float HIGHLIGHT_RADIUS = 6;
constexpr float CHEVRON_STROKE = 1.2f;
constexpr float FOLDER_ICON_HALF_HEIGHT = 6;
constexpr float FILE_ICON_HALF_HEIGHT = 7.5f;

// The marker letter of each Git state, and its colour.
constexpr std::string_view GIT_LETTERS = "DUARM!";
// Indexed by the same state as GIT_LETTERS, so both need the same length and order: state 0 is "D"
// in the deleted colour, state 5 is "!" in the conflict colour.
constexpr std::array<ThemeSlot, 6> GIT_COLORS = {ThemeSlot::GitDeleted,  ThemeSlot::GitAdded,
                                                 ThemeSlot::GitAdded,    ThemeSlot::GitModified,
                                                 ThemeSlot::GitModified, ThemeSlot::GitConflict};

// Linear in all four channels, alpha included: k = 0 gives a, k = 1 gives b. k is not clamped
// here.
render::Color mix(const render::Color& a, const render::Color& b, float k) {
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

// States 0 to 5 have a letter and a colour, and any larger value means no marker. This has to be
// checked before either table is indexed.
bool valid_state(uint8_t state) {
    return state < GIT_LETTERS.size();
}

// A non-empty selection decides alone, and the cursor row counts just when nothing is selected.
// Reads app.file_tree unchecked, so the caller tests it first.
bool row_selected(const App& app, const workspace::TreeRow& row, size_t index) {
    const workspace::FileTree& tree = *app.file_tree;
    if (!tree.selection.empty()) return platform::path_set_contains(tree.selection, row.path());
    return tree.cursor == index;
}

// The row whose context menu is open counts as hovered too, so it stays lit while the pointer is
// over the menu.
bool row_hovered(const App& app, size_t index) {
    if (app.frame.hover_target == PointerTarget{PointerTargetKind::TreeRow, uint64_t(index)}) return true;
    return app.context_menu && app.tree_context_menu_row() == index;
}

// A press on a file row that has not moved far enough to be a drag.
bool file_press_pending(const App& app) {
    const std::optional<TreePress>& press = app.input_state.tree_press;
    return press && !press->drag_started && !press->is_folder;
}

// Whether the path or one of its folders up to the repository's root is
// ignored; walks the path's own bytes.
bool ignored(const TreeGitStates& git, std::string_view path) {
    const std::string_view root = git.root.native();
    // The path is tested before it is compared with the root, so the root itself can still be
    // found ignored. With root /a and path /a/b/c, the tests run on /a/b/c, /a/b and /a, and then
    // the walk stops. With an empty root it climbs until no parent is left.
    while (!path.empty()) {
        if (platform::path_set_contains(git.ignored, path)) return true;
        if (!root.empty() && platform::paths_equal(path, root)) return false;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string_view::npos || slash == 0) return false;
        path = path.substr(0, slash);
    }
    return false;
}

// At turn 0 the chevron points right. The angle grows to a quarter turn at 1, which takes the tip
// from (1.5, 0) to (0, 1.5), pointing down. Values outside 0 to 1 are clamped.
void draw_chevron(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float cx,
                  float cy, float turn) {
    const float angle = std::clamp(turn, 0.0f, 1.0f) * std::numbers::pi_v<float> / 2;
    const float c = std::cos(angle), s = std::sin(angle);
    auto at = [&](float x, float y) { return std::array<float, 2>{cx + x * c - y * s, cy + x * s + y * c}; };
    const auto a = at(-1.5f, -3), b = at(1.5f, 0), d = at(-1.5f, 3);
    const std::array<render::Shape, 2> shapes = {render::line_shape(a[0], a[1], b[0], b[1]),
                                                 render::line_shape(b[0], b[1], d[0], d[1])};
    canvas.stroke_shapes(shapes, color, clip, CHEVRON_STROKE);
}

} // namespace

// The first match wins: the active document's accent, then the Git state, then the dimmed ignored
// colour, then plain text. A selected row skips the accent and shows its Git colour instead. The
// ignored test comes last because it walks up the path's folders.
render::Color tree_row_text_color(const App& app, const workspace::TreeRow& row, bool selected) {
    const render::Theme& theme = *app.theme;
    const std::string& path = row.path();
    const TreeGitStates& git = app.tree_git_states();
    render::Color color = theme.color(ThemeSlot::Text);
    const editor::Document* doc = app.active_document();
    const uint8_t state = git_status_of_path(git, path);
    // A document without a path matches no row. While a file press is pending, the accent is
    // withheld from every row.
    if (!selected && doc && doc->path && !file_press_pending(app) &&
        platform::paths_equal(doc->path->native(), path))
        color = theme.color(ThemeSlot::Accent);
    else if (valid_state(state))
        color = theme.color(GIT_COLORS[state]);
    else if (!git.ignored.empty() && ignored(git, path))
        color = theme.color(ThemeSlot::TextDim);
    // Applied after the colour is chosen, so a cut row keeps its hue and just turns half as
    // opaque.
    if (app.tree_path_is_cut(path)) color.a *= 0.5f;
    return color;
}

// Returns how far the name reaches from the list's left edge with the scroll taken out, which the
// caller uses as the content width. A row that is not live is no longer in the model, so its index
// must not be matched against the selection or the pointer.
float draw_tree_row(App& app, render::Canvas& canvas, const workspace::TreeRow& row, bool live, size_t index,
                    const render::Rect& rect, float turn) {
    const render::Theme& theme = *app.theme;
    render::FontSet& fonts = canvas.fonts;
    const workspace::TreeEntry& entry = row.entry();
    const float size = app.fonts.ui_font_size;
    const float small = app.fonts.ui_font_size_small;
    const float scroll_x = app.tree_view.scroll_x;
    const float depth = float(row.depth);
    const float right = rect.x + rect.width;
    const render::Rect clip = render::intersect_clip(canvas.clip, rect);

    const bool selected = live && app.file_tree && row_selected(app, row, index);
    const bool hovered = live && row_hovered(app, index);

    const float name_x = rect.x + NAME_INSET + INDENT * depth - scroll_x;
    const float name_end = name_x + fonts.text_width(render::SLOT_INTERFACE, entry.name, size);
    // Decided from the full name width before the marker is looked at. It shapes the highlight,
    // and the fade of rows that show no marker.
    const bool overflows = name_end > right - FADE_LIMIT;

    // The highlight runs on under the fade, squared off, when the name is
    // cut.
    std::optional<render::Color> fill;
    if (selected)
        fill = theme.color(app.focus == Focus::FileTree ? ThemeSlot::SelectionFocused
                                                        : ThemeSlot::SelectionUnfocused);
    else if (hovered)
        fill = theme.color(ThemeSlot::HoverFill);
    if (fill) {
        // An overflowing name drops the right inset: in a list 240 wide, the highlight is 224 wide
        // normally and 232 when cut, reaching the edge.
        const float width = rect.width - 2 * HIGHLIGHT_INSET_X + (overflows ? HIGHLIGHT_INSET_X : 0);
        const float r = overflows ? 0 : HIGHLIGHT_RADIUS;
        canvas.fill_rect_in_clip({rect.x + HIGHLIGHT_INSET_X, rect.y + HIGHLIGHT_INSET_Y,
                                  std::max(width, 0.0f), rect.height - 2 * HIGHLIGHT_INSET_Y},
                                 *fill, {HIGHLIGHT_RADIUS, r, r, HIGHLIGHT_RADIUS}, clip);
    }

    const float b = rect.x + GUIDE_BASE - scroll_x;
    // One guide per ancestor level, so a row at depth 0 has none. The x is rounded to keep the
    // one-pixel line on whole units, and since it grows with each level, the first guide past the
    // right edge ends the loop.
    for (size_t i = 0; i < row.depth; ++i) {
        const float gx = std::round(b + INDENT * float(i) + GUIDE_OFFSET);
        if (gx > right) break;
        canvas.fill_rect_in_clip({gx, rect.y, 1, rect.height}, theme.color(ThemeSlot::IndentGuide), {}, clip);
    }

    const float centre_line = rect.y + rect.height / 2;
    const float baseline = ui_text_baseline(app, centre_line, size);
    // Icons are centred by way of the text baseline rather than the row's middle, so they line up
    // with the letters.
    const float centre = pictogram_centre(app, baseline, size);
    const float icon_base = b + INDENT * depth;
    if (!entry.is_file) {
        draw_chevron(canvas, theme.color(ThemeSlot::TextDim), clip, icon_base + CHEVRON_OFFSET, centre, turn);
        draw_folder_icon(canvas, row.expanded, theme.color(ThemeSlot::FolderIcon), clip,
                         icon_base + FOLDER_ICON_OFFSET, std::round(centre - FOLDER_ICON_HALF_HEIGHT));
    } else {
        const FileIcon icon = file_icon_for_name(entry.name);
        draw_file_icon(canvas, icon, file_icon_color(icon, theme.dark != 0), clip,
                       icon_base + FILE_ICON_OFFSET, centre - FILE_ICON_HALF_HEIGHT);
    }

    // The marker takes the row's right end; a hovered name that needs the
    // room hides it and runs to the edge.
    const uint8_t state = git_status_of_path(app.tree_git_states(), entry.path);
    bool marker = valid_state(state);
    float marker_x = 0, cut = right;
    std::string_view letter;
    if (marker) {
        letter = GIT_LETTERS.substr(state, 1);
        const float letter_width =
            fonts.glyph_advance(render::SLOT_INTERFACE, false, char32_t(letter[0]), small).advance;
        // The letter and the dot both end 16 from the right edge. With right = 240, a folder's dot
        // starts at 218 and its name is cut at 212.
        marker_x = right - MARKER_INSET - (entry.is_file ? letter_width : DOT_SIZE);
        cut = marker_x - MARKER_GAP;
        // Setting marker to false here also turns off the drawing further down, so the name and
        // the marker cannot overlap.
        if (name_end > cut && hovered) {
            marker = false;
            cut = right;
        }
    }

    // The width is held at zero when a narrow list puts the cut left of the row, and a clip that
    // cannot be painted skips the text.
    const render::Rect name_clip =
        render::intersect_clip(clip, {rect.x, rect.y, std::max(cut - rect.x, 0.0f), rect.height});
    if (paintable(name_clip))
        canvas.draw_text(render::SLOT_INTERFACE, false, false, entry.name, size, name_x, baseline,
                         tree_row_text_color(app, row, selected), name_clip);

    // With a marker the name has to pass the cut itself; without one it counts as cut already
    // within FADE_LIMIT of the edge. A hovered row gets no fade, so its name stays readable up to
    // the cut.
    const bool cut_short = marker ? name_end > cut : overflows;
    if (cut_short && !hovered) {
        const render::Color& panel = theme.color(ThemeSlot::PanelBackground);
        render::Color column = panel;
        // The fade has to look like what lies behind the name. The highlight is blended over the
        // panel in advance and made opaque, because the translucent fill alone would let the name
        // show through.
        if (selected && fill) {
            column = mix(panel, *fill, fill->a);
            column.a = 1;
        }
        const float alpha = column.a;
        for (int i = 0; i < FADE_COLUMNS; ++i) {
            // Sampled at the middle of each column and squared, so the fade starts gently: about
            // 0.001 of the alpha in the first column, 0.28 in the eleventh and 0.95 in the last,
            // which ends exactly at the cut.
            const float t = (float(i) + 0.5f) / float(FADE_COLUMNS);
            column.a = alpha * t * t;
            canvas.fill_rect_in_clip({cut - float(FADE_COLUMNS) + float(i), rect.y + HIGHLIGHT_INSET_Y, 1,
                                      rect.height - 2 * HIGHLIGHT_INSET_Y},
                                     column, {}, clip);
        }
    }

    // Clipped to the row and not to name_clip, which ends at the cut and would hide the marker to
    // its right.
    if (marker) {
        const render::Color& color = theme.color(GIT_COLORS[state]);
        if (entry.is_file)
            canvas.draw_text(render::SLOT_INTERFACE, false, false, letter, small, marker_x,
                             ui_text_baseline(app, centre_line, small), color, clip);
        else
            canvas.fill_rect_in_clip({marker_x, centre - DOT_SIZE / 2, DOT_SIZE, DOT_SIZE}, color,
                                     {DOT_SIZE / 2, DOT_SIZE / 2, DOT_SIZE / 2, DOT_SIZE / 2}, clip);
    }
    // Equals NAME_INSET plus the indent plus the text width, so the result stays the same while
    // the list scrolls sideways.
    return name_end - rect.x + scroll_x;
}

} // namespace zand::app
