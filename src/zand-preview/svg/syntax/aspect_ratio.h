#pragma once
// preserveAspectRatio values.

#include <optional>
#include <string_view>

namespace zand::preview {

struct AspectRatio {
    float align_x = 0.5f; // 0 Min, 0.5 Mid, 1 Max
    float align_y = 0.5f;
    bool none = false;
    bool slice = false; // false: meet
    bool operator==(const AspectRatio&) const = default;
};

// Never fails: malformed parts fall back to Mid and meet; absent is empty.
AspectRatio parse_aspect_ratio(std::optional<std::string_view> value);

// Scales and offsets that place content of width × height into a box of
// box_width × box_height: stretched with none, else one scale (the larger
// for slice, the smaller for meet; a NaN scale is passed over) with the
// leftover space shared by the alignment.
struct BoxFit {
    float sx = 1, sy = 1, tx = 0, ty = 0;
};
BoxFit fit_to_box(const AspectRatio& ratio, float box_width, float box_height, float width, float height);

} // namespace zand::preview
