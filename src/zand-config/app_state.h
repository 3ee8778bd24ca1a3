#pragma once
// AppState: what the editor remembers across runs in state.json (recent
// folders, sessions, other windows, badges, tool choices, trusted
// repositories), with its reader, its writer and the operations on it.
//
// Several processes share the file, so it is only ever changed through the
// locked update cycle of state_file.h: reload, change, write, release.

#include "zand-platform/error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::config {

using platform::Error;
using platform::ErrorOr;

// Whether two paths name the same place by their components: a leading root,
// then the names between separators, with repeated separators, a trailing
// separator and "." components other than a leading one dropped. Nothing is
// resolved on the disk; the comparison is case-sensitive.
bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether a path can be recorded in the state file as itself: it is valid
// UTF-8. Folder names are bytes; the JSON writer would turn invalid ones into
// U+FFFD, so that the entry named another folder, and a folder whose name
// holds a real U+FFFD would match a trust given to this one. Such paths are
// left out of recent folders, sessions, tool choices and trust, never mangled.
bool path_is_recordable(const std::filesystem::path& path);

// One tab of a session: a file, or an untitled document named by its backup file.
struct SessionFileEntry {
    enum class Kind : uint8_t { File, Untitled };
    Kind kind = Kind::File;
    std::filesystem::path path; // Kind::File
    std::string untitled;       // Kind::Untitled: the backup file's name

    static SessionFileEntry file(std::filesystem::path p) { return {Kind::File, std::move(p), {}}; }
    static SessionFileEntry untitled_entry(std::string name) { return {Kind::Untitled, {}, std::move(name)}; }
    bool operator==(const SessionFileEntry&) const = default;
};

struct TerminalSessionRecord {
    std::vector<std::filesystem::path> tabs; // working folder per tab; never empty
    std::vector<std::string> names;          // per tab, empty for none; may be shorter than tabs
    uint64_t active = 0;
    float height = 0;
    float width = 0;
    bool open = false;
    bool operator==(const TerminalSessionRecord&) const = default;
};

struct SessionBookmarks {
    std::filesystem::path file;
    std::vector<uint64_t> lines; // counted from 0
    bool operator==(const SessionBookmarks&) const = default;
};

struct SessionRecord {
    std::filesystem::path folder;
    std::vector<SessionFileEntry> files; // in tab order
    std::optional<uint64_t> active;      // index into files
    std::vector<SessionBookmarks> bookmarks;
    std::optional<TerminalSessionRecord> terminal;
    bool operator==(const SessionRecord&) const = default;
};

struct FolderBadge {
    std::filesystem::path folder;
    uint64_t badge = 0; // colour index 0 to 9 once assigned
    bool operator==(const FolderBadge&) const = default;
};

enum class ToolRun : bool { Refuse = false, Allow = true };

// The user's answer to running the formatting and fixing commands a folder's
// project declares. An approval also records a fingerprint of what was
// approved (the command text and the resolved tool), so that a later change of
// the commands is not covered by the old answer.
struct ToolChoice {
    std::filesystem::path folder;
    bool run = false;
    std::optional<uint64_t> fingerprint;
    bool operator==(const ToolChoice&) const = default;
};

struct TrustedRepo {
    std::filesystem::path folder;
    uint64_t fingerprint = 0; // of the repository's configuration findings when trusted
    bool operator==(const TrustedRepo&) const = default;
};

inline constexpr size_t STATE_RECENT_LIMIT = 10;
inline constexpr size_t STATE_SESSION_LIMIT = 10;
inline constexpr size_t STATE_OTHER_WINDOWS_LIMIT = 10;
inline constexpr size_t STATE_TOOL_CHOICE_LIMIT = 50;
inline constexpr size_t STATE_TRUSTED_REPO_LIMIT = 50;
inline constexpr uint64_t BADGE_COUNT = 10;

// Every list is ordered most recent first. Field names are those of the file.
struct AppState {
    std::vector<std::filesystem::path> recent;
    std::vector<SessionRecord> sessions;
    std::vector<std::filesystem::path> otherWindows;
    std::vector<FolderBadge> badges;
    std::vector<ToolChoice> toolChoices;
    std::vector<TrustedRepo> trustedRepos;
    std::optional<std::filesystem::path> last;
    std::optional<std::string> previewMode; // "split" or "preview"; none is source
    bool commitTree = false;

    bool operator==(const AppState&) const = default;

    // What a state file held, for the update cycle that replaces it.
    enum class Found : uint8_t {
        Missing, // no file: the empty state
        Sound,   // a JSON object (malformed members dropped one by one)
        Damaged, // not UTF-8, not strict JSON or not an object: the empty state
    };
    struct Loaded;
    // The file's state and what was found. A file that cannot be read (no
    // permission, an I/O error, a folder in its place) is an error, never an
    // empty state: writing one over it would lose every session and trust.
    static ErrorOr<Loaded> load(const std::filesystem::path& path);
    // Never fails: what load gives, or the empty state when it fails. For
    // readers that write nothing back (a window starting).
    static AppState read(const std::filesystem::path& path);
    // The state from the text of a state file (strict JSON); the empty state
    // when the text is damaged.
    static AppState parse(std::string_view text);
    // The exact bytes of the file: indented JSON, keys in byte order, one final LF.
    std::string serialize() const;
    // Replaces the file atomically; the error of the replacement unchanged.
    ErrorOr<void> write(const std::filesystem::path& path) const;

    // Drops every path that cannot be recorded, with the entry that holds it:
    // a session's tab, bookmarks or terminal tab, or the whole record of a
    // folder. The writer writes what remains.
    void drop_unrecordable_paths();

    // The operations that add a folder add none that cannot be recorded.
    void remember_session(SessionRecord record);
    void forget_folder(const std::filesystem::path& folder);
    // Puts the folder first in `recent`, reassigns the badges, adds an empty
    // session when the folder has none, and makes it `last`.
    void record_recent_folder(const std::filesystem::path& folder);

    std::optional<ToolChoice> tool_choice(const std::filesystem::path& folder) const;
    void set_tool_choice(const std::filesystem::path& folder, ToolRun run,
                         std::optional<uint64_t> fingerprint);

    void trust_repository(const std::filesystem::path& folder, uint64_t fingerprint);
    std::optional<uint64_t> trusted_fingerprint(const std::filesystem::path& folder) const;

    // The stored badge of the folder, else its badge hash modulo 10.
    uint64_t badge_for_folder(const std::filesystem::path& folder) const;
    // Gives every recent folder a distinct badge where possible, keeping stored ones.
    void assign_badges();
};

struct AppState::Loaded {
    AppState state;
    Found found = Found::Missing;
};

// 32-bit FNV-1a of the folder's last name (of the whole path when it ends in
// no name, as "/" does); badges start at this modulo 10.
uint32_t badge_hash(const std::filesystem::path& folder);

} // namespace zand::config
