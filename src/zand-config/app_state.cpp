/*
 * Edits the remembered folders, sessions, badges, tool choices and trust in memory. An addition
 * refuses a folder that cannot be recorded, removes entries for the same folder, inserts at the
 * front and cuts the list at its limit, so the oldest entry falls off. Folders are matched by path
 * components, not by text. Badges are derived from the recent list, so recording or forgetting a
 * folder ends that list's change with assign_badges.
 */
#include "zand-config/app_state.h"

#include "zand-platform/hash.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <array>

namespace zand::config {

namespace fs = std::filesystem;

namespace {

// `folder` must not refer to an item of `list`: erase_if moves items while the comparison still
// reads it.
template <class T, class Folder>
void remove_folder(std::vector<T>& list, const fs::path& folder, Folder&& folder_of) {
    std::erase_if(list, [&](const T& item) { return paths_equal(folder_of(item), folder); });
}

// Keeps the items whose path can be recorded.
template <class T, class PathOf> void keep_recordable(std::vector<T>& list, PathOf&& path_of) {
    std::erase_if(list, [&](const T& item) { return !path_is_recordable(path_of(item)); });
}

// Drops the tabs and bookmarks of files, and the terminal tabs, that cannot be
// recorded; the active indexes follow their tabs (none when the active tab
// went).
void drop_unrecordable_session_paths(SessionRecord& s) {
    // The list is rebuilt rather than erased in place so that the active index can be translated
    // on the way.
    std::vector<SessionFileEntry> files;
    std::optional<uint64_t> active;
    for (size_t i = 0; i < s.files.size(); ++i) {
        const SessionFileEntry& f = s.files[i];
        if (f.kind == SessionFileEntry::Kind::File && !path_is_recordable(f.path)) continue;
        // With files A, X, C and active 2, dropping X puts C at index 1, and active becomes 1. If
        // the active file is dropped, or the index is past the end, no match occurs and active
        // stays none.
        if (s.active == i) active = files.size();
        files.push_back(f);
    }
    s.files = std::move(files);
    s.active = active;
    keep_recordable(s.bookmarks, [](const SessionBookmarks& b) -> const fs::path& { return b.file; });
    // When every tab can be recorded the terminal record is left exactly as it was, names and
    // active index included.
    if (!s.terminal || std::all_of(s.terminal->tabs.begin(), s.terminal->tabs.end(), path_is_recordable))
        return;
    TerminalSessionRecord& t = *s.terminal;
    // The copy carries over height, width and open; only the lists and the active index are
    // rebuilt.
    TerminalSessionRecord kept = t;
    kept.tabs.clear();
    kept.names.clear();
    kept.active = 0;
    // Names go with their tabs; names past the last tab stay past it.
    for (size_t i = 0; i < std::max(t.tabs.size(), t.names.size()); ++i) {
        if (i < t.tabs.size()) {
            // The continue skips the name at the same index too. Tabs [a, X] with names [p, q, r]
            // become [a] with [p, r].
            if (!path_is_recordable(t.tabs[i])) continue;
            // Unlike the file list, a terminal always has an active index: it falls back to 0 when
            // the active tab is dropped.
            if (t.active == i) kept.active = kept.tabs.size();
            kept.tabs.push_back(t.tabs[i]);
        }
        if (i < t.names.size()) kept.names.push_back(t.names[i]);
    }
    // A terminal record must hold at least one tab, so one that lost them all is removed.
    if (kept.tabs.empty())
        s.terminal.reset();
    else
        t = std::move(kept);
}

} // namespace

bool path_is_recordable(const fs::path& path) {
    return platform::utf8_is_valid(path.native());
}

bool paths_equal(const fs::path& a, const fs::path& b) {
    const std::string& sa = a.native();
    const std::string& sb = b.native();
    // Equal text needs no splitting; only differing spellings such as "/a/b" and "/a/b/" go on to
    // the component comparison.
    if (sa == sb) return true;
    return platform::path_components(sa) == platform::path_components(sb);
}

uint32_t badge_hash(const fs::path& folder) {
    std::string_view whole = folder.native();
    std::string_view last;
    bool has_name = false;
    // Each component overwrites the last, so the final one decides: "/home/x" and "/home/x/" both
    // hash "x", while "/a/.." ends in no name and hashes the whole text.
    platform::for_each_path_component(whole, [&](std::string_view c) {
        has_name = c != "/" && c != "." && c != "..";
        last = c;
    });
    return platform::fnv1a32(has_name ? last : whole);
}

void AppState::drop_unrecordable_paths() {
    auto self = [](const fs::path& p) -> const fs::path& { return p; };
    keep_recordable(recent, self);
    keep_recordable(otherWindows, self);
    keep_recordable(badges, [](const FolderBadge& b) -> const fs::path& { return b.folder; });
    keep_recordable(toolChoices, [](const ToolChoice& c) -> const fs::path& { return c.folder; });
    keep_recordable(trustedRepos, [](const TrustedRepo& r) -> const fs::path& { return r.folder; });
    // Whole sessions go first, so the loop below cleans only the tabs and bookmarks of those that
    // remain.
    keep_recordable(sessions, [](const SessionRecord& r) -> const fs::path& { return r.folder; });
    for (SessionRecord& s : sessions)
        drop_unrecordable_session_paths(s);
    if (last && !path_is_recordable(*last)) last.reset();
}

void AppState::remember_session(SessionRecord record) {
    if (!path_is_recordable(record.folder)) return;
    drop_unrecordable_session_paths(record);
    // Removing before inserting keeps one session per folder. The folder is read here, before the
    // record is moved into the list.
    remove_folder(sessions, record.folder,
                  [](const SessionRecord& s) -> const fs::path& { return s.folder; });
    sessions.insert(sessions.begin(), std::move(record));
    if (sessions.size() > STATE_SESSION_LIMIT) sessions.resize(STATE_SESSION_LIMIT);
}

// Tool choices and trust for the folder are kept. Its badge goes because assign_badges rebuilds
// the badges from the recent list.
void AppState::forget_folder(const fs::path& folder) {
    remove_folder(recent, folder, [](const fs::path& p) -> const fs::path& { return p; });
    remove_folder(sessions, folder, [](const SessionRecord& s) -> const fs::path& { return s.folder; });
    if (last && paths_equal(*last, folder)) last.reset();
    assign_badges();
}

void AppState::record_recent_folder(const fs::path& folder) {
    if (!path_is_recordable(folder)) return;
    remove_folder(recent, folder, [](const fs::path& p) -> const fs::path& { return p; });
    recent.insert(recent.begin(), folder);
    if (recent.size() > STATE_RECENT_LIMIT) recent.resize(STATE_RECENT_LIMIT);
    // Runs after the cut, so a folder pushed off the end of the list gives up its badge to the
    // others.
    assign_badges();
    bool has_session = std::any_of(sessions.begin(), sessions.end(),
                                   [&](const SessionRecord& s) { return paths_equal(s.folder, folder); });
    // An existing session is left untouched and keeps its place in the list.
    if (!has_session) {
        SessionRecord empty;
        empty.folder = folder;
        remember_session(std::move(empty));
    }
    last = folder;
}

std::optional<ToolChoice> AppState::tool_choice(const fs::path& folder) const {
    // nullopt means no answer is stored, which differs from a stored refusal, where `run` is
    // false.
    for (const ToolChoice& c : toolChoices)
        if (paths_equal(c.folder, folder)) return c;
    return std::nullopt;
}

void AppState::set_tool_choice(const fs::path& folder, ToolRun run, std::optional<uint64_t> fingerprint) {
    if (!path_is_recordable(folder)) return;
    remove_folder(toolChoices, folder, [](const ToolChoice& c) -> const fs::path& { return c.folder; });
    toolChoices.insert(toolChoices.begin(), ToolChoice{folder, run == ToolRun::Allow, fingerprint});
    if (toolChoices.size() > STATE_TOOL_CHOICE_LIMIT) toolChoices.resize(STATE_TOOL_CHOICE_LIMIT);
}

void AppState::trust_repository(const fs::path& folder, uint64_t fingerprint) {
    if (!path_is_recordable(folder)) return;
    remove_folder(trustedRepos, folder, [](const TrustedRepo& r) -> const fs::path& { return r.folder; });
    trustedRepos.insert(trustedRepos.begin(), TrustedRepo{folder, fingerprint});
    if (trustedRepos.size() > STATE_TRUSTED_REPO_LIMIT) trustedRepos.resize(STATE_TRUSTED_REPO_LIMIT);
}

// Returns the stored number without comparing it with anything. 0 is a possible fingerprint, so
// test for nullopt to learn whether trust is recorded.
std::optional<uint64_t> AppState::trusted_fingerprint(const fs::path& folder) const {
    for (const TrustedRepo& r : trustedRepos)
        if (paths_equal(r.folder, folder)) return r.fingerprint;
    return std::nullopt;
}

uint64_t AppState::badge_for_folder(const fs::path& folder) const {
    for (const FolderBadge& b : badges)
        if (paths_equal(b.folder, folder)) return b.badge;
    // This fallback ignores the badges in use, so it can coincide with another folder's stored
    // one.
    return badge_hash(folder) % BADGE_COUNT;
}

void AppState::assign_badges() {
    std::array<bool, BADGE_COUNT> taken{};
    // BADGE_COUNT is no valid badge and marks a folder as unassigned until one of the two passes
    // fills it in. Two passes keep a new folder at the front from taking an older folder's stored
    // badge.
    std::vector<uint64_t> assigned(recent.size(), BADGE_COUNT);
    std::vector<size_t> waiting;

    // Stored badges stay where they can, first come first served.
    for (size_t i = 0; i < recent.size(); ++i) {
        auto stored = std::find_if(badges.begin(), badges.end(),
                                   [&](const FolderBadge& b) { return paths_equal(b.folder, recent[i]); });
        // The range test must precede the array access, since a state file can hold a badge such
        // as 12. When two folders store the same badge, the earlier in `recent` keeps it.
        if (stored != badges.end() && stored->badge < BADGE_COUNT && !taken[stored->badge]) {
            assigned[i] = stored->badge;
            taken[stored->badge] = true;
        } else {
            waiting.push_back(i);
        }
    }
    // The others probe from their hash to the next free slot.
    for (size_t i : waiting) {
        uint64_t start = badge_hash(recent[i]) % BADGE_COUNT;
        uint64_t badge = start;
        // Starting at 8 with 8 and 9 taken, the probe wraps to (8 + 2) % 10 = 0. If every slot is
        // taken, `badge` keeps its start value and is shared.
        for (uint64_t step = 0; step < BADGE_COUNT; ++step) {
            uint64_t slot = (start + step) % BADGE_COUNT;
            if (!taken[slot]) {
                badge = slot;
                break;
            }
        }
        assigned[i] = badge;
        taken[badge] = true;
    }

    std::vector<FolderBadge> result;
    result.reserve(recent.size());
    for (size_t i = 0; i < recent.size(); ++i)
        result.push_back({recent[i], assigned[i]});
    // The result replaces the whole list, so folders no longer in `recent` lose their stored
    // badge.
    badges = std::move(result);
}

} // namespace zand::config
