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

} // namespace zand::preview
