// The rows of the settings pages: boxes, titles, labels, description lines
// and each row's control, all clipped to the body, then the page's
// scrollbar. Reads the settings and the page's state; keeps nothing but the
// install links it drew.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/settings/paint.h"
#include "zand-app/settings/paint_text.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/build_version.h"
#include "zand-platform/invariant.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"
#include "zand-syntax/language.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using Id = SettingsRowId;
using Kind = SettingsHit::Kind;
using render::Canvas;
using render::Color;

#if defined(__x86_64__)
// Chosen at compile time from the compiler's predefined macros, so it names the architecture this
// binary was built for. It appears in the version row.
constexpr const char* BUILD_ARCHITECTURE = "x86_64";
#elif defined(__aarch64__)
constexpr const char* BUILD_ARCHITECTURE = "aarch64";
#else
constexpr const char* BUILD_ARCHITECTURE = "unknown";
#endif

// The unset values the switches show.
bool row_flag(const config::Settings& s, Id id) {
    // A new switch row needs a case here: `control` paints a switch for any row of kind Toggle,
    // and one that falls to the default would show as off whatever its setting. The fallbacks have
    // to match what the rest of the program does with an unset value, or the switch would show the
    // wrong state.
    switch (id) {
    case Id::AutoSave:
        return s.editor.auto_save.value_or(false);
    case Id::HotExit:
        return s.editor.hot_exit.value_or(true);
    case Id::RestoreFolder:
        return s.editor.restore_folder.value_or(true);
    case Id::StickyScroll:
        return s.editor.sticky_scroll.value_or(true);
    case Id::WordWrap:
        return s.editor.word_wrap.value_or(false);
    case Id::RemoteImages:
        return s.markdown.remote_images.value_or(true);
    case Id::CheckUpdates:
        return s.update.auto_check.value_or(true);
    case Id::SystemTitleBar:
        // The title bar style is an enumeration and not an optional flag, so the switch is on for
        // exactly one of its values.
        return s.ui.title_bar_style == config::TitleBarStyle::Native;
    case Id::FormatOnSave:
        return s.format.on_save.value_or(false);
    case Id::FixOnSave:
        return s.format.fix_on_save.value_or(false);
    case Id::GitModule:
        return s.git.enabled.value_or(false);
    case Id::TerminalModule:
        return s.terminal.enabled.value_or(false);
    default:
        return false;
    }
}

// The value a stepper shows and its inclusive range; a button is disabled once the value has
// reached its end of the range.
struct StepperValue {
    float value, low, high;
};

// The two font sizes have cases of their own; any other row is treated as the tab width. `control`
// calls this for just those three rows, so a new stepper needs its own case here as well.
StepperValue stepper_value(const App& app, Id id) {
    const config::Settings& s = app.settings;
    switch (id) {
    case Id::EditorFontSize:
        return {s.editor.size.value_or(12), 8, 32};
    case Id::UiFontSize:
        return {s.ui.size.value_or(13), 8, 24};
    default:
        break;
    }
    // A tab width from the settings wins. While it is unset, the row shows the width in use in the
    // active document, and 4 when no document is active.
    float in_use = float(s.editor.tab_width.value_or(4));
    if (!s.editor.tab_width)
        if (const editor::Document* doc = app.active_document()) in_use = float(app.document_tab_width(*doc));
    return {in_use, 1, 16};
}

// "12", "4": the shortest text that reads back as the value.
std::string shortest_number(float v) {
    return fmt::format("{}", v);
}

// Finds the stored state for the row's language and task; a row that is not a Fixer row is looked
// up as a formatter. Returns null when there is no entry, which both callers handle. The pointer
// leads into the page's own list, so it must not be kept across a change of formatter_rows.
const tools::FormatterRowInfo* tool_description(const App& app, const SettingsRow& row) {
    tools::FormatTask task = row.id == Id::Fixer ? tools::FormatTask::Fix : tools::FormatTask::Format;
    for (const tools::FormatterRowInfo& info : app.settings_page.formatter_rows.rows)
        if (info.row_kind == task && info.language == row.language) return &info;
    return nullptr;
}

// Turns the state into the line under the Updates label. What `status.text` holds depends on the
// state: a version for Found, Downloading and Ready, but an error for InstallFailed, which is why
// that case builds its own arguments instead of using `version`.
std::string update_status_text(const UpdateStatus& status) {
    i18n::MessageArgs version;
    version.set("version", status.text);
    switch (status.state) {
    case UpdateStatus::Idle:
        return std::string(ZAND_CACHED_MESSAGE("settings-updates-idle"));
    case UpdateStatus::Checking:
        return std::string(ZAND_CACHED_MESSAGE("settings-updates-checking"));
    case UpdateStatus::Latest:
        return std::string(ZAND_CACHED_MESSAGE("settings-updates-latest"));
    case UpdateStatus::Found:
        return i18n::format_message_current("settings-updates-found", version);
    case UpdateStatus::Failed:
        return std::string(ZAND_CACHED_MESSAGE("settings-updates-failed"));
    case UpdateStatus::Downloading:
        return i18n::format_message_current("settings-updates-downloading", version);
    case UpdateStatus::Ready:
        return i18n::format_message_current("settings-updates-ready", version);
    case UpdateStatus::InstallFailed:
        return i18n::format_message_current("settings-updates-install-failed",
                                            i18n::MessageArgs().set("error", status.text));
    // Off has no case of its own and ends here, as would a state added without one: both show the
    // "off" text.
    default:
        break;
    }
    return std::string(ZAND_CACHED_MESSAGE("settings-updates-off"));
}

// A check cannot be started while updates are off, while a check or download is under way, or once
// an update is ready. After Failed or InstallFailed the button stays enabled, so that the user can
// try again.
bool check_now_enabled(uint8_t state) {
    return state != UpdateStatus::Off && state != UpdateStatus::Checking &&
           state != UpdateStatus::Downloading && state != UpdateStatus::Ready;
}

// A closed triangle with an exclamation mark, centred at (x, y).
void draw_warning_triangle(Canvas& canvas, const Color& color, const Rect& clip, float x, float y) {
    // The first three lines run from corner to corner and close the triangle; the fourth is the
    // stroke of the exclamation mark.
    const render::Shape outline[] = {
        render::line_shape(x, y - 5, x + 5.5f, y + 4.5f),
        render::line_shape(x + 5.5f, y + 4.5f, x - 5.5f, y + 4.5f),
        render::line_shape(x - 5.5f, y + 4.5f, x, y - 5),
        render::line_shape(x, y - 1.5f, x, y + 1),
    };
    canvas.stroke_shapes(outline, color, clip, 1.25f);
    // The mark's dot, a square of 1.5 rounded to a circle. It starts at y + 2.25, which leaves a
    // gap below the stroke ending at y + 1.
    canvas.fill_rect_in_clip({x - 0.75f, y + 2.25f, 1.5f, 1.5f}, color, {0.75f, 0.75f, 0.75f, 0.75f}, clip);
}

// What the row methods share during one call of draw_settings_rows. It holds references to the
// app, canvas and layout, so it must not outlive that call. `caret` is its one result: a row with
// an open text field sets it, and the caller returns it. The members are initialised by position
// there, so a change of their order has to be made in both places.
struct RowPainter {
    App& app;
    Canvas& canvas;
    const SettingsLayout& layout;
    const Rect& clip;
    const render::Theme& theme = *app.theme;
    PaintText text{app, canvas};
    std::optional<Rect> caret;

    const Color& color(ThemeSlot index) const { return theme.color(index); }

    // Both the kind and the row have to match, so two buttons of one row, such as a stepper's
    // minus and plus, light up separately.
    bool hovered(Kind kind, const SettingsRow& row) const {
        return settings_hovered_is(app, SettingsHit::of_row(kind, row));
    }

    // The whole row acts as one button, so the fill covers `r.rect` and not a control area. The
    // keyboard's ring takes precedence over the hover fill, and the two are not stacked.
    void add_language_row(const SettingsLayoutRow& r, bool ring) {
        if (ring)
            fill_box(canvas, r.rect, color(ThemeSlot::PressedFill), 6, clip);
        else if (hovered(Kind::Button, r.row))
            fill_box(canvas, r.rect, color(ThemeSlot::HoverFill), 6, clip);
        const float size = text.normal();
        const float baseline = text.baseline_on(r.rect.y, r.rect.height, size);
        // The plus sits on the label's middle, on a half pixel so that its
        // strokes stay crisp.
        const float c = std::round(2 * (baseline - text.centring_offset(size))) / 2;
        const float px = r.rect.x + 14;
        const render::Shape plus[] = {render::line_shape(px - 4.5f, c, px + 4.5f, c),
                                      render::line_shape(px, c - 4.5f, px, c + 4.5f)};
        canvas.stroke_shapes(plus, color(ThemeSlot::Accent), clip, 1.25f);
        canvas.draw_text(render::SLOT_INTERFACE, false, false, ZAND_CACHED_MESSAGE("settings-add-language"),
                         size, r.rect.x + 26, baseline, color(ThemeSlot::Accent), clip);
    }

    // Draws up to three pieces in a row: where the tool comes from, a problem with its triangle,
    // and an install link. The last two are measured first, and the source text is shortened to
    // what remains, so that the warning and the link stay readable in a narrow window.
    void tool_state_line(const SettingsLayoutRow& r, const tools::FormatterRowInfo& info, float label_x,
                         float room) {
        const float size = text.small();
        const float line_top = r.rect.y + 29, centre = line_top + 10;
        const std::string_view link_text = ZAND_CACHED_MESSAGE("format-install-link");
        // The link needs its width and a gap of 10; a problem needs its width, the same gap and 16
        // for the triangle. With a room of 300, a problem 90 wide and a link 50 wide, 116 + 60 =
        // 176 is reserved and the source gets 124.
        float reserved = 0;
        if (!info.missing_tools.empty()) reserved += text.width(link_text, size) + 10;
        if (info.problem) reserved += text.width(*info.problem, size) + 26;
        float end = text.draw_elided(info.source, size, label_x, line_top, 20,
                                     std::max(room - reserved, 0.0f), color(ThemeSlot::TextSecondary), clip);
        if (info.problem) {
            // The triangle's centre lies 6 into its 16 wide place after the gap of 10, so the
            // problem's text starts 26 after the source, the same 26 that was reserved above.
            const float tri_x = end + 10 + 6;
            const float tri_y = std::round(2 * centre) / 2 - 0.5f;
            draw_warning_triangle(canvas, color(ThemeSlot::Warning), clip, tri_x, tri_y);
            end = text.draw_on(*info.problem, size, tri_x - 6 + 16, line_top, 20, color(ThemeSlot::Warning),
                               clip);
        }
        if (!info.missing_tools.empty()) {
            const float link_x = end + 10;
            const float link_w = text.width(link_text, size);
            text.draw_on(link_text, size, link_x, line_top, 20, color(ThemeSlot::Accent), clip);
            // The link's position depends on measured text, so it is known only here and not in
            // the layout. settings_hit_test reads this list, which makes the pointer hit the link
            // where it was last painted. The area is 2 wider than the text on both sides.
            app.settings_page.link_rects.push_back({r.row, {link_x - 2, line_top, link_w + 4, 20}});
            if (hovered(Kind::InstallLink, r.row))
                fill_box(canvas, {link_x, std::round(line_top + 16), link_w, 1}, color(ThemeSlot::Accent), 0,
                         clip);
        }
    }

    // Fills the second line of a tall row with the first that applies: the update status, a
    // language row's edit hint or tool state, a Git error, or the row's fixed description. The
    // early returns keep these from being drawn over one another.
    void description_line(const SettingsLayoutRow& r, float label_x, float room) {
        const float size = text.small();
        const float line_top = r.rect.y + 29;
        const SettingsRow& row = r.row;
        const SettingsPageState& page = app.settings_page;
        if (row.id == Id::Updates) {
            // The text is built into a string of its own within this statement, so nothing
            // borrowed from the shared status is used while drawing.
            std::string status = update_status_text(*app.shared->update_status.borrow());
            text.draw_elided(status, size, label_x, line_top, 20, room, color(ThemeSlot::TextSecondary),
                             clip);
            return;
        }
        if (row.has_language()) {
            // While its command is being edited, the row shows a hint in place of the tool's
            // state. tool_state_line is not run then, so the row has no install link to hit.
            if (page.field_edit && page.field_edit->row == row) {
                text.draw_elided(ZAND_CACHED_MESSAGE("settings-command-edit-hint"), size, label_x, line_top,
                                 20, room, color(ThemeSlot::TextSecondary), clip);
            } else if (const tools::FormatterRowInfo* info = tool_description(app, row)) {
                tool_state_line(r, *info, label_x, room);
            }
            return;
        }
        // A problem of Git matters only once Git was switched on.
        if (row.id == Id::GitModule && app.settings.git.enabled == true && app.git.status_error) {
            draw_warning_triangle(canvas, color(ThemeSlot::Warning), clip, label_x + 6, r.rect.y + 39);
            // The triangle takes the first 12 of the line and a gap of 6 follows, hence the 18
            // both in the start and in the width. Its centre at 39 is the middle of the 20 high
            // line that starts at 29.
            text.draw_elided(*app.git.status_error, size, label_x + 18, line_top, 20,
                             std::max(room - 18, 0.0f), color(ThemeSlot::Warning), clip);
            return;
        }
        if (std::optional<std::string_view> description = settings_row_descriptions(row.id))
            text.draw_elided(*description, size, label_x, line_top, 20, room, color(ThemeSlot::TextSecondary),
                             clip);
    }

    // Paints the part to the left of the control. Rows of 54 or more have two lines, the label and
    // a description below it; lower rows centre the label and may show a notice between it and the
    // control.
    void labels(const SettingsLayoutRow& r) {
        // The theme rows are filled by their cards, which draw_settings_theme_cards paints.
        if (r.row.id == Id::LightTheme || r.row.id == Id::DarkTheme) return;
        const float label_x = r.rect.x + 14;
        // Text stops 16 before the control. Where the control leaves no space the width is 0, not
        // negative.
        const float room = std::max(r.control.x - label_x - 16, 0.0f);
        const std::string_view label = settings_row_labels(r.row);
        const float size = text.normal();
        // The second line starts at 29 and is 20 high, so it ends at 49 and fits inside the
        // smallest row that takes this branch. The height alone decides, so a row with a
        // description has to be laid out at least this high.
        if (r.rect.height >= 54) {
            text.draw_on(label, size, label_x, r.rect.y + 5, 26, color(ThemeSlot::Text), clip);
            description_line(r, label_x, room);
            return;
        }
        const float label_end =
            text.draw_on(label, size, label_x, r.rect.y, r.rect.height, color(ThemeSlot::Text), clip);
        const std::optional<SettingsFieldNotice>& notice = app.settings_page.field_notice;
        if (notice && notice->row == r.row) {
            // The notice is aligned towards the control, 12 before it, and keeps 16 clear of the
            // label. With the control at 500 and the label ending at 200, it ends at 488 and is
            // elided to 272.
            const float right = r.control.x - 12;
            text.draw_right_elided(notice->message, text.small(), right, r.rect.y, r.rect.height,
                                   std::max(right - label_end - 16, 0.0f), color(ThemeSlot::Error), clip);
        }
    }

    // `t` is the knob's place, 0 for off and 1 for on, and also the strength of the accent colour
    // over the track. It comes from the setting, and a running animation for this same row bends
    // it towards the old state.
    void toggle(const SettingsLayoutRow& r) {
        float t = row_flag(app.settings, r.row.id) ? 1.0f : 0.0f;
        const std::optional<SettingsPageState::ToggleAnimation>& anim = app.settings_page.toggle_animation;
        if (anim && anim->row == r.row && anim->animation.running()) {
            const float e = anim->animation.eased(shell::monotonic_now());
            // The setting already holds the new value, so `t` is the target. Switching on gives 0
            // + 1 * e, which rises with e; switching off gives 1 - e, which falls. At e 0.25 that
            // is 0.25 or 0.75.
            t = (1 - t) + (2 * t - 1) * e;
        }
        const Rect& c = r.control;
        fill_box(canvas, c, color(ThemeSlot::ToggleTrack), c.height / 2, clip);
        if (t > 0) {
            Color on = color(ThemeSlot::Accent);
            on.a *= t;
            fill_box(canvas, c, on, c.height / 2, clip);
        }
        // The knob has a margin of 2 all round and moves by what the track leaves. A control of 36
        // by 20 has a knob of 16 that travels 16, so its left edge goes from 2 to 18.
        const float d = c.height - 4;
        fill_box(canvas, {c.x + 2 + (c.width - 4 - d) * t, c.y + 2, d, d}, color(ThemeSlot::ToggleKnob),
                 d / 2, clip);
    }

    // A minus and a plus button, each 28 wide, at the two ends of the control, with the value
    // centred between them.
    void stepper(const SettingsLayoutRow& r) {
        const Rect& c = r.control;
        const StepperValue v = stepper_value(app, r.row.id);
        const float centre = c.y + c.height / 2;
        // A disabled button gets no hover fill and a dimmed glyph at half alpha. This affects the
        // look alone; the range itself has to be kept where the step is applied.
        auto button = [&](float left, bool enabled, Kind kind, bool plus) {
            if (enabled && hovered(kind, r.row))
                fill_box(canvas, {left, c.y, 28, c.height}, color(ThemeSlot::HoverFill), 6, clip);
            Color glyph = enabled ? color(ThemeSlot::TextSecondary) : color(ThemeSlot::TextDim);
            if (!enabled) glyph.a *= 0.5f;
            const float gx = left + 14;
            render::Shape strokes[2] = {render::line_shape(gx - 4, centre, gx + 4, centre),
                                        render::line_shape(gx, centre - 4, gx, centre + 4)};
            // The horizontal stroke comes first in the array, so taking one shape draws a minus
            // and taking both draws a plus.
            canvas.stroke_shapes(std::span(strokes, plus ? 2 : 1), glyph, clip, 1.25f);
        };
        button(c.x, v.value > v.low, Kind::StepDown, false);
        button(c.x + c.width - 28, v.value < v.high, Kind::StepUp, true);
        const std::string value = shortest_number(v.value);
        const float size = text.normal();
        const float left = c.x + 28, right = c.x + c.width - 28;
        // Rounded to a whole pixel so the digits do not start between two. In a control 100 wide
        // starting at 0, the middle runs from 28 to 72, and a value 14 wide starts at 28 + 15 =
        // 43.
        const float x = std::round(left + (std::max(right - left, 0.0f) - text.width(value, size)) / 2);
        canvas.draw_text(render::SLOT_INTERFACE, false, false, value, size, x,
                         text.digit_baseline(centre, size), color(ThemeSlot::Text), clip);
    }

    // Draws the track, then the raised box of the selected segment, then the labels on top, so
    // that the sliding box passes beneath the text.
    void theme_mode(const SettingsLayoutRow& r) {
        const Rect& c = r.control;
        fill_box(canvas, c, color(ThemeSlot::HoverFill), 8, clip);
        // A mode that is not among the segments gives 0, which keeps the index valid and shows the
        // first segment as selected.
        auto index_of = [](config::ThemeMode mode) {
            for (size_t i = 0; i < THEME_MODE_SEGMENTS.size(); ++i)
                if (THEME_MODE_SEGMENTS[i] == mode) return i;
            return size_t(0);
        };
        const size_t selected = index_of(app.theme_mode);
        // app.theme_mode is already the new mode, so this is where the slide ends. While it runs,
        // position and width are taken between the old segment and this one, as segments can
        // differ in width: from x 10 to 90 at e 0.25 the box is at 30.
        Rect seg = theme_mode_segment_rect(c, selected);
        const std::optional<SettingsPageState::ModeAnimation>& anim = app.settings_page.mode_animation;
        if (anim && anim->animation.running()) {
            const float e = anim->animation.eased(shell::monotonic_now());
            const Rect from = theme_mode_segment_rect(c, index_of(anim->from));
            seg.x = from.x + (seg.x - from.x) * e;
            seg.width = from.width + (seg.width - from.width) * e;
        }
        // The selected segment stands out of the track like a raised key.
        const Color& hover = color(ThemeSlot::HoverFill);
        const Color& box = color(ThemeSlot::CardBackground);
        // The track is a translucent hover fill on a card, so its visible colour has to be worked
        // out before it can be lightened or darkened. This is ordinary blending over an opaque
        // card: a card channel of 0.2 under a hover of 1 with alpha 0.1 gives 0.28.
        Color base{box.r + (hover.r - box.r) * hover.a, box.g + (hover.g - box.g) * hover.a,
                   box.b + (hover.b - box.b) * hover.a, 1};
        auto towards_white = [&](float k) {
            return Color{base.r + (1 - base.r) * k, base.g + (1 - base.g) * k, base.b + (1 - base.b) * k, 1};
        };
        const bool dark = theme.dark != 0;
        const Color fill_color = dark ? towards_white(0.09f) : Color{1, 1, 1, 1};
        const Color edge =
            dark ? towards_white(0.14f) : Color{base.r * 0.92f, base.g * 0.92f, base.b * 0.92f, 1};
        fill_box(canvas, seg, edge, 6, clip);
        fill_box(canvas,
                 {seg.x + 0.5f, seg.y + 0.5f, std::max(seg.width - 1, 0.0f), std::max(seg.height - 1, 0.0f)},
                 fill_color, 5.5f, clip);
        // Paired with THEME_MODE_SEGMENTS by index: the labels have to be in the same order, and a
        // segment added there needs a label here, or the loop would read past the array.
        const std::string_view labels[] = {theme_auto_label(), theme_light_label(), theme_dark_label()};
        for (size_t i = 0; i < THEME_MODE_SEGMENTS.size(); ++i) {
            const Rect s = theme_mode_segment_rect(c, i);
            if (i != selected && settings_hovered_is(app, SettingsHit::of_mode(THEME_MODE_SEGMENTS[i])))
                fill_box(canvas, s, color(ThemeSlot::HoverFill), 6, clip);
            // The label's colour follows the selection at once, while the box behind it may still
            // be sliding.
            text.draw_centred(labels[i], text.small(), s,
                              i == selected ? color(ThemeSlot::Text) : color(ThemeSlot::TextSecondary), clip);
        }
    }

    // Reads the state afresh for each paint, so the button dims as soon as a check starts. A
    // disabled button ignores the pointer and keeps its text in the dim colour.
    void updates_button(const SettingsLayoutRow& r) {
        const bool enabled = check_now_enabled(app.shared->update_status.borrow()->state);
        if (enabled && hovered(Kind::Button, r.row))
            fill_box(canvas, r.control, color(ThemeSlot::HoverFill), 6, clip);
        text.draw_centred(ZAND_CACHED_MESSAGE("settings-check-now"), text.normal(), r.control,
                          enabled ? color(ThemeSlot::Text) : color(ThemeSlot::TextDim), clip);
    }

    void version(const SettingsLayoutRow& r) {
        // Built on the first call and kept, which is possible because neither part changes while
        // the program runs or depends on the language.
        static const std::string text_value =
            std::string(platform::BUILD_VERSION) + " (" + BUILD_ARCHITECTURE + ")";
        const Rect& c = r.control;
        text.draw_right(text_value, text.normal(), c.x + 10 + std::max(c.width - 20, 0.0f), c.y, c.height,
                        color(ThemeSlot::TextSecondary), clip);
    }

    // Lists the names of the languages that are not formatted on save. It walks the language table
    // and not the setting, so the names come in the table's order, an id listed twice shows once,
    // and an id the table does not know is left out.
    void skipped_languages(const SettingsLayoutRow& r) {
        std::string names;
        const std::vector<std::string>& skipped = app.settings.format.on_save_exclude;
        for (const syntax::Language& language : syntax::LANGUAGES) {
            if (std::find(skipped.begin(), skipped.end(), language.id) == skipped.end()) continue;
            // Added before each name but the first, so that the list has no separator at its end.
            if (!names.empty()) names += ZAND_CACHED_MESSAGE("settings-list-separator");
            names += language.name;
        }
        const bool hover = hovered(Kind::Button, r.row);
        // Also taken when the setting holds nothing but unknown ids. The muted colour sets this
        // text apart from real names.
        if (names.empty())
            draw_settings_choice_box(app, canvas, r.control,
                                     ZAND_CACHED_MESSAGE("settings-skip-on-save-none"), true, hover, clip);
        else
            draw_settings_choice_box(app, canvas, r.control, names, false, hover, clip);
    }

    // A formatter or fixer row is a choice box until its command is edited, when the text field
    // takes its place. This test has to come first: draw_settings_edit_row demands an open edit
    // for a tool row.
    void tool(const SettingsLayoutRow& r) {
        const SettingsPageState& page = app.settings_page;
        if (page.field_edit && page.field_edit->row == r.row) {
            if (std::optional<Rect> c = draw_settings_edit_row(app, canvas, r, clip)) caret = c;
            return;
        }
        // Without stored state for the language the box reads "auto"; with it, it shows the tool,
        // muted while a choice is still needed.
        const tools::FormatterRowInfo* info = tool_description(app, r.row);
        const bool hover = hovered(Kind::Field, r.row);
        if (!info)
            draw_settings_choice_box(app, canvas, r.control, ZAND_CACHED_MESSAGE("format-tool-auto"), false,
                                     hover, clip);
        else
            draw_settings_choice_box(app, canvas, r.control, info->tool, info->needs_choice, hover, clip);
    }

    // Picks the painter by row id. Rows not named here are switches if their kind says so; a row
    // that is neither gets no control, and a new row with a special control needs a case of its
    // own.
    void control(const SettingsLayoutRow& r) {
        switch (r.row.id) {
        case Id::EditorFontSize:
        case Id::TabWidth:
        case Id::UiFontSize:
            return stepper(r);
        case Id::ThemeMode:
            return theme_mode(r);
        case Id::LightTheme:
        case Id::DarkTheme:
            return draw_settings_theme_cards(app, canvas, r, clip);
        case Id::InterfaceLanguage: {
            const config::LanguageSetting choice =
                app.settings.language.value_or(config::LanguageSetting::Auto);
            return draw_settings_choice_box(app, canvas, r.control, language_choice_label(choice), false,
                                            hovered(Kind::Button, r.row), clip);
        }
        case Id::SkipOnSave:
            return skipped_languages(r);
        case Id::EditorFont:
        case Id::UiFont:
            // The caret is taken over only when there is one. Both font rows pass here, and
            // assigning the empty result of an idle one would wipe out the caret of the field
            // painted before it.
            if (std::optional<Rect> c = draw_settings_edit_row(app, canvas, r, clip)) caret = c;
            return;
        case Id::Formatter:
        case Id::Fixer:
            return tool(r);
        case Id::Version:
            return version(r);
        case Id::Updates:
            return updates_button(r);
        default:
            break;
        }
        if (settings_row_kind(r.row.id) == SettingsRowKind::Toggle) toggle(r);
    }

    // Paints the thumb for the pages laid out as rows; the Shortcuts page has a viewport of its
    // own and draws its scrollbar itself. Runs after the rows so that the thumb lies over them.
    void scrollbar() {
        const Rect& body = layout.body;
        const float track = body.height - 8, content = layout.content_height;
        const float scroll = app.settings_page.scroll;
        const uint64_t key = uint64_t(layout.page);
        if (track <= 0 || track >= content || content - body.height <= 0) {
            // Content that fits still reports to the fade state, without a rectangle, under the
            // same area and page key as a visible scrollbar.
            scrollbar_opacity(app, SETTINGS_SCROLL_AREA, key, std::nullopt, scroll);
            return;
        }
        const float room = std::max(track - 12, 0.0f);
        // The length follows the visible share of the content, with a minimum of 24 that gives way
        // when the room itself is smaller. A body of 500 with a content of 984 has a track of 492
        // and a room of 480, so the thumb is 492 * 480 / 984 = 240 long.
        const float length = std::min(room, std::max(std::min(room, 24.0f), track * room / content));
        // The early return above guarantees that the content is larger than the track, so the
        // divisor is positive. The clamp holds the thumb within its room for a scroll out of
        // range.
        const float ratio = std::clamp(scroll / (content - track), 0.0f, 1.0f);
        const Rect thumb{body.x + body.width - 7, body.y + 10 + (room - length) * ratio, 4, length};
        ScrollbarLook look = scrollbar_opacity(app, SETTINGS_SCROLL_AREA, key, body, scroll);
        Color c =
            mix_color(color(ThemeSlot::ScrollbarThumb), color(ThemeSlot::ScrollbarThumbHover), look.hover);
        c.a *= look.opacity;
        fill_box(canvas, thumb, c, 2, canvas.clip);
    }
};

} // namespace

// Paints titles, boxes and separators first and the rows over them, then the scrollbar. The rows
// come with their positions already in the layout; this function decides which are in view and
// which one carries the keyboard's ring.
std::optional<Rect> draw_settings_rows(App& app, Canvas& canvas, const SettingsLayout& layout) {
    SettingsPageState& page = app.settings_page;
    // The links are collected anew by each paint. Left in place, old entries would pile up and
    // still be hit where no link is shown any more.
    page.link_rects.clear();
    const Rect& clip = layout.body;
    RowPainter p{app, canvas, layout, clip, *app.theme, {app, canvas}, std::nullopt};
    for (const auto& [rect, title] : layout.group_titles)
        p.text.draw_on(title, p.text.small(), rect.x, rect.y, 26, p.color(ThemeSlot::TextDim), clip);
    for (const Rect& box : layout.group_boxes)
        fill_box(canvas, box, p.color(ThemeSlot::CardBackground), 10, clip);
    for (const Rect& line : layout.separators)
        fill_box(canvas, line, p.color(ThemeSlot::Separator), 0, clip);
    // The ring marks the row that keys act on, so it disappears when the focus is somewhere else
    // in the window, even though focused_row keeps its value.
    const bool page_focused = app.focus == Focus::SettingsPage || app.focus == Focus::SettingsField;
    for (const SettingsLayoutRow& r : layout.rows) {
        // A row that only touches the body's edge is skipped too. Skipped rows add no install link
        // and give no caret, so an edited field scrolled out of view leaves the returned caret
        // empty.
        if (r.rect.y + r.rect.height <= clip.y || r.rect.y >= clip.y + clip.height) continue;
        const bool ring = page.focus_ring && page_focused && r.row == page.focused_row;
        // These rows are a single button and paint their own ring and label, so the common label
        // and control steps are passed over.
        if (r.row.id == Id::AddFormatterLanguage || r.row.id == Id::AddFixerLanguage) {
            p.add_language_row(r, ring);
            continue;
        }
        // Drawn before the label and control, since the fill would cover them. It is inset by 4 so
        // that it stays clear of the box's edges and the separators.
        if (ring)
            fill_box(canvas,
                     {r.rect.x + 4, r.rect.y + 4, std::max(r.rect.width - 8, 0.0f),
                      std::max(r.rect.height - 8, 0.0f)},
                     p.color(ThemeSlot::PressedFill), 6, clip);
        p.labels(r);
        p.control(r);
    }
    p.scrollbar();
    return p.caret;
}

// Font rows come here both idle and edited, tool rows only while edited. An idle row paints its
// value as plain text and returns nothing; an edited one paints a bordered field and returns its
// caret.
std::optional<Rect> draw_settings_edit_row(App& app, Canvas& canvas, const SettingsLayoutRow& row,
                                           const Rect& clip) {
    const Rect& c = row.control;
    const render::Theme& theme = *app.theme;
    const Rect inner{c.x + 10, c.y, std::max(c.width - 20, 0.0f), std::max(c.height, 0.0f)};
    SettingsPageState& page = app.settings_page;
    const bool font_row = !row.row.has_language();
    const bool editing = page.field_edit && page.field_edit->row == row.row;
    if (!editing) {
        // `tool` shows a choice box for a tool row that is not being edited. Without this check,
        // such a row would go on to show the interface font as its value.
        ZAND_INVARIANT(font_row, "a tool row painted as a text field without its edit");
        PaintText text{app, canvas};
        if (settings_hovered_is(app, SettingsHit::of_row(Kind::Field, row.row)))
            fill_box(canvas, c, theme.color(ThemeSlot::HoverFill), 6, clip);
        // A row other than EditorFont is taken to be the interface font. An unset font shows the
        // default's label in the dim colour below.
        const std::optional<std::string>& font =
            row.row.id == Id::EditorFont ? app.settings.editor.font : app.settings.ui.font;
        const Rect text_clip = render::intersect_clip(clip, inner);
        if (font)
            text.draw_right_elided(*font, text.normal(), inner.x + inner.width, c.y, c.height, inner.width,
                                   theme.color(ThemeSlot::TextSecondary), text_clip);
        else
            text.draw_right_elided(ZAND_CACHED_MESSAGE("settings-font-default"), text.normal(),
                                   inner.x + inner.width, c.y, c.height, inner.width,
                                   theme.color(ThemeSlot::TextDim), text_clip);
        return std::nullopt;
    }
    // A notice about this row turns the field's border from the accent to the error colour, so the
    // message and the field it concerns are seen together.
    const bool named = page.field_notice && page.field_notice->row == row.row;
    fill_box(canvas, {c.x - 1.5f, c.y - 1.5f, std::max(c.width + 3, 0.0f), std::max(c.height + 3, 0.0f)},
             theme.color(named ? ThemeSlot::Error : ThemeSlot::Accent), 7.5f, clip);
    fill_box(canvas, c, theme.color(ThemeSlot::EditorBackground), 6, clip);
    const std::string_view placeholder = font_row ? ZAND_CACHED_MESSAGE("settings-font-default")
                                                  : ZAND_CACHED_MESSAGE("settings-command-placeholder");
    // The field leaves the window while it paints, so that painting can
    // read the rest of the window.
    TextField field = std::move(page.field_edit->field);
    // Until the field is moved back, `page.field_edit` still exists but its field is a moved-from
    // value. Painting has to use the local `field`, and nothing called from here may read the text
    // through the page or reset the edit.
    std::optional<Rect> caret =
        draw_text_field(app, canvas, inner, field, placeholder, app.focus == Focus::SettingsField);
    // Has to happen on every way out of this function once the field was taken; a return added
    // before it would lose the text being typed. It writes through field_edit, which must
    // therefore still be set.
    page.field_edit->field = std::move(field);
    return caret;
}

// The closed look of a drop-down: the text aligned right, followed by a pair of chevrons pointing
// up and down. `hovered` is passed in because callers differ in what counts as a hit, a button for
// some rows and a field for others.
void draw_settings_choice_box(App& app, Canvas& canvas, const Rect& control, std::string_view text_value,
                              bool muted, bool hovered, const Rect& clip) {
    const render::Theme& theme = *app.theme;
    if (hovered) fill_box(canvas, control, theme.color(ThemeSlot::HoverFill), 6, clip);
    const float inner_w = std::max(control.width - 20, 0.0f);
    // The chevrons reach 3 to both sides of x, so their right tips end exactly at the inner edge,
    // 10 before the control's own.
    const float x = control.x + 10 + inner_w - 3, y = control.y + control.height / 2;
    const render::Shape chevrons[] = {
        render::line_shape(x - 3, y - 1.5f, x, y - 4), render::line_shape(x, y - 4, x + 3, y - 1.5f),
        render::line_shape(x - 3, y + 1.5f, x, y + 4), render::line_shape(x, y + 4, x + 3, y + 1.5f)};
    canvas.stroke_shapes(chevrons, theme.color(ThemeSlot::TextDim), clip, 1.2f);
    // Of the 16 taken off, the chevrons use 6 and the other 10 are the gap between them and the
    // text. The text is elided to this width and also clipped to it.
    const float room = std::max(inner_w - 16, 0.0f);
    const Rect text_clip = render::intersect_clip(clip, {control.x + 10, control.y, room, control.height});
    PaintText text{app, canvas};
    text.draw_right_elided(text_value, text.normal(), control.x + 10 + room, control.y, control.height, room,
                           theme.color(muted ? ThemeSlot::TextDim : ThemeSlot::TextSecondary), text_clip);
}

} // namespace zand::app
