#pragma once
// What every painter of a history tab shares: its colours and how they are
// blended, its text sizes and the vertical placing of text, the decoration
// badges of a commit and the author avatar.

#include "zand-git/log.h"
#include "zand-render/canvas.h"
#include "zand-render/color.h"
#include "zand-render/geometry.h"
#include "zand-render/theme.h"
#include "zand-app/kit/theme_slot.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

class App;

// Theme colour `n` of the window's theme.
render::Color log_colour(const App& app, ThemeSlot n);
// `c` with its alpha multiplied by `a`.
render::Color at_alpha(render::Color c, float a);
// `c` over `below` by `c`'s alpha, opaque.
render::Color blend_over(render::Color c, render::Color below);

// Sizes: the UI size, the small size (UI size − 1, at least 8) and the row
// height (the window's line height).
float log_ui_size(const App& app);
float log_small_size(const App& app);
float log_row_height(const App& app);

// Baselines. UI text of `size` centred on the line y, or in a band;
// monospace text of `size` centred in a band; capitals centred on y.
float ui_line_baseline(const App& app, float y, float size);
float ui_band_baseline(const App& app, float top, float height, float size);
float mono_band_baseline(const App& app, float top, float height, float size);
float capital_baseline(const App& app, float y, float size);

// Round to nearest, halves away from zero.
inline float round_half_away(float v) {
    return v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f);
}

struct DecorationBadge {
    std::string label;
    render::Color background;
    render::Color foreground;
};
// The badges of a commit's decorations, in decoration order: a remote branch
// whose local branch decorates the same commit joins that badge
// ("main · origin").
std::vector<DecorationBadge> decoration_badges(const render::Theme& theme, std::span<const git::GitRef> refs);

// The colour pair (0–9) of an author e-mail: 1 for an empty one.
uint32_t avatar_colour_pair(std::string_view email);
// The first character of a name in upper case (full mapping: "ß" → "SS");
// empty for an empty name.
std::string avatar_letter(std::string_view name);
// The author disc of 14 px centred at (cx, cy) with the name's first letter.
void draw_author_avatar(App& app, render::Canvas& canvas, const git::GitLogCommit& commit,
                        const render::Rect& clip, float cx, float cy);

} // namespace zand::app
