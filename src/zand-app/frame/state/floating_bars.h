#pragma once
// What the floating bars at the top right of the editor area record each
// frame for pointer handling: the error notice, the disk-conflict bar and
// the merge card, with their buttons. Main thread only.

#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// One painted notice box (36 high) and its action button (24 high).
struct NoticeLayout {
    render::Rect box;
    bool has_button = false;
    render::Rect button;
};

// 0 compare, 1 use the version on disk, 2 keep my changes.
struct ConflictBarButton {
    render::Rect rect;
    uint8_t kind = 0;
};

// Kinds as `merge_card_labels` reads them: 1 compare, 2 previous, 3 next,
// 4 accept (sub-kind 0 current, 1 incoming, 2 both), 5 mark as resolved.
struct MergeCardButton {
    render::Rect rect;
    uint8_t kind = 0;
    uint8_t sub_kind = 0;
};

struct FloatingBars {
    // The current error notice as painted; none without one.
    std::optional<NoticeLayout> notice;
    render::Rect disk_conflict_box;
    // Absent while the disk-conflict bar is not shown.
    std::optional<std::vector<ConflictBarButton>> disk_conflict_buttons;
    bool merge_card_shown = false;
    render::Rect merge_card_box;
    std::vector<MergeCardButton> merge_card_buttons;
};

// A merge-card button's label in the current language.
std::string merge_card_labels(uint8_t kind, uint8_t sub_kind);

} // namespace zand::app
