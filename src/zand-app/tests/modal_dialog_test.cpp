// The Git create form: its layout in windows of several sizes, and the card
// painted with fixed-advance fonts (5 px a char at the UI size 10), read
// back from the canvas's operation log.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/frame/paint/overlay_layer.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_form_target.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Color;
using render::Rect;

namespace {

// At 600 px wide the form's card is at its widest: 600 - 64 leaves 536, above the cap of 460 that
// the layout test pins down. A smaller W would change how much error text fits on a line.
constexpr uint32_t W = 600, H = 400;
constexpr float UI_SIZE = 10;

// Rectangles relative to the card's top-left corner.
Rect relative(const Rect& r, const Rect& card) {
    // Only the origin moves; width and height stay, so expected offsets hold wherever the card
    // lands in the window.
    return {r.x - card.x, r.y - card.y, r.width, r.height};
}

// A window with the create form open and focused, drawn to a canvas that logs its operations. A
// test changes the form or settings first, calls paint(), then queries the log; changes made after
// paint() do not show in it.
struct Form : test::LoggedCanvasWindow {
    Form() : LoggedCanvasWindow(W, H, UI_SIZE) {
        app.git_form.emplace();
        app.focus = Focus::GitCreateForm;
    }
    GitForm& form() { return *app.git_form; }
    // Works out the layout from the current kind and settings. Only a worktree form gets the
    // location row, and the check boxes depend on whether there are patterns to copy, so both must
    // be set before this runs.
    GitFormLayout layout() const {
        const GitForm& f = *app.git_form;
        return git_form_layout({0, 0, W, H}, f.kind == GitFormKind::NewWorktree,
                               git_form_option_rows(f.kind, !app.settings.git.worktree_copy.empty()));
    }
    // Clears the log first, so the queries below see one frame only. The returned layout is the
    // very one that was drawn, which lets tests compare logged rectangles with it exactly.
    GitFormLayout paint() {
        ops.clear();
        GitFormLayout l = layout();
        draw_modal_dialog(app, *canvas, l);
        return l;
    }
    const Color& slot(ThemeSlot n) const { return app.theme->color(n); }
    // Returns copies in paint order, which stay usable after the next paint, unlike the pointer
    // from text().
    std::vector<CanvasOp> texts() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text) out.push_back(op);
        return out;
    }
    std::vector<std::string> text_strings() const {
        std::vector<std::string> out;
        for (const CanvasOp& op : texts())
            out.push_back(op.text);
        return out;
    }
    // Finds the first text operation whose whole string equals t, or null, so "Create" does not
    // match "Creating…". The pointer leads into ops and dangles once paint() clears the log;
    // callers check it for null before reading it.
    const CanvasOp* text(std::string_view t) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == t) return &op;
        return nullptr;
    }
    // Counts by colour alone, wherever the stroke is. A test using it has to keep other elements
    // from stroking in the same colour.
    size_t strokes_in(ThemeSlot n) const {
        return size_t(std::count_if(ops.begin(), ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Stroke && op.color == slot(n);
        }));
    }
};

// Compares whole strings: the title "New Branch" does not count as the caption "Branch".
bool has(const std::vector<std::string>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

} // namespace

// Runs a table of windows through git_form_layout and checks the card in window coordinates and
// its contents relative to the card. The second half checks which options each kind of form
// offers.
TEST(GitFormLayout, CardRowsAndButtonsFollowTheWindowAndTheOptions) {
    // The card's x and y are in window coordinates, while option_ys and buttons_y count from the
    // card's top. That is why the low window at y 10 moves card_y but leaves the rows at the same
    // offsets.
    struct Case {
        const char* what;
        Rect window;
        bool location;
        std::vector<GitFormTarget> options;
        float card_x, card_y, card_width, field_width;
        std::vector<float> option_ys;
        float buttons_y, height;
    };
    // The card keeps 32 px free at each side: 300 - 64 = 236. Fields take 100 px less, 136, and
    // stop at 0. A third row moves the options down 34 px, from 126 to 160, and a second option
    // adds 24. The buttons sit 40 px below the last option and the card ends 52 px below their
    // top: 184 + 40 = 224, 224 + 52 = 276. The card's y matches 42% of the free height, rounded:
    // (600 - 218) * 0.42 = 160.44 gives 160. With no free height it stays at the window's top.
    const Case cases[] = {
        {"branch form, 300 px window",
         {0, 0, 300, 600},
         false,
         {GitFormTarget::CheckoutAfterCreate},
         32,
         160,
         236,
         136,
         {126},
         166,
         218},
        {"worktree form with two check boxes",
         {0, 0, 300, 600},
         true,
         {GitFormTarget::CopyIgnored, GitFormTarget::OpenInNewWindow},
         32,
         136,
         236,
         136,
         {160, 184},
         224,
         276},
        {"a 100 px window: nothing negative",
         {0, 0, 100, 600},
         false,
         {GitFormTarget::CheckoutAfterCreate},
         32,
         160,
         36,
         0,
         {126},
         166,
         218},
        {"a wide window caps the card",
         {0, 0, 1000, 600},
         true,
         {GitFormTarget::OpenInNewWindow},
         270,
         146,
         460,
         360,
         {160},
         200,
         252},
        {"a half pixel rounds away from zero",
         {0.5f, 0, 300, 600},
         false,
         {GitFormTarget::CheckoutAfterCreate},
         33,
         160,
         236,
         136,
         {126},
         166,
         218},
        {"a window lower than the card",
         {0, 10, 300, 100},
         false,
         {GitFormTarget::CheckoutAfterCreate},
         32,
         10,
         236,
         136,
         {126},
         166,
         218},
    };
    for (const Case& c : cases) {
        const GitFormLayout l = git_form_layout(c.window, c.location, c.options);
        const Rect& card = l.dialog;
        EXPECT_EQ(card.x, c.card_x) << c.what;
        EXPECT_EQ(card.width, c.card_width) << c.what;
        EXPECT_EQ(card.height, c.height) << c.what;
        EXPECT_EQ(card.y, c.card_y) << c.what;
        EXPECT_EQ(l.name.width, c.field_width) << c.what;
        // The third caption belongs to the location row.
        EXPECT_EQ(l.labels.size(), c.location ? 3u : 2u) << c.what;
        // Stops the test on a mismatch, because the loop below indexes both lists by the same i.
        ASSERT_EQ(l.options.size(), c.option_ys.size()) << c.what;
        for (size_t i = 0; i < c.option_ys.size(); ++i) {
            // The layout pairs each option with its rectangle in the order passed in, so a target
            // can be looked up by its place.
            EXPECT_EQ(l.options[i].first, c.options[i]) << c.what;
            EXPECT_EQ(relative(l.options[i].second, card).y, c.option_ys[i]) << c.what;
        }
        // Create 24 px from the right edge, Cancel 8 px left of it.
        const Rect create = relative(l.create, card), cancel = relative(l.cancel, card);
        EXPECT_EQ(create.y, c.buttons_y) << c.what;
        EXPECT_EQ(cancel.y, c.buttons_y) << c.what;
        // Margins of 24 px on both sides need a card of at least 48 px. The 100 px window gives
        // one of 36, where the right margin cannot be kept; the gap between the buttons still
        // holds there.
        if (card.width >= 48) {
            EXPECT_EQ(card.width - (create.x + create.width), 24) << c.what;
        }
        EXPECT_EQ(create.x - (cancel.x + cancel.width), 8) << c.what;
    }
    // The check boxes a form shows.
    using Rows = std::vector<GitFormTarget>;
    // Copies the span into a vector, since std::span has no equality operator for EXPECT_EQ to
    // use.
    auto rows = [](GitFormKind kind, bool patterns) {
        std::span<const GitFormTarget> r = git_form_option_rows(kind, patterns);
        return Rows(r.begin(), r.end());
    };
    EXPECT_EQ(rows(GitFormKind::NewBranch, true), Rows{GitFormTarget::CheckoutAfterCreate});
    EXPECT_EQ(rows(GitFormKind::BranchAtCommit, false), Rows{GitFormTarget::CheckoutAfterCreate});
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(rows(GitFormKind::NewWorktree, true),
              (Rows{GitFormTarget::CopyIgnored, GitFormTarget::OpenInNewWindow}));
    EXPECT_EQ(rows(GitFormKind::NewWorktree, false), Rows{GitFormTarget::OpenInNewWindow});
}

TEST(ModalDialog, RowsCaptionsAndCheckBoxesByKind) {
    // A branch form: two captions and the one check box.
    Form branch;
    // The kind is left at its default here, which the expected title shows to be a new branch.
    branch.paint();
    std::vector<std::string> t = branch.text_strings();
    EXPECT_TRUE(has(t, "New Branch"));
    EXPECT_TRUE(has(t, "Name"));
    EXPECT_TRUE(has(t, "Based On"));
    EXPECT_FALSE(has(t, "Location"));
    EXPECT_TRUE(has(t, "Check Out After Creating"));
    EXPECT_FALSE(has(t, "Open in New Window"));
    EXPECT_TRUE(has(t, "New branch name")) << "the placeholder";

    // A worktree form with patterns to copy: three captions, check boxes 6
    // and 7, the patterns after the label of 6.
    Form worktree;
    // Has to be set before paint(): a non-empty list is what brings in the copy option, and its
    // entries are painted joined by a comma and a space.
    worktree.app.settings.git.worktree_copy = {".env", "node_modules"};
    worktree.form().kind = GitFormKind::NewWorktree;
    const GitFormLayout l = worktree.paint();
    t = worktree.text_strings();
    EXPECT_TRUE(has(t, "New Worktree"));
    EXPECT_TRUE(has(t, "Branch"));
    EXPECT_TRUE(has(t, "Location"));
    EXPECT_TRUE(has(t, "Copy Ignored Files"));
    EXPECT_TRUE(has(t, "Open in New Window"));
    EXPECT_FALSE(has(t, "Check Out After Creating"));
    const CanvasOp* label = worktree.text("Copy Ignored Files");
    const CanvasOp* patterns = worktree.text(".env, node_modules");
    ASSERT_TRUE(label && patterns);
    // The patterns start 8 px after the label's measured end, so they move along if the label's
    // text changes.
    EXPECT_EQ(patterns->rect.x, label->rect.x + label->rect.width + 8);
    EXPECT_EQ(patterns->color, worktree.slot(ThemeSlot::TextDim));
    // Captions end at their cells' right edge.
    const CanvasOp* caption = worktree.text("Location");
    ASSERT_TRUE(caption);
    // Captions differ in length, so the right edges are compared, not the left ones. Index 2
    // exists only because this is a worktree form.
    EXPECT_EQ(caption->rect.x + caption->rect.width, l.labels[2].x + l.labels[2].width);

    // Without patterns the copy option is not offered.
    Form plain;
    plain.form().kind = GitFormKind::NewWorktree;
    plain.paint();
    EXPECT_FALSE(has(plain.text_strings(), "Copy Ignored Files"));
}

TEST(ModalDialog, CreateButtonLocationRowAndErrorLine) {
    // While creating, Create reads "Creating…" and looks disabled even when
    // hovered.
    {
        Form f;
        f.form().creating = true;
        // Hover is set together with creating to show that creating wins.
        f.form().hovered = GitFormTarget::Create;
        const GitFormLayout l = f.paint();
        const CanvasOp* creating = f.text("Creating…");
        ASSERT_TRUE(creating);
        EXPECT_EQ(creating->color, f.slot(ThemeSlot::TextDim));
        EXPECT_FALSE(f.text("Create"));
        // Matches both the button's exact rectangle and the colour, so a fill elsewhere in the
        // same colour does not count.
        const bool disabled_fill = std::any_of(f.ops.begin(), f.ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Fill && op.rect == l.create &&
                   op.color == f.slot(ThemeSlot::HoverFill);
        });
        EXPECT_TRUE(disabled_fill);
    }
    // The location row by what the view knows: nothing without a folder
    // for worktrees, else the folder for the name under the chosen one.
    struct Location {
        // One entry in shown per text operation: a row in two colours is painted as two separate
        // texts.
        const char* what;
        std::optional<std::string> chosen;
        std::string name;
        std::vector<std::pair<std::string, ThemeSlot>> shown; // text, theme colour
    };
    // A name of only spaces counts as no name: the row shows the folder with a trailing slash and
    // then a dim "branch-name" in place of the name.
    const Location locations[] = {
        {"no location yet", std::nullopt, "topic", {{"—", ThemeSlot::TextDim}}},
        {"a location and a name", "/srv/wt", "topic", {{"/srv/wt/topic", ThemeSlot::TextSecondary}}},
        {"a location, no name yet",
         "/srv/wt",
         "  ",
         {{"/srv/wt/", ThemeSlot::TextSecondary}, {"branch-name", ThemeSlot::TextDim}}},
    };
    // A fresh form per case, so no location or name carries over from the one before.
    for (const Location& c : locations) {
        Form f;
        f.form().kind = GitFormKind::NewWorktree;
        f.form().name.text = c.name;
        f.form().location = c.chosen;
        f.paint();
        for (const auto& [text, colour] : c.shown) {
            const CanvasOp* op = f.text(text);
            ASSERT_TRUE(op) << c.what << ": " << text;
            EXPECT_EQ(op->color, f.slot(colour)) << c.what;
        }
    }
    // A short error is one line centred on the button row; a long one keeps
    // its first line whole and elides the second in the middle. White space
    // runs become single spaces.
    {
        Form f;
        // The line break and the run of three spaces each shrink to one space, and the spaces at
        // both ends go, leaving "fatal: bad name".
        f.form().error = "  fatal:\n  bad   name ";
        const GitFormLayout l = f.paint();
        const CanvasOp* line = f.text("fatal: bad name");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->color, f.slot(ThemeSlot::Error));
        EXPECT_EQ(line->rect.x, l.dialog.x + 24);
        // The logged y of a text is its baseline, so the expected value comes from the button's
        // vertical middle and the small font size, not from a top edge.
        EXPECT_EQ(line->rect.y,
                  ui_text_baseline(f.app, l.cancel.y + l.cancel.height / 2, f.app.fonts.ui_font_size_small));
    }
    {
        Form f;
        // Forty numbered words, "word0" to "word39", make 270 characters with their spaces, more
        // than two lines of the card can hold. The numbers tell which part of the text survived.
        std::string error;
        for (int i = 0; i < 40; ++i)
            error += "word" + std::to_string(i) + " ";
        f.form().error = error;
        f.paint();
        std::vector<CanvasOp> lines;
        for (const CanvasOp& op : f.texts())
            if (op.color == f.slot(ThemeSlot::Error)) lines.push_back(op);
        // The error colour picks out the message's lines from the other texts. Both are indexed
        // below, so any other count ends the test here.
        ASSERT_EQ(lines.size(), 2u);
        // rfind from position 0 can only match at the very start, which makes it a prefix test.
        EXPECT_EQ(error.rfind(lines[0].text, 0), 0u) << "the first line is the text's start";
        EXPECT_EQ(lines[0].text.find("…"), std::string::npos);
        EXPECT_NE(lines[1].text.find("…"), std::string::npos);
        // Eliding in the middle keeps the tail, so the last word is still there, without the
        // trailing space of the input.
        EXPECT_TRUE(lines[1].text.ends_with("word39")) << lines[1].text;
        EXPECT_EQ(lines[1].rect.y - lines[0].rect.y, 16);
    }
}

// The focused target may name an element that this kind of form lacks. Then no ring may be
// painted, which the zero counts check.
TEST(ModalDialog, FocusRingOnlyAroundShownElements) {
    struct Case {
        const char* what;
        GitFormKind kind;
        GitFormTarget focused;
        size_t ring_strokes;
    };
    const Case cases[] = {
        {"Cancel", GitFormKind::NewBranch, GitFormTarget::Cancel, 1},
        {"the check box of a branch form", GitFormKind::NewBranch, GitFormTarget::CheckoutAfterCreate, 1},
        {"the location button of a branch form", GitFormKind::NewBranch, GitFormTarget::Location, 0},
        {"a check box the form does not show", GitFormKind::NewBranch, GitFormTarget::CopyIgnored, 0},
        {"the name field has its own frame", GitFormKind::NewBranch, GitFormTarget::Name, 0},
        {"the location button of a worktree form", GitFormKind::NewWorktree, GitFormTarget::Location, 1},
    };
    for (const Case& c : cases) {
        Form f;
        f.form().kind = c.kind;
        f.form().focused = c.focused;
        f.form().checkout_after_create = false; // a checked box fills in the accent
        f.paint();
        // Counts strokes in the accent colour over the whole frame, so a second ring anywhere
        // would fail the case too.
        EXPECT_EQ(f.strokes_in(ThemeSlot::Accent), c.ring_strokes) << c.what;
    }
}
