#pragma once
// The history tab: one tab's loaded commits with their graph, its filter,
// the selected commit's details (with a cache), a comparison of two
// commits and the state of its paging; and the window's records that all its
// history tabs share (running `git log`s, deadlines, back and forward,
// details in flight, the pane's text selection, the painted targets).
//
// Main thread only. Jobs get copies and answer on the history channel.

#include "zand-app/kit/animation.h"
#include "zand-app/kit/git_pointer_targets.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-editor/tab_states.h"
#include "zand-git/changed_files.h"
#include "zand-git/commit_details.h"
#include "zand-git/graph.h"
#include "zand-git/log.h"
#include "zand-git/log_stream.h"
#include "zand-render/geometry.h"
#include "zand-shell/shell.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zand::editor {
struct Document;
}

namespace zand::app {

// The details pane's wrapped message (git/paint/message_layout.h).
struct MessageLayout;

// The loaded history: rows in the order `git log` gave them, one graph row
// each.
struct GitLog {
    std::vector<git::GitLogCommit> rows;
    // Kept across reloads: clearing keeps its storage.
    git::CommitGraph graph;
    // The first row decorated with the current branch or a detached HEAD.
    std::optional<size_t> head_row;

    // Rows, graph, lanes and counters back to empty.
    void clear();
};

// Two commits compared: `first` is the older. `files` is none while loading.
struct GitLogCompare {
    std::string first;
    std::string second;
    std::optional<std::vector<git::GitChangedFile>> files;
    std::optional<std::string> error;
};

// Details kept per tab.
inline constexpr size_t GIT_DETAILS_CACHE_SIZE = 64;

struct GitLogTab final : editor::LogTabState {
    git::GitLogFilter filter;
    GitLog log;
    std::optional<size_t> selected;
    // The selected commit's (a placeholder with only the oid while loading).
    std::optional<git::GitCommitDetails> details;
    // Shown while the newly selected commit's details load.
    std::optional<git::GitCommitDetails> previous_details;
    // In load order, one entry per oid, searched from the newest end.
    std::vector<git::GitCommitDetails> details_cache;
    std::optional<GitLogCompare> compare;
    float details_scroll = 0;
    // A page request is in flight.
    bool loading = false;
    // Asked for while a request of an older generation was in flight.
    bool reload_pending = false;
    // Grows whenever what is loaded becomes stale.
    uint64_t generation = 0;
    uint64_t request_generation = 0;
    uint64_t requested = 0;
    // The last page came back short or failed: no further page.
    bool exhausted = false;
    // The rows on screen are an older generation's; the next page replaces them.
    bool reset_pending = false;
    std::optional<std::string> load_error;

    uint64_t visual_row_count() const override { return log.rows.empty() ? 1 : log.rows.size(); }

    // Marks what is loaded as stale; the rows, the selection and the
    // comparison stay until the new generation's first page.
    void invalidate();
    // Empties the log and clears the selection and `reset_pending`.
    void clear_log();
    // A copy of the loaded row with that oid.
    std::optional<git::GitLogCommit> find_commit(std::string_view oid) const;
    // The row a graph line leads to, scanning down from `start`.
    std::optional<size_t> find_line_target(size_t start, uint32_t line_id) const;
};

// An empty tab, for `DocumentList::open_named`.
std::unique_ptr<editor::LogTabState> new_git_log_tab();
// The history tab a document holds, else none.
GitLogTab* git_log_tab(editor::Document& doc);
const GitLogTab* git_log_tab(const editor::Document& doc);

// The index of the first row with that oid.
std::optional<size_t> find_log_row_by_oid(const std::vector<git::GitLogCommit>& rows, std::string_view oid);
// Whether a comparison endpoint's name denotes the commit: its oid, one of
// its decorations' names ("HEAD" for a detached HEAD), or "HEAD" when the
// current branch decorates it.
bool commit_matches_ref(const git::GitLogCommit& commit, std::string_view name);
// Whether the row carries the current branch or a detached HEAD.
bool commit_carries_head(const git::GitLogCommit& commit);

inline GitLogTarget git_log_target(GitLogTargetKind kind, uint64_t index = 0, uint32_t line_id = 0) {
    return GitLogTarget{uint32_t(kind), line_id, index};
}
// A painted hit area: pointer handling takes the first that holds the point.
struct GitLogTargetArea {
    render::Rect rect;
    GitLogTarget target;
};

// The three rectangles of a history tab.
struct GitLogLayout {
    render::Rect filter_bar;
    render::Rect list;
    render::Rect details;
};
inline constexpr float GIT_LOG_FILTER_BAR_HEIGHT = 36;
inline constexpr float GIT_LOG_LIST_TOP_INSET = 8;
// The pane's width: the dragged width raised to 300, else 0.38 of the area
// within 300..520; never leaving the list less than min(360, w / 2).
float git_log_details_width(float area_width, std::optional<float> dragged);
GitLogLayout git_log_layout(render::Rect area, std::optional<float> dragged);
// Commit rows that fit the list: at least 1; one row fewer while the
// uncommitted row shows.
size_t git_log_visible_rows(float list_height, float row_height, bool uncommitted_row);

// A running `git log` kept between pages.
struct GitLogStream {
    uint64_t generation = 0;
    std::unique_ptr<git::StreamedChild> stream;
};

// One selectable line of the details pane (written by the painter); its
// place in the list is its index in the selection.
struct DetailsTextLine {
    float top = 0;
    float height = 0;
    size_t chars = 0;
    float first_x = 0;
    // The x after each char.
    std::vector<float> xs;
    // The painted text; copied instead when the whole line is selected (a
    // cut e-mail's full form).
    std::string text;
    std::optional<std::string> copy_text;
    // A further wrapped piece of the paragraph above: copies join it without
    // a line feed.
    bool continues_previous = false;
};

// A (line, column) in the message's laid-out lines.
struct DetailsTextPosition {
    size_t line = 0;
    size_t column = 0;
    bool operator==(const DetailsTextPosition&) const = default;
    auto operator<=>(const DetailsTextPosition&) const = default;
};
struct DetailsTextSelection {
    bool selecting = false;
    DetailsTextPosition anchor;
    DetailsTextPosition head;
};

// What every history tab of a window shares.
struct GitLogWindow {
    // By document id; dropping an entry kills its `git log`.
    std::unordered_map<uint64_t, GitLogStream> git_log_streams;
    // Until then the list shows no loading text.
    std::optional<shell::Instant> git_log_page_deadline;
    // Set by dragging the divider; none: automatic.
    std::optional<float> git_log_details_width;

    // Selections to go back and forward to (at most 100 back).
    std::vector<std::string> git_log_back;
    std::vector<std::string> git_log_forward;
    std::set<std::string> git_details_in_flight;
    // Until then the details pane shows the previous content.
    std::optional<shell::Instant> git_details_deadline;
    bool git_details_file_focus = false;
    size_t git_details_file_index = 0;
    DetailsTextSelection git_details_selection;
    // A commit whose first changed file opens when its details arrive.
    std::optional<std::string> git_pending_first_file;
    // (history tab id, file index) of the last commit file diff opened.
    std::optional<std::pair<uint64_t, size_t>> git_commit_file_diff_source;
    std::vector<std::string> git_log_author_choices;

    // Written by the painters each frame.
    std::vector<DetailsTextLine> git_details_lines;
    std::vector<GitLogTargetArea> git_log_targets;
    // The hovered row whose subject stays cut even with the row widened:
    // its tooltip shows the whole subject.
    std::optional<size_t> git_log_subject_tip;
    // The top of the first changed-file row in the details pane (content
    // coordinates, before `details_scroll`), for keeping the focused file
    // in view.
    std::optional<float> git_details_first_file_top;
    // The commit whose details the pane showed at the last paint.
    std::optional<std::string> git_details_shown_oid;
    // Fades the pane in when it starts showing another commit.
    Animation git_details_fade;
    // The wrapped message, reused while its text, width and sizes hold.
    std::shared_ptr<const MessageLayout> git_details_layout_cache;
    // The largest `details_scroll` the last paint allowed.
    float git_details_max_scroll = 0;
    // Changed-file rows whose text is cut or which show a moved file.
    std::vector<size_t> git_details_file_tips;
};

inline constexpr size_t GIT_LOG_BACK_LIMIT = 100;

} // namespace zand::app
