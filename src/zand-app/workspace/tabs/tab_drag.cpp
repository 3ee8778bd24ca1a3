// Pressing, selecting and dragging tabs: Ctrl toggles a tab in the
// selection, Shift selects a range, a plain press may become a drag of the
// tab or of the whole selection, gathered next to it; neighbours swap once
// the dragged block passes their middle and slide into their new slots.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/tab_strip.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/workspace/tabs/tab_slots.h"
#include "zand-editor/document_list.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zand::app {

namespace {

// Sideways travel that turns a press into a drag.
constexpr float TAB_DRAG_START = 4;
// Moves smaller than this need no slide.
constexpr float SLIDE_THRESHOLD = 0.5f;

bool holds(std::span<const uint64_t> ids, uint64_t id) {
    return std::ranges::find(ids, id) != ids.end();
}

// Presses, slides and the selection hold ids because indices shift when tabs move or close; the
// index returned here is good only until the next such change.
std::optional<size_t> index_of(const App& app, uint64_t id) {
    const auto& docs = app.documents.documents;
    auto at = std::ranges::find(docs, id, &editor::Document::id);
    if (at == docs.end()) return std::nullopt;
    return size_t(at - docs.begin());
}

// Moves a tab and its recorded width alike.
void move_tab(App& app, size_t from, size_t to) {
    app.documents.move_document(from, to);
    std::vector<float>& widths = app.tab_strip.tab_widths;
    // `to` counts after the removal, so moving 1 to 3 turns A B C D into A C D B. The document
    // moves even when no width is recorded for either place.
    if (from == to || from >= widths.size() || to >= widths.size()) return;
    float w = widths[from];
    widths.erase(widths.begin() + ptrdiff_t(from));
    widths.insert(widths.begin() + ptrdiff_t(to), w);
}

// Slot positions pair widths with documents by index, so callers skip slot arithmetic while the
// two counts differ, as after a tab was added without a width.
bool widths_match(const App& app) {
    return app.tab_strip.tab_widths.size() == app.documents.documents.size();
}

// The selected tabs join the dragged one, in tab order, at its place; the
// others close up and slide to their new slots.
void gather_group(App& app, uint64_t dragged) {
    if (!widths_match(app)) return;
    const std::vector<uint64_t> selected = app.dragged_tab_ids();
    if (selected.size() < 2 || !holds(selected, dragged)) return;
    auto& docs = app.documents.documents;
    // The old slot positions must be read before the first move, since `move_tab` reorders the
    // widths they are summed from.
    std::vector<std::pair<uint64_t, float>> old_x;
    for (size_t i = 0; i < docs.size(); ++i)
        old_x.emplace_back(docs[i].id, tab_slot_x(app.tab_strip.tab_widths, i));
    // The whole selection goes in where the dragged tab stands: with A B C D E, A, C and E
    // selected and C dragged, the order becomes B A C E D.
    std::vector<uint64_t> order;
    for (const editor::Document& doc : docs) {
        if (doc.id == dragged)
            order.insert(order.end(), selected.begin(), selected.end());
        else if (!holds(selected, doc.id))
            order.push_back(doc.id);
    }
    // Places below `to` are already settled, so each tab is found at `to` or further right and
    // moving it left disturbs none of them.
    for (size_t to = 0; to < order.size(); ++to)
        if (std::optional<size_t> from = index_of(app, order[to]); from && *from != to)
            move_tab(app, *from, to);
    for (const auto& [id, was] : old_x) {
        // The dragged tab follows the pointer, so it gets no slide.
        if (id == dragged) continue;
        std::optional<size_t> now = index_of(app, id);
        if (!now) continue;
        // Old place minus new: a tab going from 208 to 104 starts 104 px right of its slot and
        // slides left to it.
        const float moved = was - tab_slot_x(app.tab_strip.tab_widths, *now);
        if (std::abs(moved) > SLIDE_THRESHOLD) app.tab_drag_slot_offset(id, moved);
    }
}

// The dragged tab's left edge in strip coordinates, as the painter draws it.
float drag_position(const App& app, float pointer_x, const TabDrag& drag, float width) {
    const TabStripState& s = app.tab_strip;
    return dragged_tab_x(pointer_x, drag.grab_offset, s.visible.x, s.scroll, s.visible.width, s.content_width,
                         width);
}

} // namespace

// An index past the end gives the position after the last tab's gap. Widths 100 and 80 put slot 2
// at 188.
float tab_slot_x(std::span<const float> widths, size_t index) {
    float x = 0;
    for (size_t j = 0; j < index && j < widths.size(); ++j)
        x += widths[j] + TAB_GAP;
    return x;
}

void start_tab_slide(App& app, uint64_t tab, float offset, std::chrono::milliseconds delay) {
    std::vector<TabSlide>& slides = app.tab_strip.slides;
    const Instant now = shell::monotonic_now();
    float remaining = 0;
    if (auto running = std::ranges::find(slides, tab, &TabSlide::tab); running != slides.end()) {
        // The rest of the running slide is read before its entry is erased. With 30 px left and a
        // new offset of 104, the tab starts 134 px from its new slot.
        remaining = running->offset(now);
        slides.erase(running);
    }
    Animation animation = start_animation(app, TAB_SLIDE_TIME);
    if (!animation.running()) return;
    animation.start += delay;
    slides.push_back(TabSlide{tab, animation, offset + remaining});
}

// Starts at once, as neighbours must give way during a drag; closing a tab passes a delay to
// `start_tab_slide` instead, so that the fade comes first.
void App::tab_drag_slot_offset(uint64_t tab, float offset) {
    start_tab_slide(*this, tab, offset, std::chrono::milliseconds(0));
}

// The selection counts only while it has two or more ids and holds the active tab; otherwise the
// active tab stands alone. Walking the documents puts the ids in tab order and drops those of
// closed tabs. Without an active tab the result is empty.
std::vector<uint64_t> App::dragged_tab_ids() const {
    const auto& docs = documents.documents;
    if (!documents.active || *documents.active >= docs.size()) return {};
    const uint64_t active = docs[*documents.active].id;
    const std::vector<uint64_t>& selection = tab_strip.selection;
    if (selection.size() < 2 || !holds(selection, active)) return {active};
    std::vector<uint64_t> ids;
    for (const editor::Document& doc : docs)
        if (holds(selection, doc.id)) ids.push_back(doc.id);
    return ids;
}

void App::tab_click(size_t index, float x) {
    auto& docs = documents.documents;
    if (index >= docs.size()) return;
    const uint64_t id = docs[index].id;
    TabStripState& s = tab_strip;
    if (input_state.modifiers.ctrl) {
        // Read before `activate_tab`, because the result depends on which tab is active.
        std::vector<uint64_t> selected = dragged_tab_ids();
        s.anchor = id;
        if (!holds(selected, id)) {
            selected.push_back(id);
            s.selection = std::move(selected);
            activate_tab(index);
            return;
        }
        // The only selected tab stays selected.
        if (selected.size() == 1) return;
        std::erase(selected, id);
        s.selection = selected;
        if (documents.active == index) {
            // The ids are in tab order, so the last is the rightmost one left. Some selected tab
            // must become active, or `dragged_tab_ids` would ignore the selection.
            if (std::optional<size_t> rightmost = index_of(*this, selected.back())) activate_tab(*rightmost);
        } else {
            needs_redraw = true;
        }
        return;
    }
    if (input_state.modifiers.shift) {
        // The range starts at the anchor, else at the active tab, else at the clicked tab. The
        // anchor stays put, so another Shift click spans anew from it: anchor 4 and a click on 1
        // select 1 to 4.
        std::optional<size_t> start = s.anchor ? index_of(*this, *s.anchor) : std::nullopt;
        if (!start && documents.active && *documents.active < docs.size()) start = documents.active;
        if (!start) start = index;
        s.anchor = docs[*start].id;
        s.selection.clear();
        for (size_t i = std::min(*start, index); i <= std::max(*start, index); ++i)
            s.selection.push_back(docs[i].id);
        activate_tab(index);
        return;
    }
    const std::vector<uint64_t> selected = dragged_tab_ids();
    const bool group = selected.size() >= 2 && holds(selected, id);
    // A press inside the selection keeps it, since the press may become a drag of the group;
    // `tab_drag_end` clears it if no drag came.
    if (!group) {
        s.selection.clear();
        s.anchor = id;
    }
    activate_tab(index);
    // Only a painted tab can be dragged.
    auto record = std::ranges::find(s.records, index, &TabRecord::index);
    if (record == s.records.end()) return;
    // A slide left running would compete with the pointer for the tab's position.
    std::erase_if(s.slides, [&](const TabSlide& slide) { return slide.tab == id; });
    s.drag = TabDrag{false, id, x - record->rect.x, x, group};
}

void App::tab_drag_move(float x) {
    TabStripState& s = tab_strip;
    if (!s.drag) return;
    // Looked up by id on each move, as the tab may have closed or changed place since the press.
    std::optional<size_t> i = index_of(*this, s.drag->tab);
    if (!i) {
        s.drag.reset();
        return;
    }
    if (!s.drag->moved) {
        // Vertical travel alone never starts a drag.
        if (!(std::abs(x - s.drag->press_x) >= TAB_DRAG_START)) return;
        s.drag->moved = true;
        if (s.drag->group) gather_group(*this, s.drag->tab);
        // Gathering may have moved the dragged tab, so the earlier index is stale.
        i = index_of(*this, s.drag->tab);
    }
    needs_redraw = true;
    if (!widths_match(*this)) return;
    auto& docs = documents.documents;
    // A reference to the live widths: `move_tab` reorders them, and each pass below measures the
    // new order.
    const std::vector<float>& w = s.tab_widths;
    const size_t n = docs.size();

    size_t first = *i, last = *i;
    if (s.drag->group) {
        std::vector<uint64_t> block = dragged_tab_ids();
        if (holds(block, s.drag->tab)) {
            size_t lo = n, hi = 0;
            for (uint64_t id : block)
                if (std::optional<size_t> k = index_of(*this, id)) {
                    lo = std::min(lo, *k);
                    hi = std::max(hi, *k);
                }
            // A block broken apart moves its dragged tab alone.
            if (lo <= hi && hi - lo + 1 == block.size()) {
                first = lo;
                last = hi;
            }
        }
    }
    const float pos = drag_position(*this, x, *s.drag, w[*i]);
    float before = 0, after = 0;
    for (size_t j = first; j < *i; ++j)
        before += w[j] + TAB_GAP;
    for (size_t j = *i; j <= last; ++j)
        after += w[j] + TAB_GAP;
    // The block's edges follow from the dragged tab's position and stay fixed through the loop.
    // With 100 px tabs, 4 px gaps and the middle one of three at 300, `left` is 196 and `right`
    // 508, which includes the trailing gap.
    const float left = pos - before, right = pos + after, block_width = before + after;
    // Each pass moves one neighbour across; a bad position moves none.
    for (size_t pass = 0; pass < n; ++pass) {
        // With 100 px tabs and `first` at 2, the left neighbour starts at 104, so it is passed
        // once `left` drops below 154.
        if (first > 0 && left < tab_slot_x(w, first - 1) + w[first - 1] / 2) {
            const uint64_t passed = docs[first - 1].id;
            move_tab(*this, first - 1, last);
            // The neighbour's slot moved right by the block's width, so a negative offset starts
            // it where it stood.
            tab_drag_slot_offset(passed, -block_width);
            --first;
            --last;
        } else if (last + 1 < n && right - TAB_GAP > tab_slot_x(w, last + 1) + w[last + 1] / 2) {
            const uint64_t passed = docs[last + 1].id;
            move_tab(*this, last + 1, first);
            tab_drag_slot_offset(passed, block_width);
            ++first;
            ++last;
        } else {
            break;
        }
    }
}

void App::tab_drag_end() {
    // The drag is cleared before anything else, so a second call finds nothing to do.
    std::optional<TabDrag> drag = std::exchange(tab_strip.drag, std::nullopt);
    if (!drag) return;
    if (drag->moved) {
        std::optional<size_t> i = index_of(*this, drag->tab);
        if (i && widths_match(*this)) {
            // It glides from where it was dropped into its slot.
            const std::vector<float>& w = tab_strip.tab_widths;
            const float pos = drag_position(*this, frame.pointer_x, *drag, w[*i]);
            // The order was already settled during the moves; only the drawn position differs.
            // Dropped at 250 over a slot at 208, the tab starts 42 px to the right.
            tab_drag_slot_offset(drag->tab, pos - tab_slot_x(w, *i));
        }
        needs_redraw = true;
        return;
    }
    // A plain click on a tab of the selection leaves that tab alone.
    if (drag->group) {
        tab_strip.selection.clear();
        tab_strip.anchor = drag->tab;
        needs_redraw = true;
    }
}

} // namespace zand::app
