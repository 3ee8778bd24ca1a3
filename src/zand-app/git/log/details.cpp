// The history tab's details pane: selecting and copying its text, the
// changed files it lists with their tooltips and their menu.

#include "zand-app/app/app.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/log/details_text.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/repo_paths.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-config/app_state.h"
#include "zand-editor/document.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/file_tree.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// Painted text may lag behind the records of a later frame: never trust the
// char count beyond the recorded x positions.
size_t line_chars(const DetailsTextLine& line) {
    return std::min(line.chars, line.xs.size());
}

// Each recorded x is the right edge of its char, so the last one ends the line; a line without
// chars ends where it starts.
float line_end_x(const DetailsTextLine& line) {
    const size_t n = line_chars(line);
    return n > 0 ? line.xs[n - 1] : line.first_x;
}

// Both edges count as inside, so a point on the border of two touching lines is in both, and the
// caller's search order decides.
bool in_band(const DetailsTextLine& line, float y) {
    return y >= line.top && y <= line.top + line.height;
}

// The first char boundary whose midpoint with the previous one lies right
// of x, else the line's end.
size_t column_at(const DetailsTextLine& line, float x) {
    // With first_x 10 and edges 20 and 30 the midpoints are 15 and 25: x 14 gives column 0, x 15
    // gives 1 and x 26 gives 2.
    const size_t n = line_chars(line);
    float previous = line.first_x;
    for (size_t i = 0; i < n; ++i) {
        if ((previous + line.xs[i]) / 2 > x) return i;
        previous = line.xs[i];
    }
    return n;
}

// The byte offset of a char index of UTF-8 text (its end past the last).
size_t byte_of_char(std::string_view text, size_t chars) {
    // A char is counted at its last byte, the one not followed by a continuation byte. For a
    // two-byte char and then "a", one char gives offset 2 and two chars give 3.
    size_t i = 0;
    for (; i < text.size() && chars > 0; ++i)
        if (i + 1 >= text.size() || (uint8_t(text[i + 1]) & 0xC0) != 0x80) --chars;
    return i;
}

} // namespace

// Tries the lines under the point first; only with clamp does it then fall back to the nearest
// position, so a clamped call fails only when there are no lines.
std::optional<DetailsTextPosition> git_details_hit(std::span<const DetailsTextLine> lines, float x, float y,
                                                   bool clamp) {
    if (lines.empty()) return std::nullopt;
    // Lines of one band (a name and its e-mail) are searched from the last.
    for (size_t i = lines.size(); i-- > 0;) {
        const DetailsTextLine& line = lines[i];
        // With a name starting at 10 and its e-mail at 100 in one band, x 50 skips the e-mail and
        // lands on the name. Searched from the front, the name would take every point right of it.
        if (!in_band(line, y) || x < line.first_x - 2) continue;
        if (!clamp && x > line_end_x(line) + 4) return std::nullopt;
        return DetailsTextPosition{i, column_at(line, x)};
    }
    if (!clamp) return std::nullopt;
    // Reached when the point is left of every line in its band: the first of them gives its start.
    for (size_t i = 0; i < lines.size(); ++i)
        if (in_band(lines[i], y)) return DetailsTextPosition{i, 0};
    if (y < lines.front().top) return DetailsTextPosition{0, 0};
    // Below a line and above the next (or below them all): that line's end.
    size_t above = 0;
    // For lines spanning 0 to 10 and 20 to 30, y 15 picks the first line's end and y 40 the
    // second's.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].top + lines[i].height < y) above = i;
    return DetailsTextPosition{above, line_chars(lines[above])};
}

std::string git_details_selected_text(std::span<const DetailsTextLine> lines, DetailsTextPosition from,
                                      DetailsTextPosition to) {
    if (lines.empty()) return {};
    // Dragging backwards puts the head before the anchor, while the loop needs the earlier
    // position first.
    if (to < from) std::swap(from, to);
    std::string out;
    // The positions may come from an earlier painting with more lines, so the end is limited to
    // the lines there are now. A start beyond them gives an empty text.
    const size_t last = std::min(to.line, lines.size() - 1);
    for (size_t i = from.line; i <= last; ++i) {
        const DetailsTextLine& line = lines[i];
        const size_t n = line_chars(line);
        // Lines between the first and the last are taken whole. Both columns are limited to the
        // line's chars, and the end never falls before the start, which keeps the byte length
        // below from underflowing.
        const size_t start = std::min(i == from.line ? from.column : 0, n);
        const size_t end = std::max(start, std::min(i == to.line ? to.column : n, n));
        // The line feed is added before looking at what the line contributes, so a selection
        // ending at column 0 of the next line still ends with one.
        if (i > from.line && !line.continues_previous) out += '\n';
        if (start == 0 && end == n && line.copy_text) {
            out += *line.copy_text;
            continue;
        }
        // Columns count chars but the text is UTF-8, so both ends are turned into byte offsets.
        const size_t a = byte_of_char(line.text, start);
        out.append(line.text, a, byte_of_char(line.text, end) - a);
    }
    return out;
}

// Returns true only for a single press on text, the one case that leaves an empty selection for
// git_details_drag to extend. A press beside the text clears the selection.
bool App::git_details_press(uint8_t count, float x, float y) {
    DetailsTextSelection& selection = git_log.git_details_selection;
    std::optional<DetailsTextPosition> hit = git_details_hit(git_log.git_details_lines, x, y, false);
    needs_redraw = true;
    if (!hit) {
        selection = {};
        return false;
    }
    selection.selecting = true;
    selection.anchor = selection.head = *hit;
    if (count >= 2) {
        // A double or triple click takes the whole line.
        selection.anchor.column = 0;
        // The hit came from these same lines, so its index is valid here.
        selection.head.column = line_chars(git_log.git_details_lines[hit->line]);
        return false;
    }
    return true;
}

void App::git_details_drag(float x, float y) {
    DetailsTextSelection& selection = git_log.git_details_selection;
    if (!selection.selecting) return;
    // Clamping lets the selection follow a pointer that has left the text; the anchor stays where
    // the press put it.
    if (std::optional<DetailsTextPosition> hit = git_details_hit(git_log.git_details_lines, x, y, true)) {
        selection.head = *hit;
        needs_redraw = true;
    }
}

bool App::copy_git_details_selection() {
    const DetailsTextSelection& selection = git_log.git_details_selection;
    // A plain click leaves anchor and head equal, which counts as nothing selected.
    if (!selection.selecting || selection.anchor == selection.head) return false;
    std::string text = git_details_selected_text(git_log.git_details_lines, selection.anchor, selection.head);
    if (text.empty()) return false;
    // Says what happened: a clipboard that took nothing is no copy.
    if (set_clipboard_text(std::move(text)))
        show_notice(ZAND_CACHED_MESSAGE("editor-selection-copied"));
    else
        show_error_notice(i18n::format_message_current("editor-clipboard-unavailable"));
    // True means there was text to copy, even when the clipboard refused it and the error notice
    // was shown.
    return true;
}

Rect App::log_details_pane() const {
    return active_git_log_layout(*this).details;
}

bool App::log_details_text_at(float x, float y) const {
    // The recorded lines belong to the window rather than to a tab, so an active history tab is
    // required as well.
    return active_git_log_tab() && git_details_hit(git_log.git_details_lines, x, y, false).has_value();
}

// The pointer leads into the tab's own list and is good only until that list is replaced.
const git::GitChangedFile* App::shown_changed_file(size_t index) const {
    const GitLogTab* tab = active_git_log_tab();
    const std::vector<git::GitChangedFile>* files = tab ? git_log_shown_files(*tab) : nullptr;
    if (!files || index >= files->size()) return nullptr;
    return &(*files)[index];
}

std::optional<std::string> App::git_details_file_tooltip(size_t index) const {
    const git::GitChangedFile* file = shown_changed_file(index);
    if (!file) return std::nullopt;
    std::string tip = repository_relative_path(file->path, git.repository_root);
    // A renamed file shows both paths, as in "src/a.cpp → src/b.cpp".
    if (file->old_path && *file->old_path != file->path)
        tip = repository_relative_path(*file->old_path, git.repository_root) + " → " + tip;
    return tip;
}

void App::commit_details_file_action(MenuActionTag action, const std::optional<fs::path>& file) {
    if (!file) return;
    // Stands for a file no longer listed. Opening its diff then does nothing, because the index
    // fails the bounds check in start_git_commit_file_diff, while the actions that need only the
    // path still work.
    size_t index = SIZE_MAX;
    const GitLogTab* tab = active_git_log_tab();
    if (const std::vector<git::GitChangedFile>* files = tab ? git_log_shown_files(*tab) : nullptr) {
        auto found = std::ranges::find_if(
            *files, [&](const git::GitChangedFile& f) { return platform::paths_equal(f.path, file->native()); });
        if (found != files->end()) index = size_t(found - files->begin());
    }
    commit_file_menu_action(*this, action, index, *file);
}

// Only GitShowDiff uses the index; the other actions go by the path.
void commit_file_menu_action(App& app, MenuActionTag action, size_t file, const fs::path& path) {
    app.needs_redraw = true;
    switch (action) {
    case MenuActionTag::RevealInFolder:
        app.reveal_in_folder(path);
        break;
    case MenuActionTag::CopyPath:
    case MenuActionTag::CopyRelativePath:
        app.copy_paths(std::span(&path, 1), action == MenuActionTag::CopyRelativePath);
        break;
    case MenuActionTag::RevealInTree:
        app.set_sidebar_search_shown(SidebarView::Files);
        if (!app.sidebar_visible) app.set_sidebar_visible(true);
        app.focus = Focus::FileTree;
        app.reveal_in_tree(path);
        break;
    case MenuActionTag::GitShowDiff:
        if (const editor::Document* doc = app.active_document(); doc && doc->log_tab)
            app.start_git_commit_file_diff(doc->id, file);
        break;
    case MenuActionTag::GitOpenFile: {
        std::error_code error;
        // A file listed in an old commit may be gone from the disk, and then neither the open
        // document nor the focus changes.
        if (!fs::is_regular_file(path, error)) break;
        app.open_path(path);
        app.focus = Focus::Editor;
        break;
    }
    case MenuActionTag::GitFileHistory:
        app.open_file_history(path);
        break;
    default:
        break;
    }
}

} // namespace zand::app
