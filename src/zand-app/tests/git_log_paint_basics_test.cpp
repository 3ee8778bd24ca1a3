// Badges and avatars of the history painters.

#include "zand-app/git/paint/paint_basics.h"
#include "zand-app/kit/theme_slot.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

using Kind = git::GitRef::Kind;

// Checks the badges built from a commit's refs, the avatar helpers, and the colour and rounding
// arithmetic by calling them directly, with no canvas. The theme made here gives each slot a red
// value of its index over 255, so a colour taken from the wrong slot fails its comparison. Colours
// are compared whole, alpha included.
render::Theme numbered_theme() {
    render::Theme theme;
    for (size_t i = 0; i < theme.colors.size(); ++i) theme.colors[i] = {float(i) / 255, 0, 0, 1};
    return theme;
}

git::GitRef ref(Kind kind, std::optional<std::string> name = std::nullopt) {
    return {kind, std::move(name)};
}

TEST(HistoryPaintBasics, BadgesJoinATrackedRemoteAndColourByKind) {
    const render::Theme theme = numbered_theme();
    auto slot = [&](ThemeSlot n, float alpha = 1) {
        render::Color c = theme.color(n);
        c.a = alpha;
        return c;
    };
    const std::vector<git::GitRef> refs = {ref(Kind::CurrentBranch, "main"), ref(Kind::RemoteBranch, "origin/main"),
                                           ref(Kind::RemoteBranch, "upstream/topic"), ref(Kind::Tag, "v1.0"),
                                           ref(Kind::LocalBranch, "topic"), ref(Kind::DetachedHead)};
    const std::vector<DecorationBadge> badges = decoration_badges(theme, refs);
    // Six refs give four badges: origin/main folds into main and upstream/topic into topic, and
    // the badges left keep the order of the refs.
    ASSERT_EQ(badges.size(), 4u);
    EXPECT_EQ(badges[0].label, "main \u00B7 origin");
    EXPECT_EQ(badges[0].background, slot(ThemeSlot::AccentStrong));
    EXPECT_EQ(badges[0].foreground, slot(ThemeSlot::TextOnAccent));
    // upstream/topic is dropped: a local topic decorates the commit too.
    EXPECT_EQ(badges[1].label, "v1.0");
    EXPECT_EQ(badges[1].background, slot(ThemeSlot::Warning, 0.16f));
    EXPECT_EQ(badges[2].label, "topic \u00B7 upstream");
    EXPECT_EQ(badges[2].background, slot(ThemeSlot::Accent, 0.16f));
    EXPECT_EQ(badges[2].foreground, slot(ThemeSlot::Accent));
    EXPECT_EQ(badges[3].label, "HEAD");

    // With no local branch of that name to join, the remote ref keeps its full name and a badge of
    // its own.
    const std::vector<DecorationBadge> remote_only =
        decoration_badges(theme, std::vector{ref(Kind::RemoteBranch, "origin/fix")});
    ASSERT_EQ(remote_only.size(), 1u);
    EXPECT_EQ(remote_only[0].label, "origin/fix");
    EXPECT_EQ(remote_only[0].background, slot(ThemeSlot::TextSecondary, 0.16f));
}

TEST(HistoryPaintBasics, AvatarColourAndLetter) {
    EXPECT_EQ(avatar_colour_pair(""), 1u);
    EXPECT_EQ(avatar_colour_pair("a"), 4u);
    EXPECT_EQ(avatar_letter(""), "");
    EXPECT_EQ(avatar_letter("ada"), "A");
    // Upper-casing can lengthen the text: one character in, two letters out.
    EXPECT_EQ(avatar_letter("\u00DFtefan"), "SS");
    EXPECT_EQ(avatar_letter("\u00E9mile"), "\u00C9");
    EXPECT_EQ(avatar_letter("\u5F20\u4E09"), "\u5F20");
}

TEST(HistoryPaintBasics, BlendAndRounding) {
    // Red is 1 * 0.25 + 0 * 0.75 and blue 0 * 0.25 + 1 * 0.75.
    const render::Color c = blend_over({1, 0, 0, 0.25f}, {0, 0, 1, 1});
    EXPECT_FLOAT_EQ(c.r, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 0.75f);
    EXPECT_EQ(c.a, 1);
    // The alpha is multiplied, not replaced: 0.5 * 0.5.
    EXPECT_EQ(at_alpha({1, 1, 1, 0.5f}, 0.5f).a, 0.25f);
    EXPECT_EQ(round_half_away(2.5f), 3);
    // Tells this apart from floor(x + 0.5), which would give -2.
    EXPECT_EQ(round_half_away(-2.5f), -3);
    EXPECT_EQ(round_half_away(2.4f), 2);
}

} // namespace
} // namespace zand::app
