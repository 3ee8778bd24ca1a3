// Replacing what the project search found: one match, one file's matches,
// or everything. Open documents are changed in place as one undoable edit
// each and left unsaved; other files are changed on disk by jobs. Every
// match is tried again on its own range of the current text, so text that
// changed since the search is left alone.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/workspace/internal.h"
#include "zand-app/workspace/state/replace_jobs.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/search_panel_ops.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/background_pool.h"
#include "zand-platform/path_components.h"
#include "zand-workspace/replace_on_disk.h"

#include <algorithm>
#include <utility>

namespace zand::app {

namespace {

using workspace::FileMatches;
using workspace::SearchMatch;
using workspace::SearchResults;

// The open document that takes a file's replacement: the first with the
// file's path that has been read. One still loading has no text to change
// yet, so its file is changed on disk.
editor::Document* document_taking(App& app, std::string_view path) {
    for (editor::Document& doc : app.documents.documents)
        if (doc.path && !doc.pending && platform::paths_equal(doc.path->native(), path)) return &doc;
    return nullptr;
}

// Runs a replace job on the pool, which wakes the window once it has sent;
// without a loop to wake, here and now, taking its result at once.
void start_replace_job(App& app, platform::Job work) {
    if (app.proxy) {
        platform::submit_background_job(
            [work = std::move(work), proxy = *app.proxy, target = EventTarget::of(app.window_id)]() mutable {
                work();
                (void)post(proxy, target, UserEvent::ReplaceResultsReady{});
            });
        return;
    }
    work();
    UserEvent done(UserEvent::ReplaceResultsReady{});
    app.on_job_result(done);
}

// Takes the running Replace All's report when it has come. A job that
// ended without one frees the slot all the same, or every later Replace
// All would be refused as busy; the emptied list is searched again.
void take_replace_all_report(App& app) {
    std::optional<RunningReplaceAll>& running = app.results.replace_all;
    if (!running) return;
    platform::Received<ReplaceAllReport> got = running->receiver.try_recv();
    if (got.state == platform::RecvState::Empty) return;
    const uint64_t total = running->total;
    running.reset();
    if (got) {
        app.report_replace_all(std::move(*got.value), total);
        return;
    }
    app.needs_redraw = true;
    app.start_global_search();
}

std::string message(std::string_view id, const i18n::MessageArgs& args = {}) {
    return i18n::format_message_current(id, args);
}

} // namespace

void App::replace_result(size_t row) {
    SearchResults& found = *search_panel.results;
    if (row >= search_panel.rows.size() || !found.query) return;
    const SearchRow target = search_panel.rows[row];
    if (target.file >= found.files.size()) return;
    const FileMatches& group = found.files[target.file];
    const bool one = target.kind == SearchRowKind::Match;
    if (one && target.match >= group.matches.size()) return;
    const workspace::SearchQuery query = *found.query;
    const std::string path = group.path;
    std::vector<SearchMatch> matches =
        one ? std::vector<SearchMatch>{group.matches[target.match]} : group.matches;
    // A single replace leaves the field's history alone.
    const std::string replacement = search_fields.replace.text;
    needs_redraw = true;

    if (editor::Document* doc = document_taking(*this, path)) {
        apply_replace_result(*this, {path, replace_outcome(workspace::apply_replacements(
                                               *doc, query.find_query(), replacement, matches))});
        clamp_active_editor_scroll();
        research_file(found, path, find_tab_with_path(documents, std::filesystem::path(path)));
        refresh_search_rows(*this, row);
        return;
    }
    // Gone from the list at once; what still matches comes back with the
    // refresh once the job has changed the file.
    if (one)
        workspace::remove_match_result(found, path, target.match);
    else
        workspace::remove_file_results(found, path);
    refresh_search_rows(*this, row);
    start_replace_job(*this, [sender = results.replace_channel(), path, query, replacement,
                              matches = std::move(matches)]() mutable {
        replace_file_job(std::move(sender), path, query, replacement, std::move(matches));
    });
}

void apply_replace_result(App& app, ReplaceJobResult result) {
    if (!result.outcome)
        app.show_error_notice(
            message("workspace-replace-failed", i18n::MessageArgs().set("error", result.outcome.error())));
    else if (*result.outcome == 0)
        app.show_notice(message("workspace-replace-stale"));
    app.needs_redraw = true;
}

void App::take_replace_results() {
    // Each single replace has a channel of its own for one message; one
    // whose job is done (sent or gone) leaves the list.
    std::vector<std::string> replaced;
    std::erase_if(results.replaces, [&](platform::Receiver<ReplaceJobResult>& receiver) {
        platform::Received<ReplaceJobResult> got = receiver.try_recv();
        if (got.state == platform::RecvState::Empty) return false;
        if (got) {
            replaced.push_back(got.value->path);
            apply_replace_result(*this, std::move(*got.value));
        }
        return true;
    });
    // The replaced files searched again together, for what is left in them.
    SearchResults& found = *search_panel.results;
    if (!replaced.empty() && found.matcher)
        workspace::start_listed_refresh(found, std::move(replaced), snapshot_open_documents());
    take_replace_all_report(*this);
}

void App::request_replace_all() {
    needs_redraw = true;
    take_replace_all_report(*this);
    const SearchResults& found = *search_panel.results;
    if (results.replace_all) {
        show_notice(message("workspace-replace-all-busy"));
    } else if (search_restart.search_deadline || found.search) {
        show_notice(message("workspace-replace-all-searching"));
    } else if (found.limit_reached) {
        show_notice(message("workspace-replace-all-too-many",
                            i18n::MessageArgs().set("max", workspace::MAX_SEARCH_MATCHES)));
    } else if (found.matcher && found.matcher->gave_up_flag()->load(std::memory_order_relaxed)) {
        show_notice(message("editor-replace-all-gave-up"));
    } else if (found.total > 0) {
        confirm_replace_all(*this);
    } else {
        show_notice(message("workspace-replace-all-nothing"));
    }
}

void confirm_replace_all(App& app) {
    const SearchResults& found = *app.search_panel.results;
    if (!app.native_window) {
        app.run_replace_all(found.total);
        return;
    }
    const std::string& replacement = app.search_fields.replace.text;
    i18n::MessageArgs args;
    args.set("total", found.total).set("files", found.files.size());
    ConfirmDialog question;
    if (replacement.empty()) {
        question.title = message("workspace-replace-all-confirm-delete", args);
    } else {
        args.set("replacement", replacement);
        question.title = message("workspace-replace-all-confirm", args);
    }
    question.detail = message("workspace-replace-all-warning");
    question.buttons = {{message("workspace-replace-all-button"), DIALOG_KEY_ENTER},
                      {message("common-cancel"), DIALOG_KEY_ESCAPE}};
    // The total travels with the answer, so that a list that changed
    // meanwhile is noticed.
    question.on_answer = replace_all_answer(found.total);
    (void)app.open_dialog(std::move(question));
}

void App::run_replace_all(uint64_t total) {
    SearchResults& found = *search_panel.results;
    needs_redraw = true;
    if (search_restart.search_deadline || found.search || found.total != total) {
        show_notice(message("workspace-replace-all-changed"));
        return;
    }
    if (!found.query) return;
    const workspace::SearchQuery query = *found.query;
    std::vector<FileMatches> groups = std::move(found.files);
    // Emptied first, so that no row of these results can be replaced twice.
    workspace::cancel_project_search(found);
    rebuild_search_rows(search_panel);
    std::string replacement = search_fields.replace.text;
    search_fields.replace.history.push(replacement);

    ReplaceAllReport report;
    std::vector<FileMatches> on_disk;
    const editor::FindQuery find_query = query.find_query();
    bool edited = false;
    for (FileMatches& group : groups) {
        editor::Document* doc = document_taking(*this, group.path);
        if (!doc) {
            on_disk.push_back(std::move(group));
            continue;
        }
        replace_failed_file_text(
            report, group.path,
            replace_outcome(workspace::apply_replacements(*doc, find_query, replacement, group.matches)), true);
        edited = true;
    }
    if (edited) clamp_active_editor_scroll();
    if (on_disk.empty()) {
        report_replace_all(std::move(report), total);
        return;
    }
    platform::OneshotChannel<ReplaceAllReport> channel = platform::make_oneshot_channel<ReplaceAllReport>();
    results.replace_all = RunningReplaceAll{std::move(channel.receiver), total};
    start_replace_job(*this, [sender = std::move(channel.sender), groups = std::move(on_disk), query,
                              replacement = std::move(replacement), report = std::move(report)]() mutable {
        replace_all_job(std::move(sender), std::move(groups), query, replacement, std::move(report));
    });
}

void App::report_replace_all(ReplaceAllReport report, uint64_t total) {
    // Each appended part begins with its own comma or semicolon.
    std::string text = message("workspace-replace-all-done",
                               i18n::MessageArgs().set("count", report.occurrences).set("files", report.files));
    if (report.opened > 0)
        text += message("workspace-replace-all-unsaved", i18n::MessageArgs().set("opened", report.opened));
    if (!report.failures.empty())
        text += message("workspace-replace-all-failed", i18n::MessageArgs()
                                                            .set("count", report.failures.size())
                                                            .set("error", report.failures.front()));
    else if (report.occurrences < total)
        text += message("workspace-replace-all-stale",
                        i18n::MessageArgs().set("stale", total - report.occurrences));
    show_notice_owned(std::move(text));
    needs_redraw = true;
    // What is left, if anything.
    start_global_search();
}

} // namespace zand::app
