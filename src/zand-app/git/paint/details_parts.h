#pragma once
// The pieces the details pane is painted from: selectable text lines, the
// key hints, the commit kept on screen while the next one loads, and the
// changed-file list (also the comparison's). Main thread only.

#include "zand-app/git/state/git_log_tab.h"
#include "zand-render/canvas.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct App;

// A key (or a click, named by a message) and what it does.
struct KeyHint {
    std::string key;
    std::string label;
};

// Where a selectable line lies: its band and where its text starts.
struct SelectableTextBox {
    float text_x = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};
struct SelectableTextStyle {
    float size = 0;
    render::Color colour;
    // A further wrapped piece of the line before it.
    bool continues_previous = false;
    // Copied instead of the painted text when the whole line is selected.
    std::optional<std::string> copy_text;
};

// Draws UI text centred in the box's band over the part of the window's
// details selection that falls on it, and appends the line to `lines` (its
// index there is its index in the selection). Returns the end x.
float draw_selectable_text(App& app, render::Canvas& canvas, std::vector<DetailsTextLine>& lines,
                           const SelectableTextBox& box, std::string_view text, SelectableTextStyle style,
                           const render::Rect& clip);

// Key chips with their labels from the rectangle's left, at the small size;
// hints that do not all fit are dropped from the end, never cut.
void draw_key_hints(App& app, render::Canvas& canvas, const render::Rect& rect, std::span<const KeyHint> hints,
                    const render::Rect& clip);

// The previous commit to keep on screen while the selected one's details
// load: its row and the tab's `previous_details`.
struct StaleDetails {
    size_t row = 0;
    const git::GitCommitDetails* record = nullptr;
};
std::optional<StaleDetails> stale_details_commit(const std::optional<shell::Instant>& details_deadline,
                                                 const GitLogTab& tab, std::string_view selected_oid,
                                                 shell::Instant now);

// The list of changed files from (x, y): a header with the totals, then a
// 26 px row per file, painted only where the clip shows it. Records a
// `ChangedFile` target per painted row into `targets` and the rows that need
// a tooltip into `tips`. Returns the y below the list (painted or not).
inline constexpr float CHANGED_FILES_HEADER_HEIGHT = 26;
float draw_changed_files(App& app, render::Canvas& canvas, std::span<const git::GitChangedFile> files,
                         const render::Rect& clip, std::vector<GitLogTargetArea>& targets, float x, float y,
                         std::vector<size_t>& tips);

// Where the tooltip of a hovered changed-file row goes: its recorded
// rectangle, when the last paint found its text cut or its file moved.
std::optional<render::Rect> changed_file_tip_anchor(const App& app, const GitLogTarget& target);

} // namespace zand::app
