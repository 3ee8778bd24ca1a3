// The terminal tab strip's state: pressing and dragging a tab (neighbours
// swap places and glide into their new slots), renaming a tab in place, and
// the animations of tabs that open, close and slide as the painter reads
// them.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/terminal/state/terminal_chrome_region.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-config/white_space.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// A tab counts as dragged once the pointer is this far sideways from the press.
constexpr float DRAG_THRESHOLD = 4;

// Returns tabs.size() when no tab has the id, and callers test for that. Ids are looked up anew
// because a swap or a closed tab changes the indexes.
size_t index_of_id(const TerminalPanel& panel, uint16_t id) {
    for (size_t i = 0; i < panel.tabs.size(); ++i)
        if (panel.tabs[i].id == id) return i;
    return panel.tabs.size();
}

// The text with white space (in the Unicode sense) cut from both ends.
std::string_view trim_white_space(std::string_view text) {
    // One forward pass finds both ends, and the result is a view into the argument. Text that is
    // empty or all white space gives an empty view.
    size_t from = 0;
    while (from < text.size()) {
        auto step = platform::utf8_decode(text, from);
        if (!platform::is_white_space(step.cp)) break;
        // Stepping by at least one byte keeps the loop moving even if a decode reports length 0.
        from += std::max<size_t>(step.len, 1);
    }
    // The end moves only past characters that are not white space, so inner spaces stay and
    // trailing ones drop: "  a b " gives from 2 and to 5, hence "a b".
    size_t to = from, at = from;
    while (at < text.size()) {
        auto step = platform::utf8_decode(text, at);
        at += std::max<size_t>(step.len, 1);
        if (!platform::is_white_space(step.cp)) to = at;
    }
    return text.substr(from, to - from);
}

// The strip's length: every laid-out width and the gaps between them.
float strip_length(const std::vector<float>& widths) {
    float total = 0;
    for (float w : widths)
        total += w + TERMINAL_TAB_GAP;
    // The loop counts a gap after the last tab too, which is taken off here. Without the empty
    // case a strip with no tabs would measure -4.
    return widths.empty() ? 0 : total - TERMINAL_TAB_GAP;
}

} // namespace

// With origin 10 and widths 100 and 80, index 2 starts at 10 + 104 + 84 = 198. An index beyond the
// laid-out widths gives the position after the last of them.
float terminal_tab_left(const TerminalPanel& panel, size_t index) {
    float left = panel.strip_origin;
    for (size_t i = 0; i < index && i < panel.tab_widths.size(); ++i)
        left += panel.tab_widths[i] + TERMINAL_TAB_GAP;
    return left;
}

// The remaining share is cubed, so a tab moves fast at first and settles slowly: halfway through,
// an offset of 104 has shrunk to 104 / 8 = 13.
float terminal_tab_slide_offset(const TerminalTabSlide& slide, Instant now) {
    float rest = 1 - slide.animation.progress(now);
    return slide.offset * rest * rest * rest;
}

// The offset is where the tab is drawn relative to its new slot, positive to the right. A slide
// still running for the same tab is folded in, so the tab continues from where it is drawn instead
// of jumping, and no second entry for it is added.
void start_terminal_tab_slide(App& app, uint16_t id, float offset) {
    std::vector<TerminalTabSlide>& slides = app.terminal.tab_slides;
    Instant now = shell::monotonic_now();
    for (auto it = slides.begin(); it != slides.end(); ++it)
        if (it->terminal == id) {
            offset += terminal_tab_slide_offset(*it, now);
            slides.erase(it);
            break;
        }
    slides.push_back({offset, id, start_animation(app, TERMINAL_TAB_ANIMATION)});
    app.needs_redraw = true;
}

void App::press_terminal_tab(size_t index, float x) {
    TerminalPanel& panel = terminal;
    activate_terminal_tab(index);
    // Activation happens even before the tab has a laid-out width, but a drag needs that width to
    // place the tab.
    if (index >= panel.tabs.size() || index >= panel.tab_widths.size()) return;
    uint16_t id = panel.tabs[index].id;
    float left = terminal_tab_left(panel, index);
    // A grabbed tab stops sliding, where it is drawn now.
    for (auto it = panel.tab_slides.begin(); it != panel.tab_slides.end(); ++it)
        if (it->terminal == id) {
            left += terminal_tab_slide_offset(*it, shell::monotonic_now());
            panel.tab_slides.erase(it);
            break;
        }
    // The grab offset is measured from the drawn left edge, so the tab keeps the same point under
    // the pointer while it moves.
    panel.tab_drag = {x - left, x, id, TERMINAL_TAB_PRESSED, panel.strip_origin};
}

void App::drag_terminal_tab(float x) {
    TerminalPanel& panel = terminal;
    TerminalTabDrag& drag = panel.tab_drag;
    // Pointer moves without a preceding press on a tab end here.
    if (drag.state != TERMINAL_TAB_PRESSED && drag.state != TERMINAL_TAB_DRAGGING) return;
    size_t i = index_of_id(panel, drag.terminal);
    // The pressed tab may have closed in the meantime, which ends the drag.
    if (i == panel.tabs.size()) {
        drag.state = TERMINAL_TAB_NO_DRAG;
        return;
    }
    std::vector<float>& widths = panel.tab_widths;
    // Widths are indexed like the tabs, so while the two lists differ in length the move is
    // ignored and the drag state is kept.
    if (!std::isfinite(x) || widths.size() != panel.tabs.size()) return;
    if (drag.state == TERMINAL_TAB_PRESSED) {
        if (!(std::abs(x - drag.press_x) >= DRAG_THRESHOLD)) return;
        drag.state = TERMINAL_TAB_DRAGGING;
    }
    // Relative to the strip's origin, as is the slot below. The inner max keeps the upper bound
    // from falling under 0, which clamp requires.
    const float left = std::clamp(x - drag.grab_offset - panel.strip_origin, 0.0f,
                                  std::max(strip_length(widths) - widths[i], 0.0f));
    // Swap with a neighbour whose middle the dragged tab's edge passed, as
    // often as that holds; the neighbour glides over by the dragged slot.
    float slot = terminal_tab_left(panel, i) - panel.strip_origin;
    // With widths 100 and 80 and the first tab dragged, it swaps once left exceeds 4 + 40 = 44.
    // Its slot is then 84, and it swaps back only below 84 - 4 - 40 = 40. That gap between the two
    // limits keeps one pointer position from swapping the pair back and forth forever.
    for (;;) {
        size_t other;
        // Taken from the dragged tab's width before the swap. A neighbour moving left into the
        // slot starts right of it, hence positive; one moving right starts left of it, hence
        // negative.
        float jump = widths[i] + TERMINAL_TAB_GAP;
        if (i > 0 && left < slot - TERMINAL_TAB_GAP - widths[i - 1] * 0.5f) {
            other = i - 1;
            slot -= widths[other] + TERMINAL_TAB_GAP;
            jump = -jump;
        } else if (i + 1 < widths.size() &&
                   left + widths[i] > slot + widths[i] + TERMINAL_TAB_GAP + widths[i + 1] * 0.5f) {
            other = i + 1;
            slot += widths[other] + TERMINAL_TAB_GAP;
        } else {
            break;
        }
        std::swap(panel.tabs[i], panel.tabs[other]);
        // The widths move along with the tabs, so positions computed before the next layout
        // already fit the new order.
        std::swap(widths[i], widths[other]);
        if (panel.active == i)
            panel.active = other;
        else if (panel.active == other)
            panel.active = i;
        // After the swap the neighbour stands at index i; the dragged tab is at the other index.
        start_terminal_tab_slide(*this, panel.tabs[i].id, jump);
        i = other;
    }
    needs_redraw = true;
}

void App::drop_terminal_tab() {
    TerminalPanel& panel = terminal;
    TerminalTabDrag& drag = panel.tab_drag;
    // The state is cleared first, so a press that never became a drag ends here without a glide.
    uint8_t drag_state = std::exchange(drag.state, TERMINAL_TAB_NO_DRAG);
    if (drag_state != TERMINAL_TAB_DRAGGING) return;
    // The dropped tab glides from where it was let go into its slot.
    size_t i = index_of_id(panel, drag.terminal);
    if (i < panel.tabs.size() && panel.tab_widths.size() == panel.tabs.size()) {
        float slot = terminal_tab_left(panel, i) - panel.strip_origin;
        // The same clamped position as during the drag, so the glide begins where the tab was last
        // held.
        float at = std::clamp(frame.pointer_x - drag.grab_offset - panel.strip_origin, 0.0f,
                              std::max(strip_length(panel.tab_widths) - panel.tab_widths[i], 0.0f));
        // Clamping does not remove a NaN, which would otherwise enter the slide's offset.
        if (std::isfinite(at)) start_terminal_tab_slide(*this, drag.terminal, at - slot);
    }
    needs_redraw = true;
}

// A closing tab lasts 70 + 150 = 220 ms from its closing; the others last until their progress
// reaches 1.
bool prune_terminal_strip_animations(TerminalPanel& panel, Instant now) {
    std::erase_if(panel.closing_tabs, [now](const TerminalClosingTab& tab) {
        return now >= tab.closed_at + CLOSING_TAB_FADE + CLOSING_TAB_COLLAPSE;
    });
    std::erase_if(panel.tab_slides,
                  [now](const TerminalTabSlide& slide) { return slide.animation.progress(now) >= 1; });
    std::erase_if(panel.opening_tabs, [now](const std::pair<uint16_t, Animation>& opening) {
        return opening.second.progress(now) >= 1;
    });
    return !panel.closing_tabs.empty() || !panel.tab_slides.empty() || !panel.opening_tabs.empty();
}

void App::start_terminal_tab_rename() {
    start_terminal_tab_rename(terminal.active);
}

void App::start_terminal_tab_rename(size_t index) {
    TerminalPanel& panel = terminal;
    // A rename already open on another tab is stored first, since the panel holds a single one.
    commit_terminal_tab_rename();
    if (index >= panel.tabs.size()) return;
    if (!panel.visible) {
        reveal_terminal_panel();
        relayout();
    }
    const TerminalTab& tab = panel.tabs[index];
    TextField field;
    field.text = terminal_tab_shown_label(panel, index);
    // Anchor at the start and caret at the end select the whole label, so typing replaces it.
    field.anchor = 0;
    field.caret = field.text.size();
    panel.rename.emplace(tab.id, std::move(field));
    // A press still pending would otherwise turn into a drag at the next pointer move.
    panel.tab_drag.state = TERMINAL_TAB_NO_DRAG;
    activate_terminal_tab(index);
    focus = Focus::TerminalTabRename;
    restart_caret_blink();
    needs_redraw = true;
}

void App::commit_terminal_tab_rename() {
    TerminalPanel& panel = terminal;
    if (!panel.rename) return;
    // Moved into a local because the trimmed view below points into its text. If the tab has
    // closed, the text is dropped; blank text leaves the tab without a name of its own.
    std::pair<uint16_t, TextField> rename = std::move(*panel.rename);
    panel.rename.reset();
    if (TerminalTab* tab = panel.tab_by_id(rename.first))
        tab->custom_name = trim_white_space(rename.second.text);
    // Focus returns to the terminal only if the field still had it, so a commit caused by focusing
    // something else does not take focus back.
    if (focus == Focus::TerminalTabRename) focus = Focus::Terminal;
    needs_redraw = true;
}

void App::terminal_rename_field_key(const shell::KeyEvent& key, std::string_view text, bool ctrl) {
    if (key.kind == shell::KeyEvent::Kind::Named && key.named == shell::NamedKey::Enter) {
        commit_terminal_tab_rename();
        return;
    }
    if (key.kind == shell::KeyEvent::Kind::Named && key.named == shell::NamedKey::Escape) {
        // Discarding the field leaves the tab's own name as it was.
        terminal.rename.reset();
        if (focus == Focus::TerminalTabRename) focus = Focus::Terminal;
        needs_redraw = true;
        return;
    }
    text_field_shortcut(key, text, ctrl);
}

TerminalChromeRegion App::chrome_region_at(float x, float y) const {
    const TerminalPanel& panel = terminal;
    if (!panel.rename) return TerminalChromeRegion::None;
    // The rename is kept by id but the painted rectangles by index, so the id is translated before
    // they are compared.
    size_t index = index_of_id(panel, panel.rename->first);
    // The renamed tab's rectangle holds nothing but the field.
    for (const TerminalPanelHit& hit : panel.hits)
        if (hit.kind == uint64_t(TerminalStripKind::Tab) && hit.index == index && rect_holds(hit.rect, x, y))
            return TerminalChromeRegion::RenameField;
    return TerminalChromeRegion::None;
}

} // namespace zand::app
