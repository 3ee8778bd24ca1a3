/*
 * Tries once more to back up modified texts when a window ends, and saves as plain files those
 * that still have no backup. Control runs through keep_texts_of_ending_window: the last pass
 * returns each unkept text with its name and reason, the report prints them, and the rescue writes
 * them into a newly made folder. An empty list makes the last two steps return at once, so a
 * window with nothing unkept prints nothing.
 */
#include "zand-app/workspace/unkept_texts.h"

#include "zand-app/app/app.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/error.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/runtime_paths.h"
#include "zand-platform/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::app {

namespace fs = std::filesystem;
using platform::Error;
using platform::ErrorOr;

namespace {

// The cache folder outlives the session (the runtime folder is emptied at
// logout, which is when a SIGHUP or SIGTERM most often comes).
std::optional<fs::path> rescue_root() {
    // Each variable counts only when it holds an absolute path; an unset, empty or relative value
    // falls through to the next. With only HOME=/home/u set, the result is
    // /home/u/.cache/zand/unsaved.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/') return fs::path(cache) / "zand" / "unsaved";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".cache" / "zand" / "unsaved";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && platform::is_private_folder(runtime))
        return fs::path(runtime) / "zand-unsaved";
    return std::nullopt;
}

// A folder of this end's own: the date, the time and the process id.
ErrorOr<fs::path> make_rescue_folder() {
    std::optional<fs::path> root = rescue_root();
    if (!root) return std::unexpected(Error::from_string("no cache or runtime folder"));
    TRY(platform::create_private_folders(*root));
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The stamp takes 8 digits, a dash and 6 digits: 15 characters and the terminator, well within
    // 32.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = std::string(stamp) + "-" + std::to_string(::getpid());
    // mkdir itself tells whether a name is free, so no other process can take it between a check
    // and the creation. The plain base comes first, then "-1" up to "-99".
    for (int attempt = 0;; ++attempt) {
        fs::path folder = *root / (attempt == 0 ? base : base + "-" + std::to_string(attempt));
        if (::mkdir(folder.c_str(), 0700) == 0) {
            // Whatever the umask took away, and nothing for anyone else.
            if (::chmod(folder.c_str(), 0700) != 0)
                return std::unexpected(Error::from_last_errno("chmod", folder.native()));
            if (!platform::is_private_folder(folder))
                return std::unexpected(Error::from_errno(EPERM, "mkdir", folder.native()));
            return folder;
        }
        // Only a name already taken is worth another try. Any other error ends the loop at once,
        // and so does the hundredth taken name.
        if (errno != EEXIST || attempt >= 99)
            return std::unexpected(Error::from_last_errno("mkdir", folder.native()));
    }
}

// O_EXCL makes an existing file an error rather than something to overwrite. The rope is written
// chunk by chunk through a 1 MiB buffer, so a large text is never joined into one string.
ErrorOr<void> write_new_file(const fs::path& path, const platform::Rope& text) {
    platform::UniqueFd fd =
        TRY(platform::UniqueFd::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    platform::BufferedWriter out(fd.get(), path.native(), 1u << 20);
    auto chunks = text.chunks();
    while (auto chunk = chunks.next())
        TRY(out.write(*chunk));
    // The buffer has to reach the descriptor before fsync, which covers only what the kernel has
    // been given.
    TRY(out.flush());
    return platform::fsync_retrying(fd.get(), path.native());
}

// "1-a.txt": the order makes two tabs of one name two files.
std::string file_name_for(size_t index, const std::string& name) {
    std::string safe;
    for (char c : name)
        safe += c == '/' ? '_' : c;
    // A name the file system takes, whatever the tab's length.
    if (safe.size() > 200) safe.resize(200);
    // The cut at 200 bytes can fall inside a UTF-8 character. Continuation bytes (10xxxxxx) are
    // removed first, then the lead byte they belonged to, so the name does not end in half a
    // character.
    while (!safe.empty() && (static_cast<unsigned char>(safe.back()) & 0xc0) == 0x80)
        safe.pop_back();
    if (!safe.empty() && (static_cast<unsigned char>(safe.back()) & 0x80)) safe.pop_back();
    // Index 1 with "a/b.txt" gives "2-a_b.txt". The number and dash on top of 200 bytes stay below
    // the usual limit of 255 for a file name.
    return std::to_string(index + 1) + "-" + (safe.empty() ? "untitled" : safe);
}

} // namespace

// backup_all_now returns the ids it kept; each eligible document missing from that set gets one
// more direct write here, and its error becomes the reason shown to the user.
std::vector<UnkeptText> App::last_backup_pass() {
    std::set<uint64_t> kept = backup_all_now();
    std::vector<UnkeptText> unkept;
    std::optional<fs::path> set = backup_set(*this);
    // An unset hot_exit counts as on. Without a backup set, or with hot exit off, the result is
    // empty and nothing is reported or rescued.
    if (!set || !settings.editor.hot_exit.value_or(true)) return unkept;
    const std::optional<BackupLock>& lock = window_backups.backup_lock;
    // The lock must be held and belong to this very set; a lock on another folder does not permit
    // writing here.
    bool locked = lock && lock->fd && lock->folder == *set;
    for (size_t tab = 0; tab < documents.documents.size(); ++tab) {
        const editor::Document& doc = documents.documents[tab];
        if (!editor::backup_eligible(doc) || kept.contains(doc.id)) continue;
        std::string reason;
        if (!locked) {
            reason = i18n::format_message_current("workspace-backup-locked");
        } else {
            std::string untitled;
            // try_emplace keeps a name the document already has, so this write goes to the same
            // backup file as earlier ones; the fresh name is used only when there was none.
            if (!doc.path)
                untitled = window_backups.untitled_backup_names
                               .try_emplace(doc.id, editor::make_untitled_backup_name())
                               .first->second;
            fs::path file = editor::backup_file_for_document(*set, doc, untitled);
            std::string header = editor::backup_header(doc, tab);
            auto wrote = editor::write_backup_file(file, header, *doc.text().rope());
            if (wrote) {
                // Recorded with the version just written, and not added to the unkept list.
                record_backup_entry(*this, doc.id, std::move(file), doc.version(), std::move(header));
                continue;
            }
            reason = wrote.error().text();
        }
        unkept.push_back({doc.display_name(), std::move(reason), *doc.text().rope()});
    }
    return unkept;
}

void report_unkept_texts(std::ostream& out, std::span<const UnkeptText> texts) {
    if (texts.empty()) return;
    out << "zand: " << i18n::format_message_current("cmd-exit-unkept-heading") << '\n';
    for (const UnkeptText& text : texts)
        out << "zand: "
            << i18n::format_message_current(
                   "cmd-exit-unkept-document",
                   i18n::MessageArgs().set("document", text.name).set("error", text.reason))
            << '\n';
    // The process may end soon after, so the lines are pushed out now.
    out.flush();
}

std::optional<fs::path> rescue_unkept_texts(std::ostream& out, std::span<const UnkeptText> texts) {
    if (texts.empty()) return std::nullopt;
    // The lambda gives TRY a place to return to: an error from making the folder or from a file
    // lands in `written`, and the message below is printed either way.
    auto written = [&]() -> ErrorOr<fs::path> {
        fs::path folder = TRY(make_rescue_folder());
        for (size_t i = 0; i < texts.size(); ++i)
            TRY(write_new_file(folder / file_name_for(i, texts[i].name), texts[i].text));
        return folder;
    }();
    if (written)
        out << "zand: "
            << i18n::format_message_current("cmd-exit-unkept-written",
                                            i18n::MessageArgs().set("folder", written->string()))
            << '\n';
    else
        out << "zand: "
            << i18n::format_message_current("cmd-exit-unkept-not-written",
                                            i18n::MessageArgs().set("error", written.error().text()))
            << '\n';
    out.flush();
    // The folder is returned only when every text was written.
    return written ? std::optional<fs::path>(*written) : std::nullopt;
}

// The report comes before the rescue, so names and reasons are already printed if writing the
// files fails. The rescue prints its own outcome, which is why its result is dropped.
void App::keep_texts_of_ending_window() {
    std::vector<UnkeptText> unkept = last_backup_pass();
    report_unkept_texts(*diagnostics, unkept);
    (void)rescue_unkept_texts(*diagnostics, unkept);
}

} // namespace zand::app
