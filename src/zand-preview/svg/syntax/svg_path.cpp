/*
 * Turns the geometry attributes of SVG shape elements into lists of absolute segments.
 * shape_to_path picks a branch by element name: path text goes through parse_path_data, rect,
 * circle and ellipse share push_rounded_rect, and lines and point lists are pushed directly.
 * parse_path_data pulls numbers and flags through a PathDataReader, tracks the current point
 * itself and passes arcs to arc_to_cubics, which needs that point as its start. Malformed path
 * data is not an error: reading stops there and the segments made so far are kept, except that
 * data which does not start with a move gives none.
 */
#include "zand-preview/svg/syntax/svg_path.h"

#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <cmath>

namespace zand::preview {

using platform::XmlNode;

int PathSegment::point_count() const {
    switch (verb) {
    case PathVerb::MoveTo:
    case PathVerb::LineTo:
        return 1;
    case PathVerb::CubicTo:
        return 3;
    case PathVerb::QuadTo:
        return 2;
    case PathVerb::Close:
        return 0;
    }
    return 0;
}

// The root mean square of the two sides, so a square viewport gives its own side. For 300 by 400
// this is sqrt((90000 + 160000) / 2), about 353.6.
float ViewportSize::diagonal() const {
    return std::sqrt((width * width + height * height) / 2.0f);
}

// Appends one closed subpath, starting on the top edge and going right, down, left and up. The
// radii are used as given, so a caller must keep them within half the width and height or the
// edges run backwards.
void push_rounded_rect(PathData& out, float x, float y, float w, float h, float rx, float ry) {
    // One radius that is not positive makes the corners square. The negated comparison sends NaN
    // here too.
    if (!(rx > 0) || !(ry > 0)) {
        out.push_back(PathSegment::move_to(x, y));
        out.push_back(PathSegment::line_to(x + w, y));
        out.push_back(PathSegment::line_to(x + w, y + h));
        out.push_back(PathSegment::line_to(x, y + h));
        out.push_back(PathSegment::close());
        return;
    }
    // The control point distance, as a share of the radius, that makes a cubic follow a quarter
    // circle. It equals 4/3 · tan(90° / 4), the value arc_to_cubics gets for a 90° piece.
    constexpr float k = 0.5522848f;
    out.push_back(PathSegment::move_to(x + rx, y));
    out.push_back(PathSegment::line_to(x + w - rx, y));
    out.push_back(PathSegment::cubic_to(x + w - rx + k * rx, y, x + w, y + ry - k * ry, x + w, y + ry));
    out.push_back(PathSegment::line_to(x + w, y + h - ry));
    out.push_back(
        PathSegment::cubic_to(x + w, y + h - ry + k * ry, x + w - rx + k * rx, y + h, x + w - rx, y + h));
    out.push_back(PathSegment::line_to(x + rx, y + h));
    out.push_back(PathSegment::cubic_to(x + rx - k * rx, y + h, x, y + h - ry + k * ry, x, y + h - ry));
    out.push_back(PathSegment::line_to(x, y + ry));
    out.push_back(PathSegment::cubic_to(x, y + ry - k * ry, x + rx - k * rx, y, x + rx, y));
    out.push_back(PathSegment::close());
}

// Converts the endpoint form of the arc to a centre, a start angle and a signed sweep, then cuts
// that into pieces of about a quarter turn or less. It pushes no move, so `out` must already end
// at (x1, y1).
void arc_to_cubics(PathData& out, float x1, float y1, float rx, float ry, float rotation_degrees,
                   bool large_arc, bool sweep, float x2, float y2) {
    constexpr float EPSILON = 1e-9f;
    if (std::fabs(x1 - x2) < EPSILON && std::fabs(y1 - y2) < EPSILON) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // A flat ellipse has no curve to follow and would divide by zero below, so the arc becomes a
    // straight line.
    if (rx < EPSILON || ry < EPSILON) {
        out.push_back(PathSegment::line_to(x2, y2));
        return;
    }
    float phi = rotation_degrees * 0.017453292f;
    float cos_phi = std::cos(phi), sin_phi = std::sin(phi);
    // Half the chord, turned into the axes of the ellipse with the chord's midpoint as origin. The
    // start is then (x1p, y1p) and the end is its negative.
    float hx = (x1 - x2) / 2, hy = (y1 - y2) / 2;
    float x1p = cos_phi * hx + sin_phi * hy;
    float y1p = -sin_phi * hx + cos_phi * hy;
    float lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    // Above 1 the ellipse is too small to reach both ends, so both radii grow by the same factor
    // until it just does. With ends 20 apart and radii of 5, lambda is 100 / 25 = 4, the factor is
    // 2 and the radii become 10, half the chord.
    if (lambda > 1) {
        float s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    float denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // After the radii were scaled up the numerator is about zero and rounding can make it
    // negative; the max keeps the square root from giving NaN.
    float coefficient =
        denominator > 0 ? std::sqrt(std::max(0.0f, (rx * rx * ry * ry - denominator) / denominator)) : 0;
    // Two ellipses of this size pass through both ends, with centres on opposite sides of the
    // chord. The sign picks the one on which the two flags agree with the arc.
    if (large_arc == sweep) coefficient = -coefficient;
    float cxp = coefficient * rx * y1p / ry;
    float cyp = -coefficient * ry * x1p / rx;
    float cx = cos_phi * cxp - sin_phi * cyp + (x1 + x2) / 2;
    float cy = sin_phi * cxp + cos_phi * cyp + (y1 + y2) / 2;
    // The start (u) and the end (v) seen from the centre and divided by the radii, which puts both
    // on the unit circle, where plain angles can be measured.
    float ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    float vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    float u_len = std::sqrt(ux * ux + uy * uy);
    // Rounding can push the ratio just past 1, where acos gives NaN, hence the clamp. acos alone
    // covers 0 to 180°, so the sign of uy supplies the other half.
    float theta1 = std::acos(std::clamp(ux / u_len, -1.0f, 1.0f));
    if (uy < 0) theta1 = -theta1;
    float v_len = std::sqrt(vx * vx + vy * vy);
    float delta = std::acos(std::clamp((ux * vx + uy * vy) / (u_len * v_len), -1.0f, 1.0f));
    if (ux * vy - uy * vx < 0) delta = -delta;
    // The angle between u and v is at most half a turn either way, so a full turn is added or
    // taken when its direction disagrees with `sweep`. For example, -90° with sweep set becomes
    // 270°.
    if (sweep && delta < 0) delta += 6.2831855f;
    if (!sweep && delta > 0) delta -= 6.2831855f;
    // One piece per started quarter turn: 270° gives 3. The cap of 4 absorbs rounding just above a
    // full turn, and the comparison below turns zero or NaN into 1 before the cast to int.
    float pieces_f = std::ceil(std::fabs(delta) / 1.5707964f);
    int n = pieces_f >= 1 ? int(std::min(pieces_f, 4.0f)) : 1;
    float step = delta / float(n);
    // Scales the derivative at each end of a piece to its control point offset, so neighbouring
    // pieces share a tangent.
    float t = 4.0f / 3.0f * std::tan(step / 4);
    auto point = [&](float angle, float& px, float& py) {
        float ex = rx * std::cos(angle), ey = ry * std::sin(angle);
        px = cx + cos_phi * ex - sin_phi * ey;
        py = cy + sin_phi * ex + cos_phi * ey;
    };
    auto derivative = [&](float angle, float& dx, float& dy) {
        float ex = -rx * std::sin(angle), ey = ry * std::cos(angle);
        dx = cos_phi * ex - sin_phi * ey;
        dy = sin_phi * ex + cos_phi * ey;
    };
    for (int i = 0; i < n; ++i) {
        float a = theta1 + float(i) * step;
        float b = theta1 + float(i + 1) * step;
        float ax, ay, adx, ady, bx, by, bdx, bdy;
        point(a, ax, ay);
        derivative(a, adx, ady);
        point(b, bx, by);
        derivative(b, bdx, bdy);
        // The last piece ends on the given point itself, not on one computed by cosines, so
        // rounding leaves no gap before the next segment.
        if (i == n - 1) {
            bx = x2;
            by = y2;
        }
        out.push_back(PathSegment::cubic_to(ax + t * adx, ay + t * ady, bx - t * bdx, by - t * bdy, bx, by));
    }
}

namespace {

// A forward cursor over the path text. number and flag skip leading separators and, on failure,
// leave the cursor at the text they could not read. peek does no bounds check, so at_end must be
// tested first.
class PathDataReader {
  public:
    explicit PathDataReader(std::string_view text) : m_text(text) {}

    void skip_separators() {
        while (m_pos < m_text.size() && is_number_separator(m_text[m_pos]))
            ++m_pos;
    }
    bool at_end() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }
    void advance() { ++m_pos; }

    std::optional<float> number() {
        skip_separators();
        NumberToken token = scan_number_token(m_text.substr(m_pos));
        if (!token.value || !std::isfinite(*token.value)) return std::nullopt;
        m_pos += token.length;
        return token.value;
    }
    // Takes exactly one character, because flags may be written without separators: in "0110" the
    // flags are 0 and 1 and the next number is 10.
    std::optional<bool> flag() {
        skip_separators();
        if (at_end() || (peek() != '0' && peek() != '1')) return std::nullopt;
        bool value = peek() == '1';
        ++m_pos;
        return value;
    }

  private:
    std::string_view m_text;
    size_t m_pos = 0;
};

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// Each turn of the loop reads one command with one group of arguments. Its segment is pushed and
// the current point moved only once the whole group has been read, so a truncated group leaves no
// partial segment.
PathData parse_path_data(std::string_view d) {
    PathData out;
    PathDataReader reader(d);
    float cur_x = 0, cur_y = 0, start_x = 0, start_y = 0;
    bool started = false;
    char previous = 0;
    bool prev_cubic = false, prev_quad = false;
    float ctrl_x = 0, ctrl_y = 0; // the remembered control point
    while (true) {
        reader.skip_separators();
        if (reader.at_end()) break;
        char command;
        if (is_ascii_letter(reader.peek())) {
            command = reader.peek();
            reader.advance();
        } else {
            // A group without a letter repeats the previous command. Before the first command, or
            // after a close, which takes no arguments, there is nothing to repeat and the data
            // ends.
            if (previous == 0 || previous == 'Z' || previous == 'z') break;
            command = previous;
        }
        bool relative = command >= 'a' && command <= 'z';
        char upper = relative ? char(command - 'a' + 'A') : command;
        float base_x = relative ? cur_x : 0, base_y = relative ? cur_y : 0;
        bool failed = false;
        // After one failure the later calls read nothing. Their targets may stay unset, so each
        // case must test `failed` before using them.
        auto num = [&](float& out_value) {
            if (failed) return;
            std::optional<float> v = reader.number();
            if (!v)
                failed = true;
            else
                out_value = *v;
        };
        bool keep_cubic = false, keep_quad = false;
        bool closed_subpath = false;
        switch (upper) {
        case 'M': {
            float x = 0, y = 0;
            num(x);
            num(y);
            if (failed) break;
            cur_x = start_x = base_x + x;
            cur_y = start_y = base_y + y;
            out.push_back(PathSegment::move_to(cur_x, cur_y));
            started = true;
            break;
        }
        case 'L': {
            float x = 0, y = 0;
            num(x);
            num(y);
            if (failed) break;
            cur_x = base_x + x;
            cur_y = base_y + y;
            out.push_back(PathSegment::line_to(cur_x, cur_y));
            break;
        }
        case 'H': {
            float x = 0;
            num(x);
            if (failed) break;
            cur_x = base_x + x;
            out.push_back(PathSegment::line_to(cur_x, cur_y));
            break;
        }
        case 'V': {
            float y = 0;
            num(y);
            if (failed) break;
            cur_y = base_y + y;
            out.push_back(PathSegment::line_to(cur_x, cur_y));
            break;
        }
        case 'C': {
            float v[6];
            for (float& x : v)
                num(x);
            if (failed) break;
            ctrl_x = base_x + v[2];
            ctrl_y = base_y + v[3];
            cur_x = base_x + v[4];
            cur_y = base_y + v[5];
            out.push_back(PathSegment::cubic_to(base_x + v[0], base_y + v[1], ctrl_x, ctrl_y, cur_x, cur_y));
            keep_cubic = true;
            break;
        }
        case 'S': {
            float v[4];
            for (float& x : v)
                num(x);
            if (failed) break;
            // The first control point mirrors the previous cubic's second one through the current
            // point: with the current point (10, 0) and control (8, 3) it is (12, -3). This must
            // be computed before ctrl and cur are overwritten.
            float x1 = prev_cubic ? 2 * cur_x - ctrl_x : cur_x;
            float y1 = prev_cubic ? 2 * cur_y - ctrl_y : cur_y;
            ctrl_x = base_x + v[0];
            ctrl_y = base_y + v[1];
            cur_x = base_x + v[2];
            cur_y = base_y + v[3];
            out.push_back(PathSegment::cubic_to(x1, y1, ctrl_x, ctrl_y, cur_x, cur_y));
            keep_cubic = true;
            break;
        }
        case 'Q': {
            float v[4];
            for (float& x : v)
                num(x);
            if (failed) break;
            ctrl_x = base_x + v[0];
            ctrl_y = base_y + v[1];
            cur_x = base_x + v[2];
            cur_y = base_y + v[3];
            out.push_back(PathSegment::quad_to(ctrl_x, ctrl_y, cur_x, cur_y));
            keep_quad = true;
            break;
        }
        case 'T': {
            float v[2];
            for (float& x : v)
                num(x);
            if (failed) break;
            // The mirrored point is stored as the new control point, so a chain of T commands
            // keeps mirroring its own result.
            ctrl_x = prev_quad ? 2 * cur_x - ctrl_x : cur_x;
            ctrl_y = prev_quad ? 2 * cur_y - ctrl_y : cur_y;
            cur_x = base_x + v[0];
            cur_y = base_y + v[1];
            out.push_back(PathSegment::quad_to(ctrl_x, ctrl_y, cur_x, cur_y));
            keep_quad = true;
            break;
        }
        case 'A': {
            float rx = 0, ry = 0, rotation = 0, x = 0, y = 0;
            num(rx);
            num(ry);
            num(rotation);
            std::optional<bool> large = failed ? std::nullopt : reader.flag();
            std::optional<bool> sweep = large ? reader.flag() : std::nullopt;
            // Covers a failure in either flag or in the numbers before them, so both flags hold a
            // value when they are dereferenced below.
            if (!sweep) failed = true;
            num(x);
            num(y);
            if (failed) break;
            float end_x = base_x + x, end_y = base_y + y;
            arc_to_cubics(out, cur_x, cur_y, rx, ry, rotation, *large, *sweep, end_x, end_y);
            // The current point moves to the end even when arc_to_cubics pushed nothing for equal
            // ends.
            cur_x = end_x;
            cur_y = end_y;
            break;
        }
        case 'Z':
            if (started) {
                out.push_back(PathSegment::close());
                cur_x = start_x;
                cur_y = start_y;
                closed_subpath = true;
            }
            break;
        default:
            return out; // an unknown letter ends the data
        }
        if (failed) break;
        // The remembered control point counts only for the very next command. After C, L, S the S
        // finds prev_cubic false and starts from the current point.
        prev_cubic = keep_cubic;
        prev_quad = keep_quad;
        // Further pairs after a move are lines: "M0 0 10 0" gives a move to (0, 0) and a line to
        // (10, 0).
        if (upper == 'M') {
            previous = relative ? 'l' : 'L';
        } else {
            previous = command;
        }
        // `started` is not reset once set, so this catches only data whose first command is not a
        // move, a leading Z included.
        if (upper != 'M' && !closed_subpath && !started) {
            out.clear();
            break;
        }
    }
    return out;
}

// Percentages refer to the viewport width for horizontal values, the height for vertical ones and
// the diagonal for a circle's radius. The local `length` gives none for both an absent and an
// invalid attribute, so each branch chooses the default.
std::optional<PathData> shape_to_path(XmlNode element, ViewportSize viewport) {
    std::string_view name = element.local_name();
    float vw = viewport.width, vh = viewport.height;
    auto length = [&](std::string_view attr, float reference) -> std::optional<float> {
        std::optional<std::string_view> value = element.attribute(attr);
        if (!value) return std::nullopt;
        return parse_length(*value, reference);
    };
    PathData out;
    if (name == "path") {
        std::optional<std::string_view> d = element.attribute("d");
        if (!d) return std::nullopt;
        out = parse_path_data(*d);
    } else if (name == "rect") {
        float x = length("x", vw).value_or(0), y = length("y", vh).value_or(0);
        std::optional<float> w = length("width", vw), h = length("height", vh);
        if (!w || !h || !(*w > 0) || !(*h > 0)) return std::nullopt;
        std::optional<float> rx = length("rx", vw), ry = length("ry", vh);
        // A negative radius counts as absent, and an absent one copies the other. The limit to
        // half a side comes last: rx="5" alone on an 8 by 20 rect gives 5 and 5, then 4 and 5.
        if (rx && !(*rx >= 0)) rx.reset();
        if (ry && !(*ry >= 0)) ry.reset();
        float r_x = rx ? *rx : ry ? *ry : 0;
        float r_y = ry ? *ry : rx ? *rx : 0;
        // GCC 12 under TSan takes rx and ry, read only when present, for uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
        r_x = std::min(r_x, *w / 2);
        r_y = std::min(r_y, *h / 2);
#pragma GCC diagnostic pop
        push_rounded_rect(out, x, y, *w, *h, r_x, r_y);
    } else if (name == "circle") {
        std::optional<float> r = length("r", viewport.diagonal());
        if (!r || !(*r > 0)) return std::nullopt;
        float cx = length("cx", vw).value_or(0), cy = length("cy", vh).value_or(0);
        // Radii of half the box reduce the straight edges to zero length and leave four quarter
        // curves.
        push_rounded_rect(out, cx - *r, cy - *r, 2 * *r, 2 * *r, *r, *r);
    } else if (name == "ellipse") {
        std::optional<float> rx = length("rx", vw), ry = length("ry", vh);
        if (!rx && !ry) return std::nullopt;
        // As in rect, a missing radius copies the other, but a negative one is not treated as
        // missing: it drops the ellipse.
        float r_x = rx ? *rx : *ry;
        float r_y = ry ? *ry : *rx;
        if (!(r_x > 0) || !(r_y > 0)) return std::nullopt;
        float cx = length("cx", vw).value_or(0), cy = length("cy", vh).value_or(0);
        push_rounded_rect(out, cx - r_x, cy - r_y, 2 * r_x, 2 * r_y, r_x, r_y);
    } else if (name == "line") {
        out.push_back(PathSegment::move_to(length("x1", vw).value_or(0), length("y1", vh).value_or(0)));
        out.push_back(PathSegment::line_to(length("x2", vw).value_or(0), length("y2", vh).value_or(0)));
    } else if (name == "polyline" || name == "polygon") {
        std::optional<std::string_view> points = element.attribute("points");
        if (!points) return std::nullopt;
        std::vector<float> numbers = parse_number_list(*points);
        // A last number without a partner is ignored: "0,0 10,0 5" gives two points.
        for (size_t i = 0; i + 1 < numbers.size(); i += 2)
            out.push_back(i == 0 ? PathSegment::move_to(numbers[i], numbers[i + 1])
                                 : PathSegment::line_to(numbers[i], numbers[i + 1]));
        if (!out.empty() && name == "polygon") out.push_back(PathSegment::close());
    } else {
        return std::nullopt;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

} // namespace zand::preview
