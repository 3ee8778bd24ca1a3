#pragma once
// The animated items of the status bar. Items never pop: one that comes in
// grows while its text fades in, one that goes fades its text and shrinks,
// a new width glides, a changed text cross-fades, and numbers are measured
// as if every digit were the widest so a counting position does not jitter.
// The states live from frame to frame keyed by the item's slot; painting
// reads them through `next_status_item` and never changes them.

#include "zand-app/kit/animation.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-editor/files/indentation.h"
#include "zand-platform/function_ref.h"
#include "zand-render/geometry.h"

namespace zand::render {
class Canvas;
}

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

// Every entrance, exit, width glide and text change of an item.
inline constexpr std::chrono::milliseconds STATUS_ITEM_TRANSITION{240};
// The hit id of the branch item, whose icon and chevron widen its box.
inline constexpr uint8_t STATUS_BRANCH_HIT_ID = 4;
inline constexpr float STATUS_BRANCH_EXTRA_WIDTH = 26;
// Space between two settled items, and the box's margin around its text.
inline constexpr float STATUS_ITEM_GAP = 18;
inline constexpr float STATUS_ITEM_PADDING = 5;
// Width changes smaller than this take effect at once.
inline constexpr float STATUS_WIDTH_SNAP = 0.5f;
// The share of a transition in which an old text fades out and, at the end
// of the eased course, a new one fades in.
inline constexpr float STATUS_TEXT_FADE_SHARE = 0.3f;

// One item as the status bar builds it for this frame; the text is borrowed
// for the call.
struct StatusItem {
    std::string_view text;
    uint8_t key = 0;         // which slot the item fills, its identity across frames
    uint8_t hit_id = NO_HIT; // the press target, NO_HIT when not clickable
};

// Every slot the status bar fills, 0 (branch) to 10 (update).
inline constexpr uint8_t STATUS_ITEM_SLOTS[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

enum class StatusItemPhase : uint8_t { Steady, Entering, Leaving };

// One slot's animations, kept from frame to frame.
struct StatusItemState {
    uint8_t slot = 0;
    uint8_t press_target = NO_HIT;

    StatusItemPhase phase = StatusItemPhase::Steady;
    Animation phase_animation;
    // The presence the entrance or exit started from (an item may turn back
    // midway).
    float presence_from = 0;

    std::string text;
    float text_width = 0;
    // The text before the last change, while it may still be fading out.
    // Kept as a string with a flag so that its buffer is reused by the next
    // change instead of being freed and allocated again.
    std::string previous_text;
    bool has_previous_text = false;
    float previous_text_width = 0;
    // The old text's alpha when the change started.
    float previous_text_alpha = 1;
    Animation change_animation;

    Animation width_animation;
    float start_width = 0; // for a leaving item: its width when it started to leave
    float width = 0;       // the target of the width animation
};

// What one item paints in this frame. The texts are views into the state
// list, which the walk does not change.
struct StatusItemFrame {
    std::string_view text;
    float text_width = 0;
    std::optional<std::string_view> previous_text;
    float previous_text_width = 0;
    float previous_text_alpha = 0;
    float text_alpha = 1;
    // The box width as painted, the entrance's growth and the exit's
    // shrinking included.
    float width = 0;
    // How much of the gap after the item it takes: 1 once settled.
    float presence = 1;
    uint8_t press_target = NO_HIT;
    uint8_t slot = 0;
};

// A position in a state list sorted by slot.
struct StatusItemCursor {
    std::span<const StatusItemState> states;
    size_t index = 0;
};

// The frame of the next state whose slot is in `slots`, skipping the
// others; none at the end.
std::optional<StatusItemFrame> next_status_item(StatusItemCursor& cursor, std::span<const uint8_t> slots,
                                                Instant now);

// Measures a text at the status bar's size.
using StatusTextMeasure = platform::FunctionRef<float(std::string_view)>;

// The widths of one item's text: its real width and the width of its box,
// in which every ASCII digit counts as the widest digit.
struct StatusItemWidths {
    float text = 0;
    float box = 0;
};

// The ten digits measured once per frame, to measure the items against.
class StatusItemMeasurer {
  public:
    explicit StatusItemMeasurer(StatusTextMeasure measure);
    StatusItemWidths widths(std::string_view text, uint8_t hit_id, StatusTextMeasure measure) const;
    // The widest digit, the smallest of the widest on a tie.
    char widest_digit() const { return m_widest_digit; }

  private:
    float m_digit_width[10] = {};
    char m_widest_digit = '0';
};

// One item placed in the row.
struct StatusItemPlacement {
    render::Rect box;       // the highlight and hit box, padding included
    render::Rect text_clip; // the box grown by 2 px left and right, within the row
    float text_x = 0;       // where the current text starts (right-aligned)
    float previous_text_x = 0;
    bool clickable = false; // settled, in a settled group, with a press target
};

enum class StatusTransitions : uint8_t { Off, On };

// The states of every item of the status bar, sorted by slot.
class StatusItems {
  public:
    // Brings the states of one group (its slots in `group_slots`) to this
    // frame's items; the states of other groups are left alone. With
    // transitions off every change takes effect at once.
    void update(std::span<const uint8_t> group_slots, std::span<const StatusItem> items,
                StatusTextMeasure measure, StatusTransitions transitions, Instant now);

    std::span<const StatusItemState> states() const { return m_states; }
    // Scratch of the painter, kept so that a warm frame allocates nothing.
    std::vector<StatusItemFrame> frames;
    std::vector<StatusItemPlacement> placements;

    StatusItemCursor cursor() const { return {m_states, 0}; }
    // Some item of the group is still moving, so another frame is needed.
    bool animating(std::span<const uint8_t> group_slots, Instant now) const;

  private:
    StatusItemState* find(uint8_t slot);
    void upkeep(std::span<const uint8_t> group_slots, Instant now);
    void change_text(StatusItemState& state, std::string_view text, float text_width,
                     StatusTransitions transitions, Instant now);

    std::vector<StatusItemState> m_states; // ascending slot, slots unique
};

// Lays the frames (ascending slots) out from `right_x` leftwards, highest
// slot first; appends one placement per frame in painting order and the hit
// rectangles of clickable items, and returns the left end of the group.
float place_status_items(std::span<const StatusItemFrame> frames, render::Rect row, float right_x,
                         float group_alpha, std::vector<StatusItemPlacement>& placements,
                         std::vector<HitRect>& hits);

// What the pointer and the menus single out among the items, by hit id.
struct StatusItemHighlight {
    uint8_t hovered = NO_HIT;
    uint8_t menu_open = NO_HIT;
};

// The size of a file as the status bar shows it: "1023 B", "2 KB", "1.0 MB".
std::string file_size_text(uint64_t bytes);

// The label of the indentation item: "Spaces: 4", or the tab-size label
// with the tab width.
std::string tab_size_label(editor::IndentKind kind, uint64_t indent_size, uint64_t tab_width);

} // namespace zand::app
