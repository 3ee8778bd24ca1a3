#pragma once
// 2D affine transforms in the order of the SVG matrix function, and the
// parser of transform lists.

#include <optional>
#include <string_view>

namespace zand::preview {

// (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct Transform {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static constexpr Transform identity() { return {}; }
    static constexpr Transform scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static constexpr Transform translate(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }

    // This transform first, then `after`.
    Transform then(const Transform& after) const;
    float determinant() const { return a * d - b * c; }
    // None when the determinant is below 1e-12 in magnitude.
    std::optional<Transform> inverse() const;
    void apply(float x, float y, float& out_x, float& out_y) const {
        out_x = a * x + c * y + e;
        out_y = b * x + d * y + f;
    }
    bool operator==(const Transform&) const = default;
};

// Never fails: what is unusable is left out, nothing gives the identity.
Transform parse_transform_list(std::string_view text);

} // namespace zand::preview
