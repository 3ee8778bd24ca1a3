// draw_tooltips: the tooltip of the element the pointer rested on.

#include "zand-app/view/tooltips.h"

#include "zand-app/app/app.h"
#include "zand-app/input/commands.h"
#include "zand-app/input/key_bindings.h"
#include "zand-app/view/controls.h"
#include "zand-app/view/find_bar.h"
#include "zand-app/view/git/log/details/details_parts.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/path_display.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zand::app {

namespace {

// Commands whose shortcut a tooltip shows.
constexpr CommandId CLOSE_TAB = 17;
constexpr CommandId TOGGLE_SIDEBAR = 123;
constexpr CommandId TOGGLE_PREVIEW = 134;
// This pair serves three places: the merge card's conflicts, the change popup and the diff tab's
// controls.
constexpr CommandId NEXT_DIFFERENCE = 135;
constexpr CommandId PREVIOUS_DIFFERENCE = 136;
constexpr CommandId GIT_SHOW_CHANGES = 137;
constexpr CommandId GIT_REVERT_CHANGE = 144;

// The merge card's buttons and the status bar's terminal item, by the ids
// their painters record.
constexpr uint64_t MERGE_PREVIOUS = 2, MERGE_NEXT = 3;
// Compared both with the pointer target's `a` and with the id in `status_hits`, so all three have
// to agree.
constexpr uint64_t STATUS_TERMINAL_HIT_ID = 5;
// The values double as the recorded buttons' kinds and as the target's `a`. Close has to stay the
// highest, because anchor_of uses it as the upper bound.
enum class ChangePopupTool : uint64_t { Previous = 0, Next = 1, Revert = 2, Compare = 3, Close = 4 };

// The view-mode switch: three segments in 92 units.
constexpr float SWITCH_UNITS = 92, SEGMENT_STEP = 32, SEGMENT_WIDTH = 28;

// Height of one text row. With the padding above and below, a one-line card is 18 + 8 = 26 high
// and a two-line card 36 + 8 = 44.
constexpr float LINE_HEIGHT = 18;
constexpr float PADDING_X = 10, PADDING_Y = 4;
// Added to the card's width only when the text carries a shortcut.
constexpr float SHORTCUT_GAP = 16;
constexpr float WINDOW_MARGIN = 4;
constexpr float ANCHOR_GAP = 6;
constexpr float RADIUS = 6;
constexpr float SHADOW_BLUR = 16, SHADOW_DROP = 4;

// These three index the theme's colour table. The first text line takes the strong colour; later
// lines and the shortcut take the dim one.
constexpr size_t CARD_FILL = 3;
constexpr size_t STRONG_TEXT = 12;
constexpr size_t DIM_TEXT = 14;

std::string message(std::string_view id) {
    return i18n::format_message_current(id);
}

std::string with_shortcut(std::string_view id, CommandId command) {
    return command_tooltip(i18n::format_message_current(id), command);
}

// Takes any button type with `kind` and `rect`, and the first match wins. A button that isn't in
// the list gives none, and so no tooltip.
template <class Button>
std::optional<render::Rect> recorded(const std::vector<Button>& buttons, uint64_t kind) {
    for (const Button& button : buttons)
        if (button.kind == kind) return button.rect;
    return std::nullopt;
}

// Matches the index stored in the record, not the record's position in the list. The pointer leads
// into `records`, so it must not be kept once they change.
const TabRecord* tab_record(const App& app, uint64_t index) {
    for (const TabRecord& r : app.tab_strip.records)
        if (r.index == index) return &r;
    return nullptr;
}

// The view of the active diff tab, if the active tab is one.
const editor::DiffView* active_diff_view(const App& app) {
    const editor::Document* doc = app.active_document();
    return doc && doc->diff_tab ? &doc->diff_tab->view : nullptr;
}

// The subject of the hovered history row whose subject stays cut.
const std::string* cut_subject(const App& app, const PointerTarget& target) {
    // The avatar counts as part of its row, so hovering either can show the full subject.
    const GitLogTarget t = target.git_log_target();
    if (t.kind != uint32_t(GitLogTargetKind::CommitRow) && t.kind != uint32_t(GitLogTargetKind::AuthorAvatar))
        return nullptr;
    // `git_log_subject_tip` has to name this very row; otherwise the target falls through to the
    // changed-file handling in the callers.
    if (app.git_log.git_log_subject_tip != t.value) return nullptr;
    const GitLogTab* tab = app.active_git_log_tab();
    // The row number is checked against the current log before it is used as an index, as the rows
    // may be fewer than when the target was made.
    if (!tab || t.value >= tab->log.rows.size()) return nullptr;
    return &tab->log.rows[t.value].subject;
}

const std::optional<std::filesystem::path>* tab_path(const App& app, uint64_t index) {
    // Null means either no such document or one without a path. A non-null result holds a value,
    // which is what lets text_of dereference it twice.
    if (index >= app.documents.documents.size()) return nullptr;
    const std::optional<std::filesystem::path>& path = app.documents.documents[index].path;
    return path ? &path : nullptr;
}

// Where the tooltip of a target goes; none when the target shows none now.
// It runs every frame a tooltip is due, so it builds nothing.
std::optional<render::Rect> anchor_of(const App& app, const PointerTarget& target) {
    using K = PointerTargetKind;
    const LayoutMetrics& l = app.layout;
    switch (target.kind) {
    case K::ConflictAction: {
        // Only the previous and next buttons get an anchor, so text_of can treat whatever isn't
        // Previous as Next.
        const ConflictActionKind kind = target.conflict_ref().kind;
        if (kind == ConflictActionKind::Previous)
            return recorded(app.bars.merge_card_buttons, MERGE_PREVIOUS);
        if (kind == ConflictActionKind::Next) return recorded(app.bars.merge_card_buttons, MERGE_NEXT);
        return std::nullopt;
    }
    case K::AllTabsButton:
        if (!app.tab_strip.overflow) return std::nullopt;
        return app.tab_strip.all_tabs_button;
    case K::Tab: {
        // No tab shows a tooltip during a drag, its close box included.
        if (app.tab_strip.drag) return std::nullopt;
        const TabRecord* record = tab_record(app, target.a);
        if (!record) return std::nullopt;
        // A `b` of 1 means the close box, which gets its tooltip even on a tab without a path.
        if (target.b == 1) return record->close_box;
        // A tab without a path has nothing to show. This check also upholds the dereference in
        // text_of, which runs only after an anchor was found.
        if (!tab_path(app, record->index)) return std::nullopt;
        return record->rect;
    }
    case K::StatusItem:
        if (target.a != STATUS_TERMINAL_HIT_ID) return std::nullopt;
        for (const HitRect& hit : app.status_hits)
            if (hit.id == STATUS_TERMINAL_HIT_ID) return hit.rect;
        return std::nullopt;
    case K::FindBarButton:
        // The range is checked before narrowing: cast to uint8_t first, 256 would turn into
        // control 0.
        if (target.a >= FIND_BAR_CONTROLS) return std::nullopt;
        return find_bar_control_rect(l.find_bar, uint8_t(target.a));
    case K::ChangePopupButton:
        // Keeps out values that name no tool before they are looked up here and cast to the enum
        // in text_of.
        if (target.a > uint64_t(ChangePopupTool::Close)) return std::nullopt;
        return recorded(app.change_popup_view.buttons, target.a);
    case K::SidebarToggle:
        return l.sidebar_toggle;
    case K::PreviewModeSegment: {
        // Also guards LABELS in text_of, which has three entries and is indexed without a check of
        // its own.
        if (target.a > 2) return std::nullopt;
        const render::Rect& bar = l.view_mode_switch;
        // Scales the 92-unit layout to the painted width. For a bar 184 wide s is 2, so segment 1
        // starts 64 from the left edge and is 56 wide; segment 2 starts at 128 and ends at 184,
        // flush with the bar.
        const float s = bar.width / SWITCH_UNITS;
        return render::Rect{bar.x + float(target.a) * SEGMENT_STEP * s, bar.y, SEGMENT_WIDTH * s, bar.height};
    }
    case K::OpenInBrowserButton:
        return l.link_button;
    case K::DiffControl:
        // A folded run's row has no tooltip.
        if (target.a == uint64_t(DiffTabActionKind::ExpandRun)) return std::nullopt;
        // Kind and index both have to match, because several hunks can carry the same kind of
        // control. A control that is no longer painted gives no anchor.
        for (const DiffTarget& painted : app.diff_targets)
            if (PointerTarget::eq(target, {K::DiffControl, uint64_t(painted.action.kind), painted.action.index}))
                return painted.rect;
        return std::nullopt;
    case K::GitLogItem: {
        // Without a cut subject the target can still be a changed file, whose anchor is worked out
        // elsewhere.
        if (!cut_subject(app, target)) return changed_file_tip_anchor(app, target.git_log_target());
        // Looks for the commit row's area even when the avatar is hovered, so the card is placed
        // against the row in both cases.
        for (const GitLogTargetArea& area : app.git_log.git_log_targets)
            if (area.target.kind == uint32_t(GitLogTargetKind::CommitRow) && area.target.value == target.c)
                return area.rect;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The text of a target that has an anchor.
std::string text_of(const App& app, const PointerTarget& target) {
    using K = PointerTargetKind;
    switch (target.kind) {
    case K::ConflictAction:
        return target.conflict_ref().kind == ConflictActionKind::Previous
                   ? with_shortcut("workspace-tip-previous-conflict", PREVIOUS_DIFFERENCE)
                   : with_shortcut("workspace-tip-next-conflict", NEXT_DIFFERENCE);
    case K::AllTabsButton:
        return message("workspace-tip-all-tabs");
    case K::Tab: {
        if (target.b == 1) return with_shortcut("workspace-tip-close-tab", CLOSE_TAB);
        // Safe to dereference twice only because anchor_of has already returned none for tabs
        // without a path.
        const std::filesystem::path& path = **tab_path(app, target.a);
        std::optional<std::filesystem::path> folder;
        if (app.file_tree) folder = app.file_tree->root;
        // Two lines: the file name, then its directory, displayed with the open folder's root as
        // context when there is a file tree. The LF between them is where draw_tooltips splits.
        std::string text = platform::path_file_name_lossy(path);
        text += '\n';
        text += platform::path_for_display(path.parent_path(), folder);
        return text;
    }
    case K::StatusItem:
        // The label names what the command will do next, so a visible panel reads as "hide".
        // wording_key includes the same flag to keep the text in step.
        return with_shortcut(app.terminal.visible ? "terminal-hide-panel"
                                                                : "terminal-show-panel",
                             cmd::TOGGLE_TERMINAL);
    case K::FindBarButton:
        return find_bar_tooltip(app, uint8_t(target.a));
    case K::ChangePopupButton:
        switch (ChangePopupTool(target.a)) {
        case ChangePopupTool::Previous:
            return with_shortcut("workspace-tip-previous-change", PREVIOUS_DIFFERENCE);
        case ChangePopupTool::Next:
            return with_shortcut("workspace-tip-next-change", NEXT_DIFFERENCE);
        case ChangePopupTool::Revert:
            return with_shortcut("workspace-tip-revert-change", GIT_REVERT_CHANGE);
        case ChangePopupTool::Compare:
            return with_shortcut("workspace-tip-open-diff", GIT_SHOW_CHANGES);
        case ChangePopupTool::Close:
            return message("workspace-tip-close-esc");
        }
        return {};
    case K::SidebarToggle:
        return command_tooltip(command_label(TOGGLE_SIDEBAR), TOGGLE_SIDEBAR);
    case K::PreviewModeSegment: {
        static constexpr std::string_view LABELS[] = {"preview-mode-source", "preview-mode-split",
                                                      "preview-mode-preview"};
        const std::string_view id = LABELS[target.a];
        // Only the preview segment has a shortcut beside its label.
        return target.a == 2 ? with_shortcut(id, TOGGLE_PREVIEW) : message(id);
    }
    case K::OpenInBrowserButton:
        return message("preview-browser-open");
    case K::DiffControl:
        switch (DiffTabActionKind(target.a)) {
        case DiffTabActionKind::PreviousChange:
            return with_shortcut("workspace-tip-previous-change", PREVIOUS_DIFFERENCE);
        case DiffTabActionKind::NextChange:
            return with_shortcut("workspace-tip-next-change", NEXT_DIFFERENCE);
        case DiffTabActionKind::ToggleFolding: {
            const editor::DiffView* view = active_diff_view(app);
            // Unfolded lines offer to collapse; folded ones, or no diff view at all, offer to
            // expand.
            return message(view && !view->fold_unchanged ? "workspace-tip-collapse-unchanged"
                                                         : "workspace-tip-expand-unchanged");
        }
        case DiffTabActionKind::RevertHunk:
            return with_shortcut("workspace-tip-revert-to-left", GIT_REVERT_CHANGE);
        case DiffTabActionKind::ToggleHunkIncluded:
            return message("workspace-tip-include-change");
        case DiffTabActionKind::ExpandRun:
            // anchor_of gives this kind no anchor, so it isn't reached from draw_tooltips; the
            // case keeps the switch complete.
            break;
        }
        return {};
    case K::GitLogItem:
        // Same order as in anchor_of, subject first and changed file second, so that text and
        // anchor belong to the same thing.
        if (const std::string* subject = cut_subject(app, target)) return *subject;
        return app.git_details_file_tooltip(target.git_log_target().value).value_or("");
    default:
        return {};
    }
}

// What the wording of a target's text reads besides the target: the
// language, the terminal panel's state, a tab's document and path.
uint64_t wording_key(const App& app, const PointerTarget& target) {
    // Each part is folded in by multiplying by 31 and adding, so order matters. State that text_of
    // newly depends on belongs here too, or the kept text goes stale while the pointer rests.
    uint64_t key = uint64_t(i18n::current_ui_language());
    key = key * 31 + uint64_t(app.terminal.visible);
    if (target.kind == PointerTargetKind::Tab && target.b != 1) {
        if (const auto* path = tab_path(app, target.a)) {
            // The target holds only a tab index, and another document can take that index. Its id
            // and path tell the two apart.
            key = key * 31 + app.documents.documents[target.a].id;
            key = key * 31 + std::hash<std::string_view>{}((*path)->native());
        }
        // The folder's root affects how the directory line is displayed, so changing it has to
        // change the key.
        if (app.file_tree) key = key * 31 + std::hash<std::string_view>{}(app.file_tree->root);
    }
    if (target.kind == PointerTargetKind::DiffControl)
        if (const editor::DiffView* view = active_diff_view(app)) key = key * 31 + uint64_t(view->fold_unchanged);
    if (target.kind == PointerTargetKind::GitLogItem) {
        const GitLogTarget t = target.git_log_target();
        if (const std::string* subject = cut_subject(app, target))
            key = key * 31 + std::hash<std::string_view>{}(*subject);
        // A changed-file row of the same index may show another commit's file.
        else if (t.kind == uint32_t(GitLogTargetKind::ChangedFile))
            if (const git::GitChangedFile* file = app.shown_changed_file(t.value)) {
                // Old and new path are both hashed, so a rename and a plain change of the same
                // file get different keys.
                key = key * 31 + std::hash<std::string_view>{}(file->path);
                key = key * 31 + std::hash<std::string_view>{}(file->old_path.value_or(""));
            }
    }
    return key;
}

} // namespace

void draw_tooltips(App& app, render::Canvas& canvas) {
    const std::optional<Instant>& since = app.frame.hover_since;
    if (!since) return;
    const Instant now = shell::monotonic_now();
    // A start time later than now counts as not yet due; otherwise the tooltip waits until
    // TOOLTIP_DELAY has passed.
    if (*since > now || now - *since < TOOLTIP_DELAY) return;
    const PointerTarget& target = app.frame.hover_target;
    // The anchor is looked up afresh each frame, so the card follows its element and goes away
    // with it. It also has to come before text_of, which relies on its checks.
    const std::optional<render::Rect> anchor_rect = anchor_of(app, target);
    if (!anchor_rect) return;
    TooltipText& kept = app.tooltip_text;
    const uint64_t key = wording_key(app, target);
    // Text is rebuilt only when the target or its wording key differs; a pointer at rest reuses
    // the kept string. The views below point into that string, so it has to stay unchanged until
    // drawing ends.
    if (!kept.valid || kept.target != target || kept.key != key) {
        kept.text = text_of(app, target);
        kept.valid = true;
        kept.target = target;
        kept.key = key;
    }

    // The label, then after a TAB the shortcut; the label's lines at LF.
    const std::string_view text = kept.text;
    const size_t tab = text.find('\t');
    // Without a TAB the position is npos and substr returns the whole text.
    const std::string_view main = text.substr(0, tab);
    const std::optional<std::string_view> shortcut =
        tab == std::string_view::npos ? std::nullopt : std::optional(text.substr(tab + 1));

    const float size = app.fonts.ui_font_size_small;
    auto measure = [&](std::string_view s) {
        return canvas.fonts.text_width(render::SLOT_INTERFACE, s, size);
    };
    float widest = 0;
    size_t lines = 0;
    for (size_t start = 0;; ++lines) {
        const size_t end = main.find('\n', start);
        // On the last line `end` is npos; the difference is then far too long, and substr cuts it
        // to what is left.
        widest = std::max(widest, measure(main.substr(start, end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // The break skips the loop's own increment, so the last line is counted here: "a\nb" leaves
    // the loop with 1 and ends at 2.
    ++lines;
    const float shortcut_width = shortcut ? measure(*shortcut) : 0;
    const float shortcut_room = shortcut ? shortcut_width + SHORTCUT_GAP : 0;

    // A window too narrow for the margins gives the card no width at x 4.
    const render::Rect& window = app.layout.window;
    // The shortcut's room is added to the widest of all lines, not just the first. Widths of 80
    // and 30 give 80 + 46 + 20 = 146, before the window limits it.
    const float width =
        total_clamp(widest + shortcut_room + 2 * PADDING_X, 0, window.width - 2 * WINDOW_MARGIN);
    const float height = float(lines) * LINE_HEIGHT + 2 * PADDING_Y;
    const render::Rect& anchor = *anchor_rect;
    // Centres the card on its anchor, then keeps it off the window's edges. An anchor at 100, 40
    // wide, puts a card 100 wide at 100 - 30 = 70.
    const float x = total_clamp(anchor.x + (anchor.width - width) / 2, WINDOW_MARGIN,
                                window.x + window.width - width - WINDOW_MARGIN);
    float y = anchor.y + anchor.height + ANCHOR_GAP;
    // Moves the card above the anchor when it would pass the window's bottom. In a window from 0
    // to 600, an anchor at 570 and 20 high gives 596 for a card 26 high; 622 is past 600, so y
    // becomes 538.
    if (window.y + window.height < y + height) y = anchor.y - ANCHOR_GAP - height;
    const render::Rect box{x, y, width, height};
    if (!paintable(box)) return;

    const render::Theme& t = *app.theme;
    // The box is a hole in its shadow and ring, so they never tint it.
    const render::DeviceRoundedRect hole = render::snap_rounded_rect(box, canvas.scale, RADIUS);
    canvas.draw_shadow(box, t.colors[render::THEME_BOX_SHADOW], hole, RADIUS, SHADOW_BLUR, SHADOW_DROP);
    // The ring reaches one unit past the box on each side, and its radius grows by the same unit,
    // from 6 to 7, so the corners stay concentric.
    canvas.fill_rounded_rect({x - 1, y - 1, width + 2, height + 2}, t.colors[render::THEME_BOX_RING], hole,
                             RADIUS + 1);
    canvas.fill_rect_in_clip(box, t.colors[CARD_FILL], {RADIUS, RADIUS, RADIUS, RADIUS}, canvas.clip);

    auto row_baseline = [&](size_t i) {
        // Passes the row's vertical centre: y + 13 for the first row, y + 31 for the second.
        return ui_text_baseline(app, y + PADDING_Y + LINE_HEIGHT / 2 + LINE_HEIGHT * float(i), size);
    };
    size_t i = 0;
    // Splits exactly as the measuring loop does; a difference would put rows outside the height
    // worked out there.
    for (size_t start = 0;; ++i) {
        const size_t end = main.find('\n', start);
        canvas.draw_text(render::SLOT_INTERFACE, false, false, main.substr(start, end - start), size,
                         x + PADDING_X, row_baseline(i), t.colors[i == 0 ? STRONG_TEXT : DIM_TEXT], box);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Right-aligned on the first row, inside the same padding as the label, using the width
    // measured above.
    if (shortcut && !shortcut->empty())
        canvas.draw_text(render::SLOT_INTERFACE, false, false, *shortcut, size,
                         x + width - PADDING_X - shortcut_width, row_baseline(0), t.colors[DIM_TEXT], box);
}

} // namespace zand::app
