// The middle of the secondary-press dispatch, between the tab bar and file
// tree before it and the editor text after it: search results, the commit
// panel's rows, a history tab's files and commits, a diff tab's texts, the
// terminal's tabs and grid, and the Markdown preview. Each case first makes
// what it pressed current, so that the menu acts on what the user sees.

#include "zand-app/input/context_menu/press_orders.h"

#include "zand-app/app/app.h"
#include "zand-app/diff/state/diff_pointer.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-platform/path_components.h"

#include <algorithm>

namespace zand::app {

namespace {

using CommitKind = CommitPanelTargetKind;

bool shown(const Rect& r) {
    return r.width > 0 && r.height > 0;
}

// A panel's targets count only while its view is the one on screen; a sidebar laid out with no
// width or height is treated as hidden.
bool sidebar_shows(const App& app, SidebarView view) {
    return app.sidebar_visible && shown(app.layout.sidebar) && app.sidebar.view == view;
}

void open_menu(App& app, MenuKind kind, float x, float y) {
    app.build_context_menu(std::move(kind), x, y);
}

// A result row of the search view; the dispatch goes on when no result ends
// up selected.
bool search_result_press(App& app, float x, float y) {
    if (!sidebar_shows(app, SidebarView::Search)) return false;
    const std::optional<PointerTarget> hit = app.sidebar_target_at(x, y);
    if (!hit || (hit->kind != PointerTargetKind::SearchResultRow &&
                 hit->kind != PointerTargetKind::SearchResultAction))
        return false;
    SearchPanel& panel = app.search_panel;
    // The press selects the row first, and the menu is then built for the row the panel reports as
    // its target, not for the pressed index. When the panel reports none, or one past its rows,
    // the function returns false although focus and selection have already changed.
    panel.select_row(size_t(hit->a));
    app.focus = Focus::SearchResults;
    app.needs_redraw = true;
    const std::optional<size_t> row = panel.row_target();
    if (!row || *row >= panel.rows.size()) return false;
    MenuKind kind = MenuKind::of(MenuKindTag::SearchResultMenu);
    // The flag tells a file's row from the other row kinds. It and the row index stay with the
    // menu and are handed to search_result_menu_action when an entry is chosen.
    kind.flag = panel.rows[*row].kind == SearchRowKind::File;
    kind.row = *row;
    open_menu(app, std::move(kind), x, y);
    return true;
}

// The paths a commit panel row stands for, and whether it is a file's row.
struct CommitRowPaths {
    std::vector<std::string> paths;
    bool file = false;
};

// Needs a loaded git status, which commit_row_press checks before it gets here. A number past the
// last group gives an empty list instead of being cast to the enum, and the caller takes an empty
// list as no row.
std::vector<std::string> group_paths(const App& app, uint64_t group) {
    std::vector<std::string> out;
    if (group > uint64_t(ChangeGroup::Conflicts)) return out;
    for (const git::GitStatusEntry& entry : app.git.status->entries)
        if (change_group_of(entry) == ChangeGroup(group)) out.push_back(entry.path);
    return out;
}

std::optional<CommitRowPaths> entry_paths(const App& app, uint64_t entry) {
    if (entry >= app.git.status->entries.size()) return std::nullopt;
    return CommitRowPaths{{app.git.status->entries[size_t(entry)].path}, true};
}

// What the target's value means depends on its kind: 2 is the third group for a header, row 2 of
// the list for a directory and status entry 2 for a file. Checkboxes and buttons stand for the row
// they sit on, so a press on them opens the row's menu.
std::optional<CommitRowPaths> commit_row_paths(App& app, const GitPanelTarget& target) {
    switch (CommitKind(target.kind)) {
    case CommitKind::GroupHeader:
    case CommitKind::GroupCheckbox:
        return CommitRowPaths{group_paths(app, target.value), false};
    case CommitKind::DirectoryRow:
    case CommitKind::DirectoryCheckbox:
        return CommitRowPaths{app.commit_list_paths_of_row(size_t(target.value)), false};
    case CommitKind::FileCheckbox:
    case CommitKind::FileRow:
    case CommitKind::OpenFileButton:
    case CommitKind::RevertButton:
        return entry_paths(app, target.value);
    case CommitKind::StickyRow: {
        // A sticky row carries only its index in the list model, so the model has to tell whether
        // it is a group, a directory or a file. The shared pointer keeps the model alive while the
        // row is read.
        const std::shared_ptr<const CommitListModel> model = app.commit_list_build();
        if (target.value >= model->rows.size()) return std::nullopt;
        const CommitRow& row = model->rows[size_t(target.value)];
        switch (row.kind) {
        case CommitRow::Kind::Group:
            return CommitRowPaths{group_paths(app, uint64_t(row.group)), false};
        case CommitRow::Kind::Directory:
            return CommitRowPaths{app.commit_list_paths_of_row(size_t(target.value)), false};
        case CommitRow::Kind::File:
            return entry_paths(app, row.entry);
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A multi-selection, when there is one, decides alone; the single selected path counts only
// without it. For the paths a and b, a multi-selection of a, b and c gives true and one of only a
// gives false. An empty list would give true, so the caller turns that away first.
bool all_selected(const CommitPanel& panel, const std::vector<std::string>& paths) {
    return std::ranges::all_of(paths, [&](const std::string& path) {
        if (!panel.multi_selection.empty()) return platform::path_set_contains(panel.multi_selection, path);
        return panel.selected && platform::paths_equal(*panel.selected, path);
    });
}

// A row of the commit panel's change list, painted for the status
// the window holds now.
bool commit_row_press(App& app, float x, float y) {
    // The targets hold indexes into the status the list was painted for. Once the status has moved
    // to another generation the same index could name another file, so the press is refused until
    // the list is painted again. This test also ensures that the helpers have a status to read.
    if (!sidebar_shows(app, SidebarView::Commit) || !app.git.status ||
        app.commit_panel.painted_generation != app.git.status_generation)
        return false;
    const std::optional<PointerTarget> hit = app.sidebar_target_at(x, y);
    if (!hit || hit->kind != PointerTargetKind::GitPanel) return false;
    std::optional<CommitRowPaths> row = commit_row_paths(app, hit->git_panel_target());
    if (!row || row->paths.empty()) return false;
    CommitPanel& panel = app.commit_panel;
    // A row that lies wholly in the selection leaves it alone, so the menu can act on more than
    // the pressed row. Otherwise a file becomes the only selection and the new anchor, while a
    // group or directory selects all its paths.
    if (!all_selected(panel, row->paths)) {
        if (row->file) {
            panel.clear_file_selection();
            panel.selected = row->paths.front();
            panel.anchor = row->paths.front();
        } else {
            app.commit_list_select_paths(row->paths);
        }
    }
    app.focus = Focus::GitChangeList;
    app.needs_redraw = true;
    MenuKind kind = MenuKind::of(MenuKindTag::ChangeListMenu);
    kind.path = std::filesystem::path(row->paths.front());
    open_menu(app, std::move(kind), x, y);
    return true;
}

// A changed file of the details, or a commit row or its
// avatar, of the active history tab.
bool history_press(App& app, float x, float y) {
    const GitLogTab* tab = app.active_git_log_tab();
    if (!tab) return false;
    // Areas of other kinds are passed over, so one that lies over a row does not hide the row from
    // the search. Among the three accepted kinds the first in list order wins.
    const auto under = std::ranges::find_if(app.git_log.git_log_targets, [&](const GitLogTargetArea& area) {
        const auto kind = GitLogTargetKind(area.target.kind);
        return (kind == GitLogTargetKind::ChangedFile || kind == GitLogTargetKind::CommitRow ||
                kind == GitLogTargetKind::AuthorAvatar) &&
               rect_holds(area.rect, x, y);
    });
    if (under == app.git_log.git_log_targets.end()) return false;
    // A copy, so that the code below does not depend on the list of areas staying unchanged while
    // the press is carried out.
    const GitLogTarget target = under->target;
    if (GitLogTargetKind(target.kind) == GitLogTargetKind::ChangedFile) {
        const git::GitChangedFile* file = app.shown_changed_file(size_t(target.value));
        if (!file) return false;
        MenuKind kind = MenuKind::of(MenuKindTag::CommitDetailsFileMenu);
        kind.path = std::filesystem::path(file->path);
        kind.row = target.value;
        app.focus = Focus::Editor;
        app.git_log.git_details_file_focus = true;
        app.git_log.git_details_file_index = size_t(target.value);
        app.needs_redraw = true;
        open_menu(app, std::move(kind), x, y);
        return true;
    }
    app.focus = Focus::Editor;
    app.needs_redraw = true;
    // A row without a commit opens nothing.
    if (target.value >= tab->log.rows.size()) return true;
    // The id is copied before the commit is selected, so the menu names the pressed row's commit
    // even if selecting it changes the rows.
    const std::string oid = tab->log.rows[size_t(target.value)].oid;
    app.select_git_commit(size_t(target.value));
    MenuKind kind = MenuKind::of(MenuKindTag::LogCommitMenu);
    kind.text = oid;
    open_menu(app, std::move(kind), x, y);
    return true;
}

// A diff tab's texts. A press on the right text puts the followed
// document's caret there unless it lies in a selection; on the left text the
// view's own selection does the same. The dispatch goes on when the right
// text's document cannot be had.
bool diff_text_press(App& app, float x, float y) {
    if (!app.diff_over_text(x, y)) return false;
    if (shown(app.layout.find_bar) && rect_holds(app.layout.find_bar, x, y)) return false;
    const editor::Document* active = app.active_document();
    if (!active) return false;
    // Only the id is kept from here on: following the right text may open a file, and that can
    // move the documents in memory and leave the pointer stale.
    const uint64_t id = active->id;
    app.focus = Focus::Editor;
    app.input_state.preedit_editor.clear();
    const bool right = app.diff_over_right_text(x, y);
    if (right) {
        const std::optional<DiffRightOffset> at = app.diff_right_offset_at(FollowedOpening::OpenFile, x, y);
        if (!at) return false;
        editor::Document& doc = app.documents.documents[at->document];
        const editor::SelectionSet set = doc.selection_snapshot();
        // Both ends count as inside. With a selection from 10 to 15, a press at 10 or 15 keeps it,
        // and one at 16 replaces the selections with a caret at 16. Each selection of the document
        // is tried, not just the primary one.
        const bool inside = std::ranges::any_of(set.selections, [&](const editor::Selection& s) {
            return s.start() <= at->offset && at->offset <= s.end();
        });
        if (!inside) {
            doc.commit_pending_selection();
            doc.set_selection(at->offset, at->offset);
            doc.primary_goal_column = std::nullopt;
        }
        // Opening the file may have moved the tab.
        if (editor::Document* tab = app.active_document(); tab && tab->diff_tab) {
            tab->diff_tab->view.right_focused = true;
            tab->diff_tab->view.left_selection.reset();
        }
        app.restart_caret_blink();
    } else {
        const std::optional<uint64_t> offset = app.diff_left_offset_at(x, y);
        editor::DiffView& view = app.active_document()->diff_tab->view;
        view.right_focused = false;
        if (offset) {
            // The stored pair may run backwards, so its ends are sorted for the test. With (30,
            // 12), a press at 12 or 30 keeps the pair and one at 31 turns it into the empty pair
            // (31, 31). Without an offset the selection stays and the menu still opens.
            const auto selected = view.left_selection;
            if (!selected || *offset < std::min(selected->first, selected->second) ||
                *offset > std::max(selected->first, selected->second))
                view.left_selection = std::pair<uint64_t, uint64_t>(*offset, *offset);
        }
    }
    app.needs_redraw = true;
    MenuKind kind = MenuKind::for_document(MenuKindTag::DiffMenu, id);
    kind.flag = right;
    open_menu(app, std::move(kind), x, y);
    return true;
}

// The terminal's body, with the block items over a command block.
bool terminal_grid_press(App& app, float x, float y) {
    const TerminalGridHit hit = app.terminal_grid_hit(x, y);
    if (hit.kind == TerminalGridHit::Kind::Outside) return false;
    MenuKind kind = MenuKind::of(MenuKindTag::TerminalMenu);
    // The flag marks a press on a command block. Flag and block id return to
    // run_terminal_item_action with the chosen entry.
    kind.flag = hit.kind == TerminalGridHit::Kind::Block;
    kind.block = hit.block_id;
    open_menu(app, std::move(kind), x, y);
    return true;
}

} // namespace

// The cases run in order and stop at the first that returns true. Several of them move focus or
// selection as they go, so changing the order changes more than which menu opens. A case that
// returns false may already have moved the focus, and the next ones still run.
bool open_context_menu_by_region(App& app, float x, float y) {
    if (search_result_press(app, x, y) || commit_row_press(app, x, y) || history_press(app, x, y) ||
        diff_text_press(app, x, y))
        return true;
    if (std::optional<uint16_t> terminal = terminal_strip_context_press(app, x, y)) {
        MenuKind kind = MenuKind::of(MenuKindTag::TerminalTabMenu);
        kind.terminal = *terminal;
        open_menu(app, std::move(kind), x, y);
        return true;
    }
    if (terminal_grid_press(app, x, y)) return true;
    if (app.markdown_preview_context_press(x, y)) {
        open_menu(app, MenuKind::of(MenuKindTag::PreviewMenu), x, y);
        return true;
    }
    return false;
}

std::optional<uint16_t> terminal_strip_context_press(App& app, float x, float y) {
    const std::vector<TerminalPanelHit>& hits = app.terminal.hits;
    const auto on_tab = std::ranges::find_if(hits, [&](const TerminalPanelHit& hit) {
        const auto kind = TerminalStripKind(hit.kind);
        return (kind == TerminalStripKind::Tab || kind == TerminalStripKind::Close) && rect_holds(hit.rect, x, y);
    });
    if (on_tab == hits.end()) return std::nullopt;
    // The index is read out before the tab is activated, since the hit belongs to a list that
    // activating may rebuild. For the same reason the index is checked against the tabs only
    // afterwards; past their end the result is empty and the dispatch goes on.
    const size_t index = size_t(on_tab->index);
    app.activate_terminal_tab(index);
    app.focus = Focus::Terminal;
    app.needs_redraw = true;
    if (index >= app.terminal.tabs.size()) return std::nullopt;
    return app.terminal.tabs[index].id;
}

} // namespace zand::app
