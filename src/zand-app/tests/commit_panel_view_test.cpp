// The commit panel's painting: its hit list (sticky rows first), the
// message box growing with its lines, the banners, the list's states and
// the rows' letters and colours.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_view_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/tests/commit_list_fixture.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-config/app_state.h"
#include "zand-editor/sticky_scroll.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zand::app {
namespace {

using render::CanvasOp;
using test::changed;
using test::repo_path;
using test::set_status;
using test::status_entry;
using git::GitFileStatus;
using K = CommitPanelTargetKind;

struct Panel : test::LoggedCanvasWindow {
    Panel() : LoggedCanvasWindow(800, 700, 13) {
        app.layout.sidebar = {0, 0, 300, 700};
        app.sidebar.view = SidebarView::Commit;
    }
    void paint() {
        ops.clear();
        app.draw_commit_panel(*canvas);
    }
    render::Color color(ThemeSlot slot) const { return app.theme->color(slot); }
    const CanvasOp* text(std::string_view s) const {
        auto it = std::find_if(ops.begin(), ops.end(),
                               [&](const CanvasOp& op) { return op.kind == CanvasOp::Kind::Text && op.text == s; });
        return it == ops.end() ? nullptr : &*it;
    }
    bool has_fill(const render::Color& c) const {
        return std::any_of(ops.begin(), ops.end(),
                           [&](const CanvasOp& op) { return op.kind == CanvasOp::Kind::Fill && op.color == c; });
    }
    std::vector<const CanvasOp*> texts_in(const render::Color& c) const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.color == c) out.push_back(&op);
        return out;
    }
};

TEST(CommitPanelView, StickyHitsComeFirstAndWin) {
    Panel p;
    p.app.commit_panel.flat = false;
    // G0, d0, d0/d1, d0/d1/d2, …: every folder also holds a file.
    std::vector<git::GitStatusEntry> entries;
    std::string folder;
    for (int i = 0; i < 12; ++i) {
        folder += (folder.empty() ? "" : "/") + std::string("d") + std::to_string(i);
        entries.push_back(changed(folder + "/f"));
    }
    set_status(p.app, entries);
    p.app.commit_panel.scroll = 24 * 8;
    p.paint();
    EXPECT_EQ(p.app.commit_panel.painted_generation, p.app.git.status_generation);

    const CommitPanelLayout layout = p.app.commit_panel_layout(shell::monotonic_now());
    const std::vector<CommitHit>& hits = p.app.commit_panel.hits;
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().target, commit_target(K::GroupCheckbox, 0)) << "the group's sticky box";
    EXPECT_EQ(hits[1].target, commit_target(K::StickyRow, 0, 0));
    // A point on the second sticky row, where a scrolled row also lies.
    const float x = 200, y = layout.change_list.y + 24 + 12;
    EXPECT_EQ(p.app.sidebar_target_at(x, y), PointerTarget::git_panel(commit_target(K::StickyRow, 1, 1)));
    // Below the sticky rows the scrolled rows take the point.
    const auto rows =
        commit_list_sticky_rows(*p.app.commit_list_build(), layout.change_list, p.app.commit_panel.scroll);
    const float below = rows.back().rect.y + 24 + 12;
    const auto under = p.app.sidebar_target_at(x, below);
    ASSERT_TRUE(under);
    EXPECT_NE(under->git_panel_target().kind, uint8_t(K::StickyRow));
    const size_t sticky_count =
        size_t(std::count_if(hits.begin(), hits.end(), [](const CommitHit& h) { return h.target.kind == uint8_t(K::StickyRow); }));
    EXPECT_EQ(sticky_count, rows.size());
    EXPECT_LE(rows.size(), 5u);
}

TEST(CommitPanelView, ATrailingLineFeedOpensALineAndAnimatesTheHeight) {
    Panel p;
    set_status(p.app, {changed("a")});
    TextField& field = p.app.git_fields.commit_message;
    field.text = "fix";
    field.caret = field.anchor = 3;
    p.app.focus = Focus::GitPanelField;
    p.paint();
    EXPECT_EQ(p.app.commit_panel.message_lines, 1u);
    EXPECT_FALSE(p.app.commit_panel.message_height);

    field.text = "fix\n";
    field.caret = field.anchor = 4;
    p.paint();
    EXPECT_EQ(p.app.commit_panel.message_lines, 2u);
    ASSERT_TRUE(p.app.commit_panel.message_height);
    EXPECT_TRUE(p.app.commit_panel.message_height->animation.running());
    EXPECT_FLOAT_EQ(p.app.commit_panel.message_height->start, 24) << "from the one-line box";
    EXPECT_EQ(p.app.git_fields.commit_message.painted.scroll, 0);
    // The caret's stop is on the new, empty line.
    ASSERT_FALSE(field.painted.stop_rows.empty());
    EXPECT_EQ(field.painted.stops.back().offset, 4u);
    EXPECT_EQ(field.painted.stop_rows.back(), 1u);
    EXPECT_TRUE(p.app.frame.ime_area);

    // A repaint without a change keeps the animation where it was.
    const Instant started = p.app.commit_panel.message_height->animation.start;
    p.paint();
    EXPECT_EQ(p.app.commit_panel.message_height->animation.start, started);
}

TEST(CommitPanelView, LongMessagesBreakBetweenCharsAndScrollToTheCaret) {
    Panel p;
    set_status(p.app, {changed("a")});
    TextField& field = p.app.git_fields.commit_message;
    // 6.5 px a char; the box is 284 − 2 × 5.5 wide: 42 chars a line.
    field.text = std::string(42 * 10, 'x');
    field.caret = field.anchor = field.text.size();
    p.app.focus = Focus::GitPanelField;
    p.paint();
    EXPECT_EQ(p.app.commit_panel.message_lines, 10u);
    p.app.commit_panel.message_height.reset();
    p.paint();
    // Eight lines fit: the caret's line 9 is kept in view.
    EXPECT_FLOAT_EQ(p.app.git_fields.commit_message.painted.scroll, 2 * 20);
}

TEST(CommitPanelView, MergeBannerWithAndWithoutConflicts) {
    Panel p;
    set_status(p.app, {status_entry("a.txt", GitFileStatus::Conflicted, GitFileStatus::Conflicted),
                       status_entry("b.txt", GitFileStatus::Conflicted, GitFileStatus::Conflicted)});
    p.app.git.status->operation = git::GitOperation::Merge;
    p.app.git.status->unresolved_conflicts = {repo_path("a.txt"), repo_path("b.txt")};
    p.paint();
    const render::Color conflict = p.color(ThemeSlot::GitConflict);
    render::Color tint = conflict;
    tint.a *= 0.12f;
    ASSERT_NE(p.text("Merge in progress · 2 files have conflicts"), nullptr);
    EXPECT_TRUE(p.has_fill(tint)) << "the banner is tinted with the conflict colour";
    EXPECT_EQ(p.text("Merge in progress · 2 files have conflicts")->rect.x, 8 + 26) << "after the warning icon";
    EXPECT_NE(p.text("Finish Merge"), nullptr);
    EXPECT_TRUE(std::any_of(p.app.commit_panel.hits.begin(), p.app.commit_panel.hits.end(), [](const CommitHit& h) {
        return h.target == commit_target(K::AbortOperationButton);
    }));

    p.app.git.status->unresolved_conflicts.clear();
    ++p.app.git.status_generation;
    p.paint();
    ASSERT_NE(p.text("Merge in progress · Conflicts resolved"), nullptr);
    EXPECT_EQ(p.text("Merge in progress · Conflicts resolved")->rect.x, 8 + 8);
    EXPECT_FALSE(p.has_fill(tint));
}

TEST(CommitPanelView, ListStates) {
    Panel p;
    p.paint();
    EXPECT_NE(p.text("Reading repository status…"), nullptr);

    // A first status that failed: every line in the warning colour, 18 px in.
    p.app.git.status_error = "fatal: not a git repository (or any of the parent directories): .git";
    p.paint();
    const auto lines = p.texts_in(p.color(ThemeSlot::Warning));
    ASSERT_GE(lines.size(), 2u) << "the long problem wraps";
    for (const CanvasOp* line : lines)
        EXPECT_EQ(line->rect.x, 16 + 18);
    EXPECT_EQ(lines.front()->text.rfind("fatal: not a git", 0), 0u);

    set_status(p.app, {});
    p.paint();
    EXPECT_NE(p.text("No Changes"), nullptr);
    EXPECT_NE(p.text("Commit"), nullptr);
}

TEST(CommitPanelView, CommitButtonLabels) {
    struct Case {
        const char* name;
        bool busy;
        bool amend;
        bool committed;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"plain", false, false, false, "Commit"},
        {"amend", false, true, false, "Amend Commit"},
        {"just committed", false, false, true, "Committed abc1234"},
        {"running", true, false, false, "Committing…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panel p;
        set_status(p.app, {changed("a")});
        p.app.commit_panel.busy = c.busy;
        p.app.commit_panel.amend = c.amend;
        if (c.committed)
            p.app.git_view.committed_oid = CommittedOid{"abc1234", shell::monotonic_now() + std::chrono::seconds(2)};
        p.paint();
        EXPECT_NE(p.text(c.label), nullptr);
    }
}

TEST(CommitPanelView, RowLettersAndColours) {
    Panel p;
    set_status(p.app, {status_entry("renamed.rs", GitFileStatus::Renamed, GitFileStatus::Modified),
                       status_entry("gone.rs", GitFileStatus::Deleted, std::nullopt),
                       status_entry("both.rs", GitFileStatus::Deleted, GitFileStatus::Conflicted),
                       changed("sub/dir/file.txt")});
    std::vector<git::GitStatusEntry> entries = p.app.git.status->entries;
    p.paint();
    auto letter_in = [&](std::string_view letter, ThemeSlot slot) {
        return std::any_of(p.ops.begin(), p.ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Text && op.text == letter && op.color == p.color(slot);
        });
    };
    EXPECT_TRUE(letter_in("M", ThemeSlot::GitModified));
    EXPECT_TRUE(letter_in("D", ThemeSlot::GitDeleted));
    EXPECT_TRUE(letter_in("!", ThemeSlot::GitConflict));
    ASSERT_NE(p.text("gone.rs"), nullptr);
    EXPECT_EQ(p.text("gone.rs")->color, p.color(ThemeSlot::TextSecondary));
    EXPECT_NE(p.text("Conflicts"), nullptr);
    EXPECT_NE(p.text("Changes"), nullptr);
    ASSERT_NE(p.text("sub/dir"), nullptr) << "the flat list's folder text";
    EXPECT_EQ(p.text("sub/dir")->color, p.color(ThemeSlot::TextDim));

    // Hovering a file row trades its letter for the two buttons.
    p.app.frame.hover_target = PointerTarget::git_panel(commit_target(K::FileRow, 3));
    p.paint();
    EXPECT_EQ(std::count_if(p.app.commit_panel.hits.begin(), p.app.commit_panel.hits.end(),
                            [](const CommitHit& h) {
                                return h.target == commit_target(K::OpenFileButton, 3) ||
                                       h.target == commit_target(K::RevertButton, 3);
                            }),
              2);
}

} // namespace
} // namespace zand::app

namespace zand::app {
namespace {

// A file row whose name runs `chars` chars (6.5 px each), hovered, with the
// label worked out as the frame's pre-pass does.
struct Labelled : Panel {
    explicit Labelled(size_t chars, float window_width = 800) {
        app.layout.window = {0, 0, window_width, 700};
        set_status(app, {changed(std::string(chars, 'n'))});
        paint();
        app.frame.hover_target = PointerTarget::git_panel(commit_target(K::FileRow, 0));
        app.overflow_label_prepass(canvas->fonts);
    }
    render::Rect list() const { return app.commit_panel_layout(shell::monotonic_now()).change_list; }
    // Where the row's content ends: the name after the check box and icon.
    float content_end(size_t chars) const { return list().x + 8 + 58 + 6.5f * float(chars); }
};

} // namespace

// A change whose name nears the badge box gets a label past the list's
// edge, the badge and action boxes moving out with it.
TEST(CommitPanelView, ACutChangeGetsALabelWithItsBadge) {
    using State = ChangeListLabel::State;
    const float R = Labelled(1).list().x + Labelled(1).list().width;
    size_t shown_at = 0;
    for (size_t chars = 20; chars < 40; ++chars) {
        SCOPED_TRACE(chars);
        Labelled p(chars);
        const ChangeListLabel& label = p.app.change_list_label;
        const float e = p.content_end(chars);
        if (!(e > R - 58)) {
            EXPECT_EQ(label.state, State::None) << "4 px or more before the badge box";
            continue;
        }
        ASSERT_NE(label.state, State::None);
        EXPECT_TRUE(label.has_controls);
        const float extra = e + 4 - (R - 54);
        EXPECT_FLOAT_EQ(label.badge.x, R - 54 + extra);
        EXPECT_FLOAT_EQ(label.action.x, R - 32 + extra);
        EXPECT_EQ(label.rect.x, R);
        EXPECT_EQ(label.rect.height, 22);
        if (label.state == State::Shown) {
            if (shown_at == 0) shown_at = chars;
            // The badge box from 46 to 26 px left of the label's end.
            EXPECT_FLOAT_EQ(label.rect.x + label.rect.width - label.badge.x, 46);
        } else {
            EXPECT_FALSE(label.rect.width > 0);
        }
    }
    EXPECT_NE(shown_at, 0u);

    // A very long name: the label stops 4 px before the window's edge.
    Labelled p(200);
    ASSERT_TRUE(p.app.change_list_label.shown());
    EXPECT_FLOAT_EQ(p.app.change_list_label.rect.x + p.app.change_list_label.rect.width, 800 - 4);
}

// The label is painted as the row's continuation, and its box belongs to
// the row: the pointer along it keeps the row hovered.
TEST(CommitPanelView, ALabelIsPaintedAndHoveredAsItsRow) {
    Labelled p(60);
    const ChangeListLabel label = p.app.change_list_label;
    ASSERT_TRUE(label.shown());
    p.paint();
    const std::string name(60, 'n');
    // The row draws the name whole and no letter (the badge is the label's).
    ASSERT_NE(p.text(name), nullptr);
    EXPECT_FLOAT_EQ(p.text(name)->clip.x + p.text(name)->clip.width, label.rect.x) << "cut at the list's edge only";
    EXPECT_EQ(p.text("M"), nullptr);
    const float x = label.rect.x + label.rect.width - 2, y = label.rect.y + 5;
    EXPECT_EQ(p.app.sidebar_target_at(x, y), PointerTarget::git_panel(commit_target(K::FileRow, 0)));

    p.ops.clear();
    p.app.draw_overflow_labels(*p.canvas);
    const CanvasOp* fill = nullptr;
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Fill && op.rect == label.rect &&
            op.color == p.color(ThemeSlot::HoverFill))
            fill = &op;
    ASSERT_NE(fill, nullptr) << "the row's hover fill";
    const CanvasOp* text = p.text(name);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->clip.x, label.rect.x) << "only what passes the list's edge";
    EXPECT_FLOAT_EQ(text->clip.x + text->clip.width, label.badge.x - 4);
    const CanvasOp* badge = p.text("M");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->color, p.color(ThemeSlot::GitModified));
    EXPECT_GE(badge->rect.x, label.badge.x);

    // Another target: the label goes, and the pointer over its place finds
    // nothing of the list.
    p.app.frame.hover_target = {};
    p.app.overflow_label_prepass(p.canvas->fonts);
    EXPECT_EQ(p.app.change_list_label.state, ChangeListLabel::State::None);
    p.paint();
    EXPECT_FALSE(p.app.sidebar_target_at(x, y));
}

// A folder's path label continues to 8 px past its end, with no boxes.
TEST(CommitPanelView, AFolderRowsLabelHasNoBoxes) {
    Panel p;
    p.app.layout.window = {0, 0, 800, 700};
    p.app.commit_panel.flat = false;
    set_status(p.app, {changed(std::string(50, 'd') + "/f")});
    p.paint();
    // Rows: the group, the folder, its file.
    p.app.frame.hover_target = PointerTarget::git_panel(commit_target(K::DirectoryRow, 1));
    p.app.overflow_label_prepass(p.canvas->fonts);
    const ChangeListLabel& label = p.app.change_list_label;
    ASSERT_TRUE(label.shown());
    EXPECT_FALSE(label.has_controls);
    const render::Rect list = p.app.commit_panel_layout(shell::monotonic_now()).change_list;
    EXPECT_FLOAT_EQ(label.rect.x + label.rect.width, list.x + 8 + 74 + 50 * 6.5f + 8);
}

} // namespace zand::app
