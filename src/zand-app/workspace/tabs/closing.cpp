// Taking tabs out of the window: each closed file is remembered for
// reopening, the work kept under its tab goes, and the tab fades and gives
// up its slot while the tabs after it slide left. Reopening brings back
// the newest closed file that still exists, with its caret.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/navigation/deferred_actions.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/frame/state/tab_strip.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/workspace/tabs/tab_slots.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace zand::app {

namespace {

constexpr size_t CLOSED_TABS_KEPT = 20;
// Moves smaller than this need no slide.
constexpr float SLIDE_THRESHOLD = 0.5f;

// The text a closing tab keeps showing while it fades.
std::string closing_label(const editor::Document& doc) {
    if (doc.diff_tab) {
        const editor::DiffView& view = doc.diff_tab->view;
        for (const auto* side : {&view.right.path, &view.left.path})
            if (*side) return (*side)->filename().string();
    }
    std::string name = doc.display_name();
    if (size_t cut = name.find(" · "); cut != std::string::npos) name.resize(cut);
    return name;
}

void remember_closed(App& app, const editor::Document& doc, size_t index) {
    if (!doc.path) return;
    std::vector<ClosedTab>& closed = app.closed_tabs;
    std::erase_if(closed, [&](const ClosedTab& c) { return config::paths_equal(c.path, *doc.path); });
    closed.push_back(ClosedTab{*doc.path, doc.primary_head, index});
    if (closed.size() > CLOSED_TABS_KEPT) closed.erase(closed.begin());
}

// The tab at `k` fades where it stood; the tabs after it slide into their
// new slots once its slot starts to collapse.
void animate_close(App& app, size_t k) {
    TabStripState& s = app.tab_strip;
    const auto& docs = app.documents.documents;
    Animation fade = start_animation(app, TAB_FADE_TIME);
    if (!fade.running() || s.tab_widths.size() != docs.size()) return;
    std::vector<float> after = s.tab_widths;
    after.erase(after.begin() + ptrdiff_t(k));
    // The slot held after a close-box click keeps its width.
    if (const std::optional<TabWidthFreeze>& kept = app.input_state.tab_width_freeze;
        kept && kept->width && kept->index < after.size())
        after[kept->index] = *kept->width;
    const editor::Document& doc = docs[k];
    Animation collapse{fade.start + TAB_FADE_TIME, std::chrono::nanoseconds(TAB_COLLAPSE_TIME)};
    s.closing.push_back(ClosingTab{doc.display_name(), closing_label(doc), fade, collapse,
                                   tab_slot_x(s.tab_widths, k), s.tab_widths[k], doc.log_tab != nullptr,
                                   app.documents.active == k});
    for (size_t m = k + 1; m < docs.size(); ++m) {
        const float moved = tab_slot_x(s.tab_widths, m) - tab_slot_x(after, m - 1);
        if (std::abs(moved) > SLIDE_THRESHOLD) start_tab_slide(app, docs[m].id, moved, TAB_FADE_TIME);
    }
}

// What the window keeps under the document's id for Git goes with it.
void release_git_records(App& app, const editor::Document& doc) {
    const uint64_t id = doc.id;
    app.blame.forget_document(id);
    git::ChangeMarkerState& markers = app.change_markers;
    markers.hunks.erase(id);
    markers.diff_jobs.erase(id);
    if (markers.popup && markers.popup->document_id == id) markers.popup.reset();
    // A history tab's running `git log` is killed with its entry.
    app.git_log.git_log_streams.erase(id);
    if (!doc.path) return;
    const bool shared = std::ranges::any_of(app.documents.documents, [&](const editor::Document& other) {
        return other.id != id && other.path && config::paths_equal(*other.path, *doc.path);
    });
    if (shared) return;
    markers.head_texts.erase(doc.path->string());
    markers.head_text_requests.erase(doc.path->string());
}

} // namespace

void App::close_tabs_by_id(std::span<const uint64_t> ids) {
    auto& docs = documents.documents;
    bool removed = false;
    for (uint64_t id : ids) {
        auto at = std::ranges::find(docs, id, &editor::Document::id);
        if (at == docs.end()) continue;
        const size_t k = size_t(at - docs.begin());
        removed = true;
        remember_closed(*this, *at, k);
        // Its formatter run stops; its result would find no tab.
        std::erase_if(formatting.jobs, [&](const FormatJobEntry& entry) {
            if (entry.document != id) return false;
            platform::cancel_process_group(*entry.cancel);
            return true;
        });
        animate_close(*this, k);
        if (k < tab_strip.tab_widths.size() && tab_strip.tab_widths.size() == docs.size())
            tab_strip.tab_widths.erase(tab_strip.tab_widths.begin() + ptrdiff_t(k));
        editor::Document doc = std::move(*at);
        docs.erase(at);
        // A closed file's bookmarks come back when it opens again.
        if (doc.path) {
            if (doc.bookmarks.empty())
                documents.bookmarks_by_path.erase(*doc.path);
            else
                documents.bookmarks_by_path[*doc.path] = doc.bookmarks;
        }
        if (docs.empty()) {
            documents.active.reset();
        } else if (documents.active) {
            if (*documents.active > k)
                --*documents.active;
            else if (*documents.active == k)
                // The tab that took its place, or the new last one.
                documents.active = std::min(k, docs.size() - 1);
        }
        release_git_records(*this, doc);
        // What waited for its load goes unrun. Backup records stay: the
        // next pass finds them without a document and removes their files.
        std::erase_if(after_load_actions, [&](const AfterLoadAction& a) { return a.document_id == id; });
        find.current.reset();
        // A `zand -w` ends once none of the tabs it waits for is left.
        if (wait_ids &&
            std::ranges::none_of(docs, [&](const editor::Document& d) { return wait_ids->contains(d.id); })) {
            wait_ids.reset();
            close_resume = true;
        }
        if (docs.empty()) {
            find_bar_visible = false;
            replace_visible = false;
            prompt_field.reset();
            if (focus == Focus::FindField || focus == Focus::ReplaceField || focus == Focus::Prompt)
                focus = Focus::Editor;
        }
    }
    if (!removed) return;
    relayout();
    needs_redraw = true;
}

void App::reopen_closed_tab() {
    while (!closed_tabs.empty()) {
        ClosedTab entry = std::move(closed_tabs.back());
        closed_tabs.pop_back();
        std::error_code error;
        // A file deleted or replaced by a folder meanwhile is skipped.
        if (!std::filesystem::is_regular_file(entry.path, error)) continue;
        const size_t before = documents.documents.size();
        open_path(entry.path);
        // A new tab goes back where the closed one stood (or the end, when
        // fewer tabs are left); a tab the file already had stays put.
        if (documents.documents.size() == before + 1 && documents.active == before) {
            const size_t to = std::min(entry.index, before);
            documents.move_document(before, to);
            std::vector<float>& widths = tab_strip.tab_widths;
            if (widths.size() == before + 1) {
                const float w = widths.back();
                widths.pop_back();
                widths.insert(widths.begin() + ptrdiff_t(to), w);
            }
            if (to != before) relayout();
        }
        place_location_action(restore_caret_action(entry.path, entry.caret));
        needs_redraw = true;
        return;
    }
    show_notice(i18n::format_message_current("workspace-reopen-tab-none"));
}

void App::restore_reopened_tab_caret(const std::filesystem::path& path, uint64_t caret) {
    editor::Document* doc = active_document();
    if (!doc) {
        reveal_caret();
        return;
    }
    if (doc->path && config::paths_equal(*doc->path, path)) {
        // A file that became shorter puts the caret at its end.
        const uint64_t at = std::min(caret, doc->text().len_chars());
        doc->set_selection(at, at);
    }
    const float saved_scroll = doc->scroll_y;
    reveal_caret();
    animated_scroll_y(saved_scroll);
}

} // namespace zand::app
