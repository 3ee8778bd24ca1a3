#pragma once
// The rows of the commit panel's change list: group headers, folders and
// files with their chevrons, check boxes, icons and labels, the hover
// buttons of a file row, and the sticky rows over the top of the list. Each
// row appends its hit entries to the panel's hit list. Main thread only.

#include "zand-app/git/commit_panel.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

struct App;

// The panel's painting shorthands: a theme slot's colour, a colour at an
// opacity, equal corner radii.
render::Color commit_color(const App& app, ThemeSlot slot);
inline render::Color faded(render::Color c, float opacity) {
    c.a *= opacity;
    return c;
}
inline render::CornerRadii radii(float r) {
    return {r, r, r, r};
}

// What every row of one frame shares.
struct CommitRowContext {
    const git::GitStatus* status = nullptr;
    // The repository root, empty without one.
    std::string_view root;
    const CommitListModel* model = nullptr;
    // The change-list area.
    render::Rect area;
    // At least two status entries are in the multi-selection.
    bool multi_selection = false;
};

// Paints row `row` of the model at y and appends its hits.
void draw_commit_list_row(App& app, render::Canvas& canvas, const CommitRowContext& context, size_t row,
                          std::vector<CommitHit>& hits, float y);
// Paints the sticky rows over the list and puts their hits first, taking
// the place of the hits of the rows under them.
void draw_commit_sticky_rows(App& app, render::Canvas& canvas, const CommitRowContext& context,
                             std::vector<CommitHit>& hits);

// A 12 × 12 check box centred near (cx, cy).
void draw_checkbox(const render::Theme& theme, const render::Rect& clip, render::Canvas& canvas, CheckState state,
                   float cx, float cy);
// A disclosure chevron, turning while row `row` opens or closes.
void draw_commit_chevron(const App& app, render::Canvas& canvas, size_t row, bool expanded,
                         const render::Color& color, const render::Rect& clip, float cx, float cy);
// A "/"-separated path with faint separators, shortened in its middle to
// `max_width` when `elide`; the x where it ends.
float commit_path_label(const App& app, render::Canvas& canvas, const render::Rect& box, std::string_view text,
                        bool elide, float max_width, const render::Rect& clip);
// The number of segments and the width commit_path_label draws unshortened.
std::pair<size_t, float> commit_path_label_width(render::FontSet& fonts, std::string_view text, float size);
// A hovered file row's open-file and revert buttons.
void draw_commit_row_buttons(const App& app, render::Canvas& canvas, const render::Rect& open,
                             const render::Rect& revert, size_t entry, const render::Rect& clip);

// The label a row shows, whole, for the preview of a cut row.
struct CommitRowLabel {
    std::string name;
    std::optional<std::string> folder;
    render::Color name_color;
    render::Color background;
    // From the list's left edge + 8.
    float offset = 0;
    bool directory = false;
};
std::optional<CommitRowLabel> commit_row_label(const App& app, const std::vector<git::GitStatusEntry>& entries,
                                               const CommitRow& row, std::string_view root);
// The right edge of the label drawn whole from x.
float commit_row_label_width(const App& app, render::FontSet& fonts, const CommitRowLabel& label, float x);

// A change's status letter in its colour, centred in a 20 × 20 box.
void commit_row_badge(const App& app, render::Canvas& canvas, const render::Rect& box,
                      const git::GitStatusEntry& entry, const render::Rect& clip);

// The part of an entry's path below the repository root.
std::string_view commit_relative_path(std::string_view path, std::string_view root);

} // namespace zand::app
