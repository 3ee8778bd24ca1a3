// The commit panel's change list: its rows built from the last status (two
// groups, compacted folders or a flat list, in natural name order), the
// sticky rows and scroll limits, folding, checking and selection, and its
// keys. Main thread only; the model is built once per status and row
// version and shared read-only.

#include "zand-app/git/commit_list.h"

#include "zand-app/app/app.h"
#include "zand-app/diff/state/diff_tabs.h"
#include "zand-app/diff/state/file_diff_origin.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-config/app_state.h"
#include "zand-config/state_file.h"
#include "zand-editor/document_list.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/natural_order.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace zand::app {

using git::GitFileStatus;
using git::GitStatusEntry;

namespace {

// Every row, group headers included, has this one height, so a row's top is its index times ROW
// less the scroll offset. The sticky rows, the scroll limit, paging and reveal all rest on that;
// rows of mixed height would need each of them changed.
constexpr float ROW = COMMIT_ROW_HEIGHT;
constexpr auto TOGGLE_DURATION = std::chrono::milliseconds(160);
constexpr size_t MAX_STICKY_ROWS = 5;
// The share of the list's height sticky rows may cover.
constexpr float STICKY_SHARE = 0.4f;

// The path below the root (the root stripped as a leading path prefix);
// a path outside the root stays whole.
std::string_view list_path(std::string_view path, std::string_view root) {
    // A textual prefix counts only when it ends on a component boundary. With root "/a/repo",
    // "/a/repo/src/x.c" gives "src/x.c", while "/a/repository/x.c" leaves "sitory/x.c", which does
    // not start with a slash, so it goes on to the component walk, differs there and comes back
    // whole.
    if (!root.empty() && path.starts_with(root)) {
        const std::string_view rest = path.substr(root.size());
        if (root.back() == '/' || rest.empty() || rest.front() == '/') {
            const size_t start = rest.find_first_not_of('/');
            return start == std::string_view::npos ? std::string_view() : rest.substr(start);
        }
    }
    // Written some other way ("//", "./"): strip component by component.
    platform::PathComponentCursor p(path), r(root);
    while (true) {
        std::optional<std::string_view> rc = r.next();
        if (!rc) break;
        std::optional<std::string_view> pc = p.next();
        if (!pc || *pc != *rc) return path;
    }
    // What follows the matched components, without its leading slashes.
    std::optional<std::string_view> first = p.next();
    if (!first) return {};
    // The offset comes from subtracting pointers, so the cursor's components must be views into
    // path itself and not copies.
    return path.substr(size_t(first->data() - path.data()));
}

// One file of a tree level: its entry and the part of its list path below
// the level.
struct LevelItem {
    // An index into the status entries, not into the rows; rest is a view into that entry's path,
    // so the entries must stay put while a model is being built.
    size_t entry = 0;
    std::string_view rest;
};

std::string_view first_component(std::string_view rest) {
    return rest.substr(0, rest.find('/'));
}

bool has_subpath(std::string_view rest) {
    return rest.find('/') != std::string_view::npos;
}

// Drops the leading component and any run of slashes behind it: "a//b.c" gives "b.c". Without a
// slash, or with nothing after it, the result is empty.
std::string_view after_first(std::string_view rest) {
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const size_t start = rest.find_first_not_of('/', slash);
    return start == std::string_view::npos ? std::string_view() : rest.substr(start);
}

// Appends to two lists side by side: rows holds what is displayed, file_order holds entry indices
// including those hidden by folding. Ranges into file_order therefore describe a folder's full
// content whether it is open or not. The references tie a Builder to a single build_model call.
struct Builder {
    const std::vector<GitStatusEntry>& entries;
    const CommitPanel& panel;
    CommitListModel& model;

    // Serves both views: in the flat list rest is the whole path below the root, in a tree level
    // it is just the file's name. The sort is stable, so entries whose labels compare equal keep
    // their status order.
    void files(std::vector<LevelItem>& items, uint32_t depth) {
        std::stable_sort(items.begin(), items.end(), [](const LevelItem& a, const LevelItem& b) {
            return workspace::compare_labels_natural(a.rest, b.rest) < 0;
        });
        for (const LevelItem& item : items) {
            CommitRow row;
            row.kind = CommitRow::Kind::File;
            row.group = change_group_of(entries[item.entry]);
            row.depth = depth;
            row.entry = item.entry;
            model.rows.push_back(std::move(row));
            model.file_order.push_back(item.entry);
        }
    }

    // Emits one tree level: the folders in natural order, each followed by its content through
    // recursion, and then the level's own files. The order matters, since parents are found later
    // by looking back for a lower level, and each folder's range must be one unbroken run in
    // file_order.
    void level(std::vector<LevelItem>& items, const std::string& parent, uint32_t depth, ChangeGroup group) {
        std::vector<LevelItem> own;
        std::vector<LevelItem> nested;
        for (const LevelItem& item : items)
            (has_subpath(item.rest) ? nested : own).push_back(item);
        // Buckets by first component, kept in arrival order inside; only the
        // buckets' names are sorted (natural order calls only identical
        // names equal, so a name is one bucket).
        std::unordered_map<std::string_view, size_t> bucket_of;
        std::vector<std::pair<std::string_view, std::vector<LevelItem>>> buckets;
        for (const LevelItem& item : nested) {
            const std::string_view head = first_component(item.rest);
            // A new name is mapped to the current bucket count, which is the index the bucket gets
            // when it is appended just after. The sort below moves the buckets, so these indices
            // must not be used past this loop.
            auto [it, added] = bucket_of.try_emplace(head, buckets.size());
            if (added) buckets.emplace_back(head, std::vector<LevelItem>());
            buckets[it->second].second.push_back({item.entry, after_first(item.rest)});
        }
        std::sort(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) {
            return workspace::compare_names_natural(a.first, b.first) < 0;
        });
        for (auto& [head, children] : buckets) {
            std::string name(head);
            // A folder that holds nothing but one folder shows as one row.
            while (true) {
                // Merging goes on while every child lies in the same single subfolder. "src/a/x.c"
                // and "src/a/y.c" become one row "src/a"; adding "src/b.c" stops it at "src",
                // because that file has no further folder. Each round strips one component from
                // each child, so the loop ends, and a bucket has at least one child, so front() is
                // valid.
                if (!std::all_of(children.begin(), children.end(),
                                 [](const LevelItem& c) { return has_subpath(c.rest); }))
                    break;
                // This view points into the entry's path and not into the child item, so it stays
                // valid when the loop below shortens each rest.
                const std::string_view next = first_component(children.front().rest);
                if (!std::all_of(children.begin(), children.end(),
                                 [&](const LevelItem& c) { return first_component(c.rest) == next; }))
                    break;
                name += '/';
                name += next;
                for (LevelItem& c : children)
                    c.rest = after_first(c.rest);
            }
            // The path keeps the raw bytes and is the key for folding and for ranges, while the
            // row's name goes through utf8_lossy for display. For a merged row the key is the
            // innermost folder, "src/a", so a fold set there still holds if "src" later gets a row
            // of its own.
            std::string path = parent.empty() ? name : parent + "/" + name;
            CommitRow row;
            row.kind = CommitRow::Kind::Directory;
            row.group = group;
            row.path = path;
            row.name = platform::utf8_lossy(name);
            row.depth = depth;
            model.rows.push_back(std::move(row));
            const size_t start = model.file_order.size();
            // A folded folder adds no rows below itself but still records its files, so its
            // checkbox and range selection can reach them. They stay in status order here, as the
            // sorting happens only on the way down, and folders nested inside get no range of
            // their own.
            if (panel.collapsed_folders[size_t(group)].contains(path)) {
                for (const LevelItem& c : children)
                    model.file_order.push_back(c.entry);
            } else {
                level(children, path, depth + 1, group);
            }
            // The range is half open, from the count before the children to the count after them.
            // The path can be moved from now because the recursion, which held a reference to it
            // as parent, is finished.
            model.folder_ranges[size_t(group)][std::move(path)] = {start, model.file_order.size()};
        }
        files(own, depth);
    }
};

std::shared_ptr<const CommitListModel> build_model(const App& app) {
    auto model = std::make_shared<CommitListModel>();
    // The status and the repository root are dereferenced unchecked; both callers test them first.
    const std::vector<GitStatusEntry>& entries = app.git.status->entries;
    const std::string& root = app.git.repository_root->native();
    const CommitPanel& panel = app.commit_panel;
    Builder builder{entries, panel, *model};
    for (ChangeGroup group : {ChangeGroup::Conflicts, ChangeGroup::Changes}) {
        std::vector<LevelItem> items;
        for (size_t i = 0; i < entries.size(); ++i)
            if (change_group_of(entries[i]) == group) items.push_back({i, list_path(entries[i].path, root)});
        // A group without entries gets no header row, and its range keeps its initial value.
        if (items.empty()) continue;
        CommitRow header;
        header.kind = CommitRow::Kind::Group;
        header.group = group;
        model->rows.push_back(std::move(header));
        const size_t start = model->file_order.size();
        // Folding is tested before the view mode, so a folded group shows just its header in both
        // the flat list and the tree, with its files still counted in the group's range.
        if (panel.group_collapsed[size_t(group)]) {
            for (const LevelItem& item : items)
                model->file_order.push_back(item.entry);
        } else if (panel.flat) {
            builder.files(items, 0);
        } else {
            builder.level(items, std::string(), 0, group);
        }
        model->group_ranges[size_t(group)] = {start, model->file_order.size()};
    }
    return model;
}

// The cached model when it is current; else one built for this call alone
// (a const caller cannot fill the cache).
std::shared_ptr<const CommitListModel> current_model(const App& app) {
    const CommitPanel& panel = app.commit_panel;
    if (panel.row_cache && panel.row_cache->model && panel.row_cache->status_generation == app.git.status_generation &&
        panel.row_cache->row_version == panel.row_version)
        return panel.row_cache->model;
    if (!app.git.status || !app.git.repository_root) return std::make_shared<const CommitListModel>();
    return build_model(app);
}

float list_height(const App& app) {
    return app.commit_panel_layout(shell::monotonic_now()).change_list.height;
}

const GitStatusEntry* entry_at(const App& app, size_t index) {
    if (!app.git.status || index >= app.git.status->entries.size()) return nullptr;
    return &app.git.status->entries[index];
}

// The File row showing the path, if any.
std::optional<size_t> file_row_of_path(const App& app, const CommitListModel& model, std::string_view path) {
    // Looks at File rows alone, so a file hidden in a folded folder or group is reported as not
    // found even though the status still has it. Callers rely on this to tell a visible selection
    // from a hidden one.
    if (!app.git.status) return std::nullopt;
    const auto& entries = app.git.status->entries;
    for (size_t i = 0; i < model.rows.size(); ++i) {
        const CommitRow& row = model.rows[i];
        if (row.kind == CommitRow::Kind::File && row.entry < entries.size() &&
            platform::paths_equal(entries[row.entry].path, path))
            return i;
    }
    return std::nullopt;
}

// Needed after anything that can shorten the list, such as folding, or the offset could lie past
// the new end. It measures against a freshly built model, so row_version must be bumped before the
// call.
void clamp_scroll(App& app) {
    const float limit = commit_list_max_scroll(app);
    const float clamped = std::min(app.commit_panel.scroll, limit);
    if (!std::isnan(clamped)) app.commit_panel.scroll = std::max(clamped, 0.0f);
}

bool is_regular_file(const std::string& path) {
    std::error_code error;
    // The overload with an error code keeps a missing or unreadable path from throwing; it then
    // simply counts as not a regular file.
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

// Takes the folder as it stands in a row's path, merged names included, and returns a copy of its
// entry indices at any depth, folded or not. An unknown folder gives an empty list.
std::vector<size_t> CommitListModel::directory_entries(ChangeGroup group, const std::string& folder) const {
    const auto& ranges = folder_ranges[size_t(group)];
    auto found = ranges.find(folder);
    if (found == ranges.end()) return {};
    const auto [start, end] = found->second;
    if (start > end || end > file_order.size()) return {};
    return {file_order.begin() + ptrdiff_t(start), file_order.begin() + ptrdiff_t(end)};
}

// The parent is the nearest earlier row with a lower level, which works because folders are
// written before their content. The loop tests before it decrements, so row 0 ends it at once
// without wrapping the unsigned index.
std::optional<size_t> commit_list_parent_row(const CommitListModel& model, size_t row) {
    if (row >= model.rows.size()) return std::nullopt;
    const uint32_t level = model.rows[row].level();
    for (size_t i = row; i-- > 0;)
        if (model.rows[i].level() < level) return i;
    return std::nullopt;
}

// The cache is keyed by status generation and row version. Code that changes folding or the view
// mode must bump row_version, and a new status needs a new generation, or the old rows stay on
// show. The result is never null, and a caller's pointer keeps its model alive after the cache
// moves on.
std::shared_ptr<const CommitListModel> App::commit_list_build() {
    if (!git.status || !git.repository_root) return std::make_shared<const CommitListModel>();
    CommitPanel& panel = commit_panel;
    const uint64_t generation = git.status_generation;
    if (panel.row_cache && panel.row_cache->model && panel.row_cache->status_generation == generation &&
        panel.row_cache->row_version == panel.row_version)
        return panel.row_cache->model;
    std::shared_ptr<const CommitListModel> model = build_model(*this);
    panel.row_cache = CommitPanel::RowCache{generation, panel.row_version, model};
    return model;
}

std::vector<std::string> commit_list_file_paths(App& app) {
    std::vector<std::string> out;
    if (!app.git.status) return out;
    const auto model = app.commit_list_build();
    const auto& entries = app.git.status->entries;
    for (const CommitRow& row : model->rows)
        if (row.kind == CommitRow::Kind::File && row.entry < entries.size()) out.push_back(entries[row.entry].path);
    return out;
}

// Gives the files below a folder row, those hidden by folding too; a file row, a group header or a
// row out of range gives an empty list.
std::vector<std::string> App::commit_list_paths_of_row(size_t row) {
    std::vector<std::string> out;
    if (!git.status) return out;
    const auto model = commit_list_build();
    if (row >= model->rows.size() || model->rows[row].kind != CommitRow::Kind::Directory) return out;
    const auto& entries = git.status->entries;
    for (size_t entry : model->directory_entries(model->rows[row].group, model->rows[row].path))
        if (entry < entries.size()) out.push_back(entries[entry].path);
    return out;
}

// Slot i, counted from the top, holds the open ancestor at level i of the row lying under that
// slot, so headers stack from the outside in. The loop ends at the first slot that has none, which
// leaves no gaps in the result.
std::vector<CommitStickyRow> commit_list_sticky_rows(const CommitListModel& model, const render::Rect& area,
                                                     float scroll) {
    std::vector<CommitStickyRow> out;
    const std::vector<CommitRow>& rows = model.rows;
    // A list 12 rows high gives 4.8, so 4 slots; one 24 rows high gives 9.6, cut to 5. The tests
    // are written as negations so that a NaN height or offset also returns no rows.
    const float slots_f = std::floor(area.height * STICKY_SHARE / ROW);
    if (!(slots_f >= 1) || !(scroll >= 0)) return out;
    const size_t slots = std::min(size_t(slots_f), MAX_STICKY_ROWS);
    for (size_t i = 0; i < slots; ++i) {
        // The row under the slot's top edge. Scrolled by 3.5 rows, slot 0 lies over row 3 and slot
        // 1 over row 4. Past the last row there is nothing to stand for, and the loop ends.
        const double under = std::floor((double(scroll) + ROW * double(i)) / ROW);
        if (!(under < double(rows.size()))) break;
        const size_t j = size_t(under);
        const float t = area.y + ROW * float(i);
        size_t candidate;
        // The row under the slot lies deeper than the slot's level, so its header is further up.
        // The walk stops at the first row of level i or lower; unless that is a folder or group of
        // exactly level i, no header belongs in this slot.
        if (rows[j].level() > i) {
            std::optional<size_t> above;
            for (size_t k = j; k-- > 0;)
                if (rows[k].level() <= i) {
                    above = k;
                    break;
                }
            if (!above || rows[*above].kind == CommitRow::Kind::File || rows[*above].level() != i) break;
            candidate = *above;
        } else {
            if (rows[j].level() != i || rows[j].kind == CommitRow::Kind::File) break;
            // Here the row under the slot is itself a header of the right level. It sticks only
            // once its own place has moved more than half a pixel above the slot; until then the
            // normal row is still in full view and a second copy would cover it.
            if (!(t - 0.5f > area.y + ROW * float(j) - scroll)) break;
            candidate = j;
        }
        // Counts the visible rows below the header, which is how far it may stay pinned.
        size_t block = 0;
        while (candidate + 1 + block < rows.size() && rows[candidate + 1 + block].level() > i)
            ++block;
        // A collapsed folder or group never sticks.
        if (candidate + 1 >= rows.size() || block == 0) break;
        // The header stays in its slot until the last row of its block passes it, then moves up
        // with that row. With header row 0, three rows below it and a scroll of 3.5 rows, the last
        // row's top is at 3 - 3.5, so the header sits half a row above the list's top. Once one is
        // pushed like this, no deeper slot is filled.
        const float y = std::min(t, area.y + ROW * float(candidate + block) - scroll);
        out.push_back({{area.x, y, area.width, ROW}, candidate, uint32_t(i)});
        if (y < t) break;
    }
    return out;
}

std::vector<CommitStickyRow> commit_list_sticky_rows(const App& app, const CommitListModel& model) {
    const render::Rect area = app.commit_panel_layout(shell::monotonic_now()).change_list;
    return commit_list_sticky_rows(model, area, app.commit_panel.scroll);
}

// A list that fits does not scroll. A longer one may scroll one row past its end: 30 rows in a
// view 10 rows high give 31 - 10, a limit of 21 rows, leaving one blank row at the bottom.
float commit_list_max_scroll(size_t rows, float height) {
    const float content = ROW * float(rows);
    if (content <= height) return 0;
    return std::max((float(rows) + 1) * ROW - height, 0.0f);
}

float commit_list_max_scroll(App& app) {
    return commit_list_max_scroll(app.commit_list_build()->rows.size(), list_height(app));
}

// Counts only selected paths that the current status still has, so a selection of three files of
// which two are gone no longer acts as a multiple one. The scan stops at the second match.
bool commit_list_has_multi_selection(const App& app) {
    const CommitPanel& panel = app.commit_panel;
    if (!app.git.status || panel.multi_selection.size() < 2) return false;
    size_t found = 0;
    for (const GitStatusEntry& entry : app.git.status->entries)
        if (platform::path_set_contains(panel.multi_selection, entry.path) && ++found >= 2) return true;
    return false;
}

// ---- folding ----

void App::commit_list_toggle_row(size_t row) {
    // This pointer must be held to the end: target refers into the old model, which the cache
    // gives up when the rows are rebuilt below, and a closing animation still needs the old rows.
    const auto before = commit_list_build();
    if (row >= before->rows.size()) return;
    const CommitRow& target = before->rows[row];
    CommitPanel& panel = commit_panel;
    if (target.kind == CommitRow::Kind::Group) {
        panel.group_collapsed[size_t(target.group)] = !panel.group_collapsed[size_t(target.group)];
    } else if (target.kind == CommitRow::Kind::Directory) {
        auto& folders = panel.collapsed_folders[size_t(target.group)];
        if (!folders.erase(target.path)) folders.insert(target.path);
    } else {
        return;
    }
    ++panel.row_version;
    const auto after = commit_list_build();
    const size_t old_rows = before->rows.size(), new_rows = after->rows.size();
    if (old_rows != new_rows) {
        const bool expanding = new_rows > old_rows;
        // The animation gets whichever model contains the moving rows: the new one when opening,
        // the old one when closing. Going from 12 rows to 8 passes 4 rows and the old model. The
        // row index fits both, since folding changes nothing above the toggled row.
        panel.toggle = CommitToggleAnimation{row, expanding ? new_rows - old_rows : old_rows - new_rows,
                                             expanding ? after : before, start_animation(*this, TOGGLE_DURATION),
                                             expanding};
    } else {
        panel.toggle.reset();
    }
    clamp_scroll(*this);
    needs_redraw = true;
}

// ---- checking ----

void App::toggle_commit_entry(size_t entry) {
    const GitStatusEntry* target = entry_at(*this, entry);
    if (!target) return;
    // A path counts as checked unless it is in the unchecked set, so finding it there means the
    // new state is checked. When the target belongs to a multiple selection, the whole selection
    // takes that one state instead of each file flipping; a target outside it changes alone.
    const bool checked = platform::path_set_contains(commit_panel.unchecked, target->path);
    if (commit_list_has_multi_selection(*this) &&
        platform::path_set_contains(commit_panel.multi_selection, target->path)) {
        platform::PathSet selected;
        for (std::string& path : commit_list_selected_paths())
            selected.insert(std::move(path));
        for (const GitStatusEntry& e : git.status->entries)
            if (platform::path_set_contains(selected, e.path)) commit_panel.set_checked(e.path, checked);
    } else {
        commit_panel.set_checked(target->path, checked);
    }
    needs_redraw = true;
}

void App::toggle_commit_directory_checkbox(size_t row) {
    if (!git.status) return;
    const auto model = commit_list_build();
    if (row >= model->rows.size() || model->rows[row].kind != CommitRow::Kind::Directory) return;
    const std::vector<size_t> indices = model->directory_entries(model->rows[row].group, model->rows[row].path);
    const auto& entries = git.status->entries;
    // Anything short of fully checked becomes checked, so a mixed folder needs one click to fill
    // and a second to clear. The files come from the folder's range, so those hidden by folding
    // change too.
    const bool check = commit_panel.check_state_of(entries, indices) != CheckState::Checked;
    for (size_t i : indices)
        if (i < entries.size()) commit_panel.set_checked(entries[i].path, check);
    needs_redraw = true;
}

void App::toggle_commit_group_checkbox(ChangeGroup group) {
    if (!git.status) return;
    const auto& entries = git.status->entries;
    // Scans the status and not the rows, so a folded group works the same. One unchecked file is
    // enough to make the click check the whole group.
    bool all_checked = true;
    for (const GitStatusEntry& e : entries)
        if (change_group_of(e) == group && platform::path_set_contains(commit_panel.unchecked, e.path)) {
            all_checked = false;
            break;
        }
    for (const GitStatusEntry& e : entries)
        if (change_group_of(e) == group) commit_panel.set_checked(e.path, !all_checked);
    needs_redraw = true;
}

// ---- selection ----

std::vector<std::string> App::commit_list_selected_paths() const {
    std::vector<std::string> out;
    if (!git.status) return out;
    const CommitPanel& panel = commit_panel;
    const auto& entries = git.status->entries;
    const std::shared_ptr<const CommitListModel> model = current_model(*this);
    // Selected files come first in display order, then those hidden by folding in status order.
    // Paths that have left the status drop out, and the found set keeps a path that occurs in
    // several entries from being listed twice.
    if (!panel.multi_selection.empty()) {
        platform::PathSet found;
        for (const CommitRow& row : model->rows) {
            if (row.kind != CommitRow::Kind::File || row.entry >= entries.size()) continue;
            const std::string& path = entries[row.entry].path;
            if (platform::path_set_contains(panel.multi_selection, path) && found.insert(path).second)
                out.push_back(path);
        }
        if (out.size() < panel.multi_selection.size())
            for (const GitStatusEntry& e : entries)
                if (platform::path_set_contains(panel.multi_selection, e.path) &&
                    !platform::path_set_contains(found, e.path)) {
                    found.insert(e.path);
                    out.push_back(e.path);
                }
        return out;
    }
    // A lone selection counts only while its File row is visible, so with the file folded away
    // this returns nothing.
    if (panel.selected && file_row_of_path(*this, *model, *panel.selected)) out.push_back(*panel.selected);
    return out;
}

void App::commit_list_open_diff(const std::string& path) {
    commit_panel.multi_selection.clear();
    commit_panel.selected = path;
    commit_panel.anchor = path;
    commit_list_reveal_selected(*this);
    open_file_diff(path, FileDiffOrigin::CommitPanel, ++diff_tabs.diff_request);
    needs_redraw = true;
}

void App::commit_list_toggle_selected(const std::string& path) {
    CommitPanel& panel = commit_panel;
    // The first toggle takes over the lone selection: with A selected, toggling B gives both A and
    // B, and toggling A itself leaves the set empty, which clears the selection. The toggled path
    // becomes the selected one and the anchor even when it was just removed.
    if (panel.multi_selection.empty() && panel.selected) platform::path_set_insert(panel.multi_selection, *panel.selected);
    if (!platform::path_set_remove(panel.multi_selection, path)) platform::path_set_insert(panel.multi_selection, path);
    panel.selected = path;
    panel.anchor = path;
    if (panel.multi_selection.empty()) panel.selected.reset();
    needs_redraw = true;
}

void App::commit_list_select_range(size_t target_row) {
    if (!git.status) return;
    const auto model = commit_list_build();
    if (target_row >= model->rows.size()) return;
    const auto& entries = git.status->entries;
    CommitPanel& panel = commit_panel;
    std::optional<size_t> anchor_row;
    // The range starts at the anchor, else at the selected file, else at the target itself. The
    // first two count only if their File row is visible.
    if (panel.anchor) anchor_row = file_row_of_path(*this, *model, *panel.anchor);
    if (!anchor_row && panel.selected) anchor_row = file_row_of_path(*this, *model, *panel.selected);
    if (!anchor_row) anchor_row = target_row;

    auto first_file_of = [&](size_t r) -> std::optional<std::string> {
        const CommitRow& row = model->rows[r];
        if (row.kind == CommitRow::Kind::File) return entries[row.entry].path;
        if (row.kind == CommitRow::Kind::Directory) {
            std::vector<size_t> below = model->directory_entries(row.group, row.path);
            if (!below.empty() && below.front() < entries.size()) return entries[below.front()].path;
        }
        return std::nullopt;
    };
    // A folder stands for the first file in its range. A group header stands for none, so choosing
    // one returns here before anything has changed.
    const std::optional<std::string> target_path = first_file_of(target_row);
    if (!target_path) return;

    platform::PathSet selection;
    // Both ends are included, whichever comes first. A folder row brings in its whole content, so
    // a range ending on an open folder also takes the files shown below that end. The result
    // replaces the earlier selection.
    const size_t lo = std::min(*anchor_row, target_row), hi = std::max(*anchor_row, target_row);
    for (size_t r = lo; r <= hi; ++r) {
        const CommitRow& row = model->rows[r];
        if (row.kind == CommitRow::Kind::File && row.entry < entries.size()) {
            selection.insert(entries[row.entry].path);
        } else if (row.kind == CommitRow::Kind::Directory) {
            for (size_t e : model->directory_entries(row.group, row.path))
                if (e < entries.size()) selection.insert(entries[e].path);
        }
    }
    const CommitRow& anchor = model->rows[*anchor_row];
    // The anchor stays where it was while the selected file moves, so repeated extending grows or
    // shrinks the range around one fixed end. It moves to the target's file only when the range
    // had to start on a folder row.
    panel.anchor = anchor.kind == CommitRow::Kind::File ? entries[anchor.entry].path : *target_path;
    panel.selected = *target_path;
    panel.multi_selection = std::move(selection);
    commit_list_reveal_selected(*this);
    needs_redraw = true;
}

void commit_list_extend_to_path(App& app, const std::string& path) {
    const auto model = app.commit_list_build();
    if (std::optional<size_t> row = file_row_of_path(app, *model, path)) app.commit_list_select_range(*row);
}

void App::commit_list_select_paths(std::vector<std::string> paths) {
    CommitPanel& panel = commit_panel;
    panel.multi_selection.clear();
    for (const std::string& path : paths)
        platform::path_set_insert(panel.multi_selection, path);
    if (paths.empty()) {
        panel.selected.reset();
        panel.anchor.reset();
    } else {
        panel.selected = paths.front();
        panel.anchor = paths.front();
    }
    needs_redraw = true;
}

void commit_list_reveal_selected(App& app) {
    if (!app.commit_panel.selected) return;
    const auto model = app.commit_list_build();
    const std::optional<size_t> row = file_row_of_path(app, *model, *app.commit_panel.selected);
    if (!row) return;
    const render::Rect area = app.commit_panel_layout(shell::monotonic_now()).change_list;
    float& s = app.commit_panel.scroll;
    float covered = 0;
    // Finds how far down the sticky rows reach at the present offset, because a row beneath them
    // is inside the list's area and still hidden.
    for (const CommitStickyRow& sticky : commit_list_sticky_rows(*model, area, s))
        covered = std::max(covered, sticky.rect.y + ROW - area.y);
    const float top = ROW * float(*row);
    if (covered > top - s) {
        const float slots = std::floor(area.height * STICKY_SHARE / ROW);
        // Scrolling up must leave room for the headers that will stick at the new offset, at most
        // one for each level above the row and no more than the slots allow. Row 20 at level 2
        // with 4 slots gives an offset of 18 rows, so it lands just below two headers. The limits
        // must match those in commit_list_sticky_rows.
        const float keep = std::min({slots, float(model->rows[*row].level()), float(MAX_STICKY_ROWS)});
        s = std::max(0.0f, top - ROW * std::max(keep, 0.0f));
    } else if (top + ROW > s + area.height) {
        s = top + ROW - area.height;
    }
    app.needs_redraw = true;
}

void App::commit_list_select_first_visible() {
    if (!git.status) return;
    const auto model = commit_list_build();
    // Starts at the row under the top edge, even if it is partly scrolled out, and takes the first
    // file from there on. This selects without opening a diff, and if no file follows, the
    // selection stays as it was.
    const double first = std::floor(double(commit_panel.scroll) / ROW);
    const size_t from = first > 0 ? size_t(first) : 0;
    for (size_t r = from; r < model->rows.size(); ++r) {
        const CommitRow& row = model->rows[r];
        if (row.kind == CommitRow::Kind::File && row.entry < git.status->entries.size()) {
            commit_panel.multi_selection.clear();
            commit_panel.selected = git.status->entries[row.entry].path;
            commit_panel.anchor = commit_panel.selected;
            needs_redraw = true;
            return;
        }
    }
}

void App::commit_list_open_diff() {
    // Passes a copy, because the callee assigns to the selected path while still reading its
    // argument.
    if (commit_panel.selected) commit_list_open_diff(std::string(*commit_panel.selected));
}

// ---- view mode ----

void App::toggle_commit_view_mode() {
    commit_panel.flat = !commit_panel.flat;
    // The bump has to come before the clamp and the reveal, which both rebuild the rows. Folding
    // state is left alone, so going back to the tree brings the same folders back closed.
    ++commit_panel.row_version;
    commit_tree = !commit_panel.flat;
    const bool tree = commit_tree;
    // Another window holding the state file's lock must not stall this one:
    // without the lock only this window's copy changes.
    config::try_update_state_file(state_path, state, [tree](config::AppState& s) { s.commitTree = tree; });
    clamp_scroll(*this);
    commit_list_reveal_selected(*this);
    needs_redraw = true;
}

// ---- where the list lies ----

bool App::sidebar_shows_commit_view() const {
    return sidebar.view == SidebarView::Commit;
}

std::optional<Rect> App::commit_list_area() const {
    if (!sidebar_shows_commit_view() || !(layout.sidebar.width > 0)) return std::nullopt;
    return commit_panel_layout(shell::monotonic_now()).change_list;
}

float App::commit_panel_height() const {
    // Gives the largest scroll offset, not a height in the layout. It goes through current_model
    // because a const method cannot fill the cache.
    return commit_list_max_scroll(current_model(*this)->rows.size(), list_height(*this));
}

// ---- keys ----

void App::commit_list_pointer(shell::KeyEvent::Kind kind, shell::NamedKey named) {
    using shell::NamedKey;
    needs_redraw = true;
    if (kind != shell::KeyEvent::Kind::Named) return;
    // Holding the model keeps the rows reference valid through the toggles below, which replace
    // the cached one. The movement keys only choose a position in files and are carried out after
    // the switch; the other keys act at once and return.
    const auto model = commit_list_build();
    const std::vector<CommitRow>& rows = model->rows;
    const GitStatusEntry* entries = git.status ? git.status->entries.data() : nullptr;
    const size_t entry_count = git.status ? git.status->entries.size() : 0;

    // The File rows in display order, and the selected one's position.
    std::vector<size_t> files;
    // A position in files, not a row index. It stays empty when nothing is selected or when the
    // selected file is folded away; represent covers that second case.
    std::optional<size_t> p;
    std::optional<size_t> selected_entry;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].kind != CommitRow::Kind::File || rows[r].entry >= entry_count) continue;
        if (commit_panel.selected && !p && platform::paths_equal(entries[rows[r].entry].path, *commit_panel.selected))
            p = files.size();
        files.push_back(r);
    }
    if (commit_panel.selected && entries)
        for (size_t e = 0; e < entry_count; ++e)
            if (platform::paths_equal(entries[e].path, *commit_panel.selected)) {
                selected_entry = e;
                break;
            }
    // The row standing for the selected entry: its own row, or the folder or
    // group that hides it.
    std::optional<size_t> represent;
    if (selected_entry && git.repository_root) {
        const GitStatusEntry& entry = entries[*selected_entry];
        const ChangeGroup group = change_group_of(entry);
        // Going from the bottom up meets the innermost match first: the file's own row, else the
        // closest folder above it, else the group header. With "src/a" folded over the selected
        // "src/a/x.c", it stops at "src/a" and not at "src". Row paths are relative, so they are
        // joined to the root before comparing.
        for (size_t r = rows.size(); r-- > 0;) {
            const CommitRow& row = rows[r];
            if (row.group != group) continue;
            if ((row.kind == CommitRow::Kind::File && row.entry == *selected_entry) ||
                row.kind == CommitRow::Kind::Group ||
                (row.kind == CommitRow::Kind::Directory &&
                 platform::path_starts_with(entry.path, (*git.repository_root / row.path).native()))) {
                represent = r;
                break;
            }
        }
    }
    const float height = list_height(*this);
    // A page is one row less than fits, so one row stays in sight as context, and at least one
    // row: a height of 12.5 rows gives 11.
    const size_t page = size_t(std::max(std::floor(height / ROW) - 1, 1.0f));
    auto page_step = [&](size_t pos, bool down) -> size_t {
        // The distance is measured in rows, folders included, and then turned into a file
        // position. Going up from row 14 with a page of 10 picks the last file at or above row 4.
        // When no file is that far away, the last or first file is taken; the limit is held at 0
        // so the subtraction cannot wrap.
        const size_t current = files[pos];
        if (down) {
            for (size_t i = 0; i < files.size(); ++i)
                if (files[i] >= current + page) return i;
            return files.size() - 1;
        }
        const size_t limit = current >= page ? current - page : 0;
        for (size_t i = files.size(); i-- > 0;)
            if (files[i] <= limit) return i;
        return 0;
    };

    std::optional<size_t> reach;
    switch (named) {
    case NamedKey::ArrowDown:
        if (files.empty()) break;
        if (p) {
            if (*p + 1 < files.size()) reach = *p + 1;
        } else if (represent) {
            // The selected file is folded away, so Down goes to the first file after the row that
            // hides it, and Up to the last one before. If there is none on that side, nothing
            // happens.
            for (size_t i = 0; i < files.size(); ++i)
                if (files[i] > *represent) {
                    reach = i;
                    break;
                }
        } else {
            reach = 0;
        }
        break;
    case NamedKey::ArrowUp:
        if (files.empty()) break;
        if (p) {
            if (*p > 0) reach = *p - 1;
        } else if (represent) {
            for (size_t i = files.size(); i-- > 0;)
                if (files[i] < *represent) {
                    reach = i;
                    break;
                }
        } else {
            reach = 0;
        }
        break;
    case NamedKey::End:
        if (!files.empty()) reach = files.size() - 1;
        break;
    case NamedKey::Home:
        if (!files.empty()) reach = 0;
        break;
    case NamedKey::PageDown:
    case NamedKey::PageUp:
        if (!files.empty()) reach = p ? page_step(*p, named == NamedKey::PageDown) : 0;
        break;
    case NamedKey::Enter:
        // The check on disk makes Enter do nothing for a deleted file, which is in the change list
        // but has no content to open.
        if (p && is_regular_file(*commit_panel.selected)) {
            open_path(std::filesystem::path(*commit_panel.selected));
            focus = Focus::Editor;
        }
        return;
    case NamedKey::Space:
        if (p) toggle_commit_entry(rows[files[*p]].entry);
        return;
    case NamedKey::Tab:
        focus = Focus::GitPanelField;
        return;
    case NamedKey::ArrowLeft:
        // The parent has a visible row below it and is therefore open, so this toggle closes it.
        // That row then stands for the selected file, and the next press closes one level further
        // out, up to the group header, which has no parent.
        if (represent)
            if (std::optional<size_t> parent = commit_list_parent_row(*model, *represent))
                commit_list_toggle_row(*parent);
        return;
    case NamedKey::ArrowRight:
        // Without a visible File row, the standing row is the closed folder or group hiding the
        // selection. Each press opens one level, and the reveal takes effect once the file itself
        // has a row.
        if (!p && represent) {
            commit_list_toggle_row(*represent);
            commit_list_reveal_selected(*this);
        }
        return;
    case NamedKey::Backspace:
    case NamedKey::Delete:
        if (std::vector<std::string> paths = commit_list_selected_paths(); !paths.empty())
            confirm_rollback(std::move(paths));
        return;
    case NamedKey::Escape:
        // Leaving a multiple selection goes through opening the diff, which clears the set and
        // keeps the selected file. A further Escape then moves on to the editor, provided a
        // document is active.
        if (commit_list_has_multi_selection(*this)) {
            if (commit_panel.selected) commit_list_open_diff(std::string(*commit_panel.selected));
        } else if (documents.active) {
            focus = Focus::Editor;
        }
        return;
    default:
        return;
    }
    if (!reach) return;
    const std::string path = entries[rows[files[*reach]].entry].path;
    // With shift the range is stretched from the unmoved anchor; without it, each step selects one
    // file, drops any multiple selection and opens that file's diff.
    if (input_state.modifiers.shift)
        commit_list_extend_to_path(*this, path);
    else
        commit_list_open_diff(path);
}

} // namespace zand::app
