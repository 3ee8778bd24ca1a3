// The settings panel centred in the window with a 32 px margin, its page
// list, header and body, and the rows of the current page stacked in boxes.

#include "zand-app/settings/state/layout.h"

#include "zand-app/kit/hit_rect.h"
#include "zand-i18n/cached_message.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using Id = SettingsRowId;

// The panel stops growing at 720 by 520, which a window of 784 by 584 already reaches with a
// margin on both sides.
constexpr float PANEL_MARGIN = 32;
constexpr float PANEL_MAX_WIDTH = 720;
constexpr float PANEL_MAX_HEIGHT = 520;
constexpr float PAGE_COLUMN_WIDTH = 180;
constexpr float PAGE_ITEM_HEIGHT = 30;
constexpr float PAGE_ITEM_STEP = 32;
constexpr float HEADER_HEIGHT = 52;
constexpr float CLOSE_SIZE = 28;
constexpr float BOX_INSET = 24;
constexpr float GROUP_GAP = 16;
constexpr float TITLE_HEIGHT = 26;
constexpr float ROW_HEIGHT = 40;
constexpr float ROW_HEIGHT_DESCRIBED = 54;
constexpr float ADD_ROW_GAP = 8;
constexpr float ADD_ROW_HEIGHT = 30;
constexpr float ADD_ROW_MAX_WIDTH = 120;
constexpr float STEPPER_BUTTON = 28;
constexpr float CARD_GAP = 14;
// A float because the widths are divided by it; index arithmetic casts it to size_t first.
constexpr float CARD_COLUMNS = 4;
constexpr float CARD_NAME_HEIGHT = 24;
// Six cards in four columns fill one line and half of the next. The theme row's height allows for
// exactly two lines, so more than eight cards would need a taller row.
constexpr size_t THEME_CARDS = 6;

// Keeps a size from going negative when the window is too small for the fixed insets subtracted
// from it.
float clamp0(float v) {
    return std::max(v, 0.0f);
}

// Add rows stand below their group's box instead of inside it, so the layout places them in a
// second pass.
bool is_add_row(Id id) {
    return id == Id::AddFormatterLanguage || id == Id::AddFixerLanguage;
}

// The value control's size by row; toggles are switches, the rest boxes.
std::pair<float, float> control_size(const SettingsRow& row, const SettingsRow* editing) {
    switch (row.id) {
    case Id::ThemeMode:
        return {164, 28};
    case Id::InterfaceLanguage:
    case Id::Version:
    case Id::SkipOnSave:
        return {150, 28};
    case Id::EditorFont:
    case Id::UiFont:
        return {200, 28};
    case Id::EditorFontSize:
    case Id::TabWidth:
    case Id::UiFontSize:
        return {92, 28};
    case Id::Updates:
        return {96, 28};
    case Id::Formatter:
    case Id::Fixer:
        // A command being typed needs the room.
        return {editing && *editing == row ? 290.0f : 150.0f, 28};
    default:
        break;
    }
    if (settings_row_kind(row.id) == SettingsRowKind::Toggle) return {32, 18};
    // Theme rows and add rows never ask for a size here, because the layout gives them rectangles
    // of their own.
    return {0, 0};
}

// The titles the pages' groups have, each formatted once per UI language.
constexpr std::array<std::string_view, 4> GROUP_TITLES = {"settings-light-theme", "settings-dark-theme",
                                                          "settings-section-format-tools",
                                                          "settings-section-fix-tools"};

// Finds the title's own cache slot by its id. An id missing from GROUP_TITLES comes back as it is,
// so a new titled group in settings_rows_of needs an entry there too.
std::string_view group_title_text(std::string_view id) {
    static std::array<i18n::MessageSlots, GROUP_TITLES.size()> slots;
    for (size_t i = 0; i < GROUP_TITLES.size(); ++i)
        if (GROUP_TITLES[i] == id) return i18n::cached_message(slots[i], id);
    return id;
}

} // namespace

// The pointer leads into `rows` and lasts only until that vector changes or the layout goes away.
const SettingsLayoutRow* SettingsLayout::find(const SettingsRow& row) const {
    for (const SettingsLayoutRow& r : rows)
        if (r.row == row) return &r;
    return nullptr;
}

// Card width is floored so that four cards and three gaps never exceed the area: 464 px gives (464
// - 42) / 4 = 105.5, so 105, with a 66 px preview and a 90 px card. An area under 42 px gives a
// negative width, which callers must expect.
SettingsCardGrid settings_card_grid(float area_width) {
    SettingsCardGrid grid;
    grid.card_width = std::floor((area_width - (CARD_COLUMNS - 1) * CARD_GAP) / CARD_COLUMNS);
    grid.preview_height = std::round(grid.card_width * 0.625f);
    grid.card_height = grid.preview_height + CARD_NAME_HEIGHT;
    return grid;
}

Rect settings_card_rect(const Rect& area, size_t index) {
    SettingsCardGrid grid = settings_card_grid(area.width);
    float column = float(index % size_t(CARD_COLUMNS)), line = float(index / size_t(CARD_COLUMNS));
    return {area.x + (grid.card_width + CARD_GAP) * column, area.y + (grid.card_height + CARD_GAP) * line,
            grid.card_width, grid.card_height};
}

std::optional<size_t> settings_grid_cell_at(const Rect& area, size_t first, size_t end, float x, float y) {
    SettingsCardGrid grid = settings_card_grid(area.width);
    // Must come before the divisions: a card width of -14 would make the step zero. Written as a
    // negation so that NaN is refused as well.
    if (!(grid.card_width > 0)) return std::nullopt;
    // Found by arithmetic rather than a scan, so that a long range costs
    // nothing.
    const float step_x = grid.card_width + CARD_GAP, step_y = grid.card_height + CARD_GAP;
    const float column = std::floor((x - area.x) / step_x);
    const float line = std::floor((y - area.y) / step_y);
    // NaN and points left of or above the grid fail here.
    if (!(column >= 0 && column < CARD_COLUMNS && line >= 0)) return std::nullopt;
    // What is left after whole steps is the place within one cell; beyond the card's own size it
    // lies in the gap.
    if (!(x - area.x - column * step_x < grid.card_width && y - area.y - line * step_y < grid.card_height))
        return std::nullopt;
    const float index = line * CARD_COLUMNS + column;
    // Compared as a float before the cast, since converting a float too large for size_t is
    // undefined.
    if (!(index < float(end))) return std::nullopt;
    size_t cell = size_t(index);
    if (cell < first) return std::nullopt;
    return cell;
}

// Segments stand 2 px inside the control and 2 px apart. An index past the last one gives an empty
// rectangle after it.
Rect theme_mode_segment_rect(const Rect& control, size_t segment) {
    float left = control.x + 2;
    for (size_t i = 0; i < segment && i < THEME_MODE_SEGMENT_WIDTHS.size(); ++i)
        left += THEME_MODE_SEGMENT_WIDTHS[i] + 2;
    float width = segment < THEME_MODE_SEGMENT_WIDTHS.size() ? THEME_MODE_SEGMENT_WIDTHS[segment] : 0;
    return {left, control.y + 2, width, control.height - 4};
}

std::optional<size_t> theme_mode_segment_at(const Rect& control, float x, float y) {
    for (size_t i = 0; i < THEME_MODE_SEGMENT_WIDTHS.size(); ++i)
        if (rect_holds(theme_mode_segment_rect(control, i), x, y)) return i;
    return std::nullopt;
}

// All rectangles are in window coordinates. Scrolling shifts the rows without clipping them to the
// body, so a user of the layout must test the body as well.
SettingsLayout settings_layout_of(const SettingsLayoutInput& input) {
    SettingsLayout l;
    l.page = input.page;
    const Rect& win = input.window;

    float panel_w = std::clamp(win.width - 2 * PANEL_MARGIN, 0.0f, PANEL_MAX_WIDTH);
    float panel_h = std::clamp(win.height - 2 * PANEL_MARGIN, 0.0f, PANEL_MAX_HEIGHT);
    // Whole-pixel origin: a 1001 px wide window would otherwise put the panel at 140.5 rather than
    // 141.
    l.panel = {std::round(win.x + (win.width - panel_w) / 2), std::round(win.y + (win.height - panel_h) / 2),
               panel_w, panel_h};
    const Rect& p = l.panel;

    // In a very narrow panel the page list takes the whole width, and header and body become zero
    // wide.
    float column_w = std::min(p.width, PAGE_COLUMN_WIDTH);
    l.page_column = {p.x, p.y, column_w, p.height};
    for (size_t i = 0; i < SETTINGS_PAGE_COUNT; ++i)
        l.page_items[i] = {
            ALL_SETTINGS_PAGES[i],
            {p.x + 8, p.y + 11 + PAGE_ITEM_STEP * float(i), clamp0(column_w - 16), PAGE_ITEM_HEIGHT}};

    float content_x = p.x + column_w, content_w = clamp0(p.width - column_w);
    l.header = {content_x, p.y, content_w, std::min(p.height, HEADER_HEIGHT)};
    float header_bottom = l.header.y + l.header.height;
    l.close_button = {content_x + content_w - 40, p.y + (l.header.height - CLOSE_SIZE) / 2, CLOSE_SIZE,
                      CLOSE_SIZE};
    l.body = {content_x, header_bottom, content_w, clamp0(p.y + p.height - header_bottom)};

    const float box_x = content_x + BOX_INSET;
    const float box_w = clamp0(content_w - 2 * BOX_INSET);
    const float label_x = box_x + 14;
    const float separator_w = clamp0(box_w - 28);
    const float control_right = box_x + box_w - 10;
    // Leaves 108 px of the box to the label side and the right inset. At full panel size the box
    // is 492 px, so even the 290 px command field fits; controls shrink only in narrower boxes.
    const float control_room = clamp0(box_w - 108);
    const float add_w = std::min(box_w, ADD_ROW_MAX_WIDTH);
    SettingsCardGrid cards = settings_card_grid(separator_w);
    // The 28 is 14 px of padding above and below the cards, the same 14 and 28 used for the
    // control rectangle further down.
    const float theme_row_h = 2 * cards.card_height + CARD_GAP + 28;

    float y = header_bottom - input.scroll;
    std::vector<SettingsGroup> groups = settings_rows_of(input.page, input.lists);
    for (size_t g = 0; g < groups.size(); ++g) {
        SettingsGroup& group = groups[g];
        if (g > 0) y += GROUP_GAP;
        if (group.title) {
            l.group_titles.emplace_back(Rect{label_x, y, box_w, TITLE_HEIGHT},
                                        group_title_text(*group.title));
            y += TITLE_HEIGHT;
        }
        const float box_top = y;
        bool first_in_box = true;
        for (SettingsRow& row : group.rows) {
            if (is_add_row(row.id)) continue;
            // The line is drawn over the top pixel of the row it precedes and adds no height.
            if (!first_in_box) l.separators.push_back({label_x, y, separator_w, 1});
            first_in_box = false;
            // Language rows are tall although their table description is empty, so the language
            // test has to stand beside the description test.
            float h = row.id == Id::LightTheme || row.id == Id::DarkTheme       ? theme_row_h
                      : row.has_language() || settings_row_descriptions(row.id) ? ROW_HEIGHT_DESCRIBED
                                                                                : ROW_HEIGHT;
            Rect control;
            if (row.id == Id::LightTheme || row.id == Id::DarkTheme) {
                control = {label_x, y + 14, separator_w, clamp0(h - 28)};
            } else {
                auto [cw, ch] = control_size(row, input.editing);
                cw = std::min(cw, control_room);
                control = {control_right - cw, y + (h - ch) / 2, cw, ch};
            }
            // The move comes last because height and control size still read the row. The second
            // loop reads `row.id` again afterwards, which works because moving an enum only copies
            // it.
            l.rows.push_back({std::move(row), {box_x, y, box_w, h}, control});
            y += h;
        }
        // A group holding nothing but its add row, such as a tool list with no languages, gets no
        // empty box.
        if (y > box_top) l.group_boxes.push_back({box_x, box_top, box_w, y - box_top});
        for (SettingsRow& row : group.rows) {
            if (!is_add_row(row.id)) continue;
            y += ADD_ROW_GAP;
            Rect r{box_x, y, add_w, ADD_ROW_HEIGHT};
            // Row and control are the same rectangle, so the whole button takes the click.
            l.rows.push_back({std::move(row), r, r});
            y += ADD_ROW_HEIGHT;
        }
    }
    // Adding the scroll back makes the height independent of the scroll position. Two described
    // rows in one untitled box give 108 + 24 = 132.
    l.content_height = y + input.scroll - header_bottom + 24;
    return l;
}

// The first match wins, so the order of the tests decides where rectangles overlap. A row answers
// only on its control or an install link, not on its label.
std::optional<SettingsHit> settings_hit_at(const SettingsLayout& layout,
                                           std::span<const SettingsLinkRect> links, float x, float y) {
    using Kind = SettingsHit::Kind;
    const Rect& body = layout.body;
    if (layout.page == SettingsPage::Keys) {
        float inner_x = body.x + BOX_INSET, inner_w = clamp0(body.width - 2 * BOX_INSET);
        float field_top = body.y + 4;
        // The button lies inside the search field and must be tested first, or the field would
        // take its clicks.
        if (rect_holds({inner_x + inner_w - 28, field_top + 4, 24, 24}, x, y))
            return SettingsHit::of(Kind::RecordKeys);
        if (rect_holds({inner_x, field_top, inner_w, 32}, x, y)) return SettingsHit::of(Kind::ShortcutSearch);
    }
    // Rows scrolled out of the body keep their rectangles and can lie under the header, so links
    // and controls count only when the point is in the body.
    const bool in_body = rect_holds(body, x, y);
    if (in_body)
        for (const SettingsLinkRect& link : links)
            if (rect_holds(link.rect, x, y)) return SettingsHit::of_row(Kind::InstallLink, link.row);
    // The close button and the page list lie outside the body, hence their place before the return
    // for points not in it.
    if (rect_holds(layout.close_button, x, y)) return SettingsHit::of(Kind::Close);
    for (const auto& [page, rect] : layout.page_items)
        if (rect_holds(rect, x, y)) return SettingsHit::of_page(page);
    if (!in_body) return std::nullopt;
    for (const SettingsLayoutRow& r : layout.rows) {
        const Rect& c = r.control;
        if (!rect_holds(c, x, y)) continue;
        // Once a control holds the point, every branch returns; no later row is tried, even when
        // the answer is nothing.
        switch (r.row.id) {
        case Id::ThemeMode:
            if (std::optional<size_t> i = theme_mode_segment_at(c, x, y))
                return SettingsHit::of_mode(THEME_MODE_SEGMENTS[*i]);
            return std::nullopt;
        case Id::LightTheme:
        case Id::DarkTheme:
            // The control has the width the cards were laid out with, so both sides compute the
            // same grid. The two free places after the sixth card answer nothing.
            if (std::optional<size_t> i = settings_grid_cell_at(c, 0, THEME_CARDS, x, y))
                return SettingsHit::of_card(r.row.id == Id::DarkTheme, uint8_t(*i));
            return std::nullopt;
        case Id::InterfaceLanguage:
        case Id::Updates:
        case Id::SkipOnSave:
        case Id::AddFormatterLanguage:
        case Id::AddFixerLanguage:
            return SettingsHit::of_row(Kind::Button, r.row);
        case Id::EditorFont:
        case Id::UiFont:
        case Id::Formatter:
        case Id::Fixer:
            return SettingsHit::of_row(Kind::Field, r.row);
        case Id::EditorFontSize:
        case Id::TabWidth:
        case Id::UiFontSize:
            // A 92 px stepper has 28 px buttons at its ends, and the 36 px between them answer
            // nothing. If the control shrinks below 56 px the buttons overlap and the left one
            // wins.
            if (x < c.x + STEPPER_BUTTON) return SettingsHit::of_row(Kind::StepDown, r.row);
            if (x >= c.x + c.width - STEPPER_BUTTON) return SettingsHit::of_row(Kind::StepUp, r.row);
            return std::nullopt;
        case Id::Version:
        case Id::KeySearch:
            return std::nullopt;
        default:
            break;
        }
        // Toggles are recognised by kind, so a new switch row needs no case of its own here.
        if (settings_row_kind(r.row.id) == SettingsRowKind::Toggle)
            return SettingsHit::of_row(Kind::Toggle, r.row);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace zand::app
