// Tooltips painted through the logging canvas with fixed advances (5 px a
// char at the small UI size 10) and the fake clock.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/find_bar.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/frame/paint/tooltips.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/change_popup_view.h"
#include "zand-app/git/changes.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-syntax/language.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

// The canvas is always this size. A test may give the layout a narrower window, so checks against
// the right edge use the layout's width and not W.
constexpr uint32_t W = 400, H = 300;
// Every character is this wide, so an expected width is the text's length times 5. Tests that use
// it count with size(), which counts bytes, so their lines must stay ASCII.
constexpr float CHAR = 5;

// A window for tooltip tests. hover() puts the pointer on a target and lets the clock run, paint()
// records one drawing of the tooltips, and card() and texts() read the result back out of that
// recording. They see nothing until paint() has run.
struct Tips : test::LoggedCanvasWindow {
    // The language is process-wide. It is read here before the constructor body switches to
    // English, and the destructor puts it back so that other tests find what they left.
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    explicit Tips(float window_width = W) : LoggedCanvasWindow(W, H, 11) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        // Only the layout's window narrows with the argument. Placement is measured against this
        // rectangle.
        app.layout.window = {0, 0, window_width, H};
    }
    ~Tips() { i18n::set_current_ui_language(saved_language); }

    // The target is set before the clock moves, so the advance counts as rest on that target. The
    // default of 500 ms is exactly the shortest rest that shows a card.
    void hover(PointerTarget target, std::chrono::milliseconds rested = 500ms) {
        app.set_pointer_target(target);
        shell.clock->advance(rested);
    }
    void paint() {
        // Each paint starts from an empty log, so an empty ops afterwards means that this paint
        // drew nothing, whatever an earlier one drew.
        ops.clear();
        draw_tooltips(app, *canvas);
    }
    // The card is recognised by its fill colour: the first fill in the popup background. No such
    // fill means that no card was painted.
    std::optional<Rect> card() const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == app.theme->color(ThemeSlot::PopupBackground))
                return op.rect;
        return std::nullopt;
    }
    // Texts come back in the order they were painted: the lines from the top down, then the
    // shortcut if there is one. The tests index into this order.
    std::vector<CanvasOp> texts() const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text) out.push_back(op);
        return out;
    }
    // "Open in Browser": 75 px of text, a card 95 × 26.
    void browser_button(const Rect& rect) {
        app.layout.link_button = rect;
        hover({PointerTargetKind::OpenInBrowserButton});
    }
};

} // namespace

// The limit is inclusive: 499 ms of rest shows nothing and 500 ms shows the card. Card and text
// must appear together or not at all.
TEST(Tooltips, ShowOnlyAfterHalfASecond) {
    struct Case {
        const char* name;
        std::chrono::milliseconds rested;
        bool start_in_future;
        bool shown;
    };
    const Case cases[] = {
        {"499 ms", 499ms, false, false},
        {"500 ms", 500ms, false, true},
        {"a start in the future", 900ms, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tips t;
        t.app.layout.link_button = {200, 100, 28, 28};
        t.hover({PointerTargetKind::OpenInBrowserButton}, c.rested);
        // This replaces the start that hover() led to, so it has to come after it. With the start
        // 1 ms ahead of now the elapsed time is negative, and the card must stay hidden although
        // the clock has moved 900 ms.
        if (c.start_in_future) t.app.frame.hover_since = shell::monotonic_now() + 1ms;
        t.paint();
        EXPECT_EQ(t.card().has_value(), c.shown);
        EXPECT_EQ(!t.texts().empty(), c.shown);
    }
}

TEST(Tooltips, PlacementKeepsTheCardInsideTheWindow) {
    struct Case {
        const char* name;
        float window_width;
        Rect anchor;
        // The exact rectangle expected, or nullopt where no card fits.
        std::optional<Rect> card;
    };
    // The card is centred on the anchor, 6 px below it: x is 210 − 47.5 = 162.5 and y is 120 + 6 =
    // 126. At y 280 it would end at 332, past 300, so it goes above: 280 − 6 − 26 = 248. Sideways
    // it keeps 4 px from the window's edges: −37.5 becomes 4, and 347.5 becomes 400 − 4 − 95 =
    // 301. A 60 px window leaves 60 − 8 = 52 px, and a 6 px one leaves no width.
    const Case cases[] = {
        {"centred below", W, {200, 100, 20, 20}, Rect{162.5f, 126, 95, 26}},
        {"above at the bottom edge", W, {200, 280, 20, 20}, Rect{162.5f, 248, 95, 26}},
        {"pushed to x 4 at the left edge", W, {0, 100, 20, 20}, Rect{4, 126, 95, 26}},
        {"4 px inside the right edge", W, {390, 100, 10, 20}, Rect{301, 126, 95, 26}},
        {"cut to the window less 8 px", 60, {20, 100, 20, 20}, Rect{4, 126, 52, 26}},
        {"no width in a window under 8 px", 6, {0, 100, 20, 20}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tips t(c.window_width);
        t.browser_button(c.anchor);
        t.paint();
        EXPECT_EQ(t.card(), c.card);
        if (!c.card) {
            // Without a card nothing else may be drawn either, so the whole log is checked and not
            // just the fill.
            EXPECT_TRUE(t.ops.empty());
            continue;
        }
        std::vector<CanvasOp> texts = t.texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "Open in Browser");
        // The text starts 10 px inside the card. In the 60 px window it would run from 14 to 89
        // while the card ends at 56, so there the clip has to cut it.
        EXPECT_EQ(texts[0].rect.x, c.card->x + 10);
        // The text never leaves the card.
        EXPECT_LE(texts[0].clip.x + texts[0].clip.width, c.card->x + c.card->width);
    }
}

TEST(Tooltips, TextsAndShortcutsByElement) {
    // The expected keys come from the binding table, so a changed default key doesn't break this
    // test. The result is dereferenced unchecked: each of these commands needs at least one
    // binding.
    const std::string previous_keys = binding_text(*first_binding(Command::GoToPreviousDifference));
    const std::string terminal_keys = binding_text(*first_binding(Command::ToggleTerminal));
    const std::string close_keys = binding_text(*first_binding(Command::CloseEditor));
    struct Case {
        const char* name;
        PointerTarget target;
        // The lines from the top down. An empty list means that no card is expected.
        std::vector<std::string> lines;
        std::optional<std::string> shortcut;
    };
    // The number after the kind picks the element and must match one recorded in the setup below.
    // For a tab, a third value of 1 means its close box. Button 4 of the change popup has no
    // record there, and the all-tabs button is given no rectangle, so both cases expect nothing.
    const Case cases[] = {
        {"a popup button with a binding",
         {PointerTargetKind::ChangePopupButton, 0},
         {"Previous change"},
         previous_keys},
        {"a popup button without one",
         {PointerTargetKind::ChangePopupButton, 3},
         {"Open in diff view"},
         std::nullopt},
        {"a merge-card button", {PointerTargetKind::ConflictAction, 2}, {"Previous conflict"}, previous_keys},
        {"the terminal item", {PointerTargetKind::StatusItem, 5}, {"Show terminal panel"}, terminal_keys},
        {"a tab", {PointerTargetKind::Tab, 0}, {"notes.py", "/srv/project"}, std::nullopt},
        {"a tab's close box", {PointerTargetKind::Tab, 0, 1}, {"Close"}, close_keys},
        {"an untitled tab", {PointerTargetKind::Tab, 1}, {}, std::nullopt},
        {"the all-tabs button while hidden", {PointerTargetKind::AllTabsButton}, {}, std::nullopt},
        {"a change popup button not painted", {PointerTargetKind::ChangePopupButton, 4}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tips t;
        App& app = t.app;
        // These records stand in for a painting of the controls: each holds a rectangle and the
        // number that the pointer target refers to.
        app.change_popup_view.buttons = {{{300, 40, 24, 24}, 0}, {{330, 40, 24, 24}, 3}};
        app.bars.merge_card_buttons = {{{300, 80, 24, 24}, 2, 0}};
        app.status_hits = {{{360, 270, 28, 20}, 5}};
        for (const char* path : {"/srv/project/notes.py", ""}) {
            app.documents.documents.push_back(
                editor::Document::new_document(++app.documents.last_id, platform::Rope("")));
            // The empty string stands for an untitled document: its path is left unset instead of
            // being set to an empty path.
            if (*path) app.documents.documents.back().path = path;
        }
        // Both tabs are recorded with a rectangle, so the untitled one shows no tooltip because it
        // has no file, not because it wasn't painted.
        app.tab_strip.records = {{{50, 10, 120, 26}, {150, 16, 14, 14}, 0}, {{170, 10, 120, 26}, {}, 1}};
        t.hover(c.target);
        t.paint();

        std::vector<CanvasOp> texts = t.texts();
        const std::optional<Rect> card = t.card();
        // The count is asserted before the texts are indexed below. It also catches a shortcut
        // painted where none is expected.
        ASSERT_EQ(texts.size(), c.lines.size() + (c.shortcut ? 1 : 0));
        if (c.lines.empty()) {
            EXPECT_FALSE(card);
            continue;
        }
        ASSERT_TRUE(card);
        // The widest line sets the card's width. For the tab, "/srv/project" is 12 × 5 = 60 px
        // against 40 px for "notes.py", so the card is 80 px wide with its padding.
        float widest = 0;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.lines[i]);
            // The first line strong, the rest dimmer, 18 px apart.
            EXPECT_EQ(texts[i].color, app.theme->color(i == 0 ? ThemeSlot::Text : ThemeSlot::TextDim));
            EXPECT_EQ(texts[i].rect.y, texts[0].rect.y + 18 * float(i));
            widest = std::max(widest, float(c.lines[i].size()) * CHAR);
        }
        // Each line takes 18 px, with 8 px of padding in all: 26 px for one line and 44 px for
        // two.
        EXPECT_EQ(card->height, float(c.lines.size()) * 18 + 8);
        if (c.shortcut) {
            const CanvasOp& keys = texts.back();
            EXPECT_EQ(keys.text, *c.shortcut);
            EXPECT_EQ(keys.color, app.theme->color(ThemeSlot::TextDim));
            // The shortcut shares the first line's row and ends at the right padding, 10 px from
            // the card's edge.
            EXPECT_EQ(keys.rect.y, texts[0].rect.y);
            EXPECT_EQ(keys.rect.x + keys.rect.width, card->x + card->width - 10);
            // At least 16 px separate label and keys, and 20 px are the padding of both sides.
            // "Previous change" with a four-character key would need 75 + 20 + 16 + 20 = 131 px.
            EXPECT_EQ(card->width, widest + float(c.shortcut->size()) * CHAR + 16 + 20);
        } else {
            // No room kept for a shortcut.
            EXPECT_EQ(card->width, widest + 20);
        }
    }
}

TEST(Tooltips, NoTabTooltipDuringATabDrag) {
    Tips t;
    t.app.documents.documents.push_back(editor::Document::new_document(1, platform::Rope("")));
    t.app.documents.documents.back().path = "/srv/project/notes.py";
    t.app.tab_strip.records = {{{50, 10, 120, 26}, {150, 16, 14, 14}, 0}};
    t.hover({PointerTargetKind::Tab, 0});
    t.paint();
    // The card has to show without a drag first. Otherwise the empty paints below would prove
    // nothing about the drag.
    ASSERT_TRUE(t.card());

    t.app.tab_strip.drag = TabDrag{true, 1, 10};
    // Neither the tab itself nor its close box may show a tooltip while the drag is on.
    for (uint64_t close_box : {0, 1}) {
        t.hover({PointerTargetKind::Tab, 0, close_box});
        t.paint();
        EXPECT_TRUE(t.ops.empty());
    }
}

// A tab names its file's folder as a path, even when that folder is the
// window's own: not relative to it, where it would say nothing.
TEST(Tooltips, ATabNamesItsFolderAsAPath) {
    Tips t;
    t.app.file_tree.emplace();
    // The tree's root is the first file's own folder, which is the case where a relative path
    // would come out empty. The second file lies one folder deeper and expects "/srv/project/src".
    t.app.file_tree->root = "/srv/project";
    for (const char* path : {"/srv/project/notes.py", "/srv/project/src/main.py"}) {
        SCOPED_TRACE(path);
        t.app.documents.documents.clear();
        t.app.documents.documents.push_back(editor::Document::new_document(1, platform::Rope("")));
        t.app.documents.documents.back().path = path;
        t.app.tab_strip.records = {{{50, 10, 120, 26}, {150, 16, 14, 14}, 0}};
        // Both passes hover the same target, so it is cleared in between. The second file's hover
        // then begins as a new one.
        t.app.set_pointer_target({});
        t.hover({PointerTargetKind::Tab, 0});
        t.paint();
        const std::vector<CanvasOp> texts = t.texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].text, std::filesystem::path(path).parent_path().string());
    }
}

// The text is kept from frame to frame, and built again once what its
// wording reads changes: the terminal panel's state, a tab's file.
TEST(Tooltips, KeptTextFollowsWhatItsWordingReads) {
    Tips t;
    t.app.status_hits = {{{360, 270, 28, 20}, 5}};
    t.hover({PointerTargetKind::StatusItem, 5});
    // Paints again without touching the pointer or the clock, so a changed result can come only
    // from the state changed in between. Returns an empty string when no text was painted.
    auto first_text = [&] {
        t.paint();
        std::vector<CanvasOp> texts = t.texts();
        return texts.empty() ? std::string() : texts[0].text;
    };
    EXPECT_EQ(first_text(), "Show terminal panel");
    t.app.terminal.visible = true;
    EXPECT_EQ(first_text(), "Hide terminal panel");

    t.app.documents.documents.push_back(editor::Document::new_document(1, platform::Rope("")));
    t.app.documents.documents.back().path = "/srv/project/notes.py";
    t.app.tab_strip.records = {{{50, 10, 120, 26}, {150, 16, 14, 14}, 0}};
    t.hover({PointerTargetKind::Tab, 0});
    EXPECT_EQ(first_text(), "notes.py");
    // The document, its id and its tab stay the same and only the path changes. A kept text that
    // was matched by tab or id alone would still say "notes.py" here.
    t.app.documents.documents.back().path = "/srv/project/renamed.py";
    EXPECT_EQ(first_text(), "renamed.py");
}

// A diff tab's controls as its painter recorded them: the label by kind,
// the folding button's by the view's fold state, at the painted rectangle;
// folded runs' rows have none.
TEST(Tooltips, DiffControlsByKind) {
    using K = DiffTabActionKind;
    const std::string previous_keys = binding_text(*first_binding(Command::GoToPreviousDifference));
    const std::string revert_keys = binding_text(*first_binding(Command::GitRevertChange));
    struct Case {
        const char* name;
        PointerTarget target;
        bool folded;
        std::optional<std::string> text;
        std::optional<std::string> shortcut;
    };
    // The first number in the target is the control's kind and the second is the change or folded
    // run it belongs to. {5, 3} therefore asks for the include box of change 3, and only change 0
    // has one recorded.
    const Case cases[] = {
        {"previous change", {PointerTargetKind::DiffControl, 0}, true, "Previous change", previous_keys},
        {"folding while folded", {PointerTargetKind::DiffControl, 2}, true, "Expand all unchanged regions", {}},
        {"folding while unfolded", {PointerTargetKind::DiffControl, 2}, false, "Collapse unchanged regions", {}},
        {"a folded run's row", {PointerTargetKind::DiffControl, 3, 1}, true, std::nullopt, {}},
        {"revert", {PointerTargetKind::DiffControl, 4, 0}, true, "Revert change (restore left side)", revert_keys},
        {"include", {PointerTargetKind::DiffControl, 5, 0}, true, "Include this change in the commit", {}},
        {"a change not painted", {PointerTargetKind::DiffControl, 5, 3}, true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tips t;
        auto snapshot = [](std::string_view text) {
            return editor::TextSnapshot::new_snapshot("side", text, std::nullopt, syntax::PLAIN_TEXT);
        };
        editor::DiffView view = editor::DiffView::new_view(snapshot("a\n"), snapshot("b\n"));
        // The same control gets its two labels from this flag alone: expand while folded, collapse
        // while not.
        view.fold_unchanged = c.folded;
        t.app.documents.put_named_document("diff", {std::move(view)});
        // The targets are recorded by hand, so their rectangles needn't fit the two one-line
        // sides. The folded run's row is among them, which shows that its missing tooltip comes
        // from its kind and not from a missing rectangle.
        t.app.diff_targets = {{{300, 40, 24, 24}, {K::PreviousChange, 0}}, {{330, 40, 24, 24}, {K::NextChange, 0}},
                              {{360, 40, 24, 24}, {K::ToggleFolding, 0}},  {{0, 100, 200, 18}, {K::ExpandRun, 1}},
                              {{50, 150, 20, 20}, {K::RevertHunk, 0}},     {{80, 150, 20, 20}, {K::ToggleHunkIncluded, 0}}};
        t.hover(c.target);
        t.paint();
        const std::vector<CanvasOp> texts = t.texts();
        if (!c.text) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), c.shortcut ? 2u : 1u);
        EXPECT_EQ(texts[0].text, *c.text);
        if (c.shortcut) { EXPECT_EQ(texts[1].text, *c.shortcut); }
    }
}

namespace {

// The command must have a binding, since the result is dereferenced without a check.
std::string keys_of(Command command) {
    return binding_text(*first_binding(command));
}

// The two states are separate: index is the staged one and worktree the unstaged one. nullopt
// means that the file has no change on that side.
git::GitStatusEntry status_entry(std::string path, std::optional<git::GitFileStatus> index,
                                 std::optional<git::GitFileStatus> worktree) {
    git::GitStatusEntry entry;
    entry.path = std::move(path);
    entry.index = index;
    entry.worktree = worktree;
    return entry;
}

// A window whose panels have painted their controls: the terminal panel's
// header, the sidebar with its search and commit views, the file tree's
// tools, in a linked worktree with two changes.
struct Panels : Tips {
    Panels() {
        using K = CommitPanelTargetKind;
        using S = git::GitFileStatus;
        app.layout.sidebar = {0, 0, 250, H};
        // The new-tab button is recorded like the other two, so the empty text expected for it
        // below doesn't come from a missing rectangle.
        app.terminal.hits = {{{300, 200, 26, 26}, uint64_t(TerminalStripKind::NewTerminal), 0},
                             {{330, 200, 26, 26}, uint64_t(TerminalStripKind::SwitchDock), 0},
                             {{360, 200, 26, 26}, uint64_t(TerminalStripKind::HidePanel), 0}};
        app.git.repository_root = "/srv/project";
        // The repository root matches the second entry, which makes this window a linked worktree
        // of the first. Setting the root to "/srv/main" makes it the main one, and the folder
        // label then has no tooltip.
        app.git.worktrees = {{"/srv/main", {}, false, false}, {"/srv/project", {}, false, false}};
        app.git.status = git::GitStatus{};
        app.git.status->head = {git::GitHead::Kind::Branch, "main"};
        // Staged and changed again; changed only in the work tree.
        app.git.status->entries = {status_entry("/srv/project/both.txt", S::Modified, S::Modified),
                                   status_entry("/srv/project/work.txt", std::nullopt, S::Modified)};
        // All the commit panel's controls share one rectangle because these tests look at the
        // texts and not at where the card stands. A row button needs its own record: row 0 has an
        // open button here and row 1 has none.
        const Rect r{100, 60, 24, 24};
        app.commit_panel.hits = {{r, commit_target(K::HistoryButton)},      {r, commit_target(K::ViewModeButton)},
                                 {r, commit_target(K::MoreButton)},         {r, commit_target(K::FileCheckbox, 0)},
                                 {r, commit_target(K::FileCheckbox, 1)},    {r, commit_target(K::OpenFileButton, 0)},
                                 {r, commit_target(K::RevertButton, 0)},    {r, commit_target(K::CommitOptionsButton)}};
        app.hits.tree_tools = {{{150, 10, 24, 24}, uint8_t(TreeTool::NewFile)},
                               {{176, 10, 24, 24}, uint8_t(TreeTool::RevealActive)}};
        app.hits.more_actions = Rect{202, 10, 24, 24};
        app.hits.sidebar_title = Rect{10, 10, 100, 24};
        // Row 0 is a file and row 1 a match in it. Search result targets name the row first and
        // then its button, where 0 replaces and 1 dismisses.
        app.search_panel.rows = {{SearchRowKind::File, 0, 0}, {SearchRowKind::Match, 0, 0}};
    }
    // The card's lines and its shortcut, or nothing when none shows.
    std::vector<std::string> shown(const PointerTarget& target) {
        // Every call lets the clock run again, so a Panels window can be asked about several
        // targets one after another.
        hover(target);
        paint();
        std::vector<std::string> out;
        for (const CanvasOp& op : texts())
            out.push_back(op.text);
        return out;
    }
};

std::string first_line(const std::string& tip) {
    // Without a tab character find() returns npos, and substr() then gives back the whole text.
    return tip.substr(0, tip.find('\t'));
}

// A tooltip's text as the card shows it: the label, then its key.
std::vector<std::string> card_texts(const std::string& tip) {
    // Label and key come joined by one tab character: "Label\tKey" becomes two entries, and a
    // label without a key becomes one.
    const size_t tab = tip.find('\t');
    if (tab == std::string::npos) return {tip};
    return {tip.substr(0, tab), tip.substr(tab + 1)};
}

} // namespace

TEST(Tooltips, PanelControlsSayWhatTheyDo) {
    using K = PointerTargetKind;
    using C = CommitPanelTargetKind;
    auto panel = [](C kind, uint64_t value = 0) { return PointerTarget::git_panel(commit_target(kind, value)); };
    // This window also keeps English set while the find bar's wording is read. It lives to the end
    // of the test, so the windows made inside the loop save and restore English.
    Panels probe;
    const std::vector<std::string> match_case = card_texts(find_bar_tooltip(probe.app, 1));
    // Only the label is kept, without any key, because the search panel's text is compared by its
    // first line alone.
    const std::string replace_all = first_line(find_bar_tooltip(probe.app, 9));
    struct Case {
        const char* name;
        PointerTarget target;
        std::vector<std::string> texts;
    };
    // An empty list means that no card may show, either because the control has no tooltip in this
    // state or because it wasn't painted. The change count is by file: both.txt is changed on two
    // sides but counts once, which gives 2.
    const Case cases[] = {
        {"the folder label of a linked worktree",
         {K::SidebarTitleButton},
         {"Worktree of “main” · /srv/project"}},
        {"the terminal's dock button", {K::TerminalStripItem, 4}, {"Dock to right"}},
        {"the terminal's hide button",
         {K::TerminalStripItem, 5},
         {"Hide terminal panel", keys_of(Command::ToggleTerminal)}},
        {"the terminal's new-tab button", {K::TerminalStripItem, 2}, {}},
        {"the files view button", {K::SidebarViewButton, 0}, {"Files", keys_of(Command::ShowExplorer)}},
        {"the search view button", {K::SidebarViewButton, 1}, {"Search", keys_of(Command::FindInFiles)}},
        {"the commit view button counts the changes",
         {K::SidebarViewButton, 2},
         {"Commit · Changes: 2", keys_of(Command::GitCommit)}},
        {"search again", {K::SearchPanelControl, 0}, {"Search again"}},
        {"clear the results", {K::SearchPanelControl, 1}, {"Clear search results"}},
        {"collapse the groups", {K::SearchPanelControl, 2}, {"Collapse all"}},
        {"the match-case toggle says what the find bar's says", {K::SearchPanelControl, 4}, match_case},
        {"replace all while the replace row is hidden", {K::SearchPanelControl, 7}, {}},
        {"the filter button", {K::SearchPanelControl, 8}, {"Filter files"}},
        {"a row's dismiss button", {K::SearchResultAction, 1, 1}, {"Remove from results"}},
        {"a row's replace button while replacing is off", {K::SearchResultAction, 1, 0}, {}},
        {"the history button", panel(C::HistoryButton), {"Git log", keys_of(Command::GitShowLog)}},
        {"the list/tree switch of a flat list", panel(C::ViewModeButton), {"Show as Tree"}},
        {"the header's other button", panel(C::MoreButton), {"More actions"}},
        {"the box of a file staged and changed again",
         panel(C::FileCheckbox, 0),
         {"Commits only the staged part; the rest stays in the working tree"}},
        {"the box of a file changed only in the work tree", panel(C::FileCheckbox, 1), {}},
        {"a row's open button", panel(C::OpenFileButton), {"Open file"}},
        {"a row's revert button", panel(C::RevertButton), {"Revert change"}},
        {"the commit menu's arrow", panel(C::CommitOptionsButton), {"More commit options"}},
        {"a row button not painted", panel(C::OpenFileButton, 1), {}},
        {"the tree's new-file tool", {K::TreeToolButton, 0}, {"New file"}},
        {"the tree's reveal tool", {K::TreeToolButton, 4}, {"Reveal active file"}},
        {"a tree tool not shown", {K::TreeToolButton, 2}, {}},
        {"the more-actions button", {K::MoreActionsButton}, {"More actions"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case keeps the state of one from reaching the next.
        Panels t;
        EXPECT_EQ(t.shown(c.target), c.texts);
    }

    // What the wording follows: the dock side, the filter band, the search
    // groups, the list's mode, replace mode, the main worktree.
    Panels t;
    // From here on one window is used and its changes add up. The checks for the replace buttons,
    // for example, work only after replace_shown has been set.
    t.app.settings.terminal.position = config::TerminalPosition::Right;
    EXPECT_EQ(t.shown({K::TerminalStripItem, 4}), std::vector<std::string>{"Dock to bottom"});
    t.app.search_panel.filters_shown = true;
    EXPECT_EQ(t.shown({K::SearchPanelControl, 8}), std::vector<std::string>{"Hide filters"});
    t.app.commit_panel.flat = false;
    EXPECT_EQ(t.shown(panel(C::ViewModeButton)), std::vector<std::string>{"Show as List"});
    t.app.search_panel.replace_shown = true;
    // The same button reads differently by row: on the file's row it replaces all its matches, on
    // a match's row just that one.
    EXPECT_EQ(t.shown({K::SearchResultAction, 0, 0}), std::vector<std::string>{"Replace all"});
    EXPECT_EQ(t.shown({K::SearchResultAction, 1, 0}), std::vector<std::string>{"Replace"});
    EXPECT_EQ(t.shown({K::SearchPanelControl, 7}).front(), replace_all);
    t.app.git.repository_root = "/srv/main";
    EXPECT_TRUE(t.shown({K::SidebarTitleButton}).empty()) << "the main worktree itself";
    // With no changes left the count disappears entirely instead of reading 0, while the key
    // stays.
    t.app.git.status->entries.clear();
    EXPECT_EQ(t.shown({K::SidebarViewButton, 2}),
              (std::vector<std::string>{"Commit", keys_of(Command::GitCommit)}));
}

// The commit button says what pressing it does now, with its key, or why
// it can't.
TEST(Tooltips, CommitButtonByRole) {
    using S = git::GitFileStatus;
    // The reason is formatted while a Tips window holds the language at English. That window is
    // gone when the lambda returns, and the language is restored with it.
    const std::string blocked = [] {
        Tips english;
        return i18n::format_message_current("git-commit-message-required");
    }();
    struct Case {
        const char* name;
        // Changes the prepared window for one case. It runs after the common setup, so it can
        // override the file, the head or the operation set there.
        std::function<void(App&)> set;
        std::vector<std::string> texts;
    };
    // A blocked button gives its reason and no key. The rebase case leaves the message empty and
    // is still not blocked, unlike a plain commit. The sync label appears only with no changes
    // left and a commit ahead of the upstream, and it has no key either.
    const Case cases[] = {
        {"no message yet", [](App&) {}, {blocked}},
        {"on a branch", [](App& a) { a.git_fields.commit_message.text = "x"; }, {"Commit to main", "Ctrl+Enter"}},
        {"detached",
         [](App& a) {
             a.git_fields.commit_message.text = "x";
             a.git.status->head = {git::GitHead::Kind::Detached, "1a2b3c4"};
         },
         {"Commit", "Ctrl+Enter"}},
        {"amending",
         [](App& a) {
             a.git_fields.commit_message.text = "x";
             a.commit_panel.amend = true;
         },
         {"Amend last commit", "Ctrl+Enter"}},
        {"during a merge",
         [](App& a) {
             a.git_fields.commit_message.text = "x";
             a.git.status->operation = git::GitOperation::Merge;
         },
         {"Complete Merge", "Ctrl+Enter"}},
        {"during a rebase", [](App& a) { a.git.status->operation = git::GitOperation::Rebase; },
         {"Continue Rebase", "Ctrl+Enter"}},
        {"nothing to commit, ahead of the upstream",
         [](App& a) {
             a.git.status->entries.clear();
             a.git.status->ahead = 1;
         },
         {"Sync with origin/main"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panels t;
        // One unstaged file replaces the two entries of Panels, so there is something to commit
        // unless a case clears the list.
        t.app.git.status->entries = {status_entry("/srv/project/work.txt", std::nullopt, S::Modified)};
        // The current branch is given an upstream here, whose name the sync label shows.
        t.app.git.branches = {{"main", "a", "origin/main", false, true}};
        c.set(t.app);
        const std::vector<std::string> texts =
            t.shown(PointerTarget::git_panel(commit_target(CommitPanelTargetKind::CommitButton)));
        EXPECT_EQ(texts, c.texts);
        // Below the button that the panel's layout places.
        const Rect button = t.app.commit_panel_layout(shell::monotonic_now()).commit_button;
        ASSERT_TRUE(t.card());
        // The card stands 6 px from the button on either side: below it, or above it where there
        // is no room below.
        EXPECT_TRUE(t.card()->y == button.y + button.height + 6 || t.card()->y + t.card()->height == button.y - 6);
    }
}

// A change mark's card stands 8 px left of the mark, level with its
// middle; a blame cell's names the line's commit.
TEST(Tooltips, ChangeMarksAndBlameCells) {
    Tips t;
    App& app = t.app;
    app.layout.editor_area = {0, 0, W, H};
    app.layout.gutter = {0, 0, 200, H};
    app.layout.text_area = {200, 0, W - 200, H};
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "line\n";
    app.documents.documents.push_back(editor::Document::new_document(++app.documents.last_id, platform::Rope(text)));
    app.documents.active = 0;
    editor::Document& doc = app.documents.documents.back();
    doc.path = "/srv/project/notes.txt";
    app.change_markers.hunks[doc.id] = git::ChangeHunks{
        {core::DiffHunk{2, 3, 2, 4}, core::DiffHunk{6, 8, 7, 7}, core::DiffHunk{10, 10, 11, 12}, core::DiffHunk{0, 1, 0, 0}},
        doc.version(), 0};
    const std::string expected[] = {"Modified · Lines 3–4", "Deleted 2 lines · After line 7", "Added · Line 12",
                                    "Deleted 1 line · Start of file"};
    for (uint64_t hunk = 0; hunk < 4; ++hunk) {
        SCOPED_TRACE(hunk);
        // A point of the mark.
        std::optional<ChangeOverviewHit> mark;
        // Searches the window's rightmost 20 px point by point until the hit test answers with
        // this hunk. That way the test doesn't depend on where exactly the mark is laid out. Both
        // loops stop once a mark is found.
        for (float y = 0; y < H && !mark; ++y)
            for (float x = W - 20; x < W && !mark; ++x)
                if (auto hit = change_overview_hit(app, x, y); hit && hit->hunk == hunk) {
                    mark = hit;
                    app.frame.pointer_x = x;
                    app.frame.pointer_y = y;
                }
        ASSERT_TRUE(mark);
        t.hover({PointerTargetKind::ChangeOverviewMark, hunk});
        t.paint();
        ASSERT_EQ(t.texts().size(), 1u);
        EXPECT_EQ(t.texts()[0].text, expected[hunk]);
        ASSERT_TRUE(t.card());
        // The card's right edge is what keeps the 8 px, so its width, which differs with the text,
        // doesn't change the gap.
        EXPECT_FLOAT_EQ(t.card()->x + t.card()->width, mark->rect.x - 8);
        EXPECT_FLOAT_EQ(t.card()->y + t.card()->height / 2, mark->rect.y + mark->rect.height / 2);
    }

    // Blame: the short id, the subject, the author and the date at the
    // author's own offset.
    git::BlameResult blamed;
    git::BlameCommit commit;
    commit.oid = "1a2b3c4d5e6f";
    commit.author = "Ada";
    commit.summary = "Fix the parser";
    commit.author_time = 1709543100; // 2024-03-04 09:05 UTC
    // The offset is in seconds and is added to the UTC time: 09:05 less one hour gives the 08:05
    // expected below.
    commit.author_tz = -3600;
    git::BlameCommit uncommitted;
    uncommitted.uncommitted = true;
    blamed.commits = {commit, uncommitted};
    blamed.lines = {0, 0, 0, 1};
    app.blame.shown.insert(doc.id);
    app.blame.results[doc.id] = BlameEntry{std::make_shared<const git::BlameResult>(blamed), {}, 0};
    const float row = app.fonts.editor_line_height;
    t.hover({PointerTargetKind::BlameAnnotation, 2});
    t.paint();
    ASSERT_EQ(t.texts().size(), 1u);
    EXPECT_EQ(t.texts()[0].text, "1a2b3c4 Fix the parser · Ada · 2024-03-04 08:05");
    ASSERT_TRUE(t.card());
    EXPECT_FLOAT_EQ(t.card()->y, 3 * row + 6) << "below the line's cell";
    t.hover({PointerTargetKind::BlameAnnotation, 3});
    t.paint();
    ASSERT_EQ(t.texts().size(), 1u);
    EXPECT_EQ(t.texts()[0].text, "Uncommitted changes");
    // Past the blamed lines: nothing.
    t.hover({PointerTargetKind::BlameAnnotation, 9});
    t.paint();
    EXPECT_TRUE(t.ops.empty());
}
