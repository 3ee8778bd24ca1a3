/*
 * Decides whether a repository's own settings and hooks need the user's consent before git may act
 * on them. A configuration listing is split into records, the risky ones and the executable hooks
 * become report entries, and the same data is folded into one fingerprint. The cache keeps the
 * latest report and the trusted fingerprint for each folder behind one mutex. Trust holds for a
 * fingerprint, not for a folder, so a new report with another fingerprint is untrusted again.
 * git_trust_to_ask builds on git_untrusted_settings, which inspects the repository only when no
 * report is cached.
 */
#include "zand-git/trust.h"

#include "zand-git/files.h"
#include "zand-git/repository.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/ascii.h"
#include "zand-platform/hash.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace zand::git {

using platform::path_join;

// Returns null when nothing is cached. The shared pointer is copied under the lock, so a caller
// keeps its report even if another thread replaces it.
std::shared_ptr<const GitTrustReport> GitTrustCache::report(std::string_view folder) const {
    std::string key = git_path_key(folder);
    std::lock_guard lock(m_mutex);
    auto it = m_reports.find(key);
    return it == m_reports.end() ? nullptr : it->second;
}

// Replaces the folder's report and leaves the trusted fingerprint alone. The two are compared only
// when someone asks.
void GitTrustCache::store_report(std::string_view folder, std::shared_ptr<const GitTrustReport> report) {
    std::string key = git_path_key(folder);
    std::lock_guard lock(m_mutex);
    m_reports[std::move(key)] = std::move(report);
}

// One fingerprint is kept for each folder, so trusting a new one drops the old.
void GitTrustCache::set_trusted(std::string_view folder, uint64_t fingerprint) {
    std::string key = git_path_key(folder);
    std::lock_guard lock(m_mutex);
    m_trusted[std::move(key)] = fingerprint;
}

// An empty result means the folder was never trusted in this cache, which differs from being
// trusted with the fingerprint 0.
std::optional<uint64_t> GitTrustCache::trusted(std::string_view folder) const {
    std::string key = git_path_key(folder);
    std::lock_guard lock(m_mutex);
    auto it = m_trusted.find(key);
    if (it == m_trusted.end()) return std::nullopt;
    return it->second;
}

// The star takes everything between the first part and the last dot. For "filter.*.clean" the key
// "filter.a.b.clean" leaves the rest "a.b.clean", whose last part is "clean", so it matches.
// "filter..clean" matches with an empty subsection, but "filter.clean" does not, as its rest has
// no dot.
bool risky_key_matches(std::string_view pattern, std::string_view key) {
    size_t star = pattern.find(".*.");
    if (star == std::string_view::npos) return key == pattern;
    std::string_view prefix = pattern.substr(0, star), suffix = pattern.substr(star + 3);
    // The size test has to come before the index: a key equal to the prefix has no character at
    // that place.
    if (!key.starts_with(prefix) || key.size() <= prefix.size() || key[prefix.size()] != '.') return false;
    std::string_view rest = key.substr(prefix.size() + 1);
    size_t last_dot = rest.rfind('.');
    return last_dot != std::string_view::npos && rest.substr(last_dot + 1) == suffix;
}

// The view returned points into the constant table, not into the key, so it outlives the key.
std::optional<std::string_view> risky_key_pattern(std::string_view key) {
    for (std::string_view pattern : RISKY_GIT_CONFIG_KEYS)
        if (risky_key_matches(pattern, key)) return pattern;
    return std::nullopt;
}

namespace {

// Values of core.fsmonitor that only switch git's own monitor on or off.
bool is_plain_fsmonitor_value(std::string_view value) {
    // A key listed without a value arrives here as empty too. Other text than these words names a
    // program for git to run.
    if (value.empty()) return true;
    for (std::string_view word : {"0", "1", "no", "on", "yes", "off", "true", "false"})
        if (platform::equals_ignoring_ascii_case(value, word)) return true;
    return false;
}

// Both views point into the listing, which must outlive the records. An entry is the key, a
// newline and the value.
struct ConfigRecord {
    std::string_view scope;
    std::string_view entry;
};

// The listing's records: a scope, NUL, an entry, NUL (the last NUL may be
// missing); a scope without an entry ends it.
std::vector<ConfigRecord> config_records(std::string_view listing) {
    std::vector<ConfigRecord> records;
    size_t pos = 0;
    while (pos < listing.size()) {
        size_t scope_end = listing.find('\0', pos);
        if (scope_end == std::string_view::npos) break;
        size_t entry_end = listing.find('\0', scope_end + 1);
        // Without a closing NUL the entry runs to the end. pos then becomes size + 1, which ends
        // the loop as well.
        if (entry_end == std::string_view::npos) entry_end = listing.size();
        records.push_back({listing.substr(pos, scope_end - pos), listing.substr(scope_end + 1, entry_end - scope_end - 1)});
        pos = entry_end + 1;
    }
    return records;
}

// The name is made valid UTF-8 for display, sorting and hashing; the path keeps the raw bytes, so
// the file can still be opened.
struct HookFile {
    std::string name;
    std::string path;
};

// The executable regular files of a folder (links followed), other than
// "*.sample", sorted by name.
std::vector<HookFile> list_hooks(const std::string& folder) {
    std::vector<HookFile> hooks;
    // The pointer closes the folder on every way out. A folder that cannot be opened counts as one
    // without hooks.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return hooks;
    while (struct dirent* entry = ::readdir(dir.get())) {
        std::string_view raw = entry->d_name;
        if (raw == "." || raw == "..") continue;
        std::string path = path_join(folder, raw);
        struct stat st;
        // One execute bit of the three is enough. A dangling link fails stat and is left out.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) continue;
        std::string name = platform::utf8_lossy(raw);
        if (name.ends_with(".sample")) continue;
        hooks.push_back({std::move(name), std::move(path)});
    }
    // readdir gives no fixed order, and the fingerprint depends on order. Without the sort,
    // unchanged hooks could hash differently.
    std::sort(hooks.begin(), hooks.end(), [](const HookFile& a, const HookFile& b) { return a.name < b.name; });
    return hooks;
}

// The single entry keeps the report from passing as harmless, so a configuration that cannot be
// read counts as a finding.
std::shared_ptr<const GitTrustReport> unreadable_config_report() {
    auto report = std::make_shared<GitTrustReport>();
    report->entries.push_back(std::string(ZAND_CACHED_MESSAGE("git-trust-config-unreadable")));
    return report;
}

std::optional<std::string> own_home() {
    const char* home = std::getenv("HOME");
    if (!home) return std::nullopt;
    return std::string(home);
}

} // namespace

GitTrustReport git_trust_report_from_listing(std::string_view listing, std::string_view folder,
                                             const std::optional<std::string>& default_hooks_dir,
                                             const std::optional<std::string>& home) {
    GitTrustReport report;
    uint64_t fingerprint = platform::FNV64_OFFSET;
    std::vector<ConfigRecord> records = config_records(listing);
    for (const ConfigRecord& record : records) {
        // Other scopes belong to the user, the system or the command line. The core.fsmonitor
        // override that the inspection itself passes is listed with the command scope and drops
        // out here.
        if (record.scope != "local" && record.scope != "worktree") continue;
        std::string entry = platform::utf8_lossy(record.entry);
        // Only the first newline separates key and value; later ones belong to the value. Without
        // one, the whole entry is the key.
        size_t newline = entry.find('\n');
        std::string_view key = std::string_view(entry).substr(0, newline);
        std::string_view value =
            newline == std::string::npos ? std::string_view() : std::string_view(entry).substr(newline + 1);
        auto pattern = risky_key_pattern(key);
        if (!pattern) continue;
        if (*pattern == "core.fsmonitor" && is_plain_fsmonitor_value(value)) continue;
        if (key.starts_with("filter.")) {
            size_t last_dot = key.rfind('.');
            // For "filter.tidy.clean" the last dot is at 11, so the name is the 4 characters from
            // 7, "tidy". A key with its only dot at 6 has no name, and the subtraction would wrap
            // around.
            if (last_dot > 6) {
                std::string name(key.substr(7, last_dot - 7));
                if (std::find(report.filter_names.begin(), report.filter_names.end(), name) ==
                    report.filter_names.end())
                    report.filter_names.push_back(std::move(name));
            }
        }
        report.entries.push_back(std::string(key) + " = " + std::string(value));
        fingerprint = platform::fnv1a64(entry, fingerprint);
        // The NUL marks where an entry ends, so "ab" then "c" hashes differently from "a" then
        // "bc". The length is given because a bare literal would make an empty view.
        fingerprint = platform::fnv1a64(std::string_view("\0", 1), fingerprint);
    }

    // The hooks folder: the last core.hookspath of any scope, else the default.
    std::string_view hooks_value, hooks_scope;
    // All scopes count here, since git lists them from lowest to highest precedence and the last
    // value is the one in force. An empty last value leads to the default folder.
    for (const ConfigRecord& record : records) {
        if (record.entry.starts_with("core.hookspath\n")) {
            hooks_value = record.entry.substr(15);
            hooks_scope = record.scope;
        }
    }
    std::optional<std::string> hooks_dir;
    std::string label = "hooks";
    if (hooks_value.empty()) {
        hooks_dir = default_hooks_dir;
    } else {
        std::string value = platform::utf8_lossy(hooks_value);
        // The scope decides about outside folders: "/opt/hooks" from the user's settings is not
        // listed, but from the repository's own it is. A relative path is listed whatever its
        // scope, as it leads into the repository.
        bool from_repository = hooks_scope == "local" || hooks_scope == "worktree";
        std::string path;
        bool outside = false;
        if (value.starts_with("~/") && home) {
            path = path_join(*home, std::string_view(value).substr(2));
            outside = true;
        } else if (value.front() == '/') {
            path = value;
            outside = true;
        } else {
            path = path_join(folder, value);
        }
        // A hooks folder the user set up outside the repository is theirs.
        if (from_repository || !outside) hooks_dir = std::move(path);
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        // A label of "/" becomes empty, because the slash added before the hook's name would
        // otherwise be doubled.
        if (value == "/") value.clear();
        label = std::move(value);
    }
    if (hooks_dir) {
        for (const HookFile& hook : list_hooks(*hooks_dir)) {
            // Name and file both go into the fingerprint, so renaming a hook affects it just as
            // editing one does.
            fingerprint = platform::fnv1a64(hook.name, fingerprint);
            fingerprint = platform::fnv1a64(std::string_view("\0", 1), fingerprint);
            fingerprint = hash_regular_file(hook.path, fingerprint);
            fingerprint = platform::fnv1a64(std::string_view("\0", 1), fingerprint);
            report.entries.push_back(label + "/" + hook.name);
        }
    }
    report.fingerprint = fingerprint;
    return report;
}

GitResult<std::shared_ptr<const GitTrustReport>> inspect_repository_config(const GitContext& context,
                                                                            std::string_view folder) {
    platform::ProcessCommand command = git_base_command(context);
    // The scope option and "-z" give the pairs of NUL-ended fields that config_records splits.
    command.args = {"-C", std::string(folder), "-c", "core.fsmonitor=false", "config", "--list", "--show-scope", "-z"};
    auto listing = git_run_capture(std::move(command), GIT_LOOKUP_TIMEOUT, std::make_shared<platform::ProcessCancel>());
    // Nothing is stored on failure, so the next question runs the inspection again.
    if (!listing) return std::unexpected(std::move(listing).error());
    std::optional<std::string> default_hooks;
    // Hooks live in the common folder that linked worktrees share, not in the folder of a single
    // worktree.
    if (auto common = git_common_dir(folder)) default_hooks = path_join(*common, "hooks");
    auto report = std::make_shared<const GitTrustReport>(
        git_trust_report_from_listing(*listing, folder, default_hooks, own_home()));
    context.trust->store_report(folder, report);
    return report;
}

std::shared_ptr<const GitTrustReport> git_untrusted_settings(const GitContext& context, std::string_view folder) {
    std::shared_ptr<const GitTrustReport> report = context.trust->report(folder);
    if (!report) {
        auto inspected = inspect_repository_config(context, folder);
        report = inspected ? std::move(*inspected) : unreadable_config_report();
    }
    // An empty optional equals no number, so a folder never trusted goes on to the check for
    // findings, even with the fingerprint 0.
    if (context.trust->trusted(folder) == report->fingerprint) return nullptr;
    return report->entries.empty() ? nullptr : report;
}

std::shared_ptr<const GitTrustReport> git_trust_to_ask(const GitContext& context, std::string_view root,
                                                       const config::AppState& state,
                                                       std::span<const uint64_t> asked) {
    auto report = git_untrusted_settings(context, root);
    if (!report) return nullptr;
    // A match in the saved state is copied into the cache, so that later calls of
    // git_untrusted_settings, which do not see that state, also find the folder trusted.
    if (state.trusted_fingerprint(std::filesystem::path(std::string(root))) == report->fingerprint) {
        context.trust->set_trusted(root, report->fingerprint);
        return nullptr;
    }
    // The list holds fingerprints, not folders: a report that changes is asked about again, while
    // an equal one from another folder is not.
    if (std::find(asked.begin(), asked.end(), report->fingerprint) != asked.end()) return nullptr;
    return report;
}

} // namespace zand::git
