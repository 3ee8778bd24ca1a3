// The state file's JSON form: a tolerant reader that drops what it cannot use
// member by member, and a writer with one exact output.

#include "zand-config/app_state.h"
#include "zand-config/atomic_file.h"
#include "zand-config/json.h"
#include "zand-config/whole_file.h"

#include "zand-platform/ascii.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <fmt/format.h>

namespace zand::config {

namespace fs = std::filesystem;

namespace {

// A double holds 2^64 exactly but not UINT64_MAX, so range tests compare against this bound with
// >=.
constexpr double TWO_POW_64 = 18446744073709551616.0;

// NaN fails because it never equals itself; an infinity passes, so callers that cast need a range
// test as well.
bool is_whole(double v) {
    return std::trunc(v) == v;
}

// A whole number, a negative one counting as 0 and one beyond the range as the largest.
uint64_t saturate_u64(double v) {
    // Converting a double outside the target range is undefined, so both ends are settled before
    // the cast. NaN would slip through both tests; callers exclude it first with is_whole or
    // isfinite.
    if (v <= 0) return 0;
    if (v >= TWO_POW_64) return UINT64_MAX;
    return uint64_t(v);
}

// Accepts null so that the result of a member lookup can be passed straight in. The pointer refers
// into the JSON tree and is valid only as long as that tree is.
const std::string* non_empty_string(const JsonValue* v) {
    if (!v || !v->is_string() || v->as_string().empty()) return nullptr;
    return &v->as_string();
}

// The non-empty strings of an array, a path equal to one taken already
// dropped, at most `limit`.
std::vector<fs::path> read_folder_list(const JsonValue* v, size_t limit) {
    std::vector<fs::path> out;
    if (!v || !v->is_array()) return out;
    for (const JsonValue& item : v->as_array()) {
        // The limit counts folders kept, so unusable or repeated elements take up no room.
        if (out.size() >= limit) break;
        const std::string* s = non_empty_string(&item);
        if (!s) continue;
        fs::path p(*s);
        bool seen = false;
        // Spellings are compared by component, so "/a/" after "/a" is dropped and the first
        // spelling stays.
        for (const fs::path& q : out)
            seen = seen || paths_equal(p, q);
        if (!seen) out.push_back(std::move(p));
    }
    return out;
}

// An optional "+" and one or more hex digits of either case that fit in 64 bits.
std::optional<uint64_t> parse_fingerprint(const JsonValue* v) {
    // A missing value and an unreadable one both give nullopt; a caller that must tell them apart
    // checks for the member first.
    if (!v || !v->is_string()) return std::nullopt;
    std::string_view s = v->as_string();
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Tested after the sign is removed, so a lone "+" is refused along with the empty string.
    if (s.empty()) return std::nullopt;
    uint64_t n = 0;
    for (char c : s) {
        int d = platform::hex_value(c);
        if (d < 0) return std::nullopt;
        // The shift needs the top four bits free. Leading zeros are therefore harmless at any
        // length, but "1" followed by sixteen zeros is refused at its last digit.
        if (n >> 60) return std::nullopt; // another digit would overflow
        // Each digit adds four bits at the low end: "1f" gives 1, then 1 * 16 + 15 = 31.
        n = (n << 4) | uint64_t(d);
    }
    return n;
}

// Written as text because JSON numbers are read here as doubles, which are exact for whole numbers
// only up to 2^53. The padding gives a fixed sixteen digits, 31 becoming "000000000000001f", which
// parse_fingerprint reads back.
std::string fingerprint_text(uint64_t v) {
    return fmt::format("{:016x}", v);
}

float read_extent(const JsonValue* v) {
    if (!v || !v->is_number()) return 0;
    double d = v->as_number();
    // Negative and non-finite sizes fall back to 0, the same value as a missing member.
    if (!std::isfinite(d) || d < 0) return 0;
    // The comparison is made as a double, before the cast, because a finite double beyond the
    // float range cannot be converted with a defined result.
    return d > FLT_MAX ? INFINITY : float(d);
}

std::optional<TerminalSessionRecord> read_terminal(const JsonValue* v) {
    if (!v || !v->is_object() || v->as_object().empty()) return std::nullopt;
    const JsonValue* tabs = v->find("tabs");
    if (!tabs || !tabs->is_array()) return std::nullopt;
    TerminalSessionRecord t;
    for (const JsonValue& tab : tabs->as_array())
        if (tab.is_string()) t.tabs.emplace_back(tab.as_string());
    // Guarantees at least one tab, which the record requires and which keeps tabs.size() - 1 below
    // from wrapping around.
    if (t.tabs.empty()) return std::nullopt;
    if (const JsonValue* names = v->find("names"); names && names->is_array()) {
        // A name that is not a string becomes an empty one instead of being skipped, so the names
        // after it keep their positions.
        for (const JsonValue& name : names->as_array())
            t.names.push_back(name.is_string() ? name.as_string() : "");
    }
    if (const JsonValue* active = v->find("active"); active && active->is_number()) {
        // A fraction is cut off and a large index is clamped to the last tab: with three tabs, 1.9
        // gives 1 and 7 gives 2. A negative or non-finite number leaves the default 0.
        double d = active->as_number();
        if (std::isfinite(d) && d >= 0)
            t.active = std::min<uint64_t>(saturate_u64(std::trunc(d)), t.tabs.size() - 1);
    }
    if (const JsonValue* open = v->find("open"); open && open->is_bool()) t.open = open->as_bool();
    t.height = read_extent(v->find("height"));
    t.width = read_extent(v->find("width"));
    return t;
}

std::optional<SessionRecord> read_session(const JsonValue& v) {
    // The folder is the one member a session cannot do without; trouble in the others costs only
    // the part concerned.
    const std::string* folder = non_empty_string(v.find("folder"));
    if (!folder) return std::nullopt;
    SessionRecord s;
    s.folder = *folder;
    if (const JsonValue* files = v.find("files"); files && files->is_array()) {
        for (const JsonValue& f : files->as_array()) {
            // A plain string is a file's path and an element with an "untitled" name is a backup;
            // an element that is neither is skipped.
            if (const std::string* path = non_empty_string(&f))
                s.files.push_back(SessionFileEntry::file(*path));
            else if (const std::string* name = non_empty_string(f.find("untitled")))
                s.files.push_back(SessionFileEntry::untitled_entry(*name));
        }
    }
    if (const JsonValue* active = v.find("active"); active && active->is_number()) {
        double d = active->as_number();
        // Stricter than the terminal's index: it is dropped, not clamped. With three files, 2 is
        // kept, while 3 and 1.5 leave no active tab. The upper bound also keeps the cast in range.
        if (d >= 0 && is_whole(d) && d < double(s.files.size())) s.active = uint64_t(d);
    }
    if (const JsonValue* bookmarks = v.find("bookmarks"); bookmarks && bookmarks->is_object()) {
        for (const auto& [file, lines] : bookmarks->as_object()) {
            if (!lines.is_array()) continue;
            SessionBookmarks b{fs::path(file), {}};
            for (const JsonValue& line : lines.as_array()) {
                // Bad line numbers are dropped singly, and very large ones saturate.
                if (line.is_number() && line.as_number() >= 0 && is_whole(line.as_number()))
                    b.lines.push_back(saturate_u64(line.as_number()));
            }
            // A file left without a usable line gets no bookmark entry.
            if (!b.lines.empty()) s.bookmarks.push_back(std::move(b));
        }
    }
    s.terminal = read_terminal(v.find("terminal"));
    return s;
}

// Callers write recordable paths only (path_is_recordable): valid UTF-8.
const std::string& path_text(const fs::path& p) {
    return p.native();
}

JsonValue path_value(const fs::path& p) {
    return JsonValue(path_text(p));
}

JsonValue folder_list_value(const std::vector<fs::path>& list) {
    JsonValue a = JsonValue::array();
    for (const fs::path& p : list)
        a.push(path_value(p));
    return a;
}

JsonValue terminal_value(const TerminalSessionRecord& t) {
    JsonValue o = JsonValue::object();
    o.set("tabs", folder_list_value(t.tabs));
    // Names are left out when all are empty. Otherwise every one is written, empty ones too,
    // because a name belongs to its tab by position.
    bool any_name =
        std::any_of(t.names.begin(), t.names.end(), [](const std::string& n) { return !n.empty(); });
    if (any_name) {
        JsonValue names = JsonValue::array();
        for (const std::string& n : t.names)
            names.push(JsonValue(n));
        o.set("names", std::move(names));
    }
    o.set("active", JsonValue(t.active));
    o.set("open", JsonValue(t.open));
    o.set("height", JsonValue(double(t.height)));
    o.set("width", JsonValue(double(t.width)));
    return o;
}

JsonValue session_value(const SessionRecord& s) {
    JsonValue o = JsonValue::object();
    o.set("folder", path_value(s.folder));
    JsonValue files = JsonValue::array();
    for (const SessionFileEntry& f : s.files) {
        // These are the two shapes read_session tells apart: a string for a file, an object for an
        // untitled document.
        if (f.kind == SessionFileEntry::Kind::File) {
            files.push(path_value(f.path));
        } else {
            JsonValue untitled = JsonValue::object();
            untitled.set("untitled", JsonValue(f.untitled));
            files.push(std::move(untitled));
        }
    }
    o.set("files", std::move(files));
    // An absent member already reads back as no active tab, so none is written. The same holds for
    // bookmarks and the terminal.
    if (s.active) o.set("active", JsonValue(*s.active));
    if (!s.bookmarks.empty()) {
        JsonValue bookmarks = JsonValue::object();
        for (const SessionBookmarks& b : s.bookmarks) {
            JsonValue lines = JsonValue::array();
            for (uint64_t line : b.lines)
                lines.push(JsonValue(line));
            bookmarks.set(path_text(b.file), std::move(lines));
        }
        o.set("bookmarks", std::move(bookmarks));
    }
    if (s.terminal) o.set("terminal", terminal_value(*s.terminal));
    return o;
}

// The state of a file's text; none when the text is damaged (not UTF-8, not
// strict JSON, or not an object).
std::optional<AppState> parse_object(std::string_view text) {
    // The encoding is checked on the whole text before parsing, so a single bad byte makes the
    // entire file count as damaged.
    if (!platform::utf8_is_valid(text)) return std::nullopt;
    auto parsed = json_parse_strict(text);
    // Well-formed JSON of another type, such as an array, is damaged too.
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const JsonValue& root = *parsed;
    AppState state;

    state.recent = read_folder_list(root.find("recent"), STATE_RECENT_LIMIT);

    if (const JsonValue* badges = root.find("badges"); badges && badges->is_object()) {
        for (const auto& [folder, badge] : badges->as_object()) {
            // A negative badge becomes 0, and one past the last colour is stored as it is;
            // assign_badges below discards it.
            if (badge.is_number() && is_whole(badge.as_number()))
                state.badges.push_back({fs::path(folder), saturate_u64(badge.as_number())});
        }
    }

    if (const JsonValue* choices = root.find("toolChoices"); choices && choices->is_array()) {
        for (const JsonValue& c : choices->as_array()) {
            // The list is in order of recency, so stopping at the limit keeps the newest usable
            // choices. Repeated folders are not filtered here: tool_choice returns the first
            // match, so the earlier element wins.
            if (state.toolChoices.size() >= STATE_TOOL_CHOICE_LIMIT) break;
            const std::string* folder = non_empty_string(c.find("folder"));
            const JsonValue* run = c.find("run");
            // A choice without a clear yes or no is dropped rather than given a default.
            if (!folder || !run || !run->is_bool()) continue;
            ToolChoice choice{fs::path(*folder), run->as_bool(), std::nullopt};
            // A fingerprint that cannot be read would let an approval outlive
            // the commands it was given for: such an element is dropped.
            if (const JsonValue* fp = c.find("fingerprint")) {
                choice.fingerprint = parse_fingerprint(fp);
                // A missing fingerprint is accepted and stays nullopt; only one that is present
                // but unreadable drops the element.
                if (!choice.fingerprint) continue;
            }
            state.toolChoices.push_back(std::move(choice));
        }
    }

    if (const JsonValue* repos = root.find("trustedRepos"); repos && repos->is_array()) {
        for (const JsonValue& r : repos->as_array()) {
            if (state.trustedRepos.size() >= STATE_TRUSTED_REPO_LIMIT) break;
            const std::string* folder = non_empty_string(r.find("folder"));
            auto fingerprint = parse_fingerprint(r.find("fingerprint"));
            // Trust is meaningless without what it was given for, so here a missing fingerprint
            // drops the element as well.
            if (folder && fingerprint) state.trustedRepos.push_back({fs::path(*folder), *fingerprint});
        }
    }

    // Needs `recent` and `badges` both read already. Afterwards there is one badge per recent
    // folder, and entries for other folders are gone.
    state.assign_badges();

    if (const JsonValue* sessions = root.find("sessions"); sessions && sessions->is_array()) {
        for (const JsonValue& item : sessions->as_array()) {
            if (state.sessions.size() >= STATE_SESSION_LIMIT) break;
            auto session = read_session(item);
            // Unusable sessions are skipped before the count grows, so they use none of the limit.
            if (!session) continue;
            bool seen = false;
            for (const SessionRecord& s : state.sessions)
                seen = seen || paths_equal(s.folder, session->folder);
            // The first session for a folder wins, which is the most recent one in file order.
            if (!seen) state.sessions.push_back(std::move(*session));
        }
    }

    if (const std::string* last = non_empty_string(root.find("last"))) state.last = fs::path(*last);
    if (const JsonValue* tree = root.find("commitTree"); tree && tree->is_bool())
        state.commitTree = tree->as_bool();
    if (const JsonValue* mode = root.find("previewMode"); mode && mode->is_string()) {
        // Any other text leaves the mode unset, which stands for the source view.
        if (mode->as_string() == "split" || mode->as_string() == "preview")
            state.previewMode = mode->as_string();
    }
    state.otherWindows = read_folder_list(root.find("otherWindows"), STATE_OTHER_WINDOWS_LIMIT);

    // The older single-session form counts only when "sessions" gave none.
    if (state.sessions.empty()) {
        if (const JsonValue* legacy = root.find("session")) {
            if (auto session = read_session(*legacy)) {
                // Overrides a `last` read above. The folder is copied before the next line moves
                // the session away.
                state.last = session->folder;
                state.sessions.push_back(std::move(*session));
            }
        }
    }
    return state;
}

// The file's text of a state that holds recordable paths only.
std::string serialize_state(const AppState& state) {
    // Members at their default are left out, except that "badges", "recent" and "sessions" are
    // written even when empty.
    JsonValue root = JsonValue::object();
    JsonValue badge_object = JsonValue::object();
    for (const FolderBadge& b : state.badges)
        badge_object.set(path_text(b.folder), JsonValue(b.badge));
    root.set("badges", std::move(badge_object));
    if (state.commitTree) root.set("commitTree", JsonValue(true));
    if (state.last) root.set("last", path_value(*state.last));
    if (!state.otherWindows.empty()) root.set("otherWindows", folder_list_value(state.otherWindows));
    if (state.previewMode) root.set("previewMode", JsonValue(*state.previewMode));
    root.set("recent", folder_list_value(state.recent));
    JsonValue session_list = JsonValue::array();
    for (const SessionRecord& s : state.sessions)
        session_list.push(session_value(s));
    root.set("sessions", std::move(session_list));
    if (!state.toolChoices.empty()) {
        JsonValue list = JsonValue::array();
        for (const ToolChoice& c : state.toolChoices) {
            JsonValue o = JsonValue::object();
            o.set("folder", path_value(c.folder));
            o.set("run", JsonValue(c.run));
            // The member must be absent, not empty, when there is no fingerprint: parse_object
            // drops a choice whose fingerprint it cannot read.
            if (c.fingerprint) o.set("fingerprint", JsonValue(fingerprint_text(*c.fingerprint)));
            list.push(std::move(o));
        }
        root.set("toolChoices", std::move(list));
    }
    if (!state.trustedRepos.empty()) {
        JsonValue list = JsonValue::array();
        for (const TrustedRepo& r : state.trustedRepos) {
            JsonValue o = JsonValue::object();
            o.set("folder", path_value(r.folder));
            o.set("fingerprint", JsonValue(fingerprint_text(r.fingerprint)));
            list.push(std::move(o));
        }
        root.set("trustedRepos", std::move(list));
    }
    std::string out;
    root.write_pretty(out, 0);
    out += '\n';
    return out;
}

} // namespace

// Damaged text and a sound but empty object give the same result here; load keeps them apart
// through `found`.
AppState AppState::parse(std::string_view text) {
    return parse_object(text).value_or(AppState{});
}

ErrorOr<AppState::Loaded> AppState::load(const fs::path& path) {
    auto text = read_whole_file(path);
    if (!text) {
        // Only ENOENT counts as a missing file; any other failure goes to the caller as an error.
        if (text.error().code() == ENOENT) return Loaded{AppState{}, Found::Missing};
        return std::unexpected(std::move(text).error());
    }
    if (auto state = parse_object(*text)) return Loaded{std::move(*state), Found::Sound};
    // Damage is reported as a successful load with an empty state, so a caller about to replace
    // the file must look at `found`.
    return Loaded{AppState{}, Found::Damaged};
}

AppState AppState::read(const fs::path& path) {
    auto loaded = load(path);
    // Both the error and `found` are lost here, which is why the result suits only readers that
    // write nothing back.
    return loaded ? std::move(loaded->state) : AppState{};
}

std::string AppState::serialize() const {
    // Paths are written as they are: what cannot be is left out, not mangled.
    AppState kept = *this;
    // The filter runs on a copy, so this window's state in memory keeps the paths that the file
    // leaves out.
    kept.drop_unrecordable_paths();
    return serialize_state(kept);
}

ErrorOr<void> AppState::write(const fs::path& path) const {
    // The full text is built before the file's replacement begins.
    return write_file_atomically(path, serialize());
}

} // namespace zand::config
