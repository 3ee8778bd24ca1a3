// App::before_wait, the window's only clock. Every delayed effect of a
// window is an optional instant in its App; here each is compared with one
// reading of the clock, what is due is done, and the earliest instant still
// pending is returned, so that an idle window sleeps until an event comes.

#include "zand-app/app/state/timed_work.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/internal.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_view_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/workspace/state/folder_watch.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/invariant.h"
#include "zand-workspace/search_results.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

namespace zand::app {

using namespace std::chrono;

namespace {

constexpr milliseconds HOVER_DELAY{500};
constexpr milliseconds CARET_BLINK_PHASE{530};
constexpr seconds CARET_BLINK_STOPS{10};
constexpr milliseconds SEARCH_POLL{100};
constexpr milliseconds TERMINAL_CURSOR_HOLD{250};
constexpr milliseconds LOADING_FRAME{100};
constexpr nanoseconds DROP_TARGET_POLL{16'667'000};
constexpr milliseconds TREE_EXPAND_DELAY{600};
constexpr float TREE_EDGE_ZONE = 24;
constexpr float TREE_SCROLL_STEP = 12;
constexpr float TAB_EDGE_ZONE = 32;
constexpr float TAB_SCROLL_STEP = 10;

// The running minimum of the deadlines; ties keep the earlier candidate.
struct Earliest {
    std::optional<Instant> at;
    void join(std::optional<Instant> candidate) {
        if (candidate && (!at || *candidate < *at)) at = candidate;
    }
};

bool due(Instant now, Instant at) {
    return now >= at;
}

} // namespace

Instant instant_after(Instant at, nanoseconds by) {
    using Rep = Instant::rep;
    Rep base = at.time_since_epoch().count();
    Rep add = duration_cast<Instant::duration>(by).count();
    bool overflows =
        add > 0 ? base > std::numeric_limits<Rep>::max() - add : base < std::numeric_limits<Rep>::min() - add;
    ZAND_INVARIANT(!overflows, "a delay added to an instant passes the end of the clock");
    return at + Instant::duration(add);
}

bool caret_can_blink(const App& app) {
    switch (app.focus) {
    case Focus::FileTree:
    case Focus::SearchResults:
    case Focus::SettingsPage:
    case Focus::GitChangeList:
        return false;
    case Focus::Editor:
        return active_text_on_screen(app);
    case Focus::Terminal:
        return app.terminal_has_active_tab() && !app.terminal_program_exited();
    default:
        // Every other focus is a text field.
        return true;
    }
}

bool active_text_on_screen(const App& app) {
    const editor::Document* doc = app.active_document();
    if (!doc || doc->pending) return false;
    // A preview in the text's place; in split mode the text stays.
    return !(doc->preview_mode() == editor::PreviewMode::Preview && shows_preview_switch(*doc));
}

std::optional<Instant> App::before_wait() {
    Earliest earliest;
    // 1. One reading of the clock for every comparison below.
    Instant now = shell::monotonic_now();
    // 2.
    record_location();
    // 3. Information notice.
    if (notices.info.expiry && due(now, *notices.info.expiry)) {
        notices.info.text.reset();
        notices.info.expiry.reset();
        needs_redraw = true;
    }
    // 4. Error notice: it slides away showing its button's label.
    if (ErrorNotice& error = notices.error; error.expiry && due(now, *error.expiry)) {
        error.expiry.reset();
        error.appear = {};
        error.action_button.reset();
        error.close_button.reset();
        std::optional<std::string> label;
        if (error.action) {
            label = i18n::format_message_current(notice_action_label_id(*error.action), {});
            error.action.reset();
        }
        Animation closing = start_animation(*this, Notices::CLOSING);
        std::optional<std::string> text = std::move(error.text);
        error.text.reset();
        if (closing.running() && text)
            error.closing = ClosingErrorNotice{std::move(*text), closing, std::move(label)};
        else
            error.closing.reset();
        needs_redraw = true;
    }
    // 5. The commit button's "committed" label.
    if (git_view.committed_oid && due(now, git_view.committed_oid->until)) {
        git_view.committed_oid.reset();
        needs_redraw = true;
    }
    // 6. Editor hint.
    if (EditorHint& hint = notices.hint; hint.text && !hint.closing && hint.expiry && due(now, *hint.expiry))
        close_editor_hint();
    // 7.
    earliest.join(notices.info.expiry);
    earliest.join(notices.error.expiry);
    if (git_view.committed_oid) earliest.join(git_view.committed_oid->until);
    if (!notices.hint.closing) earliest.join(notices.hint.expiry);
    // 8. A deferred Resize, and a helper that does not greet.
    if (terminal.resize_deadline && due(now, *terminal.resize_deadline)) {
        terminal.resize_deadline.reset();
        open_pending_terminals();
    }
    earliest.join(terminal.resize_deadline);
    earliest.join(check_helper_deadline(now));
    // The history's "loading" text, held back for its first 300 ms.
    if (git_log.git_log_page_deadline && due(now, *git_log.git_log_page_deadline)) {
        git_log.git_log_page_deadline.reset();
        needs_redraw = true;
    }
    earliest.join(git_log.git_log_page_deadline);
    // The details pane keeps the previous commit only until this.
    if (git_log.git_details_deadline && due(now, *git_log.git_details_deadline)) {
        git_log.git_details_deadline.reset();
        needs_redraw = true;
    }
    earliest.join(git_log.git_details_deadline);
    // 9. The frame skipped while the active tab began loading.
    if (frame.load_hold.active) {
        if (load_hold_applies(*this, now)) {
            earliest.join(instant_after(*frame.load_hold.since, LOADING_FRAME));
        } else {
            frame.load_hold.active = false;
            needs_redraw = true;
        }
    }
    // 10. The terminal's cursor, held while its screen changes.
    if (terminal.cursor_hold && terminal_has_active_tab()) {
        Instant release = instant_after(*terminal.cursor_hold, TERMINAL_CURSOR_HOLD);
        if (due(now, release)) {
            terminal.cursor_hold.reset();
            needs_redraw = true;
        } else {
            earliest.join(release);
        }
    }
    // 11. Hover: one redraw once the pointer rested, for the tooltips.
    if (frame.hover_target.has_hover_effect() && !frame.hover_redrawn) {
        std::optional<Instant> shown =
            frame.hover_since ? std::optional(instant_after(*frame.hover_since, HOVER_DELAY)) : std::nullopt;
        if (!shown || due(now, *shown)) {
            frame.hover_redrawn = true;
            needs_redraw = true;
        } else {
            earliest.join(shown);
        }
    }
    // 12. The project search's new results.
    if (global_search_running()) {
        poll_global_search();
        earliest.join(instant_after(now, SEARCH_POLL));
    }
    // 13. The project search restarts once typing in its fields paused.
    if (search_restart.search_deadline) {
        if (due(now, *search_restart.search_deadline)) {
            search_restart.search_deadline.reset();
            start_global_search();
        } else {
            earliest.join(search_restart.search_deadline);
        }
    }
    // 14. Caret blink.
    earliest.join(blink_caret(*this, now));
    // 15. Dragging in the file tree.
    if (tree_view.drag && tree_view.drag->started) {
        TreeDrag& drag = *tree_view.drag;
        // 15.1 A folder the drag rests over opens.
        if (drag.expand_target) {
            Instant open_at = instant_after(drag.expand_target->since, TREE_EXPAND_DELAY);
            if (due(now, open_at)) {
                std::filesystem::path target = drag.expand_target->path;
                drag.expand_target.reset();
                std::optional<size_t> row;
                if (file_tree)
                    for (size_t i = 0; i < file_tree->rows.size() && !row; ++i)
                        if (std::filesystem::path(file_tree->rows[i].path()) == target) row = i;
                if (row) set_tree_folder_expanded(*row, FolderExpand::Expand);
            } else {
                earliest.join(open_at);
            }
        }
        // 15.2 Auto-scroll, deeper in the edge band faster.
        const Rect& list = layout.file_tree;
        float x = frame.pointer_x, y = frame.pointer_y;
        if (x >= list.x && x < list.x + list.width && y >= list.y && y < list.y + list.height) {
            float delta = 0;
            if (y < list.y + TREE_EDGE_ZONE)
                delta = y - (list.y + TREE_EDGE_ZONE);
            else if (y > list.y + list.height - TREE_EDGE_ZONE)
                delta = y - (list.y + list.height - TREE_EDGE_ZONE);
            float rows = file_tree ? float(file_tree->rows.size()) : 0.0f;
            float limit = std::max(0.0f, (rows + 1) * TREE_ROW_HEIGHT - list.height);
            float offset =
                std::clamp(tree_view.scroll_y + delta / TREE_EDGE_ZONE * TREE_SCROLL_STEP, 0.0f, limit);
            if (offset != tree_view.scroll_y) {
                tree_view.scroll_y = offset;
                tree_drag_move(x, y);
                earliest.join(instant_after(now, frame_interval));
            }
        }
    }
    // 16. Files from another program hovering the window.
    if (hovered_file) {
        update_drop_target(frame.pointer_x, frame.pointer_y);
        earliest.join(instant_after(now, DROP_TARGET_POLL));
    }
    // 17. Backups: the report of a pass that ended, then the periodic pass
    // and the session record that goes with it, unless the window is
    // closing.
    poll_backup_result(ReportWait::IfReady);
    if (!quit_confirmed && !hidden) {
        earliest.join(backup_step(now));
        earliest.join(session_step(now));
    }
    // 18. Dragging a tab near an end of the strip scrolls it.
    if (tab_strip.drag && tab_strip.drag->moved) {
        const Rect& strip = layout.tab_strip;
        float x = frame.pointer_x;
        float delta = 0;
        if (x < strip.x + TAB_EDGE_ZONE)
            delta = x - (strip.x + TAB_EDGE_ZONE);
        else if (x > strip.x + strip.width - TAB_EDGE_ZONE)
            delta = x - (strip.x + strip.width - TAB_EDGE_ZONE);
        float step = std::clamp(delta, -TAB_EDGE_ZONE, TAB_EDGE_ZONE) / TAB_EDGE_ZONE * TAB_SCROLL_STEP;
        float scroll =
            std::clamp(tab_strip.scroll + step, 0.0f, std::max(0.0f, tab_strip.content_width - strip.width));
        if (scroll != tab_strip.scroll) {
            tab_strip.scroll = scroll;
            tab_drag_move(x);
            needs_redraw = true;
            earliest.join(instant_after(now, frame_interval));
        }
    }
    // 19. Folder changes, released after their debounce.
    if (folder_watch.deadline) {
        if (due(now, *folder_watch.deadline)) {
            folder_watch.deadline.reset();
            if (folder_watch.watcher) release_watch_batch();
        } else {
            earliest.join(folder_watch.deadline);
        }
    }
    // 20. Blame runs waiting for their time. One whose document's run is
    // still going is tried when its reply wakes the loop.
    {
        std::vector<uint64_t> ready;
        for (const auto& [document, at] : blame.rerun_at)
            if (due(now, at) && !blame.running.contains(document)) ready.push_back(document);
        for (uint64_t document : ready)
            start_git_blame(document);
        for (const auto& [document, at] : blame.rerun_at)
            if (!blame.running.contains(document)) earliest.join(at);
    }
    // 21. Scrollbars start fading a while after the last scroll, and a fade
    // under way keeps frames coming.
    bool faded = false;
    for (ScrollbarFade& bar : scrollbars) {
        if (scrollbar_fade_running(bar, now)) faded = true;
        if (!bar.last_scroll) continue;
        Instant fade_at = instant_after(*bar.last_scroll, SCROLLBAR_HOLD);
        if (due(now, fade_at)) {
            bar.last_scroll.reset();
            faded = true;
        } else {
            earliest.join(fade_at);
        }
    }
    if (faded) needs_redraw = true;
    // 22. A format run shows its indicator only when it takes a while.
    for (FormatJobEntry& entry : formatting.jobs) {
        if (entry.shown) continue;
        Instant show_at = instant_after(entry.started, FormatState::SHOW_AFTER);
        if (due(now, show_at)) {
            entry.shown = true;
            needs_redraw = true;
        } else {
            earliest.join(show_at);
        }
    }
    // 23. The history tab's loading indicators.
    for (std::optional<Instant>* deadline : {&git_view.details_loading_at, &git_view.log_page_loading_at}) {
        if (!*deadline) continue;
        if (due(now, **deadline)) {
            deadline->reset();
            needs_redraw = true;
        } else {
            earliest.join(*deadline);
        }
    }
    // 24. Animation frames.
    if (next_frame_at) {
        if (due(now, *next_frame_at)) {
            next_frame_at.reset();
            needs_redraw = true;
        } else {
            earliest.join(next_frame_at);
        }
    }
    // 25. A window nobody can see paints nothing, unless a benchmark runs.
    bool unseen = occluded || hidden;
    if (needs_redraw && native_window && (!unseen || bench.mode != BenchMode::None))
        native_window->request_redraw();
    // 26.
    return earliest.at;
}

void App::restart_caret_blink() {
    caret_blink_start = shell::monotonic_now();
    caret_visible = true;
}

std::optional<Instant> blink_caret(App& app, Instant now) {
    auto set_visible = [&](bool visible) {
        if (app.caret_visible == visible) return;
        app.caret_visible = visible;
        app.needs_redraw = true;
    };
    if (!app.window_focused) {
        set_visible(false);
        return std::nullopt;
    }
    bool composing = !app.input_state.preedit_editor.empty() || !app.input_state.preedit_field.empty();
    bool idle = now >= instant_after(app.caret_blink_start, CARET_BLINK_STOPS);
    bool unseen = app.occluded && app.bench.mode == BenchMode::None;
    if (!caret_can_blink(app) || idle || unseen || composing) {
        set_visible(true);
        return std::nullopt;
    }
    int64_t elapsed =
        now > app.caret_blink_start ? duration_cast<milliseconds>(now - app.caret_blink_start).count() : 0;
    int64_t phase = elapsed / CARET_BLINK_PHASE.count();
    set_visible(phase % 2 == 0);
    return instant_after(app.caret_blink_start, CARET_BLINK_PHASE * (phase + 1));
}

} // namespace zand::app
