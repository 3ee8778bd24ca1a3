#pragma once
// The commit panel: the message and the commit, the change list (its rows,
// what is checked for the next commit, what is selected, how it scrolls and
// folds) and what the last paint left for the pointer. One per window, main
// thread only.

#include "zand-app/kit/animation.h"
#include "zand-app/kit/git_pointer_targets.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-git/commit.h"
#include "zand-git/status.h"
#include "zand-platform/path_set.h"
#include "zand-render/geometry.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zand::app {

// Conflicts hold the entries with a conflicted side; Changes the rest.
enum class ChangeGroup : uint8_t { Changes = 0, Conflicts = 1 };
ChangeGroup change_group_of(const git::GitStatusEntry& entry);

enum class CheckState : uint8_t { Mixed = 0, Checked = 1, Unchecked = 2 };

// The status letter's code: the larger side, Modified when neither.
git::GitFileStatus entry_display_status(const git::GitStatusEntry& entry);

// One row of the change list, 24 px high.
struct CommitRow {
    enum class Kind : uint8_t { Group, Directory, File };
    Kind kind = Kind::File;
    ChangeGroup group = ChangeGroup::Changes;
    // Directory: its repository-relative path and its shown name (several
    // components joined by "/" after compaction).
    std::string path;
    std::string name;
    // Directory and File: 0 at the top level.
    uint32_t depth = 0;
    // File: the status entry's index.
    size_t entry = 0;
    // 0 for a group header, depth + 1 for the others.
    uint32_t level() const { return kind == Kind::Group ? 0 : depth + 1; }
};

inline constexpr float COMMIT_ROW_HEIGHT = 24;

// A half-open range of a model's file order.
using FileRange = std::pair<size_t, size_t>;

// The built list, shared read-only by the panel's cache, the toggle
// animation and the painter.
struct CommitListModel {
    std::vector<CommitRow> rows;
    // Status entry indices in display order.
    std::vector<size_t> file_order;
    // Per group: each Directory row's path → the files below it.
    std::array<std::map<std::string, FileRange>, 2> folder_ranges;
    // Per group: the group's files ([0, 0) for an empty group).
    std::array<FileRange, 2> group_ranges{};
    // The painter's check states, valid while `key` is the panel's check
    // version.
    struct CheckCache {
        std::optional<uint64_t> key;
        std::unordered_map<std::string, CheckState> states;
    };
    mutable CheckCache check_cache;

    // The entries below a folder of a group; empty when it is none of its.
    std::vector<size_t> directory_entries(ChangeGroup group, const std::string& folder) const;
};

// The nearest row above `row` whose level is lower, if any.
std::optional<size_t> commit_list_parent_row(const CommitListModel& model, size_t row);

struct CommitStickyRow {
    render::Rect rect;
    size_t row = 0;
    uint32_t level = 0;
};

using CommitPanelTarget = GitPanelTarget;
inline CommitPanelTarget commit_target(CommitPanelTargetKind kind, uint64_t value = 0, uint64_t second = 0) {
    return {uint8_t(kind), value, second};
}

// One entry of the panel's hit list, rebuilt by every paint in painting
// order; a press takes the first that holds the point.
struct CommitHit {
    render::Rect rect;
    CommitPanelTarget target;
};

// A group or folder that opened or closed: the rows that appear or go.
struct CommitToggleAnimation {
    size_t row = 0;
    size_t count = 0;
    // The model that has the rows: the new one when expanding, else the old.
    std::shared_ptr<const CommitListModel> model;
    Animation animation;
    bool expanding = false;
};

// What the status handling last saw of HEAD: unknown, or an id (none on an
// unborn branch).
struct SeenHead {
    bool known = false;
    std::optional<std::string> id;
    bool operator==(const SeenHead&) const = default;
};

struct CommitPanel {
    // -- message and commit (the message's text field is the window's
    //    `git_fields.commit_message`) --
    bool amend = false;
    bool push_after_commit = false;
    // A commit or a rollback started from the panel is running.
    bool busy = false;
    // The message saved when amend was switched on.
    std::optional<std::string> saved_message;
    // The last commit as read for the undo banner.
    std::optional<git::LastCommitInfo> last_commit;
    // HEAD as the status handling last saw it, for the partial selections.
    SeenHead seen_head;
    // HEAD as last-commit info was last asked for; unknown after a reset or
    // when the panel asks again.
    SeenHead last_commit_head;
    // The message was prefilled from MERGE_MSG.
    bool merge_message_prefilled = false;

    // -- view --
    bool flat = true;
    std::array<bool, 2> group_collapsed{};
    // Per group: repository-relative folder paths.
    std::array<std::set<std::string>, 2> collapsed_folders;

    // -- checking --
    // Absolute paths left out of the next commit.
    platform::PathSet unchecked;
    // Per absolute path: the hunks left out in its diff (non-empty: the
    // file is partially selected).
    platform::PathMap<std::vector<git::ExcludedHunk>> excluded_hunks;
    uint64_t check_version = 0;

    // -- rows --
    uint64_t row_version = 0;
    struct RowCache {
        uint64_t status_generation = 0;
        uint64_t row_version = 0;
        std::shared_ptr<const CommitListModel> model;
    };
    std::optional<RowCache> row_cache;
    // The `status_generation` of the last painted frame.
    std::optional<uint64_t> painted_generation;

    // -- scrolling --
    float scroll = 0;

    // -- selection --
    std::optional<std::string> selected;
    std::optional<std::string> anchor;
    platform::PathSet multi_selection;

    std::optional<CommitToggleAnimation> toggle;

    // -- message box --
    uint32_t message_lines = 1;
    struct HeightAnimation {
        float start = 0;
        Animation animation;
    };
    std::optional<HeightAnimation> message_height;

    // -- what the last paint left --
    std::vector<CommitHit> hits;

    // A commit whose files are still being written by background saves:
    // the documents not yet reported written and the message as pressed.
    // It goes on once none is left (the panel stays busy meanwhile).
    struct PendingCommit {
        std::set<uint64_t> documents;
        std::string message;
    };
    std::optional<PendingCommit> pending_commit;

    // Checks or unchecks one path; raises the check version on a change.
    void set_checked(const std::string& path, bool checked);
    // No file selected any more (the folder closed or changed).
    void clear_file_selection();
    // The file has hunks left out of the commit.
    bool has_partial_selection(const std::string& path) const;
    // One state for several entries: all checked, all unchecked, or mixed.
    CheckState check_state_of(const std::vector<git::GitStatusEntry>& entries,
                              const std::vector<size_t>& indices) const;
    // A file's check state (unchecked, partial, then the staged rules).
    CheckState file_check_state(const git::GitStatusEntry& entry) const;
    void expand_all_directories();
};

// A fresh panel that keeps the old one's view: flat or tree and the two
// groups' collapsed flags.
CommitPanel fresh_commit_panel(const CommitPanel& old);

// Where the panel's parts lie, in logical pixels.
struct CommitPanelLayout {
    render::Rect header;
    render::Rect history_button, view_mode_button, more_button;
    bool operation_banner = false;
    render::Rect banner, abort_button;
    // As drawn (animated) and as targeted.
    render::Rect message_box, message_target;
    render::Rect commit_button, options_button;
    render::Rect change_list;
    bool undo_banner = false;
    render::Rect undo_bar, undo_button;
};

} // namespace zand::app
