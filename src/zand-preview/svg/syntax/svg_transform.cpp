/*
 * Combines and inverts affine matrices and folds the text of a transform list into one of them.
 * parse_transform_list turns each function into its own Transform and joins it to the running
 * result with Transform::then, whose operand order decides which function acts first.
 */
#include "zand-preview/svg/syntax/svg_transform.h"

#include "zand-preview/svg/syntax/svg_numbers.h"

#include <cmath>
#include <vector>

namespace zand::preview {

namespace {
constexpr float DEGREES = 0.017453292f;
}

Transform Transform::then(const Transform& B) const {
    const Transform& A = *this;
    return Transform{
        A.a * B.a + A.b * B.c, A.a * B.b + A.b * B.d,       A.c * B.a + A.d * B.c,
        A.c * B.b + A.d * B.d, A.e * B.a + A.f * B.c + B.e, A.e * B.b + A.f * B.d + B.f,
    };
}

std::optional<Transform> Transform::inverse() const {
    // Computed in double because the two products can nearly cancel, which would cost a float most
    // of its digits.
    double det = double(a) * d - double(b) * c;
    if (!(std::fabs(det) >= 1e-12)) return std::nullopt;
    double inv = 1.0 / det;
    return Transform{
        float(d * inv),
        float(-b * inv),
        float(-c * inv),
        float(a * inv),
        float((double(c) * f - double(d) * e) * inv),
        float((double(b) * e - double(a) * f) * inv),
    };
}

Transform parse_transform_list(std::string_view text) {
    Transform m;
    std::string_view rest = text;
    while (true) {
        size_t open = rest.find('(');
        if (open == std::string_view::npos) break;
        std::string_view name = svg_trim(rest.substr(0, open));
        // A comma separating two functions ends up in front of the second name and would keep it
        // from matching.
        while (!name.empty() && name.front() == ',')
            name.remove_prefix(1);
        name = svg_trim(name);
        size_t close = rest.find(')', open + 1);
        if (close == std::string_view::npos) break;
        std::vector<float> args = parse_number_list(rest.substr(open + 1, close - open - 1));
        size_t n = args.size();
        auto arg = [&](size_t i) { return i < n ? args[i] : 0.0f; };
        std::optional<Transform> t;
        if (name == "matrix") {
            if (n == 6) t = Transform{args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate") {
            if (n > 0) t = Transform::translate(arg(0), arg(1));
        } else if (name == "scale") {
            float sx = n == 0 ? 1.0f : args[0];
            float sy = n >= 2 ? args[1] : sx;
            t = Transform::scale(sx, sy);
        } else if (name == "rotate") {
            if (n > 0) {
                float angle = args[0] * DEGREES;
                float cs = std::cos(angle), sn = std::sin(angle);
                float cx = arg(1), cy = arg(2);
                // Rotates about (cx, cy) in one matrix. For 90° about (10, 0), e is 10 and f is
                // -10, which maps (10, 0) to itself.
                t = Transform{cs, sn, -sn, cs, cx - cx * cs + cy * sn, cy - cx * sn - cy * cs};
            }
        } else if (name == "skewX") {
            t = Transform{1, 0, std::tan(arg(0) * DEGREES), 1, 0, 0};
        } else if (name == "skewY") {
            t = Transform{1, std::tan(arg(0) * DEGREES), 0, 1, 0, 0};
        }
        // The newer function acts first on a point, so the rightmost one is innermost:
        // "translate(10) scale(2)" takes x = 1 to 2 and then to 12.
        if (t) m = t->then(m);
        rest = rest.substr(close + 1);
    }
    return m;
}

} // namespace zand::preview
