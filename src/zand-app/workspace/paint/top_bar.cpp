// draw_tab: one tab of the strip. Its background by state, the file icon
// (or the branch pictogram of a history tab), the name with its dimmed
// folder suffix, and at its right end the modified dot or the close button.

#include "zand-app/workspace/paint/top_bar.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/tab_strip.h"
#include "zand-app/frame/paint/tab_strip.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/paint/sidebar.h"
#include "zand-editor/document_list.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>

namespace zand::app {

namespace {

// The x offsets below count from the tab's left edge, except CLOSE_BOX_RIGHT, which counts back
// from its right edge.
constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float TAB_RADIUS = 8;
constexpr float ICON_X = 10;
constexpr float ICON_HALF_HEIGHT = 7.5f;
constexpr float BRANCH_X = 16;
constexpr float BRANCH_SCALE = 0.7f;
constexpr float STROKE = 1.25f;
// Icon 10 + its 12 px + 7 px gap.
constexpr float LABEL_X = 29;
constexpr float CLOSE_BOX = 16;
// Distance from the tab's right edge to the left edge of the close box, so a 16 px box leaves 22 -
// 16 = 6 px free beside it.
constexpr float CLOSE_BOX_RIGHT = 22;
// Half of CLOSE_BOX, which makes the hover fill behind the cross a circle.
constexpr float CLOSE_RADIUS = 8;
constexpr float CROSS_HALF = 3.25f;
// Centres the dot in the close box: 5 + 6 + 5 = 16.
constexpr float DOT_INSET = 5;
constexpr float DOT_SIZE = 6;
constexpr std::string_view TITLE_SEPARATOR = " \u00b7 ";

render::CornerRadii corners(float r) {
    return {r, r, r, r};
}

} // namespace

std::string tab_icon_name(const editor::Document& document) {
    if (document.diff_tab) {
        const editor::DiffView& view = document.diff_tab->view;
        // The left side counts only when the right one has no path; with neither, the display name
        // decides.
        const std::optional<std::filesystem::path>& side = view.right.path ? view.right.path : view.left.path;
        if (side) {
            std::string_view name = platform::path_file_name(side->native());
            // A path without a file name falls through to the display name as well.
            if (!name.empty()) return platform::utf8_lossy(name);
        }
    }
    std::string name = document.display_name();
    // For "a.txt · HEAD" the separator is found at 5 and "a.txt" stays. The spaces are part of the
    // match, so "a·b.txt" is kept whole.
    if (size_t cut = name.find(TITLE_SEPARATOR); cut != std::string::npos) name.resize(cut);
    return name;
}

// Paints back to front: background, icon, label and suffix, then the dot or cross. The returned
// record holds the tab's rectangle and close box whichever of these was drawn.
TabRecord draw_tab(App& app, render::Canvas& canvas, size_t index, const render::Rect& rect,
                   const TabLabel& label, const render::Rect& clip) {
    const render::Theme& theme = *app.theme;
    const auto& docs = app.documents.documents;
    const editor::Document* doc = index < docs.size() ? &docs[index] : nullptr;
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // A tab at x 100, 120 wide and 30 high, gets its box from x 198 to 214, 7 px below its top.
    const render::Rect close_box{x + w - CLOSE_BOX_RIGHT, y + (h - CLOSE_BOX) / 2, CLOSE_BOX, CLOSE_BOX};
    const TabRecord record{rect, close_box, index};
    // An index past the last document paints nothing, but its geometry is still returned.
    if (!doc) return record;

    const PointerTarget& hover = app.frame.hover_target;
    const bool active = app.documents.active == index;
    const bool hovered = hover.kind == PointerTargetKind::Tab && hover.a == index;
    // A hover target with b equal to 1 is the close button; other values are the rest of the tab.
    const bool on_close = hovered && hover.b == 1;
    bool selected = false;
    if (!active) {
        std::vector<uint64_t> ids = app.dragged_tab_ids();
        // A single id is no multiple selection, so at least two are needed before this tab is
        // marked.
        selected = ids.size() >= 2 && std::ranges::find(ids, doc->id) != ids.end();
    }

    // At most one background is drawn: active wins over selected, and selected over hovered.
    if (active) {
        canvas.fill_rect_in_clip(rect, theme.color(ThemeSlot::ActiveTabFill), corners(TAB_RADIUS), clip);
    } else if (selected) {
        // A copy, so halving the alpha leaves the theme's own colour as it was.
        render::Color half = theme.color(ThemeSlot::ActiveTabFill);
        half.a /= 2;
        canvas.fill_rect_in_clip(rect, half, corners(TAB_RADIUS), clip);
    } else if (hovered) {
        canvas.fill_rect_in_clip(rect, theme.color(ThemeSlot::HoverFill), corners(TAB_RADIUS), clip);
    }

    const float size = app.fonts.ui_font_size, small = app.fonts.ui_font_size_small;
    const float baseline = ui_text_baseline(app, y + h / 2, size);
    // Taken from the text baseline rather than the tab's middle, so the icon lines up with the
    // label.
    const float middle = pictogram_centre(app, baseline, size);
    if (doc->log_tab) {
        draw_branch_icon(canvas, theme.color(ThemeSlot::Accent), std::nullopt, clip, x + BRANCH_X, middle,
                         BRANCH_SCALE, STROKE);
    } else {
        FileIcon icon = file_icon_for_name(tab_icon_name(*doc));
        draw_file_icon(canvas, icon, file_icon_color(icon, theme.dark != 0), clip, x + ICON_X,
                       middle - ICON_HALF_HEIGHT);
    }

    const render::Color& ink = theme.color(active || selected ? ThemeSlot::Text : ThemeSlot::TextSecondary);
    const float label_end =
        canvas.draw_text(UI_FONT, false, false, label.label, size, x + LABEL_X, baseline, ink, clip);
    // Starts where the label ended, with a baseline worked out again for the smaller font size.
    if (label.suffix)
        canvas.draw_text(UI_FONT, false, false, *label.suffix, small, label_end + TAB_SUFFIX_GAP,
                         ui_text_baseline(app, y + h / 2, small), theme.color(ThemeSlot::TextDim), clip);

    const float bx = close_box.x, by = close_box.y;
    // The dot and the cross share one box. A modified tab, even the active one, shows its dot
    // until hovered, when the cross replaces it; an unmodified tab neither active nor hovered
    // leaves the box empty.
    if (doc->history().is_modified() && !hovered) {
        canvas.fill_rect_in_clip({bx + DOT_INSET, by + DOT_INSET, DOT_SIZE, DOT_SIZE},
                                 theme.color(ThemeSlot::ModifiedDot), corners(DOT_SIZE / 2), clip);
    } else if (active || hovered) {
        // Filled before the cross is stroked, so that the cross lies on top.
        if (on_close)
            canvas.fill_rect_in_clip(close_box, theme.color(ThemeSlot::HoverFill), corners(CLOSE_RADIUS),
                                     clip);
        const float cx = bx + CLOSE_BOX / 2, cy = by + CLOSE_BOX / 2;
        const std::array cross{
            render::line_shape(cx - CROSS_HALF, cy - CROSS_HALF, cx + CROSS_HALF, cy + CROSS_HALF),
            render::line_shape(cx + CROSS_HALF, cy - CROSS_HALF, cx - CROSS_HALF, cy + CROSS_HALF)};
        canvas.stroke_shapes(cross, theme.color(on_close ? ThemeSlot::TextSecondary : ThemeSlot::TextDim),
                             clip, STROKE);
    }
    return record;
}

} // namespace zand::app
