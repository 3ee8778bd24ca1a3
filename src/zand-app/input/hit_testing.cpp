// What lies under a press or the pointer on the chrome: the rectangles the
// last frame painted (tabs, start page, status bar) and the fixed ones of
// the layout (window controls, sidebar toggle, top-bar buttons). The tests
// run in the order the layers stack, so the first match is what the user
// sees on top.

#include "zand-app/app/app.h"

#include <algorithm>

namespace zand::app {

namespace {

bool inside(const render::Rect& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// A chrome element under a point, in pointer handling's terms.
struct ChromeHit {
    PointerTargetKind kind = PointerTargetKind::None;
    RegionKind press = RegionKind::Nothing;
    uint64_t a = 0;
    uint64_t b = 0;
};

constexpr float CONTROL_SIZE = 28;
constexpr float CONTROL_STEP = 30;
constexpr float SWITCH_FULL_WIDTH = 92;
constexpr float SEGMENT_WIDTH = 28;
constexpr float SEGMENT_STEP = 32;

// The view-mode segment nearest to x (0 inside it), ties to the lower one.
uint64_t nearest_segment(const render::Rect& sw, float x) {
    float s = sw.width / SWITCH_FULL_WIDTH;
    uint64_t best = 0;
    float best_distance = 0;
    for (uint64_t k = 0; k < 3; ++k) {
        float left = sw.x + float(k) * SEGMENT_STEP * s;
        float right = left + SEGMENT_WIDTH * s;
        float d = x < left ? left - x : x >= right ? x - right : 0;
        if (k == 0 || d < best_distance) {
            best = k;
            best_distance = d;
        }
    }
    return best;
}

// The tab painted at a point, searched from the last painted (a dragged tab
// lies above the others); none outside the visible strip.
const TabRecord* tab_at(const TabStripState& strip, float x, float y) {
    if (!inside(strip.visible, x, y)) return nullptr;
    for (auto it = strip.records.rbegin(); it != strip.records.rend(); ++it)
        if (inside(it->rect, x, y)) return &*it;
    return nullptr;
}

// The close box takes presses 2 px around it too.
bool on_close_box(const TabRecord& tab, float x, float y) {
    const render::Rect& box = tab.close_box;
    return inside({box.x - 2, box.y - 2, std::max(box.width + 4, 0.0f), std::max(box.height + 4, 0.0f)}, x,
                  y);
}

std::optional<ChromeHit> chrome_hit(const App& app, float x, float y) {
    using K = PointerTargetKind;
    using P = RegionKind;
    const LayoutMetrics& l = app.layout;
    if (l.window_controls.width > 0 && inside(l.window_controls, x, y)) {
        for (uint64_t id = 0; id < 3; ++id) {
            render::Rect button{l.window_controls.x + float(id) * CONTROL_STEP, l.window_controls.y,
                                CONTROL_SIZE, CONTROL_SIZE};
            if (inside(button, x, y)) return ChromeHit{K::WindowButton, P::WindowButton, id};
        }
    }
    if (inside(l.sidebar_toggle, x, y)) return ChromeHit{K::SidebarToggle, P::SidebarToggle};
    const TabStripState& strip = app.tab_strip;
    if (inside(strip.new_tab_button, x, y)) return ChromeHit{K::NewTabButton, P::NewTabButton};
    if (strip.overflow && inside(strip.all_tabs_button, x, y))
        return ChromeHit{K::AllTabsButton, P::AllTabsButton};
    const editor::Document* active = app.active_document();
    if (l.view_mode_switch.width > 0 && inside(l.view_mode_switch, x, y) && active &&
        shows_preview_switch(*active))
        return ChromeHit{K::PreviewModeSegment, P::PreviewModeSegment,
                         nearest_segment(l.view_mode_switch, x)};
    if (l.link_button.width > 0 && inside(l.link_button, x, y) && app.active_html_path())
        return ChromeHit{K::OpenInBrowserButton, P::OpenInBrowser};
    if (const TabRecord* tab = tab_at(strip, x, y))
        return ChromeHit{K::Tab, P::Tab, uint64_t(tab->index), on_close_box(*tab, x, y) ? 1u : 0u};
    for (const BreadcrumbSegment& segment : app.status_bar.breadcrumbs)
        if (inside(segment.rect, x, y))
            return ChromeHit{K::BreadcrumbSegment, P::BreadcrumbSegment, uint64_t(segment.index)};
    uint8_t status = hit_test_rects(app.status_hits, x, y);
    if (status != NO_HIT) return ChromeHit{K::StatusItem, P::StatusItem, status};
    for (const StartPageItem& item : app.start_page.items)
        if (inside(item.rect, x, y))
            return ChromeHit{K::StartPageItem, P::StartPageItem, item.kind, item.index};
    return std::nullopt;
}

} // namespace

std::optional<size_t> App::tab_bar_hit_test(float x, float y) const {
    const TabRecord* tab = tab_at(tab_strip, x, y);
    return tab ? std::optional(tab->index) : std::nullopt;
}

void App::tab_click(float x) {
    const render::Rect& strip = tab_strip.visible;
    std::optional<size_t> index = tab_bar_hit_test(x, strip.y + strip.height / 2);
    if (!index || *index >= documents.documents.size() || documents.active == index) return;
    documents.active = *index;
    (void)documents.load_pending(*index);
    needs_redraw = true;
}

WindowRegion App::window_region_at(float x, float y) const {
    // A tab held by the pointer hides what lies under it.
    bool tab_held = tab_strip.drag && tab_strip.drag->moved && documents.find_by_id(tab_strip.drag->tab);
    if (auto hit = chrome_hit(*this, x, y)) {
        PointerTarget target = tab_held ? PointerTarget{} : PointerTarget{hit->kind, hit->a, hit->b};
        return WindowRegion{hit->press, hit->a, hit->b, 0, target};
    }
    // The rest of the top band moves the window.
    return WindowRegion{y < EDITOR_TOP ? RegionKind::TopBand : RegionKind::Nothing};
}

} // namespace zand::app
