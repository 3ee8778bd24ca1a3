// Tooltips painted through the logging canvas with fixed advances (5 px a
// char at the small UI size 10) and the fake clock.

#include "zand-app/app/app.h"
#include "zand-app/input/commands.h"
#include "zand-app/input/key_bindings.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/view/tooltips.h"
#include "zand-i18n/ui_language.h"
#include "zand-syntax/language.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr uint32_t W = 400, H = 300;
constexpr float CHAR = 5;
constexpr CommandId PREVIOUS_DIFFERENCE = 136;
constexpr CommandId CLOSE_TAB = 17;

struct Tips : test::LoggedCanvasWindow {
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    explicit Tips(float window_width = W) : LoggedCanvasWindow(W, H, 11) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.layout.window = {0, 0, window_width, H};
    }
    ~Tips() { i18n::set_current_ui_language(saved_language); }

    void hover(PointerTarget target, std::chrono::milliseconds rested = 500ms) {
        app.set_pointer_target(target);
        shell.clock->advance(rested);
    }
    void paint() {
        ops.clear();
        draw_tooltips(app, *canvas);
    }
    std::optional<Rect> card() const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == app.theme->colors[3]) return op.rect;
        return std::nullopt;
    }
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
        std::optional<Rect> card;
    };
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
            EXPECT_TRUE(t.ops.empty());
            continue;
        }
        std::vector<CanvasOp> texts = t.texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "Open in Browser");
        EXPECT_EQ(texts[0].rect.x, c.card->x + 10);
        // The text never leaves the card.
        EXPECT_LE(texts[0].clip.x + texts[0].clip.width, c.card->x + c.card->width);
    }
}

TEST(Tooltips, TextsAndShortcutsByElement) {
    const std::string previous_keys = binding_text(*first_binding(PREVIOUS_DIFFERENCE));
    const std::string terminal_keys = binding_text(*first_binding(cmd::TOGGLE_TERMINAL));
    const std::string close_keys = binding_text(*first_binding(CLOSE_TAB));
    struct Case {
        const char* name;
        PointerTarget target;
        std::vector<std::string> lines;
        std::optional<std::string> shortcut;
    };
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
        app.change_popup_view.buttons = {{{300, 40, 24, 24}, 0}, {{330, 40, 24, 24}, 3}};
        app.bars.merge_card_buttons = {{{300, 80, 24, 24}, 2, 0}};
        app.status_hits = {{{360, 270, 28, 20}, 5}};
        for (const char* path : {"/srv/project/notes.py", ""}) {
            app.documents.documents.push_back(
                editor::Document::new_document(++app.documents.last_id, platform::Rope("")));
            if (*path) app.documents.documents.back().path = path;
        }
        app.tab_strip.records = {{{50, 10, 120, 26}, {150, 16, 14, 14}, 0}, {{170, 10, 120, 26}, {}, 1}};
        t.hover(c.target);
        t.paint();

        std::vector<CanvasOp> texts = t.texts();
        const std::optional<Rect> card = t.card();
        ASSERT_EQ(texts.size(), c.lines.size() + (c.shortcut ? 1 : 0));
        if (c.lines.empty()) {
            EXPECT_FALSE(card);
            continue;
        }
        ASSERT_TRUE(card);
        float widest = 0;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.lines[i]);
            // The first line strong, the rest dimmer, 18 px apart.
            EXPECT_EQ(texts[i].color, app.theme->colors[i == 0 ? 12 : 14]);
            EXPECT_EQ(texts[i].rect.y, texts[0].rect.y + 18 * float(i));
            widest = std::max(widest, float(c.lines[i].size()) * CHAR);
        }
        EXPECT_EQ(card->height, float(c.lines.size()) * 18 + 8);
        if (c.shortcut) {
            const CanvasOp& keys = texts.back();
            EXPECT_EQ(keys.text, *c.shortcut);
            EXPECT_EQ(keys.color, app.theme->colors[14]);
            EXPECT_EQ(keys.rect.y, texts[0].rect.y);
            EXPECT_EQ(keys.rect.x + keys.rect.width, card->x + card->width - 10);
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
    ASSERT_TRUE(t.card());

    t.app.tab_strip.drag = TabDrag{true, 1, 10};
    for (uint64_t close_box : {0, 1}) {
        t.hover({PointerTargetKind::Tab, 0, close_box});
        t.paint();
        EXPECT_TRUE(t.ops.empty());
    }
}

// The text is kept from frame to frame, and built again once what its
// wording reads changes: the terminal panel's state, a tab's file.
TEST(Tooltips, KeptTextFollowsWhatItsWordingReads) {
    Tips t;
    t.app.status_hits = {{{360, 270, 28, 20}, 5}};
    t.hover({PointerTargetKind::StatusItem, 5});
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
    t.app.documents.documents.back().path = "/srv/project/renamed.py";
    EXPECT_EQ(first_text(), "renamed.py");
}

// A diff tab's controls as its painter recorded them: the label by kind,
// the folding button's by the view's fold state, at the painted rectangle;
// folded runs' rows have none.
TEST(Tooltips, DiffControlsByKind) {
    using K = DiffTabActionKind;
    const std::string previous_keys = binding_text(*first_binding(PREVIOUS_DIFFERENCE));
    const std::string revert_keys = binding_text(*first_binding(144));
    struct Case {
        const char* name;
        PointerTarget target;
        bool folded;
        std::optional<std::string> text;
        std::optional<std::string> shortcut;
    };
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
        view.fold_unchanged = c.folded;
        t.app.documents.put_named_document("diff", {std::move(view)});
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
        if (c.shortcut) EXPECT_EQ(texts[1].text, *c.shortcut);
    }
}
