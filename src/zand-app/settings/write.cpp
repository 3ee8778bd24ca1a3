// Writing config.json: read again, merged key by key with what the program
// changed, kept aside first when it cannot be reproduced, and written
// atomically under a lock shared by every process of the program.

#include "zand-app/settings/write.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-config/app_state.h"
#include "zand-config/atomic_file.h"
#include "zand-config/settings.h"
#include "zand-config/whole_file.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/utf8.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace zand::app {

namespace fs = std::filesystem;
using config::JsonValue;
using config::Settings;
using config::SettingsKey;
using platform::Error;
using platform::ErrorOr;
using platform::UniqueFd;

namespace {

// Zero bytes also pass, since the loop finds nothing to reject, so an empty or missing settings
// file is treated like one of spaces and newlines.
bool only_ascii_blanks(std::string_view bytes) {
    for (char c : bytes)
        if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') return false;
    return true;
}

// Compares the JSON forms of one key. A key absent from both counts as equal, and one absent from
// a single side as different; both tests come before x and y are dereferenced.
bool same_value(const Settings& a, const Settings& b, const SettingsKey& key) {
    std::optional<JsonValue> x = key.to_json(a), y = key.to_json(b);
    return x.has_value() == y.has_value() && (!x || x->eq(*y));
}

using Members = std::vector<std::pair<std::string, JsonValue>>;

// One top-level entry of the file: a value written as it is, or a section
// rebuilt member by member (an object would sort its members, and the
// schema's keys come first).
struct Entry {
    std::string key;
    JsonValue value;
    std::optional<Members> section;
};

// Rebuilds one schema section from the window's values and the file's member of that name. A null
// merge_base means there is nothing to merge with, so file_settings is then withheld from
// merge_setting_value too.
void append_section(std::vector<Entry>& entries, const config::SettingsSection& section,
                    const Settings& current, const Settings& file_settings, const JsonValue* merge_base) {
    const JsonValue* member = merge_base ? merge_base->find(section.name) : nullptr;
    if (member && !member->is_object()) {
        // One changed key is enough to clear this. The file's non-object value, say a number where
        // the section belongs, is then dropped and the section is built from its keys without an
        // old object.
        bool untouched = true;
        for (const SettingsKey& key : section.keys)
            untouched = untouched && same_value(current, file_settings, key);
        // Not ours to mend while the program changed none of its keys.
        if (untouched) {
            entries.push_back({std::string(section.name), member->clone(), std::nullopt});
            return;
        }
    }
    const JsonValue* old_object = member && member->is_object() ? member : nullptr;
    Members members;
    for (const SettingsKey& key : section.keys)
        if (std::optional<JsonValue> value =
                config::merge_setting_value(current, merge_base ? &file_settings : nullptr, key, old_object))
            members.emplace_back(std::string(key.name), std::move(*value));
    // Members the schema does not know follow its own keys, cloned because the merge base is const
    // and stays with the caller.
    if (old_object)
        for (const auto& [name, value] : old_object->as_object()) {
            bool known = false;
            for (const SettingsKey& key : section.keys)
                known = known || key.name == name;
            if (!known) members.emplace_back(name, value.clone());
        }
    // A section left with nothing is left out, even an empty object the
    // file held.
    if (members.empty()) return;
    entries.push_back({std::string(section.name), {}, std::move(members)});
}

// With no entries the result is {} and a newline. A section has at least one member here, because
// append_section drops empty ones, so its closing brace goes on a line of its own without a check.
void write_entries(std::string& out, const std::vector<Entry>& entries) {
    out += "{";
    for (size_t i = 0; i < entries.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += "  ";
        config::json_write_string(out, entries[i].key);
        out += ": ";
        if (!entries[i].section) {
            entries[i].value.write_pretty(out, 1);
            continue;
        }
        out += "{";
        const Members& members = *entries[i].section;
        for (size_t m = 0; m < members.size(); ++m) {
            out += m == 0 ? "\n" : ",\n";
            out += "    ";
            config::json_write_string(out, members[m].first);
            out += ": ";
            members[m].second.write_pretty(out, 2);
        }
        out += "\n  }";
    }
    if (!entries.empty()) out += "\n";
    out += "}\n";
}

// Creates or truncates the backup and writes exactly `bytes` into it.
ErrorOr<void> write_backup(const fs::path& path, std::string_view bytes) {
    // O_TRUNC replaces an earlier backup, so only the latest one is kept at this path. The
    // descriptor closes when file goes out of scope, also after a failed write.
    UniqueFd file = TRY(UniqueFd::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    return platform::write_all(file.get(), bytes, path.native());
}

} // namespace

// Blanks are tested first, because they hold no JSON value and would otherwise end as Unusable. So
// a lone newline gives an empty object, [1] gives NotAnObject, and an object with a comment in it
// gives Commented, with the object still usable as the base.
SettingsMergeBase classify_settings_file(std::string_view bytes) {
    if (only_ascii_blanks(bytes)) return {SettingsFileContent::Empty, JsonValue::object()};
    if (!platform::utf8_is_valid(bytes)) return {SettingsFileContent::Unusable, {}};
    ErrorOr<config::JsonDocument> parsed = config::json_parse(bytes);
    if (!parsed) return {SettingsFileContent::Unusable, {}};
    if (!parsed->value.is_object()) return {SettingsFileContent::NotAnObject, {}};
    return {parsed->comments_seen ? SettingsFileContent::Commented : SettingsFileContent::Object,
            std::move(parsed->value)};
}

// When merge_base is given it must be an object, as its members are walked below.
std::string merge_settings_text(const Settings& current, const Settings& file_settings,
                                const JsonValue* merge_base) {
    std::vector<Entry> entries;
    for (const config::SettingsSection& section : config::SETTINGS_SCHEMA)
        append_section(entries, section, current, file_settings, merge_base);
    for (const SettingsKey& key : config::SETTINGS_TOP_LEVEL_KEYS)
        if (std::optional<JsonValue> value =
                config::merge_setting_value(current, merge_base ? &file_settings : nullptr, key, merge_base))
            entries.push_back({std::string(key.name), std::move(*value), std::nullopt});
    // Root names of the schema are skipped: they were either written above or left out on purpose,
    // and adding them again would duplicate a key or bring back a dropped section.
    if (merge_base)
        for (const auto& [name, value] : merge_base->as_object())
            if (!config::is_settings_root_key(name)) entries.push_back({name, value.clone(), std::nullopt});
    std::string out;
    write_entries(out, entries);
    return out;
}

bool settings_equal(const Settings& a, const Settings& b) {
    for (const config::SettingsSection& section : config::SETTINGS_SCHEMA)
        for (const SettingsKey& key : section.keys)
            if (!same_value(a, b, key)) return false;
    for (const SettingsKey& key : config::SETTINGS_TOP_LEVEL_KEYS)
        if (!same_value(a, b, key)) return false;
    return true;
}

fs::path settings_backup_path(const fs::path& settings_path) {
    fs::path path = settings_path;
    // Only the last extension is replaced, so config.json loses .json and gains .json.bak.
    path.replace_extension("json.bak");
    return path;
}

fs::path settings_lock_path(const fs::path& settings_path) {
    fs::path path = settings_path;
    path += ".lock";
    return path;
}

ErrorOr<UniqueFd> lock_settings_file(const fs::path& settings_path) {
    std::error_code failed;
    fs::create_directories(settings_path.parent_path(), failed);
    if (failed)
        return std::unexpected(
            Error::from_errno(failed.value(), "mkdir", settings_path.parent_path().native()));
    fs::path lock_path = settings_lock_path(settings_path);
    // A lock file left from an earlier run is no obstacle: the lock belongs to the open
    // descriptor, not to the file's existence.
    UniqueFd lock = TRY(UniqueFd::open(lock_path.c_str(), O_RDWR | O_CREAT, 0600));
    int rc;
    // A signal can interrupt the wait for another holder, and the call is then repeated; other
    // errors are reported.
    do
        rc = ::flock(lock.get(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return std::unexpected(Error::from_last_errno("flock", lock_path.native()));
    return lock;
}

// Merges the window's settings into the file, then takes the written result back as the new
// baseline. On failure the baseline stays as it was, so the unsaved change still differs from it
// and is merged at the next save.
void App::save_settings() {
    // Raised before anything can fail, so the other windows take the change
    // even when the file cannot be written.
    ++settings_generation;
    if (!settings_path) return;
    const fs::path& path = *settings_path;
    auto failed = [this](const Error& error) {
        show_error_notice(i18n::format_message_current("settings-config-write-failed",
                                                       i18n::MessageArgs().set("error", error.describe())));
    };

    // Read, merge and write under the lock, so that two processes saving at
    // once both keep their change.
    std::optional<bool> backed_up_comments;
    // Declared outside the block so that the backup notice and the applying of settings run after
    // the lock is released.
    Settings written;
    {
        ErrorOr<UniqueFd> lock = lock_settings_file(path);
        if (!lock) return failed(lock.error());
        std::string bytes;
        if (ErrorOr<std::string> read = config::read_whole_file(path))
            bytes = std::move(*read);
        else if (read.error().code() != ENOENT)
            return failed(read.error());
        SettingsMergeBase base = classify_settings_file(bytes);
        if (base.needs_backup()) {
            // The copy must succeed before the file is replaced; if it fails, the save stops with
            // the original still in place.
            if (ErrorOr<void> copied = write_backup(settings_backup_path(path), bytes); !copied)
                return failed(copied.error());
            backed_up_comments = base.content == SettingsFileContent::Commented;
        }
        std::string text =
            merge_settings_text(settings, settings_baseline, base.has_base() ? &base.object : nullptr);
        if (ErrorOr<void> replaced = config::write_file_atomically(path, text); !replaced)
            return failed(replaced.error());
        // Loaded from the text just written, so the baseline holds what this save put in the file,
        // hand edits included, without reading it again.
        written = config::load_settings(text).settings;
    }
    if (backed_up_comments)
        show_error_notice(i18n::format_message_current(
            *backed_up_comments ? "settings-config-comments-backed-up" : "settings-config-backed-up",
            i18n::MessageArgs().set("path", platform::utf8_lossy(settings_backup_path(path).native()))));
    settings_baseline = written;
    // The file kept values the window did not have (a hand edit, another
    // process's change): the window takes them.
    if (!settings_equal(written, settings)) apply_changed_settings(written, settings_baseline);
}

} // namespace zand::app
