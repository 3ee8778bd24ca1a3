// The colours, sizes, text placing, badges and avatars the history painters
// share.

#include "zand-app/git/paint/paint_basics.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-git/log.h"
#include "zand-platform/unicode.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <algorithm>

namespace zand::app {

namespace {

constexpr float TINTED_BADGE_ALPHA = 0.16f;

constexpr float AVATAR_RADIUS = 7;
constexpr float AVATAR_LETTER_SCALE = 0.8f;

bool is_local(const git::GitRef& ref) {
    return ref.kind == git::GitRef::Kind::CurrentBranch || ref.kind == git::GitRef::Kind::LocalBranch;
}

} // namespace

// The index is clamped to the last slot, so a computed slot such as the avatar's cannot read past
// the theme's colours.
render::Color log_colour(const App& app, ThemeSlot n) {
    return app.theme->colors[std::min(size_t(n), render::THEME_SLOT_COUNT - 1)];
}

// Scales the colour's own alpha instead of replacing it: 0.5 at 0.16 becomes 0.08.
render::Color at_alpha(render::Color c, float a) {
    c.a *= a;
    return c;
}

// Treats `below` as opaque and returns an opaque colour. A channel of 1 with alpha 0.25 over 0
// gives 0.25.
render::Color blend_over(render::Color c, render::Color below) {
    return {below.r + (c.r - below.r) * c.a, below.g + (c.g - below.g) * c.a, below.b + (c.b - below.b) * c.a, 1};
}

float log_ui_size(const App& app) {
    return app.fonts.ui_font_size;
}

// One below the UI size but at least 8: 13 gives 12, and 8.5 gives 8.
float log_small_size(const App& app) {
    return std::max(app.fonts.ui_font_size - 1, 8.0f);
}

float log_row_height(const App& app) {
    return app.fonts.editor_line_height;
}

namespace {
// The interface font's metrics are used as those of ui_font_size, so another size scales them by
// this ratio. A size of 0 gives 1 instead of a division by zero.
float ui_scale(const App& app, float size) {
    return app.fonts.ui_font_size > 0 ? size / app.fonts.ui_font_size : 1;
}
} // namespace

// `y` is the line's middle, not its top. The baseline lies half the mean of x-height and capital
// height below it, a compromise between lower-case and capital text: heights 7 and 9 put it 4
// below. Rounding keeps it on a whole pixel.
float ui_line_baseline(const App& app, float y, float size) {
    const render::FontMetrics& m = app.ui_font_metrics;
    return round_half_away(y + (m.x_height + m.cap_height) * ui_scale(app, size) / 4);
}

float ui_band_baseline(const App& app, float top, float height, float size) {
    return ui_line_baseline(app, top + height / 2, size);
}

float mono_band_baseline(const App& app, float top, float height, float size) {
    const render::FontMetrics& m = app.editor_font_metrics;
    const float s = app.fonts.editor_font_size > 0 ? size / app.fonts.editor_font_size : 1;
    // Centres the box from ascent to descent in the band, then goes down by the ascent. Height 20
    // with ascent 11 and descent 3 leaves 3 above, so the baseline is at top + 14.
    return round_half_away(top + (height - (m.ascent + m.descent) * s) / 2 + m.ascent * s);
}

// Centres on the capital height alone, which suits the single upper-case letter of an avatar.
float capital_baseline(const App& app, float y, float size) {
    return round_half_away(y + app.ui_font_metrics.cap_height * ui_scale(app, size) / 2);
}

// Badges keep the order of `refs`. A remote branch whose local branch is on the same commit gets
// no badge of its own; the local one's label names the remote instead.
std::vector<DecorationBadge> decoration_badges(const render::Theme& theme, std::span<const git::GitRef> refs) {
    using Kind = git::GitRef::Kind;
    auto colour = [&](ThemeSlot n) { return theme.color(n); };
    auto name_of = [](const git::GitRef& ref) -> std::string_view {
        return ref.name ? std::string_view(*ref.name) : std::string_view();
    };
    auto local_named = [&](std::string_view name) {
        return std::ranges::any_of(refs, [&](const git::GitRef& r) { return is_local(r) && name_of(r) == name; });
    };

    std::vector<DecorationBadge> badges;
    for (const git::GitRef& ref : refs) {
        const std::string_view name = name_of(ref);
        switch (ref.kind) {
        case Kind::DetachedHead:
            badges.push_back({"HEAD", colour(ThemeSlot::AccentStrong), colour(ThemeSlot::TextOnAccent)});
            break;
        case Kind::RemoteBranch: {
            // The first slash ends the remote's name, and later ones belong to the branch:
            // "origin/feature/x" matches a local "feature/x". A name without a slash always keeps
            // its badge.
            const size_t slash = name.find('/');
            const std::string_view rest = slash == std::string_view::npos ? "" : name.substr(slash + 1);
            if (slash != std::string_view::npos && local_named(rest)) break;
            badges.push_back({std::string(name),
                              at_alpha(colour(ThemeSlot::TextSecondary), TINTED_BADGE_ALPHA),
                              colour(ThemeSlot::TextSecondary)});
            break;
        }
        case Kind::Tag:
            badges.push_back({std::string(name), at_alpha(colour(ThemeSlot::Warning), TINTED_BADGE_ALPHA),
                              colour(ThemeSlot::Warning)});
            break;
        case Kind::CurrentBranch:
        case Kind::LocalBranch: {
            std::string label(name);
            for (const git::GitRef& other : refs) {
                if (other.kind != Kind::RemoteBranch) continue;
                const std::string_view remote_name = name_of(other);
                const size_t slash = remote_name.find('/');
                if (slash != std::string_view::npos && remote_name.substr(slash + 1) == name) {
                    label += " \u00B7 ";
                    label += remote_name.substr(0, slash);
                    break;
                }
            }
            if (ref.kind == Kind::CurrentBranch)
                badges.push_back(
                    {std::move(label), colour(ThemeSlot::AccentStrong), colour(ThemeSlot::TextOnAccent)});
            else
                badges.push_back({std::move(label), at_alpha(colour(ThemeSlot::Accent), TINTED_BADGE_ALPHA),
                                  colour(ThemeSlot::Accent)});
            break;
        }
        }
    }
    return badges;
}

// The same address gives the same pair, from 0 to 9, in every run. The hash wraps around at 32
// bits, and "a" gives 177604 and so pair 4. Upper and lower case count as different.
uint32_t avatar_colour_pair(std::string_view email) {
    if (email.empty()) return 1;
    uint32_t h = 5381;
    // The bytes are read as unsigned, since a negative char would be sign-extended and change the
    // hash between platforms.
    for (unsigned char b : email) h = (h * 33) ^ b;
    return h % 10;
}

std::string avatar_letter(std::string_view name) {
    if (name.empty()) return {};
    size_t length = 1;
    // The first byte of a UTF-8 character tells its length, so the cut does not split a letter
    // such as "É", which takes two bytes.
    const unsigned char lead = static_cast<unsigned char>(name[0]);
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // A name that ends in the middle of a character is shorter than its first byte promises.
    length = std::min(length, name.size());
    return platform::to_upper(name.substr(0, length));
}

void draw_author_avatar(App& app, render::Canvas& canvas, const git::GitLogCommit& commit,
                        const render::Rect& clip, float cx, float cy) {
    const uint32_t pair = avatar_colour_pair(commit.email);
    const render::Rect disc{cx - AVATAR_RADIUS, cy - AVATAR_RADIUS, 2 * AVATAR_RADIUS, 2 * AVATAR_RADIUS};
    const float r = AVATAR_RADIUS;
    // The theme holds the avatar colours in pairs, the disc's and then the letter's: pair 4 uses
    // the slots 8 and 9 after BadgeFirst.
    canvas.fill_rect_in_clip(disc, log_colour(app, ThemeSlot::BadgeFirst + 2 * pair), {r, r, r, r}, clip);
    const std::string letter = avatar_letter(commit.author);
    // Without an author name the plain disc remains.
    if (letter.empty()) return;
    const float size = AVATAR_LETTER_SCALE * log_small_size(app);
    // Has to be measured at the size it is drawn in, as half of this width centres the letter on
    // `cx`.
    const float width = canvas.fonts.text_width(render::SLOT_INTERFACE, letter, size);
    canvas.draw_text(render::SLOT_INTERFACE, false, false, letter, size, cx - width / 2,
                     capital_baseline(app, cy, size), log_colour(app, ThemeSlot::BadgeFirst + 2 * pair + 1),
                     clip);
}

} // namespace zand::app
