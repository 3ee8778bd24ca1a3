// The settings page painted on an offscreen canvas with fixed-advance fonts:
// rows and their controls, the Shortcuts page, and the open and close
// transition composited from its two pictures.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/keys_page.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/settings/paint.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zand::app {
namespace {

using namespace std::chrono_literals;
using render::CanvasOp;
using Id = SettingsRowId;
using Kind = SettingsHit::Kind;

// Sets state by hand on an App in a test window, paints the settings page and checks the logged
// canvas operations or the raw pixels. A test focuses a row to choose what is shown, alters
// settings or page state, then paints and looks texts, fills and strokes up in the log. Painting
// empties that log first, so pointers found in it hold only until the next paint. Hit testing
// reads rectangles that painting recorded, so it has to come after a paint. The transition tests
// move a fake clock by hand, which makes the eased fractions they compare against exact.
constexpr uint32_t W = 1280, H = 820;

// The texts below are the English ones; the language in use before comes
// back afterwards.
struct EnglishScope {
    // Member initialisers run before the constructor body, so this reads the earlier language
    // before the body replaces it.
    i18n::UiLanguage saved = i18n::current_ui_language();
    EnglishScope() { i18n::set_current_ui_language(i18n::UiLanguage::EnUS); }
    ~EnglishScope() { i18n::set_current_ui_language(saved); }
};

// The base window is built before `english` switches the language, and the language is put back
// before the base is torn down. Whatever a test does with a Page therefore runs in English.
struct Page : test::LoggedCanvasWindow {
    EnglishScope english;
    Page() : LoggedCanvasWindow(W, H, 13) {
        app.layout.window = {0, 0, float(W), float(H)};
        app.frame.settings_page_open = true;
    }
    // Focusing a row is all a test does to choose the part of the page it needs; no section is set
    // separately.
    void show(SettingsRow row) { app.settings_page.focused_row = std::move(row); }
    // Emptying the log first keeps text() and fill_at() from finding operations of an earlier
    // frame. It also invalidates the pointers they returned, so look an operation up again after
    // each paint.
    void paint() {
        ops.clear();
        draw_settings_page(app, *canvas);
    }
    // The layout is kept in a member so that the returned row outlives the call; the reference
    // holds until the next row(). A missing row fails the test but yields an empty static row, so
    // the caller never dereferences null.
    const SettingsLayoutRow& row(SettingsRow r) {
        layout = app.settings_layout();
        const SettingsLayoutRow* found = layout.find(r);
        EXPECT_TRUE(found);
        static SettingsLayoutRow none;
        return found ? *found : none;
    }
    // Compares the whole string, so a text that was elided or painted in pieces is not found. The
    // first match in paint order wins; null means it was not painted.
    const CanvasOp* text(std::string_view wanted) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == wanted) return &op;
        return nullptr;
    }
    // No tolerance is added to the comparison, so callers must build the rectangle with arithmetic
    // that gives the same floats as the painter's.
    const CanvasOp* fill_at(const Rect& rect) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect == rect) return &op;
        return nullptr;
    }
    // The buffer keeps its stride of W even where a test shrinks the layout's window, so W is
    // right here at all times.
    uint32_t pixel(uint32_t x, uint32_t y) const { return pixels[size_t(y) * W + x]; }
    SettingsLayout layout;
};

// The tolerance is far below one 8-bit step (1/255 is about 0.0039), so neighbouring palette
// colours stay distinct. Alpha counts too, which tells a muted colour from its full one.
bool same_color(const render::Color& a, const render::Color& b) {
    return std::fabs(a.r - b.r) < 1e-4 && std::fabs(a.g - b.g) < 1e-4 && std::fabs(a.b - b.b) < 1e-4 &&
           std::fabs(a.a - b.a) < 1e-4;
}

TEST(SettingsPaint, GitProblemsShowOnlyOnceGitIsOn) {
    Page p;
    p.show({Id::GitModule});
    // The error is in place before the module is switched on, so the enabled flag alone separates
    // the two paints.
    p.app.git.status_error = "not a repository";
    p.paint();
    EXPECT_TRUE(p.text("Show changes, the commit view and the log of Git repositories"));
    EXPECT_FALSE(p.text("not a repository"));
    p.app.settings.git.enabled = true;
    p.paint();
    const CanvasOp* problem = p.text("not a repository");
    ASSERT_TRUE(problem);
    EXPECT_TRUE(same_color(problem->color, p.app.theme->color(ThemeSlot::Warning)));
    EXPECT_TRUE(p.text("Git")) << "the label is never translated";
}

TEST(SettingsPaint, AStepperAtItsLimitMutesItsButtonUnderThePointer) {
    Page p;
    p.show({Id::EditorFontSize});
    // 32 is the size at which stepping up has to stop; the 20 set further down is the live
    // counterpart.
    p.app.settings.editor.size = 32;
    const Rect c = p.row({Id::EditorFontSize}).control;
    // Hover is set directly, with no pointer movement, so the missing fill can only come from the
    // limit.
    p.app.settings_page.hovered = SettingsHit::of_row(Kind::StepUp, {Id::EditorFontSize});
    p.paint();
    // The plus button is the last 28 px of the control at full height. For a control at x 100 and
    // 120 wide, that is x 192 to 220.
    EXPECT_FALSE(p.fill_at({c.x + c.width - 28, c.y, 28, c.height})) << "no hover fill";
    EXPECT_TRUE(p.text("32"));
    // The plus is recognised as a stroke of two lines whose first starts inside the button at the
    // control's mid-height. Counting the matches keeps the colour check from passing because
    // nothing matched.
    size_t plus_strokes = 0;
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Stroke && op.shapes.size() == 2 &&
            op.shapes[0].line.x0 >= c.x + c.width - 28 && op.shapes[0].line.x0 < c.x + c.width &&
            std::fabs(op.shapes[0].line.y0 - (c.y + c.height / 2)) < 0.01f) {
            // The muted colour is the dim text colour at half its alpha, not a slot of its own.
            render::Color muted = p.app.theme->color(ThemeSlot::TextDim);
            muted.a *= 0.5f;
            EXPECT_TRUE(same_color(op.color, muted));
            ++plus_strokes;
        }
    EXPECT_EQ(plus_strokes, 1u);
    // Below its maximum the plus is live and lights up.
    p.app.settings.editor.size = 20;
    p.paint();
    EXPECT_TRUE(p.fill_at({c.x + c.width - 28, c.y, 28, c.height}));
}

TEST(SettingsPaint, AFontNoticeRingsTheEditedFieldOrSitsBesideTheIdleOne) {
    Page p;
    p.show({Id::EditorFont});
    p.app.settings.editor.font = "Nope Sans";
    // The notice names its row, which ties it to this one field.
    p.app.settings_page.field_notice = SettingsFieldNotice{{Id::EditorFont}, "“Nope Sans” isn’t installed"};
    const Rect c = p.row({Id::EditorFont}).control;
    p.paint();
    const CanvasOp* notice = p.text("“Nope Sans” isn’t installed");
    ASSERT_TRUE(notice) << "beside the idle field";
    EXPECT_TRUE(same_color(notice->color, p.app.theme->color(ThemeSlot::Error)));
    // The notice ends at least 12 px left of the control, so it cannot run under the field; 0.01
    // absorbs float rounding.
    EXPECT_LE(notice->rect.x + notice->rect.width, c.x - 12 + 0.01f);
    EXPECT_TRUE(p.text("Nope Sans"));

    TextField field;
    field.text = "Nope Sans";
    // The test sets both the edit and the focus to put the field in its edited state; the notice
    // from before stays in place.
    p.app.settings_page.field_edit = SettingsFieldEdit{{Id::EditorFont}, field};
    p.app.focus = Focus::SettingsField;
    p.paint();
    // The ring is a fill reaching 1.5 px past the control on each side, hence 3 px more in width
    // and height: a 200 × 28 control gets a 203 × 31 ring.
    const CanvasOp* ring = p.fill_at({c.x - 1.5f, c.y - 1.5f, c.width + 3, c.height + 3});
    ASSERT_TRUE(ring);
    EXPECT_TRUE(same_color(ring->color, p.app.theme->color(ThemeSlot::Error)));
    // Only the notice goes; the edit and the focus stay. The same ring turning to the accent
    // colour shows that the notice alone made it red.
    p.app.settings_page.field_notice.reset();
    p.paint();
    // The old pointer led into the log that paint() has just emptied, so the ring is looked up
    // afresh.
    ring = p.fill_at({c.x - 1.5f, c.y - 1.5f, c.width + 3, c.height + 3});
    ASSERT_TRUE(ring);
    EXPECT_TRUE(same_color(ring->color, p.app.theme->color(ThemeSlot::Accent)));
}

TEST(SettingsPaint, CheckNowWaitsWhileAnUpdateIsReady) {
    Page p;
    p.show({Id::Updates});
    struct Case {
        uint8_t state;
        ThemeSlot color;
    };
    // The label's colour stands for whether the button can be pressed: dim for Ready and Off,
    // normal for Idle and Failed. Failed has to stay last, because the check after the loop reads
    // the text of the final paint.
    for (Case c : {Case{UpdateStatus::Ready, ThemeSlot::TextDim}, Case{UpdateStatus::Off, ThemeSlot::TextDim},
                   Case{UpdateStatus::Idle, ThemeSlot::Text}, Case{UpdateStatus::Failed, ThemeSlot::Text}}) {
        p.app.shared->update_status.set(UpdateStatus{c.state, "0.2.0"});
        p.paint();
        const CanvasOp* button = p.text("Check Now");
        ASSERT_TRUE(button);
        EXPECT_TRUE(same_color(button->color, p.app.theme->color(c.color))) << int(c.state);
    }
    EXPECT_TRUE(p.text("Couldn’t check for updates. Try again later."));
    EXPECT_TRUE(p.text("0.1.452 (x86_64)"));
}

TEST(SettingsPaint, RowsOutOfViewAreSkippedAndTheirLinksForgotten) {
    Page p;
    p.show({Id::Formatter, "python"});
    // The language list and the row data are both filled by hand and must name the language of the
    // focused row.
    p.app.settings_page.formatter_rows.format_languages = {"python"};
    tools::FormatterRowInfo info;
    info.language = "python";
    info.tool = "Black";
    info.source = "Chosen automatically";
    // A missing tool is what gives the row its install link; clearing this list further down takes
    // the link away.
    info.missing_tools = {"black"};
    p.app.settings_page.formatter_rows.rows = {info};
    p.paint();
    ASSERT_EQ(p.app.settings_page.link_rects.size(), 1u);
    // Copied by value, since later paints rebuild the list while the old position is still needed
    // for the last hit test.
    const Rect link = p.app.settings_page.link_rects[0].rect;
    EXPECT_EQ(p.app.settings_hit_test(link.x + 3, link.y + 3),
              SettingsHit::of_row(Kind::InstallLink, {Id::Formatter, "python"}));
    // Scrolled wholly above the body: not painted, no link.
    p.app.settings_page.scroll = 300;
    p.paint();
    EXPECT_TRUE(p.app.settings_page.link_rects.empty());
    EXPECT_FALSE(p.text("Chosen automatically"));
    // No missing tools: no link to press.
    p.app.settings_page.scroll = 0;
    p.app.settings_page.formatter_rows.rows[0].missing_tools.clear();
    p.paint();
    EXPECT_TRUE(p.text("Chosen automatically"));
    EXPECT_TRUE(p.app.settings_page.link_rects.empty());
    // The same point that hit the link before must now miss it, which shows that no rectangle is
    // left over from an earlier paint.
    EXPECT_NE(p.app.settings_hit_test(link.x + 3, link.y + 3),
              SettingsHit::of_row(Kind::InstallLink, {Id::Formatter, "python"}));
    // The unset dark theme shows its first card as chosen (scrolled into
    // view).
    p.show({Id::ThemeMode});
    p.app.settings_page.scroll = 300;
    p.paint();
    EXPECT_TRUE(p.text("Zand Night Flight"));
    const CanvasOp* night = p.text("Zand Night Flight");
    // The chosen card is told apart by its name's colour: normal text for the chosen one,
    // secondary text for the others.
    EXPECT_TRUE(same_color(night->color, p.app.theme->color(ThemeSlot::Text)));
    EXPECT_TRUE(
        same_color(p.text("Zand Distant Hills")->color, p.app.theme->color(ThemeSlot::TextSecondary)));
}

TEST(SettingsPaint, TheOpeningFadesTheScrimAndGrowsThePanel) {
    Page p;
    // A plain window behind.
    std::fill(p.pixels.begin(), p.pixels.end(), 0xff406080u);
    p.show({Id::ThemeMode});
    SettingsPageState& page = p.app.settings_page;
    EXPECT_FALSE(page.background_snapshot);
    p.ops.clear();
    // Called directly, without paint(), to show that the compositing step does nothing when there
    // is neither a transition nor a picture.
    settings_page_transition(p.app, *p.canvas, p.app.settings_layout());
    EXPECT_TRUE(p.ops.empty()) << "no transition ever ran: nothing drawn";
    EXPECT_EQ(p.pixel(2, 2), 0xff406080u);

    // Half of 220 ms passes before the paint. The easing is a cubic one that slows towards the
    // end, so the progress is 1 - 0.5³ = 0.875, the factor used in the checks below.
    page.transition = Animation{shell::monotonic_now(), std::chrono::nanoseconds(220ms)};
    page.opening = true;
    p.shell.clock->advance(110ms);
    p.paint();
    ASSERT_TRUE(page.background_snapshot);
    ASSERT_TRUE(page.panel_snapshot);
    EXPECT_TRUE(settings_transition_snapshots_fit(p.app, *p.canvas, p.app.settings_layout()));
    // The window dimmed at 0.875 of the scrim's alpha.
    const render::Color& scrim = p.app.theme->color(ThemeSlot::Scrim);
    // The expected channel is the window's colour blended towards the scrim by the scrim's alpha
    // times 0.875. The shift picks the byte: 16 is red, 8 green and 0 blue, so red starts from
    // 0x40 / 255, about 0.251.
    auto channel = [&](uint32_t shift, float scrim_channel) {
        const float behind = float((0xff406080u >> shift) & 0xff) / 255;
        return behind + (scrim_channel - behind) * scrim.a * 0.875f;
    };
    const uint32_t got = p.pixel(2, 2);
    // Two and a half 8-bit steps of slack cover the rounding of the picture and of the blend.
    EXPECT_NEAR(float((got >> 16) & 0xff) / 255, channel(16, scrim.r), 2.5 / 255);
    EXPECT_NEAR(float((got >> 8) & 0xff) / 255, channel(8, scrim.g), 2.5 / 255);
    EXPECT_NEAR(float(got & 0xff) / 255, channel(0, scrim.b), 2.5 / 255);
    // The panel at 0.95 + 0.05 × 0.875 of its size, at 0.875 opacity.
    const Rect panel = p.app.settings_layout().panel;
    // The last shadow in the log is kept, so if several were drawn the topmost one is checked.
    const CanvasOp* shadow = nullptr;
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Shadow) shadow = &op;
    ASSERT_TRUE(shadow);
    EXPECT_NEAR(shadow->rect.width, panel.width * 0.99375f, 0.01);
    // Equal centres show that the panel grows from its middle and not from a corner.
    EXPECT_NEAR(shadow->rect.x + shadow->rect.width / 2, panel.x + panel.width / 2, 0.01);
    EXPECT_NEAR(shadow->opacity, 0.875f, 1e-4);

    // A resize makes the pictures stale; the next frame takes new ones and
    // goes on from the time elapsed.
    p.app.layout.window = {0, 0, 1000, 700};
    EXPECT_FALSE(settings_transition_snapshots_fit(p.app, *p.canvas, p.app.settings_layout()));
    p.paint();
    EXPECT_TRUE(settings_transition_snapshots_fit(p.app, *p.canvas, p.app.settings_layout()));

    // Pictures of another scale are never written back.
    std::fill(p.pixels.begin(), p.pixels.end(), 0xff406080u);
    page.background_snapshot->scale = 2;
    // Going through paint() could take fresh pictures, so the compositing step is called alone
    // with the wrong scale still in place. The untouched pixel shows that it wrote nothing.
    settings_page_transition(p.app, *p.canvas, p.app.settings_layout());
    EXPECT_EQ(p.pixel(2, 2), 0xff406080u);

    // Once the time is over the transition ends and the pictures go.
    p.shell.clock->advance(200ms);
    // 110 ms and 200 ms make 310 ms, past the 220 ms of the transition. Upkeep ends it and drops
    // the pictures; no paint is needed for that.
    p.app.settings_page_upkeep(shell::monotonic_now());
    EXPECT_FALSE(page.transition.running());
    EXPECT_FALSE(page.background_snapshot);
    EXPECT_FALSE(page.panel_snapshot);
}

TEST(SettingsPaint, FramesAfterTheFirstOfATransitionOnlyComposite) {
    Page p;
    // Without this flag there would be no painter names to compare.
    p.app.log_painters = true;
    SettingsPageState& page = p.app.settings_page;
    page.transition = Animation{shell::monotonic_now(), std::chrono::nanoseconds(150ms)};
    page.opening = false;
    // The page already counts as closed, so the running transition is the only thing that can
    // still get it painted.
    p.app.frame.settings_page_open = false;
    p.app.needs_redraw = true;
    p.app.redraw();
    auto has = [&](std::string_view name) {
        return std::find(p.app.painter_log.begin(), p.app.painter_log.end(), name) != p.app.painter_log.end();
    };
    EXPECT_TRUE(has("settings page")) << "a closing page is painted while it fades";
    EXPECT_TRUE(has("status bar"));
    ASSERT_TRUE(page.background_snapshot);
    p.app.painter_log.clear();
    p.shell.clock->advance(50ms);
    p.app.needs_redraw = true;
    p.app.redraw();
    // The whole log is compared, so one more painter running in this frame would fail the test.
    // That is the point of the pictures: later frames reuse them instead of painting the window
    // again.
    EXPECT_EQ(p.app.painter_log, std::vector<std::string_view>{"settings transition"});
    // Past its time the transition is over and nothing of the page is left.
    p.app.painter_log.clear();
    // 50 ms and 150 ms make 200 ms, past the 150 ms that the closing takes.
    p.shell.clock->advance(150ms);
    p.app.needs_redraw = true;
    p.app.redraw();
    EXPECT_FALSE(has("settings page"));
    EXPECT_FALSE(has("settings transition"));
    EXPECT_FALSE(page.background_snapshot);
}

TEST(SettingsPaint, AtRestTheScrimDarkensTheEdgesAroundABorderedPanel) {
    Page p;
    std::fill(p.pixels.begin(), p.pixels.end(), 0xffe0e0e0u);
    p.show({Id::ThemeMode});
    p.paint();
    // Pixel (2, 2) lies in the window's corner outside the panel, where only the scrim can have
    // changed it.
    EXPECT_NE(p.pixel(2, 2), 0xffe0e0e0u);
    const Rect panel = p.app.settings_layout().panel;
    // The border ring leaves the panel's own pixels to the panel.
    const CanvasOp* shadow = nullptr;
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Shadow) shadow = &op;
    ASSERT_TRUE(shadow);
    // At rest the shadow has exactly the panel's rectangle; during a transition it is scaled, so
    // this also shows that no scaling is left.
    EXPECT_EQ(shadow->rect, panel);
    EXPECT_TRUE(p.text("Settings"));
    EXPECT_TRUE(p.text("Appearance"));
    EXPECT_TRUE(p.text("System Default"));
}

TEST(SettingsPaint, TheShortcutsPageSaysWhyItsListIsEmpty) {
    Page p;
    p.show({Id::KeySearch});
    p.paint();
    EXPECT_TRUE(p.text("General"));
    // Only the start of the placeholder is compared, so its ending may vary.
    bool placeholder = false;
    for (const CanvasOp& op : p.ops)
        placeholder |=
            op.kind == CanvasOp::Kind::Text && op.text.starts_with("Type a command name to search");
    EXPECT_TRUE(placeholder);
    p.app.keys_page.search.text = "zzqqxy";
    p.paint();
    EXPECT_TRUE(p.text("No matching commands"));
    // With this flag the search text is taken as a recorded key combination and not as words, so
    // the same empty list gets a different explanation.
    p.app.keys_page.recorded_chord = true;
    p.app.keys_page.search.text = "Ctrl+Alt+Shift+F11";
    p.paint();
    EXPECT_TRUE(p.text("No command uses this shortcut"));
}

// A card's miniature keeps its rows inside its own panes: the strip between
// the preview and the theme's name shows only the box behind the cards.
TEST(SettingsPaint, ThemeCardMiniaturesStayInsideTheirPreview) {
    Page p;
    p.show({Id::LightTheme});
    p.paint();
    // This refers to the layout held in `p`, so p.row() must not be called again while `cards` is
    // in use.
    const SettingsLayoutRow& cards = p.row({Id::LightTheme});
    const SettingsCardGrid grid = settings_card_grid(cards.control.width);
    for (size_t i : {1u, 2u}) {
        SCOPED_TRACE(i);
        const Rect card = settings_card_rect(cards.control, i);
        // Rounding the left edge up and the right edge down keeps the scan to columns wholly
        // inside the card.
        const uint32_t left = uint32_t(std::ceil(card.x)), right = uint32_t(card.x + grid.card_width);
        // Scans the rows just under the preview, skipping the one its edge may blend into: a
        // preview ending at 100.4 gives rows 102 and 103. Each pixel is compared with the leftmost
        // of its row, so the box may have any colour but no miniature may spill into it.
        for (uint32_t y = uint32_t(std::ceil(card.y + grid.preview_height)) + 1;
             y <= uint32_t(card.y + grid.preview_height) + 3; ++y)
            for (uint32_t x = left; x < right; ++x)
                ASSERT_EQ(p.pixel(x, y), p.pixel(left, y)) << x << "," << y;
    }
}

} // namespace
} // namespace zand::app
