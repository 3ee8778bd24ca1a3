// The file tree view: the panel header with its tools, then the folder's
// rows (or a hint to open one), the inline name box, pinned ancestors and
// both scrollbars. Immediate mode: it writes back only the header's hit
// rectangles and fades, the scroll clamps, the content width and the name
// box's caret. Only rows that meet the list are visited.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/tree_tools.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/paint/pictograms.h"
#include "zand-app/sidebar/paint/sidebar.h"
#include "zand-app/sidebar/paint/tree_view.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-pty/wire_types.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zand::app {

namespace {

// Header.
constexpr float HEADER_RIGHT_INSET = 8;
constexpr float TOOL_TOP = 4;
constexpr float TOOL_RADIUS = 6;
constexpr float PICTOGRAM_STROKE = 1.25f;
constexpr float MORE_DOT_SPACING = 4.5f;
constexpr float MORE_DOT_WIDTH = 2;

// The list.
constexpr float ROW = TREE_ROW_HEIGHT;
constexpr float HINT_X = 14;
constexpr float HINT_CENTRE = 16;
// The sidebar below this y holds the empty state's clip.
constexpr float SIDEBAR_CONTENT_TOP = 46;
constexpr float DROP_INSET_X = 8;
constexpr float DROP_INSET_Y = 2;
constexpr float DROP_RADIUS = 6;
constexpr float PINNED_SHADOW_BLUR = 6;
// Added to the widest name drawn, so the end of that name can be scrolled clear of the list's
// right edge.
constexpr float CONTENT_WIDTH_PADDING = 20;
// The name box.
constexpr float BOX_INSET_X = 8;
constexpr float BOX_RADIUS = 6;
// This and the indent, guide, chevron and icon offsets below repeat the values in tree_row.cpp.
// They have to change together, or the name box will no longer line up with the rows around it.
constexpr float NAME_INSET = 48;
constexpr float NAME_RIGHT_MARGIN = 12;
constexpr float ERROR_GAP = 16;
constexpr float ERROR_END_MARGIN = 8;
constexpr float INDENT = 16;
constexpr float GUIDE_BASE = 14;
constexpr float GUIDE_OFFSET = 4;
constexpr float CHEVRON_OFFSET = 4;
constexpr float FOLDER_ICON_OFFSET = 14;
constexpr float FILE_ICON_OFFSET = 15.5f;
// The sideways scrollbar.
constexpr uint8_t TREE_VERTICAL_AREA = uint8_t(ScrollbarId::TreeVertical);
constexpr uint8_t TREE_HORIZONTAL_AREA = uint8_t(ScrollbarId::TreeHorizontal);
constexpr float BAR_INSET = 6;
constexpr float BAR_THICKNESS = 6;
// Measured from the list's bottom to the bar's top: with a thickness of 6, one unit stays free
// below the bar.
constexpr float BAR_FROM_BOTTOM = 7;
// The drawing code lowers this to the track's length when the track is shorter.
constexpr float BAR_MIN_THUMB = 24;

constexpr float PI = std::numbers::pi_v<float>;

render::Color mix(const render::Color& a, const render::Color& b, float k) {
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

render::CornerRadii all_corners(float r) {
    return {r, r, r, r};
}

// Narrows the canvas clip for its lifetime.
class ClipScope {
  public:
    // Intersects with the clip already in force, so nested scopes can narrow it but not widen it.
    // The old clip is saved before the canvas is changed, and the destructors put the clips back
    // in reverse order.
    ClipScope(render::Canvas& canvas, const render::Rect& rect) : m_canvas(canvas), m_saved(canvas.clip) {
        canvas.clip = render::intersect_clip(m_saved, rect);
    }
    ~ClipScope() { m_canvas.clip = m_saved; }
    // A copy would restore the saved clip a second time, possibly after another scope had set its
    // own.
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

  private:
    render::Canvas& m_canvas;
    render::Rect m_saved;
};

// Takes the array by reference and passes on a span, so the shapes must live until the call
// returns, as the callers' local arrays do.
template <size_t N>
void stroke(render::Canvas& canvas, const std::array<render::Shape, N>& shapes, const render::Color& color,
            const render::Rect& clip, float width = PICTOGRAM_STROKE) {
    canvas.stroke_shapes(std::span<const render::Shape>(shapes), color, clip, width);
}

// A folder outline with a notched tab and a plus sign, about (cx, cy).
void draw_new_folder_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                               float cx, float cy) {
    // The outline is 13 by 11 with corners of radius Q. T is the top of the tab and NOTCH the
    // lower top edge to its right. The plus sits at y = 1, halfway between NOTCH at -3.5 and B at
    // 5.5, so it is centred in the folder's body and not in the whole outline.
    constexpr float L = -6.5f, R = 6.5f, T = -5.5f, B = 5.5f, Q = 1.5f, NOTCH = -3.5f;
    auto line = [&](float x0, float y0, float x1, float y1) {
        return render::line_shape(cx + x0, cy + y0, cx + x1, cy + y1);
    };
    auto arc = [&](float x, float y, float a0, float a1) {
        return render::arc_shape(cx + x, cy + y, Q, a0, a1);
    };
    // Runs clockwise from the top left corner, each piece starting where the last one ended, so
    // the outline closes. With y pointing down, -PI is left, -PI / 2 up, 0 right and PI / 2 down.
    // The last two lines are the plus.
    const std::array<render::Shape, 12> shapes = {
        arc(L + Q, T + Q, -PI, -PI / 2),
        line(L + Q, T, -2, T),
        line(-2, T, 0, NOTCH),
        line(0, NOTCH, R - Q, NOTCH),
        arc(R - Q, NOTCH + Q, -PI / 2, 0),
        line(R, NOTCH + Q, R, B - Q),
        arc(R - Q, B - Q, 0, PI / 2),
        line(R - Q, B, L + Q, B),
        arc(L + Q, B - Q, PI / 2, PI),
        line(L, B - Q, L, T + Q),
        line(-2.25f, 1, 2.25f, 1),
        line(0, 1 - 2.25f, 0, 1 + 2.25f),
    };
    stroke(canvas, shapes, color, clip);
}

// A ring with four ticks pointing at its centre.
void draw_locate_pictogram(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                           float cx, float cy) {
    // Each tick runs inward from the ring and stops 2.5 short of the centre, which leaves the
    // middle open.
    constexpr float RING = 5.5f, TICK_END = 2.5f;
    const std::array<render::Shape, 5> shapes = {
        render::circle_shape(cx, cy, RING),
        render::line_shape(cx, cy - RING, cx, cy - TICK_END),
        render::line_shape(cx, cy + RING, cx, cy + TICK_END),
        render::line_shape(cx - RING, cy, cx - TICK_END, cy),
        render::line_shape(cx + RING, cy, cx + TICK_END, cy),
    };
    stroke(canvas, shapes, color, clip);
}

// Covers the tools alone. The overflow button's dots are drawn by draw_tree_header, which handles
// that slot before it turns an index into a TreeTool.
void draw_tool_pictogram(render::Canvas& canvas, TreeTool tool, const render::Color& color,
                         const render::Rect& clip, float cx, float cy) {
    switch (tool) {
    case TreeTool::NewFile:
        draw_new_file_icon(canvas, color, clip, cx, cy);
        break;
    case TreeTool::NewFolder:
        draw_new_folder_pictogram(canvas, color, clip, cx, cy);
        break;
    case TreeTool::Refresh:
        draw_refresh_pictogram(canvas, color, clip, cx, cy);
        break;
    case TreeTool::CollapseAll:
        draw_collapse_all_pictogram(canvas, color, clip, cx, cy);
        break;
    case TreeTool::RevealActive:
        draw_locate_pictogram(canvas, color, clip, cx, cy);
        break;
    }
}

// The second value has to match as well. It tells the tool buttons apart, and stays 0 for targets
// that exist once.
bool hovering(const App& app, PointerTargetKind kind, uint64_t a = 0) {
    return PointerTarget::eq(app.frame.hover_target, PointerTarget{kind, a});
}

// The header: title, tools fitted to the room, their fades and hit
// rectangles.
void draw_tree_header(App& app, render::Canvas& canvas) {
    const render::Theme& theme = *app.theme;
    const render::Rect& header = app.layout.sidebar_header;
    // Emptied before the layout is known, so a tool that no longer fits leaves no rectangle behind
    // to be clicked.
    app.hits.tree_tools.clear();
    app.hits.more_actions.reset();

    const SidebarTitle title = sidebar_title_model(app, canvas.fonts);
    const float right = header.x + header.width - HEADER_RIGHT_INSET;
    // The slots depend on the measured title, so the title model has to come first.
    const TreeToolLayout layout = tree_tool_layout(tree_tool_slots(title.x, title.title_width, right), right);
    const float y = header.y + TOOL_TOP;
    // The hit rectangles use the layout's final positions, while the painting below uses the
    // fade's. During a fade, a button can therefore be clicked where it will come to rest.
    for (size_t i = 0; i < layout.count; ++i)
        app.hits.tree_tools.push_back(
            HitRect{{layout.shown[i].x, y, TREE_TOOL_SIZE, TREE_TOOL_SIZE}, uint8_t(layout.shown[i].tool)});
    if (layout.overflow)
        app.hits.more_actions = render::Rect{layout.overflow_x, y, TREE_TOOL_SIZE, TREE_TOOL_SIZE};

    TreeToolFade& fade = app.sidebar.tool_fade;
    // Moves the fade towards the new layout's targets before anything reads its values, and asks
    // for an animation when the step reports that one is needed.
    if (step_tree_tool_fade(fade, layout.targets(), shell::monotonic_now(), app.native_window != nullptr))
        start_animation(app, TREE_TOOL_FADE);

    draw_sidebar_title(app, canvas, title, layout.title_limit(right));

    // Has one entry more than there are tools, for the overflow button. That is why the loop below
    // runs up to and including TREE_TOOL_COUNT.
    const std::array<float, TREE_TOOL_COUNT + 1> xs = tree_tool_painted_x(fade.values, right);
    for (size_t i = 0; i <= TREE_TOOL_COUNT; ++i) {
        const float w = tree_tool_weight(fade.values[i]);
        // Written as a negation so that a weight that is not a number is skipped as well.
        if (!(w > 0)) continue;
        // Squaring makes a half-weight button a quarter opaque. The scope lasts to the end of the
        // iteration and covers the background and the pictogram alike, also when the overflow
        // branch leaves early.
        OpacityScope opacity(canvas, std::min(1.0f, w * w));
        const render::Rect box{xs[i], y, TREE_TOOL_SIZE, TREE_TOOL_SIZE};
        const float cx = box.x + TREE_TOOL_SIZE / 2, cy = box.y + TREE_TOOL_SIZE / 2;
        if (i == TREE_TOOL_OVERFLOW) {
            const bool open = app.sidebar.menu_opener == MENU_OPENER_TREE_OVERFLOW;
            const bool hovered = hovering(app, PointerTargetKind::MoreActionsButton);
            // An open menu takes precedence over hovering, so the button keeps its pressed look
            // while the pointer is on it.
            if (open)
                canvas.fill_rect_in_clip(box, theme.color(ThemeSlot::PressedFill), all_corners(TOOL_RADIUS),
                                         header);
            else if (hovered)
                canvas.fill_rect_in_clip(box, theme.color(ThemeSlot::HoverFill), all_corners(TOOL_RADIUS),
                                         header);
            // Each dot is a line of no length, so its size comes from the stroke width.
            const std::array<render::Shape, 3> dots = {
                render::line_shape(cx - MORE_DOT_SPACING, cy, cx - MORE_DOT_SPACING, cy),
                render::line_shape(cx, cy, cx, cy),
                render::line_shape(cx + MORE_DOT_SPACING, cy, cx + MORE_DOT_SPACING, cy),
            };
            stroke(canvas, dots, theme.color(hovered || open ? ThemeSlot::Text : ThemeSlot::TextSecondary),
                   header, MORE_DOT_WIDTH);
            continue;
        }
        // The loop index is the tool's own number, the same one stored in the hit rectangles.
        const bool hovered = hovering(app, PointerTargetKind::TreeToolButton, i);
        if (hovered)
            canvas.fill_rect_in_clip(box, theme.color(ThemeSlot::HoverFill), all_corners(TOOL_RADIUS),
                                     header);
        draw_tool_pictogram(canvas, TreeTool(i),
                            theme.color(hovered ? ThemeSlot::Text : ThemeSlot::TextSecondary), header, cx,
                            cy);
    }
}

void draw_open_folder_hint(App& app, render::Canvas& canvas) {
    const render::Rect& list = app.layout.file_tree;
    const float size = app.fonts.ui_font_size_small;
    // The shortcut can be unbound. The hint then uses a message without a key, rather than one
    // with a gap in it.
    const KeyBinding* binding = first_binding(Command::OpenFolder);
    const std::string hint =
        binding ? i18n::format_message_current("workspace-tree-open-folder-hint-key",
                                               i18n::MessageArgs().set("key", binding_text(*binding)))
                : std::string(ZAND_CACHED_MESSAGE("workspace-tree-open-folder-hint"));
    canvas.draw_text(render::SLOT_INTERFACE, false, false, hint, size, list.x + HINT_X,
                     ui_text_baseline(app, list.y + HINT_CENTRE, size), app.theme->color(ThemeSlot::TextDim),
                     list);
}

// The rows in painting order: the model's rows, with a collapse's removed
// rows after the toggled folder and the new entry's box at its row.
struct RowPlan {
    // On a collapse the model has already lost the folder's rows, so those still sliding away are
    // counted apart, in removed.
    size_t model_rows = 0;
    // A running open or close.
    bool moving = false;
    // The toggled folder's index in the model. That row stays in place, and just what comes after
    // it moves.
    size_t toggled = 0;
    // Rows of the sliding block (after the toggled row), removed rows drawn.
    size_t block = 0;
    // Nonzero during a collapse alone. On an expansion the new rows are already in the model, so
    // block counts them while this stays 0.
    size_t removed = 0;
    // The height of the block still tucked away, in the list's units: the whole block when closed
    // and 0 when fully open.
    float hidden = 0; // h_a
    float turn = 1;   // the toggled folder's chevron
    // The new entry's box, in painting order.
    std::optional<size_t> box;

    size_t total() const { return model_rows + removed + (box ? 1 : 0); }

    enum class Kind : uint8_t { Model, Removed, Box };
    struct Item {
        Kind kind;
        // What it indexes depends on the kind: the tree's rows, the motion's removed rows, or
        // nothing for the box, where it is 0.
        size_t index;
    };
    // Painting position to what it shows.
    Item at(size_t i) const {
        // The box is taken out first, so the rest can count as if it were not there. With toggled
        // 2, removed 3 and the box at 7, positions 3 to 5 are removed rows 0 to 2, position 6 is
        // model row 3, and position 8 becomes 7 and so model row 4.
        if (box) {
            if (i == *box) return {Kind::Box, 0};
            if (i > *box) --i;
        }
        if (removed > 0 && i > toggled) {
            if (i <= toggled + removed) return {Kind::Removed, i - toggled - 1};
            return {Kind::Model, i - removed};
        }
        return {Kind::Model, i};
    }
    // Painting positions of the sliding block: after the toggled row.
    bool in_block(size_t i) const { return moving && i > toggled && i <= toggled + block; }
    // The top of painting position i.
    float top(const render::Rect& list, float scroll, size_t i) const {
        // Everything after the toggled row moves up by the hidden height, the block included. The
        // block thus slides out from under its folder while the rows below are pushed down by the
        // same amount.
        return list.y + ROW * float(i) - scroll - (moving && i > toggled ? hidden : 0);
    }
};

// Reads the clock and the running motion once, so every position asked of the plan during a paint
// agrees. creating_at is a model row, and the plan's box is a painting position.
RowPlan plan_rows(App& app, std::optional<size_t> creating_at) {
    const workspace::FileTree& tree = *app.file_tree;
    RowPlan plan;
    plan.model_rows = tree.rows.size();
    TreeViewState& view = app.tree_view;
    if (view.row_motion && view.row_animation.running()) {
        const TreeRowMotion& motion = *view.row_motion;
        const float p = std::clamp(view.row_animation.progress(shell::monotonic_now()), 0.0f, 1.0f);
        // A cubic that starts fast and settles slowly: halfway through the time, e is 0.875. v is
        // the open part of the folder, so at that moment it is 0.875 when expanding and 0.125 when
        // collapsing.
        const float e = 1 - (1 - p) * (1 - p) * (1 - p);
        const float v = motion.expanding ? e : 1 - e;
        const size_t removed = motion.expanding ? 0 : motion.removed.size();
        // A motion whose row is no longer in the model is ignored, and the plan stays still with
        // no removed rows.
        if (motion.row < plan.model_rows) {
            plan.moving = true;
            plan.toggled = motion.row;
            plan.removed = removed;
            // The new children can be no more than the rows left after the folder: with 10 rows
            // and the folder at 7, at most 2. The subtraction cannot wrap, because the row was
            // just found to be below model_rows.
            plan.block =
                motion.expanding ? std::min(motion.children, plan.model_rows - motion.row - 1) : removed;
            // With four rows in the block and v at 0.875, half a row's height is still hidden.
            plan.hidden = (1 - v) * float(plan.block) * ROW;
            plan.turn = v;
        }
    }
    if (creating_at) {
        // A row past the end puts the box after the last row. During a collapse, a box below the
        // folder also moves past the rows still being drawn: with toggled 2 and removed 3, model
        // row 3 becomes position 6.
        size_t at = std::min(*creating_at, plan.model_rows);
        if (plan.removed > 0 && at > plan.toggled) at += plan.removed;
        plan.box = at;
    }
    return plan;
}

// The name box over the row it names: ring when the name is refused, the
// box, guides, icon, field and the error.
void draw_name_box(App& app, render::Canvas& canvas, const render::Rect& list, float top, size_t depth,
                   bool creating, const workspace::TreeRow* renamed) {
    // Needs view.name_edit to be set. renamed is null for a new entry, whose kind then comes from
    // new_entry_is_folder.
    const render::Theme& theme = *app.theme;
    TreeViewState& view = app.tree_view;
    TextField& field = *view.name_edit;
    const float scroll_x = view.scroll_x;
    const render::Rect clip = canvas.clip;
    const bool error = !view.name_error.empty();
    const float small = app.fonts.ui_font_size_small;

    // Painted first and one unit larger than the box on every side, so the box covers its middle
    // and leaves a ring.
    if (error)
        canvas.fill_rect_in_clip({list.x + BOX_INSET_X - 1, top, list.width - 2 * BOX_INSET_X + 2, ROW},
                                 theme.color(ThemeSlot::Error), all_corners(BOX_RADIUS + 1), clip);
    const render::Color& hover = theme.color(ThemeSlot::HoverFill);
    // The hover colour is blended over the panel in advance and made opaque. Painted translucent,
    // it would let the error colour beneath tint the whole box.
    render::Color fill = mix(theme.color(ThemeSlot::PanelBackground), hover, hover.a);
    fill.a = 1;
    const render::Rect box{list.x + BOX_INSET_X, top + 1, std::max(list.width - 2 * BOX_INSET_X, 0.0f),
                           ROW - 2};
    canvas.fill_rect_in_clip(box, fill, all_corners(BOX_RADIUS), clip);

    // The same origin and steps as in draw_tree_row, sideways scroll included, so the guides run
    // on unbroken through the box.
    const float b = list.x + GUIDE_BASE - scroll_x;
    for (size_t i = 0; i < depth; ++i)
        canvas.fill_rect_in_clip({std::round(b + INDENT * float(i) + GUIDE_OFFSET), top, 1, ROW},
                                 theme.color(ThemeSlot::IndentGuide), {}, clip);

    const float size = app.fonts.ui_font_size;
    const float centre_line = top + ROW / 2;
    const float centre = pictogram_centre(app, ui_text_baseline(app, centre_line, size), size);
    const float icon_base = b + INDENT * float(depth);
    const bool folder = renamed ? !renamed->entry().is_file : view.new_entry_is_folder;
    if (folder) {
        // A new folder is shown open and without a chevron, as it has no rows to fold yet. A
        // renamed one keeps the state of its row.
        const bool open = renamed ? renamed->expanded : true;
        if (renamed) {
            // The rotation of draw_chevron in tree_row.cpp, but just at its two ends: pointing
            // right when closed and down when open.
            const float turn = open ? PI / 2 : 0;
            const float c = std::cos(turn), s = std::sin(turn);
            const float cx = icon_base + CHEVRON_OFFSET;
            auto px = [&](float x, float y) { return cx + x * c - y * s; };
            auto py = [&](float x, float y) { return centre + x * s + y * c; };
            const std::array<render::Shape, 2> chevron = {
                render::line_shape(px(-1.5f, -3), py(-1.5f, -3), px(1.5f, 0), py(1.5f, 0)),
                render::line_shape(px(1.5f, 0), py(1.5f, 0), px(-1.5f, 3), py(-1.5f, 3))};
            stroke(canvas, chevron, theme.color(ThemeSlot::TextDim), clip, 1.2f);
        }
        draw_folder_icon(canvas, open, theme.color(ThemeSlot::FolderIcon), clip,
                         icon_base + FOLDER_ICON_OFFSET, std::round(centre - 6));
    } else {
        // The icon follows the name as it is typed.
        const FileIcon icon = file_icon_for_name(field.text);
        draw_file_icon(canvas, icon, file_icon_color(icon, theme.dark != 0), clip,
                       icon_base + FILE_ICON_OFFSET, centre - 7.5f);
    }

    const float error_width =
        error ? canvas.fonts.text_width(render::SLOT_INTERFACE, view.name_error, small) : 0;
    const float field_x = list.x + NAME_INSET + INDENT * float(depth) - scroll_x;
    // An error takes its own width and a gap away from the field. In a list 240 wide at x 0, at
    // depth 1 and unscrolled, the field starts at 64 and is 164 wide; an error 50 wide leaves 98.
    const float field_width =
        (list.x + list.width - NAME_RIGHT_MARGIN) - field_x - (error ? ERROR_GAP + error_width : 0);
    const std::string_view placeholder = creating ? ZAND_CACHED_MESSAGE("workspace-tree-create-placeholder")
                                                  : ZAND_CACHED_MESSAGE("workspace-tree-rename-placeholder");
    // Deep nesting or a long error can use up all the room. The field is then left out, and the
    // input method's area keeps its earlier value.
    if (field_width > 0) {
        std::optional<render::Rect> caret = draw_text_field(app, canvas, {field_x, top, field_width, ROW},
                                                            field, placeholder, app.focus == Focus::Prompt);
        // Tells the input method where the caret is, so that its window can open next to the text
        // being typed.
        if (caret) app.frame.ime_area = ImeArea{caret->x, caret->y, caret->width, caret->height};
    }
    // Placed from the box's right edge, so it stays put while the tree scrolls sideways.
    if (error)
        canvas.draw_text(render::SLOT_INTERFACE, false, false, view.name_error, small,
                         box.x + box.width - ERROR_END_MARGIN - error_width,
                         ui_text_baseline(app, centre_line, small), theme.color(ThemeSlot::Error), clip);
}

// The folder a drag would drop into: the tree's own drag, else an outside
// file drag.
std::optional<std::string_view> drop_folder(const App& app) {
    const std::optional<TreePress>& press = app.input_state.tree_press;
    // A started drag of the tree's own settles the answer, even without a target; the outside drag
    // is then not looked at. The result is a view into the app's state and must not outlive it.
    if (press && press->drag_started) {
        if (press->drop_target) return std::string_view(press->drop_target->native());
        return std::nullopt;
    }
    const std::optional<std::string>& outside = app.tree_external_drop_folder();
    if (outside) return std::string_view(*outside);
    return std::nullopt;
}

void draw_drop_target(App& app, render::Canvas& canvas, const render::Rect& list, const RowPlan& plan,
                      float scroll) {
    // The positions worked out below allow for the box but not for removed rows, so nothing is
    // highlighted while a collapse runs.
    if (plan.removed > 0) return;
    const std::optional<std::string_view> folder = drop_folder(app);
    if (!folder) return;
    const workspace::FileTree& tree = *app.file_tree;
    const render::Color& color = app.theme->color(ThemeSlot::DropHighlight);
    // A drop into the root lights the whole list, at a fixed place whatever the scroll.
    if (platform::paths_equal(*folder, tree.root)) {
        canvas.fill_rect_in_clip({list.x + DROP_INSET_X, list.y + DROP_INSET_Y,
                                  std::max(list.width - 2 * DROP_INSET_X, 0.0f),
                                  std::max(list.height - 2 * DROP_INSET_Y, 0.0f)},
                                 color, all_corners(DROP_RADIUS), list);
        return;
    }
    // Only while a drag runs: one pass over the rows.
    for (size_t row = 0; row < tree.rows.size(); ++row) {
        if (!platform::paths_equal(tree.rows[row].path(), *folder)) continue;
        // subtree_end is one past the folder's last descendant: row 3 with an end of 7 covers rows
        // 3 to 6. The max keeps the range at one row or more and stops the subtraction from
        // wrapping.
        const size_t last = std::max(tree.rows[row].subtree_end, row + 1) - 1;
        // Turns a model row into a painting position. With the box at 4, model row 3 stays at 3
        // and model row 4 moves to 5.
        auto position = [&](size_t model) { return plan.box && model >= *plan.box ? model + 1 : model; };
        const float top = plan.top(list, scroll, position(row)) + 1;
        const float bottom = plan.top(list, scroll, position(last)) + ROW - 1;
        canvas.fill_rect_in_clip({list.x + DROP_INSET_X, top, std::max(list.width - 2 * DROP_INSET_X, 0.0f),
                                  std::max(bottom - top, 0.0f)},
                                 color, all_corners(DROP_RADIUS), list);
        return;
    }
}

// Runs after the ordinary rows so that the pinned ones lie over them. Their widths are not counted
// towards the content width.
void draw_pinned_rows(App& app, render::Canvas& canvas, const render::Rect& list) {
    const std::vector<PinnedTreeRow> pinned = app.tree_pinned_rows();
    if (pinned.empty()) return;
    const workspace::FileTree& tree = *app.file_tree;
    ClipScope clip(canvas, list);
    float bottom = list.y;
    for (const PinnedTreeRow& p : pinned)
        bottom = std::max(bottom, p.rect.y + p.rect.height);
    const render::Rect block{list.x, list.y, list.width, bottom - list.y};
    // One shadow for the whole block, with the block itself as the hole, so it falls on the rows
    // below and not between the pinned ones.
    if (paintable(block))
        canvas.draw_shadow(block, app.theme->color(ThemeSlot::BoxShadow),
                           render::snap_rounded_rect(block, canvas.scale, 0), 0, PINNED_SHADOW_BLUR, 0);
    // Painted from last to first, so where two rectangles overlap, the earlier entry ends up on
    // top.
    for (size_t i = pinned.size(); i-- > 0;) {
        const PinnedTreeRow& p = pinned[i];
        if (p.row >= tree.rows.size()) continue;
        // draw_tree_row paints no background unless the row is selected or hovered, so without
        // this the scrolled rows would show behind the pinned names.
        canvas.fill_rect_in_clip(p.rect, app.theme->color(ThemeSlot::PanelBackground), {}, canvas.clip);
        draw_tree_row(app, canvas, tree.rows[p.row], true, p.row, p.rect, 1);
    }
}

void draw_horizontal_bar(App& app, render::Canvas& canvas, const render::Rect& list, uint64_t key) {
    TreeViewState& view = app.tree_view;
    const float w = view.content_width;
    // The negated tests also catch sizes that are not numbers. Past this point w is larger than
    // the list's width, so the divisions below cannot be by zero.
    if (!(list.height > 0) || !(w > list.width)) {
        scrollbar_opacity(app, TREE_HORIZONTAL_AREA, key, std::nullopt, view.scroll_x);
        return;
    }
    const float track = std::max(list.width - 2 * BAR_INSET, 0.0f);
    // The thumb takes the same share of the track as the list takes of the content. A list 200
    // wide with content of 400 has a track of 188 and a thumb of 94; scrolled by 100 of 200, the
    // thumb starts 53 from the list's left edge.
    const float thumb = total_clamp(list.width * track / w, std::min(BAR_MIN_THUMB, track), track);
    const float x =
        list.x + BAR_INSET + (track - thumb) * total_clamp(view.scroll_x / (w - list.width), 0, 1);
    const ScrollbarLook look = scrollbar_opacity(app, TREE_HORIZONTAL_AREA, key, list, view.scroll_x);
    if (!(look.opacity > 0)) return;
    // Blends towards the hover colour by the hover amount, then scales the alpha so the bar can
    // fade without changing hue.
    render::Color color =
        mix(app.theme->color(ThemeSlot::ScrollbarThumb), app.theme->color(ThemeSlot::ScrollbarThumbHover),
            total_clamp(look.hover, 0, 1));
    color.a *= std::min(look.opacity, 1.0f);
    canvas.fill_rect_in_clip({x, list.y + list.height - BAR_FROM_BOTTOM, thumb, BAR_THICKNESS}, color,
                             all_corners(BAR_THICKNESS / 2), canvas.clip);
}

// The order matters: the plan gives the content height, the height limits the scroll, and the
// scroll picks the rows. Drawing the rows then yields the width that the sideways bar needs. Reads
// app.file_tree unchecked.
void draw_tree_list(App& app, render::Canvas& canvas) {
    const render::Rect& list = app.layout.file_tree;
    const workspace::FileTree& tree = *app.file_tree;
    TreeViewState& view = app.tree_view;

    const bool editing = view.name_edit.has_value();
    const std::optional<size_t> edit_row = editing ? app.tree_name_edit_row() : std::nullopt;
    // Tells a new entry's box, which adds a row to the plan, from a rename, which takes the place
    // of an existing row.
    const bool creating = editing && view.new_entry_row.has_value() && edit_row;

    // An empty tree with a name being typed skips the hint, so the box for its first entry has the
    // room. After the hint the function still goes on, which lets the scroll values settle for an
    // empty list.
    if (tree.rows.empty() && !editing) {
        const render::Rect& sidebar = app.layout.sidebar;
        const render::Rect clip{sidebar.x, SIDEBAR_CONTENT_TOP, sidebar.width,
                                std::max(sidebar.y + sidebar.height - SIDEBAR_CONTENT_TOP, 0.0f)};
        draw_empty_state(app, canvas, list, clip, ZAND_CACHED_MESSAGE("workspace-tree-empty"),
                         ZAND_CACHED_MESSAGE("workspace-tree-empty-hint"));
    }

    const RowPlan plan = plan_rows(app, creating ? edit_row : std::optional<size_t>{});
    // One spare row is left below the last. The hidden height comes off, so the content grows and
    // shrinks along with the motion.
    const float content = float(plan.total() + 1) * ROW - plan.hidden;
    view.scroll_y = total_clamp(view.scroll_y, 0, std::max(content - list.height, 0.0f));
    // The scroll is turned into a row number below, and converting a value that is not finite to
    // size_t is undefined.
    if (!std::isfinite(view.scroll_y)) view.scroll_y = 0;
    const float scroll = view.scroll_y;

    // Collected from the rows actually drawn, so the content width can change as the list scrolls
    // up and down.
    float widest = 0;
    {
        ClipScope list_clip(canvas, list);
        draw_drop_target(app, canvas, list, plan, scroll);

        const size_t first = size_t(std::max(std::floor(scroll / ROW), 0.0f));
        // A hidden height pulls later rows up into view, so more positions are needed to fill the
        // list. With a list ten rows high and two and a half rows hidden, that is 10 + 3 + 1 = 14.
        // The extra one covers a row cut at the top edge.
        const size_t visible =
            size_t(std::ceil(std::max(list.height, 0.0f) / ROW)) + size_t(std::ceil(plan.hidden / ROW)) + 1;
        const size_t end = std::min(plan.total(), first + visible);
        // The band the sliding block shows in: under the toggled row, above
        // the rows it pushes.
        const float band_top = plan.moving ? plan.top(list, scroll, plan.toggled) + ROW : 0;
        // The top of the first position after the block, which is the lowest point a sliding row
        // may show at.
        const float band_bottom = plan.moving ? plan.top(list, scroll, plan.toggled + plan.block + 1) : 0;
        for (size_t i = first; i < end; ++i) {
            const float top = plan.top(list, scroll, i);
            render::Rect clip = render::intersect_clip(canvas.clip, {list.x, top, list.width, ROW});
            // Without this, the rows still tucked away would be painted over the toggled folder
            // and the rows above it.
            if (plan.in_block(i))
                clip = render::intersect_clip(
                    clip, {list.x, band_top, list.width, std::max(band_bottom - band_top, 0.0f)});
            if (!paintable(clip)) continue;
            ClipScope row_clip(canvas, clip);
            const render::Rect rect{list.x, top, list.width, ROW};
            const RowPlan::Item item = plan.at(i);
            switch (item.kind) {
            case RowPlan::Kind::Box:
                draw_name_box(app, canvas, list, top, view.new_entry_depth, true, nullptr);
                break;
            case RowPlan::Kind::Removed: {
                // row_motion is known to be set here, because the plan has removed rows just when
                // it was made from a running motion.
                const workspace::TreeRow& row = view.row_motion->removed[item.index];
                // Passed as not live, since its index counts within the removed rows and would
                // match some other row of the model.
                widest = std::max(
                    widest, draw_tree_row(app, canvas, row, false, item.index, rect, row.expanded ? 1 : 0));
                break;
            }
            case RowPlan::Kind::Model: {
                const workspace::TreeRow& row = tree.rows[item.index];
                // The box is drawn instead of the row being renamed, which therefore adds nothing
                // to the content width.
                if (editing && !creating && edit_row == item.index) {
                    draw_name_box(app, canvas, list, top, row.depth, false, &row);
                    break;
                }
                float turn = row.expanded ? 1 : 0;
                // The toggled folder's chevron follows the motion, while the other rows show their
                // settled state.
                if (plan.moving && item.index == plan.toggled) turn = plan.turn;
                widest = std::max(widest, draw_tree_row(app, canvas, row, true, item.index, rect, turn));
                break;
            }
            }
        }
    }

    draw_pinned_rows(app, canvas, list);

    // Both scrollbars are keyed by the root folder's path, so another folder does not share their
    // state.
    const uint64_t key = platform::path_hash(tree.root);
    {
        ClipScope bar_clip(canvas, list);
        draw_scrollbar(app, canvas, TREE_VERTICAL_AREA, key, list, scroll, content);
    }

    view.content_width = widest + CONTENT_WIDTH_PADDING;
    // Limited with the width just measured. The rows above were placed with the earlier value, so
    // a correction made here shows in them at the next paint.
    view.scroll_x = total_clamp(view.scroll_x, 0, std::max(view.content_width - list.width, 0.0f));
    if (!std::isfinite(view.scroll_x)) view.scroll_x = 0;
    ClipScope bar_clip(canvas, list);
    draw_horizontal_bar(app, canvas, list, key);
}

} // namespace

// The header is drawn with or without a folder. The check that follows is what lets draw_tree_list
// and its helpers use app.file_tree without testing it.
void draw_file_tree_view(App& app, render::Canvas& canvas) {
    draw_tree_header(app, canvas);
    if (!app.file_tree) {
        draw_open_folder_hint(app, canvas);
        return;
    }
    draw_tree_list(app, canvas);
}

} // namespace zand::app
