// The start page: title and version, the four actions with their shortcuts,
// and the recent folders, centred in the editor area.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/start_page.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/build_version.h"
#include "zand-platform/open_folder.h"
#include "zand-platform/path_display.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace zand::app {

namespace {

// Paints the start page from top to bottom and records the areas that can be pressed. Each
// painting empties start_page.items and adds a rectangle for each action, recent folder and remove
// button, with the kind and index that the hover target is compared with. Texts are kept in
// start_page.texts between frames, and refresh_texts must bring them up to date before they are
// read. The block's height is worked out beforehand from constants, so those must match the steps
// by which the rows advance.
constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr std::string_view PRODUCT_NAME = "zand";
constexpr float TITLE_SIZE_ABOVE_UI = 13;

// Both refresh_texts and draw_start_page cut the list to this length, which is why a row's index
// is always valid in the kept texts.
constexpr size_t MAX_RECENT_ROWS = 8;
constexpr float ROW_HEIGHT = 32;
constexpr float CONTENT_MAX_WIDTH = 420;
constexpr float CONTENT_SIDE_MARGIN = 48;
// The sum of 76 to the first section, 28 for its header and four rows of 32. It has to change when
// an action is added.
constexpr float HEIGHT_WITHOUT_RECENT = 232;
// Adds the recent section's gap of 20 and header of 28 to the height above. The folder rows are
// counted separately.
constexpr float HEIGHT_WITH_RECENT = 280;
constexpr float LIFT = 24;
constexpr float MIN_TOP_GAP = 16;
constexpr float TEXT_INSET = 10;
constexpr float TITLE_CENTRE = 17;
constexpr float VERSION_CENTRE = 44;
constexpr float START_SECTION_TOP = 76;
constexpr float HEADER_CENTRE = 14;
constexpr float ROWS_BELOW_HEADER = 28;
constexpr float RECENT_HEADER_GAP = 20;
constexpr float ROW_RADIUS = 6;
constexpr float ICON_X = 18;
// The icon's left edge, whereas ICON_X is the middle of an action's icon.
constexpr float RECENT_ICON_X = 11;
constexpr float FOLDER_ICON_HALF_WIDTH = 7.5f;
constexpr float FOLDER_ICON_HALF_HEIGHT = 6;
constexpr float LABEL_X = 36;
constexpr float PILL_INSET = 6;
constexpr float PILL_PADDING = 7;
// With PILL_INSET above and below, it fills the row: 6 + 20 + 6 = 32.
constexpr float PILL_HEIGHT = 20;
constexpr float PILL_RADIUS = 6;
// LABEL_X on the left plus LOCATION_RIGHT_RESERVE on the right, so the longest name ends just
// where a location would have to end.
constexpr float NAME_RESERVED_WIDTH = 72;
constexpr float LOCATION_GAP = 10;
// Keeps texts 8 px clear of the remove button, which starts 28 px from the row's right edge.
constexpr float LOCATION_RIGHT_RESERVE = 36;
constexpr float LOCATION_MIN_WIDTH = 40;
constexpr float REMOVE_SIZE = 24;
// A 24 px button starting here leaves 4 px at the right, the same as above and below it in the
// row.
constexpr float REMOVE_RIGHT = 28;
constexpr float REMOVE_TOP = 4;
constexpr float CROSS_HALF = 3.25f;
constexpr float CROSS_STROKE = 1.25f;

enum class ActionIcon : uint8_t { Gear, NewFile, Copy, Folder };

// `kind` marks the row in start_page.items and in the hover test. `command` serves here only to
// look up the shortcut.
struct StartAction {
    uint64_t kind;
    std::string_view label_id;
    Command command;
    ActionIcon icon;
};

// The index of an entry also selects its shortcut and its label slot, so a further action needs
// room in texts.shortcuts and in action_label_slots as well.
constexpr std::array<StartAction, 4> START_ACTIONS{{
    {START_PAGE_SETTINGS, "workspace-start-settings", Command::Settings, ActionIcon::Gear},
    {START_PAGE_NEW_FILE, "workspace-start-new-file", Command::NewFile, ActionIcon::NewFile},
    {START_PAGE_OPEN_FILE, "workspace-start-open-file", Command::OpenFile, ActionIcon::Copy},
    {START_PAGE_OPEN_FOLDER, "workspace-start-open-folder", Command::OpenFolder, ActionIcon::Folder},
}};

render::CornerRadii all_corners(float r) {
    return {r, r, r, r};
}

// `cx` and `cy` are the icon's middle. The folder icon is placed by its corner, so half its size
// is taken off first.
void draw_action_icon(render::Canvas& canvas, ActionIcon icon, const render::Color& color,
                      const render::Rect& clip, float cx, float cy) {
    switch (icon) {
    case ActionIcon::Gear:
        draw_gear_icon(canvas, color, clip, cx, cy);
        break;
    case ActionIcon::NewFile:
        draw_new_file_icon(canvas, color, clip, cx, cy);
        break;
    case ActionIcon::Copy:
        draw_copy_icon(canvas, color, clip, cx, cy, 1);
        break;
    case ActionIcon::Folder:
        draw_folder_icon(canvas, false, color, clip, cx - FOLDER_ICON_HALF_WIDTH,
                         cy - FOLDER_ICON_HALF_HEIGHT);
        break;
    }
}

// A recent folder's shown name, its last component when that is a normal
// name (else the whole path, as for "/"), and the folder it lies in.
RecentFolderText recent_folder_text(const std::filesystem::path& path) {
    // For "/home/u/docs" the name is "docs". A path that ends in a slash has an empty filename, so
    // it is shown whole and without a location, as are "." and "..". The path itself is kept
    // unchanged, for refresh_texts to compare.
    std::filesystem::path last = path.filename();
    if (last.empty() || last == "." || last == "..") return {path, platform::utf8_lossy(path.native()), {}};
    RecentFolderText text{path, platform::utf8_lossy(last.native()), {}};
    // A relative path of one component has no parent, and its location stays empty.
    if (path.has_parent_path() && path.parent_path() != path)
        text.location = platform::path_for_display(path.parent_path());
    return text;
}

// The labels of the actions, each formatted once per language.
std::array<i18n::MessageSlots, 4> action_label_slots;

// Brings the kept texts up to the language and the recent list.
void refresh_texts(StartPageTexts& texts, std::span<const std::filesystem::path> recent) {
    const i18n::UiLanguage language = i18n::current_ui_language();
    // The version text and the shortcuts are rebuilt only when the language differs from the one
    // they were made for.
    if (texts.language != language) {
        texts.language = language;
        texts.version = i18n::format_message_current(
            "workspace-start-version", i18n::MessageArgs().set("version", platform::BUILD_VERSION));
        for (size_t i = 0; i < START_ACTIONS.size(); ++i) {
            // A command without a binding gets an empty text, for which no pill is drawn.
            const KeyBinding* binding = first_binding(START_ACTIONS[i].command);
            texts.shortcuts[i] = binding ? binding_text(*binding) : std::string();
        }
    }
    const size_t m = std::min(recent.size(), MAX_RECENT_ROWS);
    // The sizes are compared first, which keeps the index below within both lists. A changed order
    // counts as a difference, but a change beyond the eighth folder does not.
    bool same = texts.recent.size() == m;
    for (size_t i = 0; same && i < m; ++i)
        same = texts.recent[i].path == recent[i];
    if (same) return;
    texts.recent.clear();
    for (size_t i = 0; i < m; ++i)
        texts.recent.push_back(recent_folder_text(recent[i]));
}

} // namespace

void App::draw_start_page(render::Canvas& canvas) {
    // Emptied before the early return, so that a page with no room to paint leaves no areas behind
    // to be pressed.
    start_page.items.clear();
    const render::Rect area = layout.editor_area;
    if (!paintable(area)) return;
    const render::Theme& palette = *theme;
    const float ui = fonts.ui_font_size;
    const float small = fonts.ui_font_size_small;

    const size_t n = state.recent.size();
    const size_t m = std::min(n, MAX_RECENT_ROWS);
    // Three recent folders give 3 * 32 + 280 = 376 px.
    const float content_height = n > 0 ? float(m) * ROW_HEIGHT + HEIGHT_WITH_RECENT : HEIGHT_WITHOUT_RECENT;
    // An area 400 px wide gives 352 px, one of 600 px the maximum of 420, and one narrower than
    // the margin gives 0.
    const float width = std::max(0.0f, std::min(area.width - CONTENT_SIDE_MARGIN, CONTENT_MAX_WIDTH));
    const float left = std::round(area.x + (area.width - width) / 2);
    // The block sits 24 px above the middle: 376 px in an area 800 px high start at 212 - 24 =
    // 188. In a low area it keeps 16 px from the top, and what runs past the bottom is clipped.
    const float top = std::round(area.y + std::max((area.height - content_height) / 2 - LIFT, MIN_TOP_GAP));
    const float text_x = left + TEXT_INSET;

    // `centre` is the vertical middle of the line, from which the baseline is found. The value
    // passed back from draw_text is used below as the x where a folder's name ends.
    auto text_at = [&](std::string_view text, float size, ThemeSlot color, float x, float centre) {
        return canvas.draw_text(UI_FONT, false, false, text, size, x, ui_text_baseline(*this, centre, size),
                                palette.color(color), area);
    };

    text_at(PRODUCT_NAME, ui + TITLE_SIZE_ABOVE_UI, ThemeSlot::Text, text_x, top + TITLE_CENTRE);
    // Must run before the rows index texts.recent, as it makes that list as long as the rows
    // painted here.
    refresh_texts(start_page.texts, state.recent);
    const StartPageTexts& texts = start_page.texts;
    text_at(texts.version, small, ThemeSlot::TextDim, text_x, top + VERSION_CENTRE);

    const float section_top = top + START_SECTION_TOP;
    text_at(ZAND_CACHED_MESSAGE("workspace-start-section-start"), small, ThemeSlot::TextDim, text_x,
            section_top + HEADER_CENTRE);

    float row_y = section_top + ROWS_BELOW_HEADER;
    for (size_t a = 0; a < START_ACTIONS.size(); ++a) {
        const StartAction& action = START_ACTIONS[a];
        const render::Rect row{left, row_y, width, ROW_HEIGHT};
        const float centre = row_y + ROW_HEIGHT / 2;
        // The target must equal the kind and index pushed for this row below, or the row would not
        // light up.
        if (frame.hover_target == PointerTarget{PointerTargetKind::StartPageItem, action.kind, 0})
            canvas.fill_rect_in_clip(row, palette.color(ThemeSlot::HoverFill), all_corners(ROW_RADIUS),
                                     canvas.clip);
        draw_action_icon(canvas, action.icon, palette.color(ThemeSlot::TextSecondary), area, left + ICON_X,
                         centre);
        text_at(i18n::cached_message(action_label_slots[a], action.label_id), ui, ThemeSlot::Text,
                left + LABEL_X, centre);
        if (const std::string& shortcut = texts.shortcuts[a]; !shortcut.empty()) {
            const float tw = canvas.fonts.text_width(UI_FONT, shortcut, small);
            // The pill is set from the right, 6 px inside the row. In a row of 420 px, a shortcut
            // of 40 px gets a pill of 54 px from 360 to 414.
            const render::Rect pill{left + PILL_INSET + std::max(width - 2 * PILL_INSET, 0.0f) - tw -
                                        2 * PILL_PADDING,
                                    std::round(row_y + PILL_INSET), tw + 2 * PILL_PADDING, PILL_HEIGHT};
            canvas.fill_rect_in_clip(pill, palette.color(ThemeSlot::PressedFill), all_corners(PILL_RADIUS),
                                     area);
            // The cap height belongs to the normal interface size, so it is scaled by small / ui.
            // Half of it below the pill's middle centres the capitals.
            const float baseline =
                std::round(pill.y + PILL_HEIGHT / 2 + ui_font_metrics.cap_height * 0.5f * small / ui);
            canvas.draw_text(UI_FONT, false, false, shortcut, small, pill.x + PILL_PADDING, baseline,
                             palette.color(ThemeSlot::TextSecondary), area);
        }
        start_page.items.push_back({row, action.kind, 0});
        row_y += ROW_HEIGHT;
    }

    // The block's height was computed without this section when the list is empty.
    if (n == 0) return;
    const float header_top = row_y + RECENT_HEADER_GAP;
    text_at(ZAND_CACHED_MESSAGE("workspace-start-section-recent"), small, ThemeSlot::TextDim, text_x,
            header_top + HEADER_CENTRE);
    row_y = header_top + ROWS_BELOW_HEADER;
    // In a row of 420 px this lies 384 px from its left edge.
    const float right_limit = left + width - LOCATION_RIGHT_RESERVE;
    for (size_t i = 0; i < m; ++i, row_y += ROW_HEIGHT) {
        const render::Rect row{left, row_y, width, ROW_HEIGHT};
        const render::Rect remove{left + width - REMOVE_RIGHT, row_y + REMOVE_TOP, REMOVE_SIZE, REMOVE_SIZE};
        const float centre = row_y + ROW_HEIGHT / 2;
        const bool remove_hovered = frame.hover_target == PointerTarget{PointerTargetKind::StartPageItem,
                                                                        START_PAGE_REMOVE_RECENT, i};
        // The button is a target of its own. Without counting it here, the row's highlight and the
        // cross would vanish as soon as the pointer reached the button.
        const bool hovered =
            remove_hovered ||
            frame.hover_target == PointerTarget{PointerTargetKind::StartPageItem, START_PAGE_RECENT, i};
        if (hovered)
            canvas.fill_rect_in_clip(row, palette.color(ThemeSlot::HoverFill), all_corners(ROW_RADIUS), area);
        draw_folder_icon(canvas, false, palette.color(ThemeSlot::FolderIcon), area, left + RECENT_ICON_X,
                         centre - FOLDER_ICON_HALF_HEIGHT);

        // The kept list has the order of state.recent, so `i` names the same folder in the text
        // and in the recorded areas.
        const RecentFolderText& recent = texts.recent[i];
        const ElidedText shown = elide_text(canvas, recent.name, ElideMode::Middle, ui,
                                            std::max(width - NAME_RESERVED_WIDTH, 0.0f));
        const float name_end = text_at(shown.view(), ui, ThemeSlot::Text, left + LABEL_X, centre);

        if (const std::string& location = recent.location; !location.empty()) {
            const float x = name_end + LOCATION_GAP;
            // A location with less than 40 px left is dropped rather than cut to a few letters. In
            // a row of 420 px, a name ending at 334 puts x at 344 and just leaves enough.
            if (right_limit - x >= LOCATION_MIN_WIDTH) {
                const ElidedText fitted =
                    elide_text(canvas, location, ElideMode::Middle, small, right_limit - x);
                text_at(fitted.view(), small, ThemeSlot::TextDim, x, centre);
            }
        }

        // The cross is painted only under the pointer, and the button's own fill only when the
        // pointer is on the button itself.
        if (hovered) {
            if (remove_hovered)
                canvas.fill_rect_in_clip(remove, palette.color(ThemeSlot::HoverFill), all_corners(ROW_RADIUS),
                                         area);
            const float cx = remove.x + REMOVE_SIZE / 2, cy = remove.y + REMOVE_SIZE / 2;
            // The two diagonals of a 6.5 px square around the button's middle.
            const std::array cross{
                render::line_shape(cx - CROSS_HALF, cy - CROSS_HALF, cx + CROSS_HALF, cy + CROSS_HALF),
                render::line_shape(cx - CROSS_HALF, cy + CROSS_HALF, cx + CROSS_HALF, cy - CROSS_HALF)};
            canvas.stroke_shapes(cross, palette.color(ThemeSlot::TextSecondary), area, CROSS_STROKE);
        }
        // The button first, so that a press on it does not open the folder.
        start_page.items.push_back({remove, START_PAGE_REMOVE_RECENT, i});
        // Both areas are recorded for each row, hovered or not, since the hover test needs them
        // before the cross is shown. The row's area includes the button's.
        start_page.items.push_back({row, START_PAGE_RECENT, i});
    }
}

} // namespace zand::app
