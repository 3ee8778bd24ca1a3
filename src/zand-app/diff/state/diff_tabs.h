#pragma once
// The window's diff tabs: which tabs show a Git diff of a work-tree file and
// against which HEAD, the re-diffs of followed documents running on the pool,
// the commit panel's and the history's reused tabs, the flash of the last
// revert; the tab actions; a diff tab's columns.

#include "zand-app/kit/animation.h"
#include "zand-editor/diff_view.h"
#include "zand-platform/channel.h"
#include "zand-render/geometry.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace zand::app {

// Documents with this many line breaks or more are re-diffed on the pool.
inline constexpr uint64_t DIFF_BACKGROUND_LINES = 3000;

// What a re-diff on the pool brings back.
struct DiffRefreshResult {
    uint64_t tab = 0;     // the diff tab's document id
    uint64_t version = 0; // of the work-tree document
    bool unsaved = false;
    platform::Rope left;  // the left text the job compared against
    platform::Rope right; // the document's text
    editor::DiffComputation computation;
};

// The kind of a reverted change, for its flash.
enum class RevertKind : uint8_t { Added = 0, Deleted = 1, Modified = 2 };

struct DiffRevertFlash {
    editor::LineRange old_lines;
    // Starts at the hunk's new start, as long as the old range.
    editor::LineRange new_lines;
    uint64_t tab = 0;
    Animation animation; // 420 ms from the revert
    RevertKind kind = RevertKind::Modified;
};

struct GitDiffTab {
    std::filesystem::path path;      // absolute
    std::optional<std::string> head; // the HEAD id the diff was computed against
};

struct DiffTabRegistry {
    // Git file diff tabs by document id.
    std::unordered_map<uint64_t, GitDiffTab> git_diff_tabs;
    // Diff tabs with a re-diff on the pool; their results come back on the
    // window's `results.diff_view` channel.
    std::set<uint64_t> pending_refreshes;
    // Re-diffs started on the pool, counted for the tests of one job per tab.
    uint64_t refresh_jobs_started = 0;
    std::optional<uint64_t> commit_panel_tab;
    std::optional<uint64_t> commit_file_tab;
    // The commit panel's latest diff request.
    uint64_t diff_request = 0;
    std::optional<DiffRevertFlash> revert_flash;
};

// An action on the active diff tab.
enum class DiffTabActionKind : uint8_t {
    PreviousChange = 0,
    NextChange = 1,
    ToggleFolding = 2,
    ExpandRun = 3,
    RevertHunk = 4,
    ToggleHunkIncluded = 5,
};
struct DiffTabAction {
    DiffTabActionKind kind = DiffTabActionKind::NextChange;
    uint64_t index = 0; // the run or the hunk
};

// A control painted on a diff tab and what a primary press on it runs. The
// window keeps the last frame's list (`App::diff_targets`).
struct DiffTarget {
    render::Rect rect;
    DiffTabAction action;
};

// A diff tab's geometry: every rectangle but `header` lies below the 36 px
// header.
struct DiffColumns {
    render::Rect left_column;
    render::Rect left_gutter;
    render::Rect left_text;
    render::Rect right_column;
    render::Rect right_gutter;
    render::Rect right_text;
    render::Rect header;
    render::Rect body;
    render::Rect left_strip;
    render::Rect middle_strip;
    render::Rect right_strip;
};

inline constexpr float DIFF_HEADER_HEIGHT = 36;

DiffColumns diff_view_columns(render::Rect area, const editor::DiffView& view, float advance);

// The title of a right side that follows a work-tree document.
std::string worktree_side_label(bool unsaved);

// Rows of context kept above the first change when a comparison opens.
inline constexpr uint64_t DIFF_ROWS_ABOVE_CHANGE = 3;
// The scroll that opens a view at its first change (diff/opening.cpp).
float first_change_scroll(const editor::DiffView& view);

} // namespace zand::app
