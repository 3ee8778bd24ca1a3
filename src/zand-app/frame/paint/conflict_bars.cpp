// The disk-conflict bar and the merge card of the active document: two
// floating boxes under the find bar, each recording its buttons for
// pointer handling.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/kit/floating_box.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-git/conflict_region.h"
#include "zand-i18n/format_message.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zand::app {

namespace {

// Room the box keeps beside its message: the icon and the padding, and the
// space after the buttons.
constexpr float MESSAGE_PADDING = 50;
constexpr float BUTTONS_END = 8;
constexpr float LABEL_PADDING = 16;
constexpr float DISK_BUTTON_GAP = 2;
constexpr float MERGE_BUTTON_GAP = 4;
constexpr float CHEVRON_BUTTON_WIDTH = 24;
// What the disk-conflict bar keeps beside the file name at least: the area's
// margins, the icon and the padding.
constexpr float DISK_AREA_RESERVE = 94;
constexpr float MIN_NAME_WIDTH = 24;
constexpr float CHEVRON_STROKE = 1.2f;
constexpr float TICK_STROKE = 1.5f;
constexpr float CHECK_BOX_SIZE = 12;
constexpr float CHECK_BOX_RADIUS = 3;

// These numbers are stored in the button records, compared in hover targets and taken by
// merge_card_labels, so the places must agree on them. They start at 1, so a zeroed kind matches
// none of them.
enum MergeCardKind : uint8_t {
    MERGE_COMPARE = 1,
    MERGE_PREVIOUS = 2,
    MERGE_NEXT = 3,
    MERGE_ACCEPT = 4,
    MERGE_MARK_RESOLVED = 5,
};
// Has a meaning only beside MERGE_ACCEPT. The other buttons carry 0 as well, which equals
// ACCEPT_CURRENT, so the kind must be looked at first.
enum AcceptSide : uint8_t { ACCEPT_CURRENT = 0, ACCEPT_INCOMING = 1, ACCEPT_BOTH = 2 };

// The index in this table is the number recorded for a button and compared for hovering: 0
// compares, 1 takes the disk version, 2 keeps the own one. Changing the order changes what a
// recorded number stands for.
constexpr std::array<std::string_view, 3> DISK_BUTTON_IDS = {
    "git-disk-conflict-compare", "git-disk-conflict-take-disk", "git-disk-conflict-keep-mine"};

float ui_width(render::Canvas& canvas, const App& app, std::string_view text) {
    return canvas.fonts.text_width(render::SLOT_INTERFACE, text, app.fonts.ui_font_size);
}

// Kind and both numbers must match. Targets told apart by one number, such as the disk bar's
// buttons, leave b at 0.
bool hovered(const App& app, PointerTargetKind kind, uint64_t a, uint64_t b = 0) {
    return app.frame.hover_target == PointerTarget{kind, a, b};
}

// A path as git status names it, made canonical where the file system
// allows, so that links and dots compare as the document's path does.
std::filesystem::path canonical_or_normal(const std::filesystem::path& path) {
    // weakly_canonical resolves the part of the path that exists and normalizes the rest, so a
    // file missing from disk still gets a comparable path. With the error code it reports file
    // system errors there instead of throwing them, and the fallback works on the text of the path
    // alone.
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

// Whether the window's last git status lists the file as unmerged.
bool listed_unmerged(const App& app, const std::filesystem::path& document_path) {
    const std::optional<git::GitStatus>& status = app.git.status;
    // Without a status nothing is known to be unmerged, so the merge card makes no claim that a
    // conflict was resolved.
    if (!status) return false;
    return std::ranges::any_of(status->entries, [&](const git::GitStatusEntry& entry) {
        const bool unmerged =
            entry.index == git::GitFileStatus::Conflicted || entry.worktree == git::GitFileStatus::Conflicted;
        // The path is resolved only for unmerged entries, because that goes to the file system and
        // this runs while painting. The document's path is compared as it stands, so it must
        // already be in canonical form.
        return unmerged && canonical_or_normal(entry.path) == document_path;
    });
}

void draw_chevron(const App& app, render::Canvas& canvas, const render::Rect& button, float box_y, bool up,
                  const render::Rect& clip) {
    const float c = button.x + button.width / 2;
    // The two strokes meet at the tip. Pointing up, the tip is 16 below the box's top and the ends
    // 20; pointing down swaps them, so both chevrons fill the same band.
    const float tip = up ? box_y + 16 : box_y + 20, ends = up ? box_y + 20 : box_y + 16;
    const std::array strokes{render::line_shape(c - 4, ends, c, tip),
                             render::line_shape(c, tip, c + 4, ends)};
    canvas.stroke_shapes(strokes, app.theme->color(ThemeSlot::TextSecondary), clip, CHEVRON_STROKE);
}

void draw_check_icon(const App& app, render::Canvas& canvas, float box_x, float box_y,
                     const render::Rect& clip) {
    const float cx = box_x + 16, cy = snapped_row_centre(app, box_y);
    // With box_x at 100 the centre is 116 and the square starts at 110. The tick's points count
    // from the rounded corner, so rounding moves square and tick together.
    const float kx = std::round(cx - CHECK_BOX_SIZE / 2), ky = std::round(cy - CHECK_BOX_SIZE / 2);
    canvas.fill_rect_in_clip({kx, ky, CHECK_BOX_SIZE, CHECK_BOX_SIZE}, app.theme->color(ThemeSlot::GitAdded),
                             {CHECK_BOX_RADIUS, CHECK_BOX_RADIUS, CHECK_BOX_RADIUS, CHECK_BOX_RADIUS}, clip);
    const std::array tick{render::line_shape(kx + 3, ky + 6.2f, kx + 5.2f, ky + 8.4f),
                          render::line_shape(kx + 5.2f, ky + 8.4f, kx + 9.2f, ky + 3.8f)};
    canvas.stroke_shapes(tick, app.theme->color(ThemeSlot::PopupBackground), clip, TICK_STROKE);
}

// A button before it has a place: its rectangle stays empty until all widths are known, and
// draw_merge_card then fills it in on a copy.
struct CardButton {
    MergeCardButton record;
    std::string label; // empty for the chevrons
};

} // namespace

// The default branch serves MERGE_ACCEPT and is the only one that reads sub_kind; an unknown kind
// also ends there and gets an accept label. The merge card asks only for the MERGE_MARK_RESOLVED
// text here, as its accept buttons have their own accept-all texts.
std::string merge_card_labels(uint8_t kind, uint8_t sub_kind) {
    std::string_view id;
    switch (kind) {
    case MERGE_COMPARE:
        id = "git-merge-compare";
        break;
    case MERGE_PREVIOUS:
        id = "git-merge-previous";
        break;
    case MERGE_NEXT:
        id = "git-merge-next";
        break;
    case MERGE_MARK_RESOLVED:
        id = "git-merge-mark-resolved";
        break;
    default:
        id = sub_kind == ACCEPT_CURRENT    ? "git-conflict-accept-current"
             : sub_kind == ACCEPT_INCOMING ? "git-conflict-accept-incoming"
                                           : "git-conflict-accept-both";
    }
    return i18n::format_message_current(id, {});
}

// The widths are settled in a fixed order: first the buttons, then the room left for the file
// name, then the message with the shortened name, and from that the box.
void App::draw_disk_conflict_bar(render::Canvas& canvas) {
    // Cleared ahead of the early return, so a bar that is no longer drawn leaves no box or buttons
    // for the pointer to hit.
    bars.disk_conflict_box = {};
    bars.disk_conflict_buttons.reset();
    const editor::Document* doc = active_document();
    if (!doc || !doc->changed_on_disk()) return;
    const Rect& area = layout.editor_area;
    std::array<std::string, DISK_BUTTON_IDS.size()> labels;
    std::array<float, DISK_BUTTON_IDS.size()> widths{};
    // Starts with the gaps, 2 × 2 = 4 for three buttons; the loop adds the widths.
    float buttons = DISK_BUTTON_GAP * float(labels.size() - 1);
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i] = i18n::format_message_current(DISK_BUTTON_IDS[i], {});
        widths[i] = ui_width(canvas, *this, labels[i]) + LABEL_PADDING;
        buttons += widths[i];
    }
    // The buttons keep their full labels; the file name gives way, down to
    // a stub that still shows which file it is.
    const float bare = ui_width(
        canvas, *this,
        i18n::format_message_current("workspace-conflict-modified", i18n::MessageArgs().set("name", "")));
    // The bare width is the message with an empty name, so the sum holds for a translation of any
    // length. An area of 800 with buttons of 300 and a bare message of 150 leaves 800 - 94 - 300 -
    // 150 = 256; an area of 500 would give -44, which is raised to 24.
    const float name_room = std::max(area.width - DISK_AREA_RESERVE - buttons - bare, MIN_NAME_WIDTH);
    const std::string display_name = doc->display_name();
    ElidedText name = elide_text(canvas, display_name, ElideMode::Middle, fonts.ui_font_size, name_room);
    const std::string message = i18n::format_message_current("workspace-conflict-modified",
                                                             i18n::MessageArgs().set("name", name.view()));
    // Measured from the finished message and not from name_room, so a short name gives a narrower
    // box.
    const float width = ui_width(canvas, *this, message) + MESSAGE_PADDING + buttons + BUTTONS_END;
    // The right edge is fixed, so a longer message widens the box to the left.
    const Rect box{area.x + area.width - BOX_RIGHT_MARGIN - width,
                   box_stack_bottom(*this, BoxStack::FindBar) + BOX_STACK_GAP, width, BOX_ROW_HEIGHT};
    draw_floating_box(*this, canvas, box);
    draw_warning_icon(*this, canvas, box.x, box.y, box);
    draw_centered_label(canvas, *this, message, theme->color(ThemeSlot::Text), box, box.x + BOX_TEXT_INSET,
                        box.y, BOX_ROW_HEIGHT);
    std::vector<ConflictBarButton> records;
    records.reserve(labels.size());
    // The sum includes the gaps, so the last button ends exactly 8 before the box's right edge.
    float x = box.x + width - BUTTONS_END - buttons;
    for (size_t i = 0; i < labels.size(); ++i) {
        const Rect rect{x, box.y + BOX_BUTTON_TOP, widths[i], BOX_BUTTON_HEIGHT};
        draw_box_button(*this, canvas, rect, box.y, labels[i],
                        hovered(*this, PointerTargetKind::DiskConflictButton, i), box);
        records.push_back({rect, uint8_t(i)});
        x += widths[i] + DISK_BUTTON_GAP;
    }
    bars.disk_conflict_box = box;
    bars.disk_conflict_buttons = std::move(records);
}

void App::draw_merge_card(render::Canvas& canvas) {
    // Reset before the first return, so whenever no card is drawn the flag is false and no old
    // buttons remain.
    bars.merge_card_shown = false;
    bars.merge_card_box = {};
    bars.merge_card_buttons.clear();
    const editor::Document* doc = active_document();
    if (!doc) return;
    // The shared pointer keeps the list alive for as long as the reference below is used. Binding
    // that reference to the call's result directly would leave it dangling once the temporary is
    // gone.
    const std::shared_ptr<const std::vector<git::ConflictRegion>> held = conflict_regions(*documents.active);
    const std::vector<git::ConflictRegion>& regions = *held;
    std::string label;
    std::vector<CardButton> buttons;
    // Regions found in the text win over git's listing. The resolved card appears only when none
    // are left while the last status still lists the file as unmerged, and a document without a
    // path never gets it.
    const bool conflicts = !regions.empty();
    if (conflicts) {
        label = i18n::format_message_current("git-merge-card-conflicts",
                                             i18n::MessageArgs().set("count", uint64_t(regions.size())));
        buttons.push_back({{{}, MERGE_PREVIOUS, 0}, {}});
        buttons.push_back({{{}, MERGE_NEXT, 0}, {}});
        buttons.push_back({{{}, MERGE_ACCEPT, ACCEPT_CURRENT},
                           i18n::format_message_current("git-merge-accept-all-current", {})});
        buttons.push_back({{{}, MERGE_ACCEPT, ACCEPT_INCOMING},
                           i18n::format_message_current("git-merge-accept-all-incoming", {})});
    } else if (doc->path && listed_unmerged(*this, *doc->path)) {
        label = i18n::format_message_current("git-merge-card-resolved", {});
        buttons.push_back({{{}, MERGE_MARK_RESOLVED, 0}, merge_card_labels(MERGE_MARK_RESOLVED, 0)});
    } else {
        return;
    }
    std::vector<float> widths;
    widths.reserve(buttons.size());
    // Both branches that reach this line add at least one button; with an empty list the unsigned
    // size minus one would wrap around. Four buttons start with 3 × 4 = 12 of gaps, and with two
    // chevrons and two labels of 80 the total is 12 + 48 + 192 = 252.
    float total = MERGE_BUTTON_GAP * float(buttons.size() - 1);
    for (const CardButton& b : buttons) {
        const uint8_t kind = b.record.kind;
        widths.push_back(kind == MERGE_PREVIOUS || kind == MERGE_NEXT
                             ? CHEVRON_BUTTON_WIDTH
                             : ui_width(canvas, *this, b.label) + LABEL_PADDING);
        total += widths.back();
    }
    const Rect& area = layout.editor_area;
    const float width = ui_width(canvas, *this, label) + MESSAGE_PADDING + total + BUTTONS_END;
    // Placed by the bottom of the disk-conflict bar's level in the stack, so that both boxes can
    // show at once.
    const Rect box{area.x + area.width - BOX_RIGHT_MARGIN - width,
                   box_stack_bottom(*this, BoxStack::DiskConflictBar) + BOX_STACK_GAP, width, BOX_ROW_HEIGHT};
    draw_floating_box(*this, canvas, box);
    if (conflicts)
        draw_warning_icon(*this, canvas, box.x, box.y, box);
    else
        draw_check_icon(*this, canvas, box.x, box.y, box);
    draw_centered_label(canvas, *this, label, theme->color(ThemeSlot::Text), box, box.x + BOX_TEXT_INSET,
                        box.y, BOX_ROW_HEIGHT);
    float x = box.x + width - BUTTONS_END - total;
    for (size_t i = 0; i < buttons.size(); ++i) {
        MergeCardButton record = buttons[i].record;
        record.rect = {x, box.y + BOX_BUTTON_TOP, widths[i], BOX_BUTTON_HEIGHT};
        // The sub kind has to be compared too, since both accept buttons share one kind.
        const bool over = hovered(*this, PointerTargetKind::ConflictAction, record.kind, record.sub_kind);
        if (record.kind == MERGE_PREVIOUS || record.kind == MERGE_NEXT) {
            // The hover box goes first so that the chevron's strokes lie on top of it.
            if (over) draw_hover_box(*this, canvas, record.rect, box);
            draw_chevron(*this, canvas, record.rect, box.y, record.kind == MERGE_PREVIOUS, box);
        } else {
            draw_box_button(*this, canvas, record.rect, box.y, buttons[i].label, over, box);
        }
        // The record keeps kind and sub kind beside the rectangle, so a press can be told apart
        // without relying on the button's position, which differs between the two cards.
        bars.merge_card_buttons.push_back(record);
        x += widths[i] + MERGE_BUTTON_GAP;
    }
    bars.merge_card_shown = true;
    bars.merge_card_box = box;
}

} // namespace zand::app
