// Backups of a window's unsaved documents: which documents need one, the
// periodic pass on the worker pool, the pass of everything at once when a
// window closes or the process exits, and the files a pass leaves behind.

#include "zand-app/app/app.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/job_start.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/invariant.h"
#include "zand-platform/main_wake.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// Compares each document with its entry in window_backups.backups and turns the differences into
// files to write and files to delete. backup_step waits for a deadline, records the new entries,
// then hands the snapshots to a worker job; its failures return through a one-message channel, and
// poll_backup_result takes the failed entries out again. backup_all_now first waits for such a
// job, then writes on the calling thread and leaves the saved ids in kept_backups, which
// drop_unkept_backups reads to decide what to delete. Without the lock on the backup set, neither
// way collects anything to write.
bool same_path(const fs::path& a, const fs::path& b) {
    return platform::paths_equal(a.native(), b.native());
}

// Two missing paths are equal, a missing and a present one are not, so an untitled document that
// gains a path stops matching its entry.
bool same_optional_path(const std::optional<fs::path>& a, const std::optional<fs::path>& b) {
    if (!a || !b) return !a && !b;
    return same_path(*a, *b);
}

// An entry matches a document when it was made at the document's version,
// for its path, in the window's current set.
bool backup_entry_matches(const BackupEntry& entry, const editor::Document& doc, const fs::path& set) {
    return entry.version == doc.version() && same_optional_path(entry.document_path, doc.path) &&
           same_path(entry.file.parent_path(), set);
}

} // namespace

// Keeps the receiving end here and gives the sending end to the job. The stored receiver marks the
// pass as unreported until take_pass_report clears it, so a second pass must not start before
// that.
platform::OneshotSender<std::vector<BackupFailure>> WindowBackups::start_pass() {
    ZAND_INVARIANT(!m_backup_result, "a backup pass started while another runs");
    auto channel = platform::make_oneshot_channel<std::vector<BackupFailure>>();
    m_backup_result = std::move(channel.receiver);
    return std::move(channel.sender);
}

// No value means there is nothing to report yet: no pass was started, or it is still running. An
// empty list means the pass has ended and named no failure, and the caller has to tell the two
// apart.
std::optional<std::vector<BackupFailure>> WindowBackups::take_pass_report(ReportWait wait) {
    if (!m_backup_result) return std::nullopt;
    std::vector<BackupFailure> failures;
    // Blocks the calling thread until the job has sent its report or dropped its sender.
    if (wait == ReportWait::UntilEnded) {
        // Nothing means the job ended without a report.
        if (auto report = m_backup_result->recv()) failures = std::move(*report);
    } else {
        // Only the Empty state leaves the pass open. A channel that closed without a message falls
        // through with an empty list, so a lost job cannot hold up later passes.
        auto report = m_backup_result->try_recv();
        if (report.state == platform::RecvState::Empty) return std::nullopt;
        if (report) failures = std::move(*report.value);
    }
    m_backup_result.reset();
    return failures;
}

std::chrono::nanoseconds backup_interval(uint64_t largest_bytes) {
    // The sizes are unsigned, so the subtraction is done only above the free amount. A text of
    // 12582912 bytes is 8388608 over it, which adds 1 s and gives 2 s in all.
    double extra = largest_bytes > BACKUP_FREE_BYTES
                       ? double(largest_bytes - BACKUP_FREE_BYTES) / double(BACKUP_BYTES_PER_SECOND)
                       : 0.0;
    std::chrono::duration<double> interval = BACKUP_INTERVAL_BASE + std::chrono::duration<double>(extra);
    // Compared while still a floating-point duration, so a huge size is capped before the
    // conversion to integer nanoseconds.
    if (interval >= BACKUP_INTERVAL_CAP) return BACKUP_INTERVAL_CAP;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(interval);
}

void remove_stale_backup_files(std::vector<PreviousBackup> previous, std::span<const fs::path> written,
                               std::span<const BackupFailure> failed) {
    for (PreviousBackup& file : previous) {
        if (std::any_of(written.begin(), written.end(),
                        [&](const fs::path& w) { return same_path(w, file.file); }))
            continue;
        // Matched by document id and not by path: after a change of path the failed new file has
        // another name than the old one that must stay.
        if (std::any_of(failed.begin(), failed.end(),
                        [&](const BackupFailure& f) { return f.document_id == file.document_id; }))
            continue;
        (void)editor::remove_file_and_empty_parent(file.file);
    }
}

void periodic_backup_job(platform::OneshotSender<std::vector<BackupFailure>> report,
                         std::vector<BackupSnapshot> snapshots, std::vector<PreviousBackup> obsolete) {
    std::vector<BackupFailure> failures;
    std::vector<fs::path> written;
    for (const BackupSnapshot& snapshot : snapshots) {
        if (auto wrote = editor::write_backup_file(snapshot.file, snapshot.header, snapshot.text); !wrote)
            failures.push_back({snapshot.document_id, wrote.error().text()});
        written.push_back(snapshot.file);
    }
    // Deleting comes after all the writes, so an old backup is still on disk while its replacement
    // is being written.
    remove_stale_backup_files(std::move(obsolete), written, failures);
    // A window that is gone drops the report.
    (void)std::move(report).send(std::move(failures));
}

// The set depends on the window's current folder, so entries made under another set stop matching
// in backup_entry_matches.
std::optional<fs::path> backup_set(const App& app) {
    if (!app.backups_dir) return std::nullopt;
    return editor::backup_dir_for_folder(*app.backups_dir, app.folder);
}

// True when a pass would have work: an eligible document without a matching entry, an entry whose
// document needs no backup any more, or an entry whose document is closed. Without a backups
// folder it is false, and backup_step then plans nothing.
bool App::backups_out_of_date() const {
    std::optional<fs::path> set = backup_set(*this);
    if (!set) return false;
    for (const editor::Document& doc : documents.documents) {
        auto entry = window_backups.backups.find(doc.id);
        if (editor::backup_eligible(doc)) {
            if (entry == window_backups.backups.end() || !backup_entry_matches(entry->second, doc, *set))
                return true;
        } else if (entry != window_backups.backups.end()) {
            return true;
        }
    }
    return std::any_of(window_backups.backups.begin(), window_backups.backups.end(),
                       [&](const auto& entry) { return !documents.find_by_id(entry.first); });
}

// Shows the notice only for a window with a folder; without one, a missing descriptor is stored
// silently.
void take_backup_lock(App& app, BackupLock lock) {
    if (!lock.fd && app.folder)
        app.show_error_notice(i18n::format_message_current("workspace-backup-locked"));
    // The old descriptor closes here, releasing its set.
    app.window_backups.backup_lock = std::move(lock);
}

// Besides building the lists, this changes the window's records: entries of closed or no longer
// eligible documents are erased here, and their files go into obsolete, so the caller must pass
// that list on for deletion.
BackupCollection collect_backup_records(App& app, BackupScope scope) {
    BackupCollection collection;
    std::optional<fs::path> set = backup_set(app);
    if (!set) return collection;

    // Only the holder of the set's lock writes it; a window that lost it
    // tries again, silently, at every pass.
    if (app.window_backups.backup_lock && same_path(app.window_backups.backup_lock->folder, *set)) {
        // The lock is replaced only when the retry succeeds. Storing another empty one would show
        // the notice again at every pass.
        if (!app.window_backups.backup_lock->fd)
            if (auto fd = editor::lock_backup_dir(*set)) take_backup_lock(app, {*set, std::move(fd)});
    } else {
        // First use of this set, or the set has changed. The result is stored even when locking
        // failed, which sends later passes to the silent retry above.
        take_backup_lock(app, {*set, editor::lock_backup_dir(*set)});
    }
    // Returns before any entry is touched, so the records are still complete when a later pass
    // gets the lock.
    if (!app.window_backups.backup_lock->fd) return collection;

    for (size_t tab = 0; tab < app.documents.documents.size(); ++tab) {
        const editor::Document& doc = app.documents.documents[tab];
        auto entry = app.window_backups.backups.find(doc.id);
        if (editor::backup_eligible(doc)) {
            bool matches =
                entry != app.window_backups.backups.end() && backup_entry_matches(entry->second, doc, *set);
            // The periodic pass stops at version, path and set. A full pass goes on to compare the
            // header, which is built from the tab's position too and can differ after tabs were
            // moved without an edit.
            if (matches && scope == BackupScope::OutOfDate) continue;
            std::string untitled;
            // The generated name is kept per document id, so later passes write over the same file
            // instead of leaving a new one each time.
            if (!doc.path) {
                auto name = app.window_backups.untitled_backup_names.find(doc.id);
                if (name == app.window_backups.untitled_backup_names.end())
                    name = app.window_backups.untitled_backup_names
                               .emplace(doc.id, editor::make_untitled_backup_name())
                               .first;
                untitled = name->second;
            }
            std::string header = editor::backup_header(doc, tab);
            fs::path file = editor::backup_file_for_document(*set, doc, untitled);
            // An entry taken over from a restore has no header and never equals one here, so a
            // full pass writes it again.
            if (matches && entry->second.header == header) {
                collection.unchanged.push_back(doc.id);
            } else {
                // A document that changed its path (or its set) gets a new
                // file; the old one would otherwise stay behind and come
                // back as a second tab with stale text.
                if (entry != app.window_backups.backups.end() && !same_path(entry->second.file, file))
                    collection.obsolete.push_back({doc.id, entry->second.file});
                collection.snapshots.push_back(
                    {doc.id, doc.version(), std::move(file), std::move(header), *doc.text().rope()});
            }
        } else if (entry != app.window_backups.backups.end()) {
            collection.obsolete.push_back({doc.id, entry->second.file});
            app.window_backups.backups.erase(entry);
        }
    }
    // Entries whose document is gone were not reached by the loop over the open documents. erase
    // returns the next iterator, which keeps the walk valid.
    for (auto it = app.window_backups.backups.begin(); it != app.window_backups.backups.end();) {
        if (app.documents.find_by_id(it->first)) {
            ++it;
            continue;
        }
        collection.obsolete.push_back({it->first, it->second.file});
        app.window_backups.untitled_backup_names.erase(it->first);
        it = app.window_backups.backups.erase(it);
    }
    // A file an earlier failed pass left behind goes once the document needs
    // no backup; else with a successful write of a file elsewhere (the write
    // over the same file replaces it anyway).
    for (auto it = app.failed_backup_files.begin(); it != app.failed_backup_files.end();) {
        const editor::Document* doc = app.documents.find_by_id(it->first);
        if (!doc || !editor::backup_eligible(*doc)) {
            collection.obsolete.push_back({it->first, it->second});
            it = app.failed_backup_files.erase(it);
            continue;
        }
        const bool rewritten =
            std::any_of(collection.snapshots.begin(), collection.snapshots.end(),
                        [&](const BackupSnapshot& s) { return s.document_id == it->first; });
        // The record stays in failed_backup_files because this write can fail too;
        // report_backup_failure drops it once the document has an entry and no failure.
        if (rewritten) collection.obsolete.push_back({it->first, it->second});
        ++it;
    }
    return collection;
}

// Takes the path from the document as it is now, so call it before the path can change after the
// snapshot. An entry left by an earlier pass is overwritten.
void record_backup_entry(App& app, uint64_t document_id, fs::path file, uint64_t version,
                         std::optional<std::string> header) {
    const editor::Document* doc = app.documents.find_by_id(document_id);
    app.window_backups.backups[document_id] =
        BackupEntry{std::move(file), doc ? doc->path : std::nullopt, std::move(header), version};
}

void App::poll_backup_result(ReportWait wait) {
    // An empty failure list is passed on as well, since a clean pass is what clears old records
    // from failed_backup_files.
    if (auto failures = window_backups.take_pass_report(wait)) report_backup_failure(*this, *failures);
}

void report_backup_failure(App& app, std::span<const BackupFailure> failures) {
    // A document written since its failure has its backup where the entry
    // says; its old file was replaced or removed with the pass.
    std::erase_if(app.failed_backup_files, [&](const auto& failed) {
        return app.window_backups.backups.contains(failed.first) &&
               std::none_of(failures.begin(), failures.end(),
                            [&](const BackupFailure& f) { return f.document_id == failed.first; });
    });
    // The next pass writes them again. The file the failed write left (an
    // older backup of the same document) is remembered, so that a save
    // removes it even though no entry names it any more.
    for (const BackupFailure& failure : failures) {
        auto entry = app.window_backups.backups.find(failure.document_id);
        if (entry == app.window_backups.backups.end()) continue;
        // try_emplace leaves a file already remembered for this document in place.
        app.failed_backup_files.try_emplace(failure.document_id, entry->second.file);
        app.window_backups.backups.erase(entry);
    }
    // The flag limits this to one notice, with the first error only; the records above are updated
    // at every call regardless.
    if (failures.empty() || app.window_backups.backup_failure_reported) return;
    app.window_backups.backup_failure_reported = true;
    app.show_error_notice(i18n::format_message_current(
        "workspace-backup-failed", i18n::MessageArgs().set("error", failures.front().error)));
}

std::set<uint64_t> App::backup_all_now() {
    // Failures of a running pass must be taken in first: its entries were recorded before the
    // files were written, and an unwritten one would otherwise count as unchanged below.
    poll_backup_result(ReportWait::UntilEnded);
    if (!settings.editor.hot_exit.value_or(true)) {
        // With nothing kept, a following drop_unkept_backups deletes every recorded backup.
        window_backups.kept_backups.clear();
        return {};
    }
    BackupCollection collection = collect_backup_records(*this, BackupScope::All);
    // Unchanged documents already have their current text on disk, so they count as kept without a
    // write.
    std::set<uint64_t> kept(collection.unchanged.begin(), collection.unchanged.end());
    std::vector<BackupFailure> failures;
    for (BackupSnapshot& snapshot : collection.snapshots) {
        if (auto wrote = editor::write_backup_file(snapshot.file, snapshot.header, snapshot.text); !wrote) {
            failures.push_back({snapshot.document_id, wrote.error().text()});
            continue;
        }
        kept.insert(snapshot.document_id);
        // Recorded only after the write succeeded, unlike in backup_step, so a failed document
        // still has its old entry for report_backup_failure to remember.
        record_backup_entry(*this, snapshot.document_id, snapshot.file, snapshot.version,
                            std::move(snapshot.header));
    }
    // Takes the files of all entries, not just those written now, so no file that an entry still
    // names is deleted as obsolete.
    std::vector<fs::path> current;
    for (const auto& [id, entry] : window_backups.backups)
        current.push_back(entry.file);
    remove_stale_backup_files(std::move(collection.obsolete), current, failures);
    report_backup_failure(*this, failures);
    window_backups.kept_backups = kept;
    return kept;
}

void App::drop_unkept_backups() {
    std::set<uint64_t> kept = std::move(window_backups.kept_backups);
    // A moved-from set has unspecified contents; clearing it makes sure the kept ids apply to one
    // call only.
    window_backups.kept_backups.clear();
    for (auto it = window_backups.backups.begin(); it != window_backups.backups.end();) {
        if (kept.contains(it->first)) {
            ++it;
            continue;
        }
        (void)editor::remove_file_and_empty_parent(it->second.file);
        it = window_backups.backups.erase(it);
    }
}

// Returns the time at which to call again, or nothing when no timer is needed.
std::optional<Instant> App::backup_step(Instant now) {
    if (!backups_out_of_date()) {
        window_backups.backup_deadline.reset();
        return std::nullopt;
    }
    // A running pass wakes the window when it ends.
    if (window_backups.pass_running()) return std::nullopt;

    if (!window_backups.backup_deadline) {
        uint64_t largest = 0;
        for (const editor::Document& doc : documents.documents) {
            if (!editor::backup_eligible(doc)) continue;
            auto entry = window_backups.backups.find(doc.id);
            // Counts only texts whose version is not recorded yet. A document that is out of date
            // merely through its path or set adds nothing to the delay.
            if (entry == window_backups.backups.end() || entry->second.version != doc.version())
                largest = std::max<uint64_t>(largest, doc.text().rope()->len_bytes());
        }
        // Set at the first edit; later edits don't move it.
        window_backups.backup_deadline = now + backup_interval(largest);
    }
    if (now < *window_backups.backup_deadline) return window_backups.backup_deadline;

    window_backups.backup_deadline.reset();
    BackupCollection collection = collect_backup_records(*this, BackupScope::OutOfDate);
    // Recorded ahead of the write, so that only edits made during the pass count as new work; a
    // failure erases the entry again. File and header are copied because the snapshots move into
    // the job below.
    for (const BackupSnapshot& snapshot : collection.snapshots)
        record_backup_entry(*this, snapshot.document_id, snapshot.file, snapshot.version, snapshot.header);
    platform::OneshotSender<std::vector<BackupFailure>> report = window_backups.start_pass();
    std::optional<platform::MainWake> wake;
    // The wake captures copies of the proxy and the window id, not the window, so it does not
    // depend on this object's lifetime.
    if (proxy)
        wake = platform::MainWake([proxy = *proxy, id = window_id] {
            (void)post(proxy, EventTarget::of(id), UserEvent::BackupWritten{});
        });
    editor::start_job(
        [report = std::move(report), snapshots = std::move(collection.snapshots),
         obsolete = std::move(collection.obsolete)]() mutable {
            periodic_backup_job(std::move(report), std::move(snapshots), std::move(obsolete));
        },
        std::move(wake));
    return std::nullopt;
}

} // namespace zand::app
