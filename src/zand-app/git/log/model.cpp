// The history tab's model: opening a repository's or a file's history,
// filters, paging a running `git log`, and the tab's layout.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/log_jobs.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-editor/document_paths.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/path_display.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

constexpr size_t FIRST_PAGE = 500;
// An upper bound for one request, since the page size otherwise grows with the number of loaded
// rows.
constexpr size_t LARGEST_PAGE = 20000;
// Rows below the visible ones that bring in the next page.
constexpr size_t PAGING_MARGIN = 101;

constexpr float DETAILS_MIN = 300, DETAILS_MAX = 520, DETAILS_SHARE = 0.38f, LIST_MIN = 360;

// A query of blanks alone counts as empty. A path does count as a filter, so a file's history
// never shows the row for uncommitted changes.
bool filter_is_empty(const git::GitLogFilter& f) {
    return f.query.find_first_not_of(" \t\n\r\f\v") == std::string::npos && !f.branch && !f.author && !f.path;
}

// The branch list is asked first and the status second, so a name is found even while the list
// marks no local branch as current. A detached HEAD gives nothing, which leaves the log without a
// branch filter.
std::optional<std::string> current_branch_name(const GitState& git) {
    for (const git::GitBranchRef& b : git.branches)
        if (b.is_current && !b.is_remote) return b.name;
    if (git.status && git.status->head.kind == git::GitHead::Kind::Branch) return git.status->head.name;
    return std::nullopt;
}

} // namespace

std::unique_ptr<editor::LogTabState> new_git_log_tab() {
    return std::make_unique<GitLogTab>();
}

void GitLog::clear() {
    rows.clear();
    graph.clear();
    head_row.reset();
}

// Makes the log stale without emptying it. The new generation sets later requests apart from those
// already running, and `reset_pending` marks the old rows for replacement, so they can stay until
// then. An empty log needs no mark, as `start_git_log_page` treats it the same way. Details are
// kept only while a commit is selected.
void GitLogTab::invalidate() {
    ++generation;
    reset_pending = !log.rows.empty();
    exhausted = false;
    load_error.reset();
    if (!selected) details.reset();
}

// Unlike `invalidate`, this drops the rows at once. The selection has to go too, because it is an
// index into them.
void GitLogTab::clear_log() {
    log.clear();
    selected.reset();
    reset_pending = false;
}

// Returns a copy, which stays valid when the rows are replaced or grow.
std::optional<git::GitLogCommit> GitLogTab::find_commit(std::string_view oid) const {
    std::optional<size_t> row = find_log_row_by_oid(log.rows, oid);
    if (!row) return std::nullopt;
    return log.rows[*row];
}

// Follows a graph line down from row `start` to the commit where it ends: the first row in which a
// segment of that line enters the node's column, or whose node lies on the line. A line pressed in
// row 3 that enters the node of row 9 gives 9. Nothing is returned when it runs past the loaded
// rows.
std::optional<size_t> GitLogTab::find_line_target(size_t start, uint32_t line_id) const {
    const std::vector<git::CommitGraphRow>& rows = log.graph.rows();
    for (size_t i = start; i < rows.size(); ++i) {
        const git::CommitGraphRow& row = rows[i];
        for (const git::GraphSegment& s : row.incoming)
            if (s.lane_id == line_id && s.to_column == row.node_column) return i;
        // The start row's own node is left out: a line leaving that commit carries its lane id and
        // would otherwise lead straight back to it.
        if (i > start && row.node_lane_id == line_id) return i;
    }
    return std::nullopt;
}

GitLogTab* git_log_tab(editor::Document& doc) {
    // Only the history view puts states into documents.
    return static_cast<GitLogTab*>(doc.log_tab.get());
}
const GitLogTab* git_log_tab(const editor::Document& doc) {
    return static_cast<const GitLogTab*>(doc.log_tab.get());
}

// Compares whole ids one row after another, so a short id finds nothing and the cost grows with
// the loaded rows.
std::optional<size_t> find_log_row_by_oid(const std::vector<git::GitLogCommit>& rows, std::string_view oid) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].oid == oid) return i;
    return std::nullopt;
}

bool commit_carries_head(const git::GitLogCommit& commit) {
    return std::ranges::any_of(commit.refs, [](const git::GitRef& r) {
        return r.kind == git::GitRef::Kind::CurrentBranch || r.kind == git::GitRef::Kind::DetachedHead;
    });
}

// Accepts a full commit id, a ref name or "HEAD". "HEAD" fits a detached head as well as the
// current branch; a detached head's entry answers to nothing else.
bool commit_matches_ref(const git::GitLogCommit& commit, std::string_view name) {
    if (commit.oid == name) return true;
    for (const git::GitRef& r : commit.refs) {
        if (r.kind == git::GitRef::Kind::DetachedHead) {
            if (name == "HEAD") return true;
        } else if (r.name && *r.name == name) {
            return true;
        } else if (r.kind == git::GitRef::Kind::CurrentBranch && name == "HEAD") {
            return true;
        }
    }
    return false;
}

// A dragged width replaces the share of the window but obeys the same final limit, which leaves
// the list 360 or half the width, whichever is less. At 1000 wide the share gives 380, and a drag
// to 900 is cut to 640. At 500 wide the details get 250, below their usual minimum.
float git_log_details_width(float w, std::optional<float> dragged) {
    float width = dragged && std::isfinite(*dragged) ? std::max(*dragged, DETAILS_MIN)
                                                     : std::clamp(DETAILS_SHARE * w, DETAILS_MIN, DETAILS_MAX);
    return std::min(width, std::max(w - LIST_MIN, w / 2));
}

GitLogLayout git_log_layout(render::Rect area, std::optional<float> dragged) {
    const float w = std::max(area.width, 0.0f);
    // The list takes what the details leave, so both widths add up to the whole; the clamps keep a
    // tiny or negative area from giving negative sizes.
    const float d = std::max(git_log_details_width(w, dragged), 0.0f);
    const float h = std::max(area.height - GIT_LOG_FILTER_BAR_HEIGHT, 0.0f);
    const float top = area.y + GIT_LOG_FILTER_BAR_HEIGHT;
    return {
        render::Rect{area.x, area.y, w, GIT_LOG_FILTER_BAR_HEIGHT},
        render::Rect{area.x, top, std::max(w - d, 0.0f), h},
        render::Rect{area.x + w - d, top, d, h},
    };
}

// Counts whole rows below the inset and never returns 0, so callers can page by the result. The
// cap comes before the cast because converting a float too large for the integer type is
// undefined.
size_t git_log_visible_rows(float list_height, float row_height, bool uncommitted_row) {
    if (!(row_height > 0) || !std::isfinite(list_height)) return 1;
    const float inset = GIT_LOG_LIST_TOP_INSET + (uncommitted_row ? row_height : 0);
    const float rows = std::floor((list_height - inset) / row_height);
    return rows >= 1 ? size_t(std::min(rows, 1e9f)) : 1;
}

// ---- The window.

GitLogTab* App::active_git_log_tab() {
    editor::Document* doc = active_document();
    return doc ? git_log_tab(*doc) : nullptr;
}
const GitLogTab* App::active_git_log_tab() const {
    const editor::Document* doc = active_document();
    return doc ? git_log_tab(*doc) : nullptr;
}

// Finds a tab by document id, which still works after tabs were moved or closed while a job ran.
// `index` is written only on success.
GitLogTab* App::git_log_tab_by_id(uint64_t id, size_t* index) {
    for (size_t i = 0; i < documents.documents.size(); ++i) {
        editor::Document& doc = documents.documents[i];
        if (doc.id != id || !doc.log_tab) continue;
        if (index) *index = i;
        return git_log_tab(doc);
    }
    return nullptr;
}

bool App::active_tab_shows_history_log() const {
    return active_git_log_tab() != nullptr;
}

bool App::history_log_shown() const {
    return active_git_log_tab() != nullptr;
}

void App::open_git_log() {
    if (!git.repository_root) {
        show_notice(ZAND_CACHED_MESSAGE("git-not-a-repository"));
        return;
    }
    const auto [index, made] = documents.open_named(ZAND_CACHED_MESSAGE("git-log-title"), new_git_log_tab);
    if (made) {
        editor::Document& doc = documents.documents[index];
        // The filter is set before the page starts because the request takes its own copy. A tab
        // that was already open keeps its filter and rows.
        git_log_tab(doc)->filter.branch = current_branch_name(git);
        start_git_log_page(doc.id);
    }
    focus = Focus::Editor;
    relayout();
    needs_redraw = true;
}

void App::open_file_history(const fs::path& path) {
    if (!git.repository_root) {
        show_notice(ZAND_CACHED_MESSAGE("git-not-a-repository"));
        return;
    }
    const std::string& root = git.repository_root->native();
    std::optional<fs::path> file;
    std::error_code error;
    // The resolved path is preferred. If resolving fails, as for a deleted file, or leads out of
    // the repository, as through a symbolic link, the path as written is tried after removing its
    // dots. The error code overload keeps a missing file from throwing.
    fs::path canonical = fs::canonical(path, error);
    if (!error && platform::path_starts_with(canonical.native(), root))
        file = canonical;
    else if (platform::path_starts_with(path.lexically_normal().native(), root))
        file = path.lexically_normal();
    if (!file) {
        show_notice(ZAND_CACHED_MESSAGE("git-file-outside-repository"));
        return;
    }
    std::string name = platform::path_file_name_lossy(*file);
    if (name.empty()) name = file->string();
    const std::string title =
        i18n::format_message_current("git-history-title", i18n::MessageArgs().set("name", name));
    const auto [index, made] = documents.open_named(title, new_git_log_tab);
    if (made) {
        editor::Document& doc = documents.documents[index];
        git_log_tab(doc)->filter.path = file->native();
        start_git_log_page(doc.id);
    }
    focus = Focus::Editor;
    relayout();
    needs_redraw = true;
}

void App::open_file_history_of_tab() {
    const editor::Document* doc = active_document();
    if (!doc || !doc->path) {
        show_notice(ZAND_CACHED_MESSAGE("git-no-file-in-tab"));
        return;
    }
    open_file_history(*doc->path);
}

// Requests the next page, or the first one of a stale log. A tab has one job at a time: `loading`
// and `request_generation` describe the running one. Does nothing without a repository, for an
// unknown tab, or once the log is exhausted.
void App::start_git_log_page(uint64_t id) {
    if (!git.repository_root) return;
    GitLogTab* tab = git_log_tab_by_id(id);
    if (!tab || tab->exhausted) return;
    const bool stale_or_empty = tab->reset_pending || tab->log.rows.empty();
    if (tab->loading) {
        // While a job runs, a request of the same generation is already being served. Only a newer
        // generation is noted in `reload_pending`, and only once, so repeated calls do not keep
        // pushing the deadline back.
        if (tab->reload_pending || tab->request_generation == tab->generation) return;
        if (stale_or_empty) git_log.git_log_page_deadline = shell::monotonic_now() + LOADING_TEXT_DELAY;
        tab->reload_pending = true;
        return;
    }
    if (stale_or_empty) git_log.git_log_page_deadline = shell::monotonic_now() + LOADING_TEXT_DELAY;
    const size_t loaded = tab->log.rows.size();
    // Each page is as large as what is loaded, within the limits: full pages take the log from 500
    // rows to 1000, 2000 and 4000, so a long history needs few requests. A stale log starts again
    // at 500.
    const size_t page = tab->reset_pending ? FIRST_PAGE : std::clamp(loaded, FIRST_PAGE, LARGEST_PAGE);
    // Stale rows may still be on screen, but they belong to the old log, so nothing of the new one
    // is skipped.
    const size_t shown = tab->reset_pending ? 0 : loaded;
    tab->loading = true;
    tab->reload_pending = false;
    tab->request_generation = tab->generation;
    tab->requested = page;

    std::unique_ptr<git::StreamedChild> stream;
    if (auto entry = git_log.git_log_streams.find(id); entry != git_log.git_log_streams.end()) {
        // A running git can go on only if it belongs to this generation and its earlier rows are
        // loaded. It is moved out before the erase, which then removes just an empty entry.
        if (shown > 0 && entry->second.generation == tab->generation) stream = std::move(entry->second.stream);
        // Dropping a stream of another generation kills its git.
        git_log.git_log_streams.erase(entry);
    }

    git::GitLogPageRequest request;
    request.sender = results.history.sender;
    request.root = git.repository_root->native();
    request.filter = tab->filter;
    request.stream = std::move(stream);
    request.skip = shown;
    request.page_size = page;
    request.generation = tab->generation;
    request.tab_id = id;
    request.slot = git.context_slot;
    request.environment = git_job_environment();
    start_git_log_job(*this, [request = std::move(request)]() mutable { git::git_log_job(std::move(request)); });
}

// An equal filter returns early and spares a reload. Otherwise the filter and the new generation
// have to be in place before the page starts, since the request copies both.
void App::set_git_log_filter(size_t index, git::GitLogFilter filter) {
    if (index >= documents.documents.size()) return;
    editor::Document& doc = documents.documents[index];
    GitLogTab* tab = git_log_tab(doc);
    if (!tab || tab->filter == filter) return;
    tab->filter = std::move(filter);
    tab->invalidate();
    doc.scroll_y = 0;
    start_git_log_page(doc.id);
    needs_redraw = true;
}

void App::set_git_log_branch_filter(std::optional<std::string> branch) {
    const GitLogTab* tab = active_git_log_tab();
    if (!tab || !documents.active) return;
    // Changing a copy leaves the query, author and path in force, and lets `set_git_log_filter`
    // compare the old filter with the new.
    git::GitLogFilter filter = tab->filter;
    filter.branch = std::move(branch);
    set_git_log_filter(*documents.active, std::move(filter));
}

void App::set_git_log_author_filter(std::optional<std::string> author) {
    const GitLogTab* tab = active_git_log_tab();
    if (!tab || !documents.active) return;
    git::GitLogFilter filter = tab->filter;
    filter.author = std::move(author);
    set_git_log_filter(*documents.active, std::move(filter));
}

void App::filter_git_log_from_field() {
    const GitLogTab* tab = active_git_log_tab();
    if (!tab || !documents.active) return;
    git::GitLogFilter filter = tab->filter;
    filter.query = git_fields.history_filter.text;
    set_git_log_filter(*documents.active, std::move(filter));
}

GitLogLayout active_git_log_layout(const App& app) {
    return git_log_layout(app.layout.editor_area, app.git_log.git_log_details_width);
}

// The row stands for changes outside any commit, so it appears only in the unfiltered log, and
// only once a status has been read and lists entries.
bool git_log_shows_uncommitted_row(const App& app, const GitLogTab& tab) {
    return filter_is_empty(tab.filter) && app.git.status && !app.git.status->entries.empty();
}

size_t git_log_visible_row_count(const App& app) {
    const GitLogTab* tab = app.active_git_log_tab();
    const bool uncommitted = tab && git_log_shows_uncommitted_row(app, *tab);
    return git_log_visible_rows(active_git_log_layout(app).list.height, app.fonts.editor_line_height,
                                uncommitted);
}

void App::page_git_log_if_near_end(size_t index) {
    if (index >= documents.documents.size()) return;
    editor::Document& doc = documents.documents[index];
    const GitLogTab* tab = git_log_tab(doc);
    // While a reset is pending the row count is that of the old log and says nothing about how
    // near the end is.
    if (!tab || tab->exhausted || tab->reset_pending) return;
    const float scroll = std::isfinite(doc.scroll_y) ? std::max(doc.scroll_y, 0.0f) : 0;
    const size_t first = size_t(std::min(std::floor(scroll), 1e12f));
    const float row = fonts.editor_line_height;
    const float list = active_git_log_layout(*this).list.height;
    const size_t visible = row > 0 && list > 0 ? size_t(std::ceil(std::min(list / row, 1e9f))) : 0;
    // With 500 rows loaded and 40 visible, a first row of 350 gives 491 and waits, while 360 gives
    // 501 and loads.
    if (first + visible + PAGING_MARGIN >= tab->log.rows.size()) start_git_log_page(doc.id);
}

// Invalidates every history tab, not just the active one. A tab whose job is still running gets
// its reload noted instead of a second job.
void reload_history_tabs(App& app) {
    for (editor::Document& doc : app.documents.documents) {
        GitLogTab* tab = git_log_tab(doc);
        if (!tab) continue;
        tab->invalidate();
        app.start_git_log_page(doc.id);
    }
}

// Blame's way in: the whole history, and the commit to select.
std::optional<size_t> git_log_loaded_commit(const App& app, uint64_t log, std::string_view oid) {
    // Nothing is returned both for a closed tab and for a commit whose row is not loaded yet.
    for (const editor::Document& doc : app.documents.documents)
        if (doc.id == log)
            if (const GitLogTab* tab = git_log_tab(doc)) return find_log_row_by_oid(tab->log.rows, oid);
    return std::nullopt;
}

// Prepares a tab to show the unfiltered log with one commit selected; it starts no page itself.
// The selection is cleared before `invalidate`, which then drops the old details too, and the new
// details are set last because that call would discard them.
void show_whole_git_log(App& app, uint64_t log, std::string select) {
    GitLogTab* tab = app.git_log_tab_by_id(log);
    if (!tab) return;
    tab->filter = {};
    tab->selected.reset();
    tab->previous_details.reset();
    tab->compare.reset();
    tab->invalidate();
    // The first page selects the row of the shown details' commit.
    tab->details = git::GitCommitDetails{std::move(select), std::nullopt, std::nullopt, std::nullopt};
}

void start_git_log_job(App& app, platform::Job body) {
    app.start_git_job(std::move(body), UserEvent::GitLogResultsReady{});
}

} // namespace zand::app
