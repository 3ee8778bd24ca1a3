// The status bar: from the right the terminal button, the update item, the
// facts of the active document or image, its marks and the Git branch; from
// the left the key path at the caret and then the notice or the running
// formatter. Items glide and fade through `draw_status_items`.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/navigation/key_path_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/paint/status_bar.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-core/line_ending.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-preview/image/rgba_image.h"
#include "zand-preview/svg/svg_document.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;

constexpr float BOX_RADIUS = 6;

// Hit ids of the items.
constexpr uint8_t HIT_INDENTATION = 0;
constexpr uint8_t HIT_LINE_ENDING = 1;
constexpr uint8_t HIT_ENCODING = 2;
constexpr uint8_t HIT_LANGUAGE = 3;
// The branch's id comes from a named constant rather than a number here, so a new id must avoid
// that value as well as the numbers below and `NO_HIT`.
constexpr uint8_t HIT_BRANCH = STATUS_BRANCH_HIT_ID;
constexpr uint8_t HIT_TERMINAL = 5;
constexpr uint8_t HIT_UPDATE = 6;

// Item keys, by group; within a group the highest key stands rightmost.
constexpr uint8_t KEY_BRANCH = 0;
// Keys stay unique across the groups, not just within one, because `draw_group` hands the same
// `bar.items` state to all of them.
constexpr uint8_t KEY_NOT_SHOWN = 1, KEY_DIMENSIONS = 2, KEY_FILE_SIZE = 3, KEY_FORMAT = 4;
constexpr uint8_t KEY_POSITION = 5, KEY_LINE_ENDING = 6, KEY_ENCODING = 7, KEY_INDENTATION = 8,
                  KEY_LANGUAGE = 9;
// `status_item_painting.cpp` keeps its own copies of this value and of `KEY_BRANCH` to pick the
// colour and the icon offset, so the numbers have to change in both places together.
constexpr uint8_t KEY_UPDATE = 10;
// A group lists the keys that one `draw_group` call is responsible for. An item pushed before that
// call needs its key in the group passed.
constexpr uint8_t UPDATE_GROUP[] = {KEY_UPDATE};
constexpr uint8_t IMAGE_GROUP[] = {KEY_NOT_SHOWN, KEY_DIMENSIONS, KEY_FILE_SIZE, KEY_FORMAT};
constexpr uint8_t DOCUMENT_GROUP[] = {KEY_POSITION, KEY_LINE_ENDING, KEY_ENCODING, KEY_INDENTATION,
                                      KEY_LANGUAGE};
constexpr uint8_t BRANCH_GROUP[] = {KEY_BRANCH};

// Geometry.
constexpr float RIGHT_MARGIN = 14;
// The room and the box are separate measures from the row's right edge. In a row from 0 to 1000,
// items start at 986 without the button and at 952 with it, while the box spans 965 to 991, which
// leaves 13 between the items and the box.
constexpr float TERMINAL_BUTTON_ROOM = 34;
constexpr float TERMINAL_BUTTON_INSET = 35;
constexpr float TERMINAL_BUTTON_WIDTH = 26;
constexpr float ROW_INSET = 4;
constexpr float PILL_PADDING = 8;
constexpr float PILL_ICON_ROOM = 13;
constexpr float PILL_GAP = 10;
constexpr float LEFT_MARGIN = 14;
constexpr float KEY_PATH_LIMIT = 16;
// The chevron's centre lies halfway through `SEGMENT_STEP`, so it sits midway between two
// segments. Change the two values together.
constexpr float CHEVRON_OFFSET = 11;
constexpr float SEGMENT_STEP = 22;
constexpr float KEY_PATH_END = 24;
constexpr float NOTICE_MIN_ROOM = 60;

constexpr render::CornerRadii rounded(float r) {
    return {r, r, r, r};
}

render::Rect intersect(const render::Rect& a, const render::Rect& b) {
    // Rectangles that don't overlap give an empty result instead of a negative size: x spans 0 to
    // 10 and 20 to 30 give x 20 and a width of max(10 - 20, 0) = 0.
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// The active tab when it shows its text for editing: no placeholder or image
// in its place, a table only beside the text, not a preview alone, not a
// comparison or history, and read already.
const editor::Document* text_tab(const App& app) {
    const editor::Document* doc = app.active_document();
    if (!doc || doc->pending || doc->unsupported || doc->image_preview || doc->diff_tab || doc->log_tab)
        return nullptr;
    editor::PreviewMode mode = doc->preview_mode();
    // Preview mode alone doesn't rule a document out: one without a preview kind still shows its
    // text, so the mode counts only together with `has_preview_kind`.
    if (mode == editor::PreviewMode::Preview && doc->has_preview_kind()) return nullptr;
    if (doc->table_preview && mode != editor::PreviewMode::Split) return nullptr;
    return doc;
}

// The facts of the active tab's image, once it is ready.
const preview::PreviewImageFacts* ready_image(const App& app, const std::vector<std::string_view>** missing) {
    *missing = nullptr;
    // `missing` is reset before the first return, so the caller can test it whatever comes back.
    // It is set only for an SVG with a parsed document, and then points into that document rather
    // than to a copy.
    const editor::Document* doc = app.active_document();
    if (!doc || !doc->image_preview) return nullptr;
    const auto* ready = std::get_if<editor::ImagePreviewReady>(&*doc->image_preview);
    if (!ready || !ready->image) return nullptr;
    // The stored image has its type erased, so this cast relies on each ready image having been
    // stored as a `PreviewImage`. Both alternatives below convert to the shared facts that are
    // returned.
    const auto& image = *static_cast<const preview::PreviewImage*>(ready->image.get());
    if (const auto* raster = std::get_if<preview::RasterPreview>(&image)) return raster;
    if (const auto* svg = std::get_if<preview::SvgPreview>(&image)) {
        if (svg->document) *missing = &svg->document->missing;
        return svg;
    }
    return nullptr;
}

// The outline of a terminal window with a prompt, from its top-left corner.
void draw_terminal_icon(render::Canvas& canvas, const render::Color& colour, const render::Rect& clip,
                        float x, float y) {
    // The straight edges stop `R` short of each corner and quarter arcs join them. Angles grow
    // clockwise because y points down, so the top right corner runs from -PI / 2 to 0. The last
    // three lines are the prompt's chevron and its underscore.
    constexpr float W = 14.5f, H = 12, R = 3;
    constexpr float PI = 3.14159265f;
    render::Shape shapes[] = {
        render::line_shape(x + R, y, x + W - R, y),
        render::line_shape(x + W, y + R, x + W, y + H - R),
        render::line_shape(x + W - R, y + H, x + R, y + H),
        render::line_shape(x, y + H - R, x, y + R),
        render::arc_shape(x + W - R, y + R, R, -PI / 2, 0),
        render::arc_shape(x + W - R, y + H - R, R, 0, PI / 2),
        render::arc_shape(x + R, y + H - R, R, PI / 2, PI),
        render::arc_shape(x + R, y + R, R, PI, 3 * PI / 2),
        render::line_shape(x + 3.5f, y + 3.5f, x + 6, y + 6),
        render::line_shape(x + 6, y + 6, x + 3.5f, y + 8.5f),
        render::line_shape(x + 7.5f, y + 8.5f, x + 11, y + 8.5f),
    };
    canvas.stroke_shapes(shapes, colour, clip, 1.25f);
}

// A right-pointing chevron centred at (cx, cy).
void draw_chevron(render::Canvas& canvas, const render::Color& colour, const render::Rect& clip, float cx,
                  float cy) {
    render::Shape shapes[] = {
        render::line_shape(cx - 1.625f, cy - 3.25f, cx + 1.625f, cy),
        render::line_shape(cx + 1.625f, cy, cx - 1.625f, cy + 3.25f),
    };
    canvas.stroke_shapes(shapes, colour, clip, 1.2f);
}

} // namespace

// Layout works through two edges. `right` starts at the right margin and moves left as each step
// takes its room; `path_end` grows from the left with the key path. The notice gets what remains
// between them, so it comes last, and a step that moves `right` has to run before the key path is
// laid out.
void App::draw_status_bar(render::Canvas& canvas) {
    const render::Rect row = layout.status_bar;
    StatusBarState& bar = status_bar;
    // Both hit lists are emptied before the early return, so a bar that isn't painted leaves no
    // clickable areas from an earlier frame.
    status_hits.clear();
    bar.breadcrumbs.clear();
    if (!paintable(row) || !theme) return;
    const render::Theme& t = *theme;
    const Instant now = shell::monotonic_now();
    const float size = fonts.ui_font_size_small;
    const float cy = row.y + row.height / 2;
    const float baseline = ui_text_baseline(*this, cy, size);
    const i18n::UiLanguage language = i18n::current_ui_language();
    StatusBarTexts& texts = bar.texts;
    auto measure = [&](std::string_view text) { return canvas.fonts.text_width(UI_FONT, text, size); };
    // Returns a callable, so the message is formatted only if the text's `get` calls it. It
    // captures a view of the id, which is fine for the string literals passed below but not for a
    // temporary string.
    auto message = [](std::string_view id) { return [id] { return i18n::format_message_current(id); }; };

    // 1. Background.
    canvas.fill_rect_in_clip(row, t.color(ThemeSlot::Background), {}, canvas.clip);
    // 2.
    const StatusTransitions transitions = start_animation(*this, STATUS_ITEM_TRANSITION).running()
                                              ? StatusTransitions::On
                                              : StatusTransitions::Off;
    StatusItemHighlight highlight;
    // The bound check comes before the narrowing cast. Without it a target of 256 would wrap to 0
    // and light up the indentation item.
    if (frame.hover_target.kind == PointerTargetKind::StatusItem && frame.hover_target.a < NO_HIT)
        highlight.hovered = uint8_t(frame.hover_target.a);
    highlight.menu_open = open_status_item_menu(*this).value_or(NO_HIT);
    // The list belongs to the bar's state, so its capacity is reused from frame to frame. It has
    // to be cleared before each group is filled, or the previous group's items would be passed
    // along again.
    std::vector<StatusItem>& items = bar.scratch;
    // `right` goes in as the group's right edge and comes back as the edge for the next group, so
    // the order of the calls is the order on screen from right to left. The update, image and
    // document groups are passed on even when empty, since that is how the item state learns that
    // their items are gone.
    auto draw_group = [&](std::span<const uint8_t> group, float alpha, float& right) {
        draw_status_items(canvas, *this, bar.items, transitions, group, alpha, items, row, right, status_hits,
                          highlight, now);
    };

    // 3.
    float right = row.x + row.width - RIGHT_MARGIN;

    // 4. Terminal button.
    {
        ToggleAnimation& flag = panel_flags.terminal_setting;
        const bool setting_on = flag.target;
        const float reveal = flag.value(now);
        const float reveal_alpha = panel_reveal_alpha(flag, setting_on);
        // The neighbours slide while the button only fades: at a reveal of 0.5, `right` moves by
        // 17 of the 34, but the box stays fixed to the row's right edge.
        if (reveal > 0) {
            right -= TERMINAL_BUTTON_ROOM * reveal;
            const render::Rect box{row.x + row.width - TERMINAL_BUTTON_INSET, row.y + ROW_INSET,
                                   TERMINAL_BUTTON_WIDTH, row.height - 2 * ROW_INSET};
            OpacityScope fade(canvas, reveal_alpha);
            const bool hovered =
                frame.hover_target == PointerTarget{PointerTargetKind::StatusItem, HIT_TERMINAL};
            if (setting_on && hovered)
                canvas.fill_rect_in_clip(box, t.color(ThemeSlot::HoverFill), rounded(BOX_RADIUS), row);
            const bool panel_shown = terminal.visible;
            const float bx = box.x + box.width / 2, by = box.y + box.height / 2;
            // Rounding first gives the icon the same fractional offset at any bar position, so its
            // thin strokes look alike everywhere. With the box at 965 the centre is 978 and the
            // icon starts at 970.75.
            draw_terminal_icon(canvas,
                               t.color(panel_shown || hovered ? ThemeSlot::Text : ThemeSlot::TextSecondary),
                               row, std::round(bx - 8) + 0.75f, std::round(by - 7) + 1);
            // The mark stands in for the panel's own output, so it is drawn only while the panel
            // is hidden.
            if (!panel_shown) {
                // A terminal's unseen activity: output (0) or a failed command (1).
                bool marked = false, any_yes = false;
                // A tab with activity 2 adds no mark. One failed command is enough for the error
                // colour, however many other tabs only have output.
                for (const TerminalTab& tab : terminal.tabs) {
                    marked |= tab.activity != 2;
                    any_yes |= tab.activity == 1;
                }
                if (marked)
                    canvas.fill_rect_in_clip({box.x + 19, row.y + 6, 5, 5},
                                             t.color(any_yes ? ThemeSlot::Error : ThemeSlot::Accent),
                                             rounded(2.5f), row);
            }
            // The button is still drawn while it fades out, but it stops taking clicks as soon as
            // the setting is off.
            if (setting_on) status_hits.push_back({box, HIT_TERMINAL});
        }
    }

    // 5. Update item.
    items.clear();
    {
        auto note = shared->update_note.borrow();
        if (note->has_value()) {
            const uint8_t update_state = shared->update_status.borrow()->state;
            auto key = std::tuple(language, update_state);
            // The text is rebuilt only when the language, the update state or the note changes.
            // The note is compared apart from the key because it is stored as a string of its own;
            // both are saved before the message is formatted.
            if (texts.update_key != key || texts.update_note != **note) {
                texts.update_key = key;
                texts.update_note = **note;
                texts.update = update_state == UpdateStatus::Downloading
                                   ? i18n::format_message_current("workspace-status-update-downloading")
                               : update_state == UpdateStatus::Ready
                                   ? i18n::format_message_current("workspace-status-update-ready")
                                   : i18n::format_message_current("workspace-status-update",
                                                                  i18n::MessageArgs().set("version", **note));
            }
            items.push_back({texts.update, KEY_UPDATE, HIT_UPDATE});
        }
    }
    draw_group(UPDATE_GROUP, 1, right);

    // 6. Image facts.
    items.clear();
    const std::vector<std::string_view>* missing = nullptr;
    if (const preview::PreviewImageFacts* image = ready_image(*this, &missing)) {
        if (missing && !missing->empty()) {
            items.push_back({texts.not_shown.get({language, missing},
                                                 [&] {
                                                     std::string separator = i18n::format_message_current(
                                                         "workspace-list-separator");
                                                     std::string list;
                                                     // The separator goes before each name except the
                                                     // first, so a single name has none and two names
                                                     // have one between them. It is a message itself,
                                                     // because list punctuation depends on the language.
                                                     for (size_t i = 0; i < missing->size(); ++i) {
                                                         if (i) list += separator;
                                                         list += (*missing)[i];
                                                     }
                                                     return i18n::format_message_current(
                                                         "workspace-status-not-shown",
                                                         i18n::MessageArgs().set("features", list));
                                                 }),
                             KEY_NOT_SHOWN, NO_HIT});
        }
        items.push_back(
            {texts.dimensions.get({image->width, image->height},
                                  [&] { return fmt::format("{} × {}", image->width, image->height); }),
             KEY_DIMENSIONS, NO_HIT});
        items.push_back(
            {texts.file_size.get(image->file_size, [&] { return file_size_text(image->file_size); }),
             KEY_FILE_SIZE, NO_HIT});
        items.push_back({image->format, KEY_FORMAT, NO_HIT});
    }
    draw_group(IMAGE_GROUP, 1, right);

    // 7. Document facts.
    items.clear();
    // Without a text tab the list stays empty and the group is still drawn below. The same pointer
    // also decides whether the marks and the key path appear.
    const editor::Document* doc = text_tab(*this);
    if (doc) {
        const editor::DocumentText& text = doc->text();
        const bool large = text.is_large();
        // The stored caret is limited to the text's length before it is used for a lookup: a caret
        // of 120 in a text of 100 characters counts as 100.
        const uint64_t caret = std::min(doc->primary_head, text.len_chars());
        const uint64_t line = text.char_to_line(caret);
        // The inner minimum keeps the unsigned subtraction from wrapping, and the outer one keeps
        // the column within the line. With a line start of 40 and a caret of 47 the column is 7,
        // or 5 if the line has only 5 characters.
        const uint64_t column =
            std::min(caret - std::min(text.line_to_char(line), caret), text.line_len_chars(line));
        // The head may lie on either side of the anchor and both are unsigned, so the smaller is
        // taken from the larger: anchor 10 and head 4 give 6 selected characters.
        const uint64_t primary_chars = doc->primary_anchor > doc->primary_head
                                           ? doc->primary_anchor - doc->primary_head
                                           : doc->primary_head - doc->primary_anchor;
        uint64_t cursors = 1, selected = primary_chars;
        // The other selections count only if they still belong to this primary selection and
        // document version. Otherwise the item falls back to the single primary cursor instead of
        // showing outdated totals.
        if (!doc->selections.others().empty() && doc->selections.is_current(doc->primary(), doc->version())) {
            cursors += doc->selections.others().size();
            selected += doc->selections.selected_chars();
        }
        items.push_back(
            {texts.position.get(
                 {language, line, column, cursors, selected},
                 [&] {
                     // With several cursors no single position would be right, so the count
                     // replaces it. The characters are added only if something is selected.
                     if (cursors > 1) {
                         auto args = i18n::MessageArgs().set("count", double(cursors));
                         if (selected == 0)
                             return i18n::format_message_current("workspace-status-selections", args);
                         args.set("chars", double(selected));
                         return i18n::format_message_current("workspace-status-selections-chars", args);
                     }
                     // Line and column count from zero inside and from one on screen, so the start
                     // of the text reads 1:1.
                     std::string position = fmt::format("{}:{}", line + 1, column + 1);
                     if (selected == 0) return position;
                     return i18n::format_message_current(
                         "workspace-status-position-selected",
                         i18n::MessageArgs().set("position", position).set("count", double(selected)));
                 }),
             KEY_POSITION, NO_HIT});
        // A large file still shows its facts, but with `NO_HIT` they don't act as buttons.
        auto hit = [&](uint8_t id) { return large ? NO_HIT : id; };
        items.push_back({core::line_ending_label(doc->line_ending), KEY_LINE_ENDING, hit(HIT_LINE_ENDING)});
        const std::string_view language_name = doc->language().name;
        items.push_back({texts.encoding.get(doc->encoding, [&] { return doc->encoding.label(); }),
                         KEY_ENCODING, hit(HIT_ENCODING)});
        const editor::Indentation indent = doc->indentation();
        // The tab width is part of the cache key as well as the indent width, because the label is
        // built from both and would otherwise stay unchanged when only the tab width changes.
        const uint64_t tab_width = document_tab_width(*doc);
        items.push_back(
            {texts.indentation.get({language, uint8_t(indent.kind), indent.width, tab_width},
                                   [&] { return tab_size_label(indent.kind, indent.width, tab_width); }),
             KEY_INDENTATION, hit(HIT_INDENTATION)});
        items.push_back({language_name, KEY_LANGUAGE, hit(HIT_LANGUAGE)});
    }
    draw_group(DOCUMENT_GROUP, 1, right);

    // 8. Marks.
    if (doc) {
        // The pill's text, not its box, ends at `right`, so it lines up with the other items while
        // the padding sticks out. With `right` at 800 and a text 50 wide, the box spans 742 to
        // 808, the text starts at 750 and `right` becomes 732. A padlock widens the box by 13 to
        // the left, leaving the text where it is.
        auto pill = [&](std::string_view label, bool padlock) {
            const float text_width = measure(label);
            const float width = text_width + 2 * PILL_PADDING + (padlock ? PILL_ICON_ROOM : 0);
            const float x = right + PILL_PADDING - width;
            const render::Rect box{x, row.y + ROW_INSET, width, row.height - 2 * ROW_INSET};
            canvas.fill_rect_in_clip(box, t.color(ThemeSlot::PressedFill), rounded(box.height / 2), row);
            float text_x = x + PILL_PADDING;
            if (padlock) {
                draw_padlock_icon(canvas, t.color(ThemeSlot::TextSecondary), row, x + 13, cy);
                text_x += PILL_ICON_ROOM;
            }
            canvas.draw_text(UI_FONT, false, false, label, size, text_x, baseline,
                             t.color(ThemeSlot::TextSecondary), row);
            right = x - PILL_GAP;
        };
        // The marks are drawn directly instead of through `draw_group`, so they appear at once and
        // take no clicks. Read-only comes first and therefore stands to the right of the
        // large-file mark.
        if (doc->read_only) pill(texts.read_only.get(language, message("workspace-status-readonly")), true);
        if (doc->text().is_large())
            pill(texts.large_file.get(language, message("workspace-status-large-file")), false);
    }

    // 9. Branch.
    {
        const std::optional<GitBranchStatus> branch = git_branch_status(*this);
        std::string& text = texts.branch;
        text.clear();
        if (branch) {
            // Parentheses tell a detached HEAD from a branch of the same name. Zero counts are
            // left out below, so two commits ahead and none behind read as "main ↑2".
            if (branch->detached) {
                text += '(';
                text += branch->name;
                text += ')';
            } else {
                text += branch->name;
            }
            if (branch->ahead > 0) fmt::format_to(std::back_inserter(text), " ↑{}", branch->ahead);
            if (branch->behind > 0) fmt::format_to(std::back_inserter(text), " ↓{}", branch->behind);
            if (branch->running_task || branch->operation) {
                // A running task wins over an unfinished operation. The -1 marks that case in the
                // cache key and also avoids reading `operation`, which may be empty then; without
                // a task the outer condition guarantees that it is set.
                const int operation = branch->running_task ? -1 : int(*branch->operation);
                std::string_view activity = texts.branch_activity.get(
                    {language, branch->running_task ? *branch->running_task : std::string(), operation}, [&] {
                        if (branch->running_task)
                            return i18n::format_message_current(
                                "workspace-status-branch-running",
                                i18n::MessageArgs().set("task", *branch->running_task));
                        return i18n::format_message_current(
                            "workspace-status-branch-operation",
                            i18n::MessageArgs().set("operation",
                                                    git::git_operation_label(*branch->operation)));
                    });
                text += " · ";
                text += activity;
            }
            // The last text is kept for the hiding animation, when there is no branch left to
            // build it from. Assigning into the existing string can reuse its buffer.
            if (bar.remembered_branch)
                *bar.remembered_branch = text;
            else
                bar.remembered_branch = text;
        }
        ToggleAnimation& flag = panel_flags.repository;
        const float value = flag.value(now);
        const bool has_text = branch.has_value();
        // The animation's value counts only while it runs. At rest the branch itself decides, so
        // the item is fully there or fully gone whatever the flag last held.
        const float reveal = !flag.idle() ? value : has_text ? 1.0f : 0.0f;
        const float reveal_alpha = panel_reveal_alpha(flag, has_text);
        items.clear();
        // Once the branch is gone, its remembered text is drawn until the reveal reaches zero. The
        // item is skipped if no branch was ever remembered.
        if (has_text || (bar.remembered_branch && reveal > 0)) {
            items.push_back({has_text ? std::string_view(text) : std::string_view(*bar.remembered_branch),
                             KEY_BRANCH, HIT_BRANCH});
            // The edge before drawing is needed to scale the room taken. If the group moves it
            // from 800 to 700 at a reveal of 0.25, `right` ends at 775, so the items further left
            // glide instead of jumping.
            const float before = right;
            draw_group(BRANCH_GROUP, reveal_alpha, right);
            // The branch gives its room back gradually as it hides.
            right = before - reveal * (before - right);
        }
    }

    // 10. Key path.
    float path_end = row.x + LEFT_MARGIN;
    if (doc) {
        // The key path is clipped to end 16 before the items on the right. The width stops at zero
        // when those items already fill the row.
        const render::Rect room{row.x, row.y, std::max(right - KEY_PATH_LIMIT - row.x, 0.0f), row.height};
        const float room_right = room.x + room.width;
        const std::string_view id = doc->language().id;
        const render::Color& chevron_colour = t.color(ThemeSlot::TextDim);
        if (id == "json" || id == "yaml") {
            std::span<const KeyPathSegment> segments = key_path_segments(*this, *doc);
            const std::optional<size_t> menu = open_key_path_menu(*this);
            float x = row.x + LEFT_MARGIN;
            std::optional<float> previous_end;
            for (size_t i = 0; i < segments.size(); ++i) {
                const KeyPathSegment& segment = segments[i];
                // If the previous segment ended at 100, the chevron is centred at 111 and the next
                // text starts at 122. The first segment has no chevron and starts at the margin.
                if (previous_end) {
                    draw_chevron(canvas, chevron_colour, room, *previous_end + CHEVRON_OFFSET, cy);
                    x = *previous_end + SEGMENT_STEP;
                }
                std::string_view label = segment.text;
                float width = measure(label);
                // A lone path too wide for the room keeps its file name whole.
                if (segments.size() == 1 && segment.has_target && width > room_right - x) {
                    const float available = std::max(room_right - x, 0.0f);
                    const size_t slash = label.rfind('/');
                    const float marker = measure("…/");
                    // The buffer still holds an earlier text, and an empty one is the sign below
                    // that the file name could not be kept whole, so it has to be cleared first.
                    texts.elided.clear();
                    if (slash != std::string_view::npos) {
                        const std::string_view tail = label.substr(slash + 1);
                        const float head_room = available - measure(tail) - measure("/");
                        // The folders are shortened on their own only if they get room for two
                        // markers. With 200 available, a name of 90, a slash of 4 and a marker of
                        // 14, the head has 106 against 28 and is used. A name of 180 leaves 16, so
                        // the whole path is shortened instead.
                        if (2 * marker <= head_room) {
                            ElidedText head = elide_text(canvas, label.substr(0, slash), ElideMode::Middle,
                                                         size, head_room);
                            texts.elided.append(head.view());
                            texts.elided += '/';
                            texts.elided.append(tail);
                        }
                    }
                    if (texts.elided.empty()) {
                        ElidedText whole = elide_text(canvas, label, ElideMode::Middle, size, available);
                        // The shortened text is copied because `label` is only a view and `whole`
                        // goes away at the end of this block.
                        texts.elided.assign(whole.view());
                    }
                    label = texts.elided;
                    // Measured again so that the box, the hit area and `path_end` follow the
                    // shortened text.
                    width = measure(label);
                }
                if (segment.has_target) {
                    render::Rect box{x - 5, row.y + ROW_INSET, width + 10, row.height - 2 * ROW_INSET};
                    // The box is cut at the room's end so that it can't take clicks meant for the
                    // items to its right. A box from 285 to 335 in a room ending at 300 becomes 15
                    // wide; a segment wholly beyond the end gets no hit area.
                    box.width = std::max(std::min(box.x + box.width, room_right) - box.x, 0.0f);
                    if (box.width > 0) {
                        if (menu == i)
                            canvas.fill_rect_in_clip(box, t.color(ThemeSlot::PressedFill),
                                                     rounded(BOX_RADIUS), room);
                        else if (frame.hover_target == PointerTarget{PointerTargetKind::BreadcrumbSegment, i})
                            canvas.fill_rect_in_clip(box, t.color(ThemeSlot::HoverFill), rounded(BOX_RADIUS),
                                                     room);
                        bar.breadcrumbs.push_back({box, i});
                    }
                }
                const ThemeSlot colour =
                    i + 1 == segments.size() ? ThemeSlot::Text : ThemeSlot::TextSecondary;
                canvas.draw_text(UI_FONT, false, false, label, size, x, baseline, t.color(colour), room);
                previous_end = x + width;
            }
            // Several segments are clipped rather than shortened, so this may lie beyond `right`.
            // The room for the notice then turns negative and no notice is drawn.
            if (previous_end) path_end = *previous_end + KEY_PATH_END;
        } else if (id == "toml") {
            if (std::optional<std::string_view> path = toml_key_path_at(*this, *doc)) {
                const float start = row.x + LEFT_MARGIN;
                // Offset by half the chevron's width so that its left edge, not its centre, meets
                // the margin.
                draw_chevron(canvas, chevron_colour, room, start + 1.625f, cy);
                const float x = start + CHEVRON_OFFSET;
                ElidedText label =
                    elide_text(canvas, *path, ElideMode::Middle, size, std::max(room_right - x, 0.0f));
                const float end = canvas.draw_text(UI_FONT, false, false, label.view(), size, x, baseline,
                                                   t.color(ThemeSlot::TextSecondary), room);
                path_end = end + KEY_PATH_END;
            }
        }
    }

    // 11. Notice, else the running formatter.
    {
        std::string_view notice;
        // A notice takes precedence over the formatter. Without one, the first job marked as shown
        // supplies the text, and further jobs are not mentioned.
        if (notices.info.text) {
            notice = *notices.info.text;
        } else {
            for (const FormatJobEntry& entry : formatting.jobs) {
                if (!entry.shown) continue;
                notice = entry.task == tools::FormatTask::Fix
                             ? texts.fixing.get(language, message("workspace-status-fixing"))
                             : texts.formatting.get(language, message("workspace-status-formatting"));
                break;
            }
        }
        // With `right` at 800 and `path_end` at 300 the notice has 484. At 60 or less it is
        // dropped altogether, as too little of it would be readable.
        const float room = right - KEY_PATH_LIMIT - path_end;
        if (!notice.empty() && room > NOTICE_MIN_ROOM) {
            ElidedText label = elide_text(canvas, notice, ElideMode::Middle, size, room);
            canvas.draw_text(UI_FONT, false, false, label.view(), size, path_end, baseline,
                             t.color(ThemeSlot::NoticeText),
                             intersect(row, {path_end, row.y, room, row.height}));
        }
    }
    // The scratch list outlives this call, so it is emptied to keep no items that refer to this
    // frame's texts.
    items.clear();
}

std::optional<uint8_t> open_status_item_menu(const App& app) {
    // A segment's menu records its segment kind, which is its item's hit id.
    if (!app.context_menu || app.sidebar.menu_opener != MENU_OPENER_STATUS_SEGMENT) return std::nullopt;
    // The index means an item only after both checks above: a menu has to be open, and a status
    // segment has to be what opened it.
    return uint8_t(app.sidebar.menu_opener_index);
}

} // namespace zand::app
