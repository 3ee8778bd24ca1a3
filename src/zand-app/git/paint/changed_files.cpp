// draw_changed_files: the files a commit (or a comparison) changed, with
// their line counts, in the details pane.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/paint/details_parts.h"
#include "zand-app/git/paint/paint_basics.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-render/canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;

constexpr float HEADER_HEIGHT = CHANGED_FILES_HEADER_HEIGHT, ROW_HEIGHT = 26, ROW_INSET = 6, ROW_RADIUS = 6;
// Room kept at a row's right for the counts and the bar.
constexpr float COUNTS_ROOM = 96;
constexpr float NAME_OFFSET = 18, SECOND_TEXT_GAP = 8, SECOND_TEXT_MARGIN = 12;
constexpr float ICON_HALF_HEIGHT = 7.5f;
constexpr size_t BAR_SQUARES = 5;
// The five squares take 4 × 7 + 6 = 34, so a bar that starts 41 from the right edge ends 7 before
// it. The counts end about 41 + 8 = 49 from the edge, which leaves them some 47 of the 96 in
// COUNTS_ROOM.
constexpr float BAR_FROM_RIGHT = 41, BAR_STEP = 7, BAR_SQUARE = 6, BAR_RADIUS = 1.5f, COUNTS_TO_BAR = 8;
constexpr float COUNT_GAP = 4, BINARY_FROM_RIGHT = 66;
constexpr float TOTALS_GAP = 10, TOTAL_GAP = 6;

// The minus sign, not the ASCII hyphen. It takes several bytes in UTF-8, so it is joined as a
// string and not as a char.
constexpr std::string_view MINUS = "\u2212";

// There is no default case, so a compiler can warn about a status added later; until it gets a
// case it is shown as modified.
ThemeSlot status_colour(git::GitFileStatus kind) {
    switch (kind) {
    case git::GitFileStatus::Deleted:
        return ThemeSlot::GitDeleted;
    case git::GitFileStatus::Untracked:
    case git::GitFileStatus::Added:
        return ThemeSlot::GitAdded;
    case git::GitFileStatus::Conflicted:
        return ThemeSlot::GitConflict;
    case git::GitFileStatus::Renamed:
    case git::GitFileStatus::Modified:
        break;
    }
    return ThemeSlot::GitModified;
}

std::string_view file_name(std::string_view path) {
    const std::string_view name = platform::path_file_name(path);
    // Falls back to the whole path, so that a row does not lose its label when no file name can be
    // split off.
    return name.empty() ? path : name;
}

// The file's folder below the root; empty for a file at the root, without a
// root, or outside it.
std::string folder_in_root(std::string_view path, const std::optional<std::filesystem::path>& root) {
    if (!root) return {};
    const std::vector<std::string_view> parts = platform::path_components(path);
    const std::vector<std::string_view> base = platform::path_components(root->native());
    // At least two parts must follow the root: a folder and the file name. With the root /w/app,
    // /w/app/src/ui/a.cpp gives "src/ui" and /w/app/a.cpp gives nothing. Comparing whole parts
    // keeps /w/app2 from passing as a folder below /w/app, and the size check, made first, keeps
    // std::equal within parts.
    if (parts.size() < base.size() + 2 || !std::equal(base.begin(), base.end(), parts.begin())) return {};
    std::string folder;
    // Starts after the root's parts and stops before the last one, which is the file name.
    for (size_t i = base.size(); i + 1 < parts.size(); ++i) {
        if (!folder.empty()) folder += '/';
        folder += parts[i];
    }
    return folder;
}

} // namespace

// Draws the header at y and one row per file below it, and returns the y under the last row. Hit
// areas and the indexes of rows that need a tip are appended to targets and tips without clearing
// them, so the caller has to start each paint with fresh lists.
float draw_changed_files(App& app, render::Canvas& canvas, std::span<const git::GitChangedFile> files,
                         const render::Rect& clip, std::vector<GitLogTargetArea>& targets, float x, float y,
                         std::vector<size_t>& tips) {
    const float ui = log_ui_size(app), small = log_small_size(app);
    auto width_of = [&](std::string_view s, float size) { return canvas.fonts.text_width(UI_FONT, s, size); };

    // The totals cover the whole list, including rows outside the clip. Files without counts add
    // nothing.
    uint64_t added = 0, deleted = 0;
    for (const git::GitChangedFile& file : files)
        if (file.counts) {
            added += file.counts->first;
            deleted += file.counts->second;
        }
    const float header_baseline = ui_line_baseline(app, y + 11, small);
    // Each draw_text returns where its text ended, and the next part of the header starts from
    // there.
    float hx =
        canvas.draw_text(UI_FONT, false, false,
                         i18n::format_message_current("git-log-files-changed",
                                                      i18n::MessageArgs().set("count", double(files.size()))),
                         small, x, header_baseline, log_colour(app, ThemeSlot::TextSecondary), clip);
    hx = canvas.draw_text(UI_FONT, false, false, "+" + std::to_string(added), small, hx + TOTALS_GAP,
                          header_baseline, log_colour(app, ThemeSlot::GitAdded), clip);
    canvas.draw_text(UI_FONT, false, false, std::string(MINUS) + std::to_string(deleted), small,
                     hx + TOTAL_GAP, header_baseline, log_colour(app, ThemeSlot::GitDeleted), clip);

    // Rows are laid out from the clip's edges, not from x, so their fill and hit area span the
    // pane while x only places the icon and the text.
    const float left = clip.x + ROW_INSET, right = clip.x + clip.width - ROW_INSET;
    const float first_row = y + HEADER_HEIGHT;
    for (size_t i = 0; i < files.size(); ++i) {
        // The position comes from the index alone, so a skipped row leaves the others in place. It
        // also adds no hit area and no tip.
        const float row_y = first_row + ROW_HEIGHT * float(i);
        // Rows out of the clip only advance.
        if (!(row_y + ROW_HEIGHT >= clip.y && row_y <= clip.y + clip.height)) continue;
        const git::GitChangedFile& file = files[i];
        const float middle = row_y + ROW_HEIGHT / 2;
        const render::Rect row{left, row_y, right - left, ROW_HEIGHT};
        // Keeps the icon, name and second text out of the counts' room. In a pane narrower than
        // that room the width is held at 0 instead of turning negative.
        const render::Rect text_clip = render::intersect_clip(
            clip, {left, row_y, std::max(right - COUNTS_ROOM - left, 0.0f), ROW_HEIGHT});
        // Carries the row's index, which the hover test below uses and changed_file_tip_anchor
        // looks up in the list of tips.
        const GitLogTarget target = git_log_target(GitLogTargetKind::ChangedFile, i);

        const bool focused = app.git_log.git_details_file_focus && app.git_log.git_details_file_index == i;
        const bool hovered = PointerTarget::eq(app.frame.hover_target, PointerTarget::git_log(target));
        if (focused || hovered) {
            // Focus wins over hover. A focused row stays marked when the editor area loses the
            // focus, only in the unfocused colour.
            const ThemeSlot fill = !focused                     ? ThemeSlot::HoverFill
                                   : app.focus == Focus::Editor ? ThemeSlot::SelectionFocused
                                                                : ThemeSlot::SelectionUnfocused;
            canvas.fill_rect_in_clip(row, log_colour(app, fill),
                                     {ROW_RADIUS, ROW_RADIUS, ROW_RADIUS, ROW_RADIUS}, clip);
        }

        const std::string_view name = file_name(file.path);
        const FileIcon icon = file_icon_for_name(name);
        draw_file_icon(canvas, icon, file_icon_color(icon, app.theme->dark != 0), text_clip, x,
                       middle - ICON_HALF_HEIGHT);
        const float name_end = canvas.draw_text(UI_FONT, false, false, name, ui, x + NAME_OFFSET,
                                                ui_line_baseline(app, middle, ui),
                                                log_colour(app, status_colour(file.kind)), text_clip);

        // A renamed file shows its old file name after an arrow, without the old folder. Other
        // files, and a rename whose old path is unknown, show their folder.
        const std::string second = file.kind == git::GitFileStatus::Renamed && file.old_path
                                       ? "\u2190 " + std::string(file_name(*file.old_path))
                                       : folder_in_root(file.path, app.git.repository_root);
        // What is left between the name and the counts. With right at 400 and the name ending at
        // 150 it is 400 − 96 − 150 − 12 = 142; the text starts at 158 and ends by 300, before the
        // text clip's edge at 304. A long name can make it negative.
        const float room = right - COUNTS_ROOM - name_end - SECOND_TEXT_MARGIN;
        if (!second.empty()) {
            const ElidedText shown = elide_text(canvas, second, ElideMode::End, small, std::max(room, 0.0f));
            canvas.draw_text(UI_FONT, false, false, shown.view(), small, name_end + SECOND_TEXT_GAP,
                             ui_line_baseline(app, middle, small), log_colour(app, ThemeSlot::TextDim),
                             text_clip);
        }
        // A file with an old path gets a tip because the row leaves out part of the rename.
        // Otherwise the full second text is measured, not the shortened one. When the name alone
        // overruns the row, room is negative and even an empty second text, of width 0, earns a
        // tip.
        if (file.old_path || width_of(second, small) > room) tips.push_back(i);

        const float bar_x = right - BAR_FROM_RIGHT;
        if (file.counts) {
            const auto [a, d] = *file.counts;
            const std::string plus = "+" + std::to_string(a);
            const std::string minus = std::string(MINUS) + std::to_string(d);
            const float baseline = ui_line_baseline(app, middle, small);
            // Measures both counts first and starts that far left of the bar, so that they line up
            // at their right end whatever their number of digits.
            const float start = bar_x - COUNTS_TO_BAR - width_of(plus + " " + minus, small);
            const float plus_end = canvas.draw_text(UI_FONT, false, false, plus, small, start, baseline,
                                                    log_colour(app, ThemeSlot::GitAdded), clip);
            canvas.draw_text(UI_FONT, false, false, minus, small, plus_end + COUNT_GAP, baseline,
                             log_colour(app, ThemeSlot::GitDeleted), clip);
            // As doubles: two huge counts must not wrap around.
            const double total = double(a) + double(d);
            // The share of added lines, rounded to whole squares: 3 added and 1 deleted give 3 / 4
            // × 5 = 3.75, so 4 green and 1 red. A small share can round to none. A total of 0 is
            // caught first, as it would divide by zero, and its squares take the separator colour.
            const size_t green = total == 0 ? 0 : size_t(std::round(double(a) / total * double(BAR_SQUARES)));
            for (size_t k = 0; k < BAR_SQUARES; ++k) {
                const ThemeSlot colour = total == 0  ? ThemeSlot::Separator
                                         : k < green ? ThemeSlot::GitAdded
                                                     : ThemeSlot::GitDeleted;
                canvas.fill_rect_in_clip(
                    {bar_x + BAR_STEP * float(k), middle - BAR_SQUARE / 2, BAR_SQUARE, BAR_SQUARE},
                    log_colour(app, colour), {BAR_RADIUS, BAR_RADIUS, BAR_RADIUS, BAR_RADIUS}, clip);
            }
        } else {
            // A file without counts gets this text in place of counts and bar. It uses the pane's
            // clip, since it starts 66 from the right edge, where the text clip has already ended.
            canvas.draw_text(UI_FONT, false, false, ZAND_CACHED_MESSAGE("git-log-file-binary"), small,
                             right - BINARY_FROM_RIGHT, ui_line_baseline(app, middle, small),
                             log_colour(app, ThemeSlot::TextDim), clip);
        }

        // A row that is partly scrolled away answers the pointer only where it can be seen. One
        // that merely touches the clip's edge passes the test at the top of the loop but has no
        // height here, so it adds no target.
        const render::Rect hit = render::intersect_clip(clip, row);
        if (hit.width > 0 && hit.height > 0) targets.push_back({hit, target});
    }
    // Counts the skipped rows too, so the result gives the full height of the list and does not
    // depend on the clip. With no files it is the header's bottom.
    return first_row + ROW_HEIGHT * float(files.size());
}

// Gives the visible part of the row for placing the tip. The result is empty for other kinds of
// target, for a row that was not listed as needing a tip, and for a row with no recorded hit area.
std::optional<render::Rect> changed_file_tip_anchor(const App& app, const GitLogTarget& target) {
    if (target.kind != uint32_t(GitLogTargetKind::ChangedFile)) return std::nullopt;
    const std::vector<size_t>& tips = app.git_log.git_details_file_tips;
    if (std::ranges::find(tips, target.value) == tips.end()) return std::nullopt;
    for (const GitLogTargetArea& area : app.git_log.git_log_targets)
        if (area.target == target) return area.rect;
    return std::nullopt;
}

} // namespace zand::app
