// The session of a window's folder in the state file: its tabs (files, and
// untitled documents by their backup file), the active tab, the bookmarks
// and the terminal tabs, so that opening the folder again brings them back.
// Recorded when the folder closes or switches and at exit, and a second
// after its tabs change, so that after a crash they come back as they were.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-config/state_file.h"
#include "zand-editor/backup_restore.h"
#include "zand-editor/document_list.h"
#include "zand-platform/fd_io.h"

#include <algorithm>
#include <string_view>

namespace zand::app {

namespace {

// FNV-1a, fed field by field.
struct KeyHash {
    uint64_t value = 0xcbf29ce484222325ull;
    void add(std::string_view bytes) {
        for (unsigned char c : bytes)
            value = (value ^ c) * 0x100000001b3ull;
        add_number(bytes.size());
    }
    void add_number(uint64_t n) {
        for (int i = 0; i < 8; ++i)
            value = (value ^ ((n >> (8 * i)) & 0xff)) * 0x100000001b3ull;
    }
};

// Where a terminal comes back: the folder it was started in, else the
// window's folder. Not the folder its shell last reported: what runs in a
// terminal does not choose where the next start opens.
std::filesystem::path terminal_folder(const App& app, std::string_view started) {
    if (!started.empty()) return std::filesystem::path(std::string(started));
    return app.folder ? *app.folder : std::filesystem::path();
}

// The terminal tabs, then the starts still queued, so that they all come
// back when the folder opens again; none without either.
std::optional<config::TerminalSessionRecord> terminal_session(const App& app) {
    const TerminalPanel& panel = app.terminal;
    if (panel.tabs.empty() && panel.pending_opens.empty()) return std::nullopt;
    config::TerminalSessionRecord record;
    for (const TerminalTab& tab : panel.tabs) {
        record.tabs.push_back(terminal_folder(app, tab.start_folder));
        record.names.push_back(tab.custom_name);
    }
    for (size_t i = 0; i < panel.pending_opens.size(); ++i) {
        record.tabs.push_back(terminal_folder(app, panel.pending_opens[i]));
        record.names.push_back(i < panel.pending_names.size() ? panel.pending_names[i] : std::string());
    }
    size_t active = panel.tabs.empty() && panel.restore_active ? *panel.restore_active : panel.active;
    record.active = std::min<uint64_t>(active, record.tabs.size() - 1);
    record.open = panel.visible;
    record.height = panel.height;
    record.width = panel.width;
    return record;
}

// Whether recording the session waits for the state lock.
enum class SessionLock : uint8_t { Wait, Try };

// Records the window's session; with Try, only when the state lock is free
// at once (true then).
bool record_session(App& app, SessionLock lock) {
    if (!app.folder) return false;
    config::SessionRecord record;
    record.folder = *app.folder;
    for (size_t tab = 0; tab < app.documents.documents.size(); ++tab) {
        const editor::Document& doc = app.documents.documents[tab];
        bool backed_up = app.window_backups.backups.contains(doc.id);
        bool recorded = false;
        if (doc.path) {
            if (backed_up || platform::names_regular_file(*doc.path)) {
                record.files.push_back(config::SessionFileEntry::file(*doc.path));
                recorded = true;
            }
        } else if (auto name = app.window_backups.untitled_backup_names.find(doc.id);
                   backed_up && name != app.window_backups.untitled_backup_names.end()) {
            record.files.push_back(config::SessionFileEntry::untitled_entry(name->second));
            recorded = true;
        }
        if (recorded && app.documents.active == tab) record.active = record.files.size() - 1;
    }

    // Bookmarks of closed files stay; an open file's own list replaces its
    // entry once its text is there.
    std::map<std::filesystem::path, std::vector<uint64_t>> bookmarks = app.documents.bookmarks_by_path;
    for (const editor::Document& doc : app.documents.documents) {
        if (!doc.path || doc.text().is_large() || doc.pending) continue;
        if (doc.bookmarks.empty())
            bookmarks.erase(*doc.path);
        else
            bookmarks[*doc.path] = doc.bookmarks;
    }
    for (auto& [file, lines] : bookmarks)
        record.bookmarks.push_back({file, lines});
    record.terminal = terminal_session(app);

    const uint64_t key = session_key(app);
    const auto change = [&](config::AppState& s) { s.remember_session(record); };
    if (lock == SessionLock::Try && !config::try_update_state_file(app.state_path, app.state, change)) return false;
    if (lock == SessionLock::Wait) config::update_state_file(app.state_path, app.state, change);
    app.window_backups.session_recorded = key;
    return true;
}

} // namespace

uint64_t session_key(const App& app) {
    KeyHash key;
    key.add(app.folder ? app.folder->native() : std::string_view());
    for (const editor::Document& doc : app.documents.documents) {
        key.add_number(doc.id);
        key.add(doc.path ? doc.path->native() : std::string_view());
        // An untitled tab is recorded once it has a backup, a file tab
        // whose file went once it has one.
        key.add_number(app.window_backups.backups.contains(doc.id));
    }
    // The terminals count too, so that a crash brings them back as well.
    key.add_number(app.terminal.tabs.size() + app.terminal.pending_opens.size());
    for (const TerminalTab& tab : app.terminal.tabs) {
        key.add(tab.custom_name);
        key.add(tab.start_folder);
    }
    key.add_number(app.terminal.active);
    key.add_number(app.terminal.visible);
    key.add_number(app.documents.active ? *app.documents.active + 1 : 0);
    return key.value;
}

std::optional<Instant> App::session_step(Instant now) {
    if (!folder || !state_path) {
        window_backups.session_deadline.reset();
        return std::nullopt;
    }
    const uint64_t key = session_key(*this);
    if (window_backups.session_recorded == key) {
        window_backups.session_deadline.reset();
        return std::nullopt;
    }
    // Set at the first change; later changes don't move it.
    if (!window_backups.session_deadline) window_backups.session_deadline = now + BACKUP_INTERVAL_BASE;
    if (now < *window_backups.session_deadline) return window_backups.session_deadline;
    window_backups.session_deadline.reset();
    // The main thread doesn't wait for a lock another process holds: the
    // record goes at a later pass.
    if (!record_session(*this, SessionLock::Try)) {
        window_backups.session_deadline = now + BACKUP_INTERVAL_BASE;
        return window_backups.session_deadline;
    }
    return std::nullopt;
}

void App::save_window_state() { (void)record_session(*this, SessionLock::Wait); }

} // namespace zand::app
