// Small measures other parts of the window ask for.

#include "zand-app/workspace/window_helpers.h"
#include "zand-platform/invariant.h"

namespace zand::app {

namespace {

// 0xRRGGBB by alert kind: note, tip, important, warning, caution.
constexpr std::array<uint32_t, MARKDOWN_ALERT_KINDS> ALERT_LIGHT = {0x0969DA, 0x1A7F37, 0x8250DF, 0x9A6700,
                                                                    0xD1242F};
constexpr std::array<uint32_t, MARKDOWN_ALERT_KINDS> ALERT_DARK = {0x4493F8, 0x3FB950, 0xAB7DF8, 0xD29922,
                                                                   0xF85149};

float channel(uint32_t rgb, unsigned shift) {
    return float((rgb >> shift) & 0xFF) / 255.0f;
}

} // namespace

size_t cursor_count(const editor::Document& doc) {
    return doc.selection_snapshot().selections.size();
}

bool layout_rects_changed(const LayoutRects& record) {
    for (size_t i = 0; i < LayoutRects::COUNT; ++i)
        // Written so that a NaN on either side counts as a change.
        if (!(record.current[i] == record.previous[i])) return true;
    return false;
}

render::Color markdown_alert_color(bool dark, uint8_t kind) {
    ZAND_INVARIANT(kind < MARKDOWN_ALERT_KINDS, "Markdown alert of an unknown kind");
    const uint32_t rgb = (dark ? ALERT_DARK : ALERT_LIGHT)[kind];
    return render::Color{channel(rgb, 16), channel(rgb, 8), channel(rgb, 0), 1};
}

} // namespace zand::app
