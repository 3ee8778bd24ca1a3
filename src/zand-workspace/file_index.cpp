/*
 * Keeps a sorted list of the files and folders below a root, packed into joined text with offsets
 * instead of a string per path. scan_files builds it breadth first, and update_file_index merges a
 * batch of changes into an old index. FileIndexState drives this: refresh_file_index_entry starts
 * or queues work, start_file_scan runs it on a background job, and take_file_scan_result swaps in
 * the outcome and starts what was queued. Files are in caseless order and folders in byte order,
 * and the binary searches rely on that.
 */
#include "zand-workspace/file_index.h"

#include "zand-platform/background_pool.h"
#include "zand-platform/path_components.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/workspace_ignore.h"

#include <algorithm>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace zand::workspace {

// Counts capacity rather than size, so reserved but unused space is included. sizeof does not
// evaluate entries[0], so an empty index is no problem.
size_t FileIndex::memory_bytes() const {
    return text.capacity() + entries.capacity() * sizeof(entries[0]) +
           name_starts.capacity() * sizeof(uint32_t) + dir_text.capacity() +
           dir_entries.capacity() * sizeof(dir_entries[0]);
}

namespace {

unsigned char fold_ascii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

std::strong_ordering raw_order(std::string_view a, std::string_view b) {
    int c = a.compare(b);
    return c < 0   ? std::strong_ordering::less
           : c > 0 ? std::strong_ordering::greater
                   : std::strong_ordering::equal;
}

} // namespace

// A total order: equal comes out only for identical bytes. ASCII is folded byte by byte without
// allocating; the slower Unicode lower-casing starts at the first non-ASCII byte in either path.
std::strong_ordering compare_paths_caseless(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Everything before i was ASCII in both paths, so both tails start on a character boundary
        // and can be lower-cased alone.
        if (x >= 0x80 || y >= 0x80) break;
        unsigned char fx = fold_ascii(x), fy = fold_ascii(y);
        if (fx != fy) return fx < fy ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (i < n) {
        // UTF-8 byte order is scalar order, so the lower-cased texts compare
        // as bytes.
        std::string la = platform::to_lower(a.substr(i)), lb = platform::to_lower(b.substr(i));
        std::strong_ordering c = raw_order(la, lb);
        if (c != 0) return c;
        // Paths that differ only in case are ordered by their raw bytes, so a search can tell them
        // apart.
        return raw_order(a, b);
    }
    // One folded path is a prefix of the other and the shorter goes first: "src" before "SRC/a".
    if (a.size() != b.size())
        return a.size() < b.size() ? std::strong_ordering::less : std::strong_ordering::greater;
    // Same length and same folded text: "README" sorts before "readme" because "R" is 0x52 and "r"
    // is 0x72.
    return raw_order(a, b);
}

bool compare_index_entries(const FileIndex& index, uint32_t a, uint32_t b) {
    return compare_paths_caseless(index.path(a), index.path(b)) < 0;
}

std::optional<std::pair<std::string_view, std::string_view>> index_entry_at(const FileIndex& index,
                                                                            uint32_t id) {
    // An id kept from an earlier index may be past the end of this one.
    if (id >= index.size()) return std::nullopt;
    std::string_view path = index.path(id);
    // The full path and the file name within it; both are views and must not outlive the index.
    return std::pair{path, path.substr(index.name_starts[id])};
}

// Brings a path into the form the index stores: "/src/./a.c" becomes "src/a.c". Gives nullopt when
// nothing is left, as for the root itself, or when a part is not UTF-8, since such names never
// make entries.
std::optional<std::string> index_path_text(std::string_view relative) {
    std::string out;
    bool ok = true;
    platform::for_each_path_component(relative, [&](std::string_view part) {
        if (part == "/" || part == ".") return;
        // The callback goes on with the remaining parts, so the failure is noted here and acted on
        // after the loop.
        if (!platform::utf8_is_valid(part)) ok = false;
        if (!out.empty()) out += '/';
        out += part;
    });
    if (!ok || out.empty()) return std::nullopt;
    return out;
}

// Gives found and the position; when not found, the position is where the path would be inserted.
// The match is exact although the order is caseless: "readme" does not find "README".
std::pair<bool, size_t> find_index_entry(const FileIndex& index, std::string_view path) {
    size_t lo = 0, hi = index.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        std::strong_ordering c = compare_paths_caseless(index.path(mid), path);
        if (c == 0) return {true, mid};
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return {false, lo};
}

// Folders are sorted by plain bytes, so the caseless search for files would go wrong on them.
bool find_index_dir(const FileIndex& index, std::string_view path) {
    size_t lo = 0, hi = index.dir_entries.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int c = index.dir(mid).compare(path);
        if (c == 0) return true;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return false;
}

namespace {

bool caseless_less(std::string_view a, std::string_view b) {
    return compare_paths_caseless(a, b) < 0;
}

// Copies the paths in the order given, so callers must pass files in caseless order and folders in
// byte order, without duplicates among the folders. It works on strings and on views alike.
template <class Paths>
FileIndex build_index(const Paths& files, const Paths& dirs, bool truncated, uint32_t depth) {
    FileIndex index;
    index.truncated = truncated;
    index.complete_depth = depth;
    size_t bytes = 0;
    for (const auto& f : files)
        bytes += std::string_view(f).size();
    // Summing the lengths first lets the text be allocated once.
    index.text.reserve(bytes);
    index.entries.reserve(files.size());
    index.name_starts.reserve(files.size());
    for (const auto& f : files) {
        std::string_view path(f);
        uint32_t start = uint32_t(index.text.size());
        index.text.append(path);
        // Start and end offsets into the joined text: "a" and "bc" give (0, 1) and (1, 3).
        index.entries.emplace_back(start, uint32_t(index.text.size()));
        size_t slash = path.rfind('/');
        // Counted from the start of the path, not of the joined text: 4 for "src/a.c", 0 for a
        // name without a slash.
        index.name_starts.push_back(slash == std::string_view::npos ? 0 : uint32_t(slash + 1));
    }
    size_t dir_bytes = 0;
    for (const auto& d : dirs)
        dir_bytes += std::string_view(d).size();
    index.dir_text.reserve(dir_bytes);
    index.dir_entries.reserve(dirs.size());
    for (const auto& d : dirs) {
        uint32_t start = uint32_t(index.dir_text.size());
        index.dir_text.append(std::string_view(d));
        index.dir_entries.emplace_back(start, uint32_t(index.dir_text.size()));
    }
    return index;
}

size_t component_count(std::string_view relative) {
    // The root is the empty path and counts 0; "src" counts 1 and "src/lib" 2.
    return relative.empty() ? 0 : size_t(std::count(relative.begin(), relative.end(), '/')) + 1;
}

// Names that are not UTF-8 never make entries, nor does what is below them.
WalkOptions index_walk_options(uint32_t max_depth = 0) {
    WalkOptions options;
    options.skip_invalid_names = true;
    options.max_depth = max_depth;
    return options;
}

} // namespace

// Sorting before the cut keeps the files that come first in index order, whatever order the walk
// gave. The limit applies to files only.
FileIndex build_file_index(std::vector<std::string> files, std::vector<std::string> dirs, bool truncated,
                           uint32_t complete_depth, size_t limit) {
    std::sort(files.begin(), files.end(), caseless_less);
    if (files.size() > limit) files.resize(limit);
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    return build_index(files, dirs, truncated, complete_depth);
}

// Goes level by level, so that when the limit is hit the index is complete down to a known depth
// instead of holding a random part of the tree. A cancelled scan returns an empty index, which the
// caller must tell from a real one by the flag.
FileIndex scan_files(const std::string& root, const std::atomic<bool>& cancel, size_t limit) {
    std::vector<std::string> files, dirs;
    // The empty string is the root's relative path, so the first level reads the root itself.
    std::vector<std::string> current{""}, next;
    bool truncated = false;
    uint32_t depth = 0;
    std::optional<IgnoreStack> stack(std::in_place, root);
    size_t folders = 0;
    for (uint32_t level = 1;; ++level) {
        const size_t level_start = files.size();
        next.clear();
        for (const std::string& dir : current) {
            if (cancel.load(std::memory_order_relaxed)) return {};
            // The cache of folder rules is bounded in very large scans.
            if (++folders % FILE_SCAN_STACK_REBUILD == 0) stack.emplace(root);
            DirectoryWalker(*stack, index_walk_options()).read_children(dir, [&](const WalkEntry& entry) {
                (entry.kind == WalkKind::File ? files : next).emplace_back(entry.relative);
                return WalkStep::Continue;
            });
            if (level >= 2 && files.size() > limit) {
                // A level that does not fit is dropped whole. With limit 100, 80 files on levels 1
                // and 2 and a third level that brings the count to 101, the list goes back to 80
                // and the depth is 2.
                files.resize(level_start);
                truncated = true;
                depth = level - 1;
                break;
            }
        }
        if (truncated) break;
        // Folders are recorded once their whole level has been read. In a truncated index they are
        // therefore always shallower than complete_depth, a rule that Update::walk keeps.
        for (std::string& dir : current)
            if (!dir.empty()) dirs.push_back(std::move(dir));
        if (next.empty()) {
            depth = level;
            break;
        }
        // Hands the found folders to the next round; the old ones are cleared at its start.
        std::swap(current, next);
    }
    return build_file_index(std::move(files), std::move(dirs), truncated, depth, limit);
}

namespace {

// Collects what a batch changes without touching the old index: paths to drop and paths to add. It
// holds references, so root and old index must outlive it.
struct Update {
    const std::string& root;
    const FileIndex& old;
    IgnoreStack stack;
    // Paths whose old entries go, together with everything below them.
    std::unordered_set<std::string> replaced;
    std::vector<std::string> added_files;
    std::vector<std::string> added_dirs;
    // Names by parent folder, so many changes in one folder read it once.
    std::unordered_map<std::string, std::unordered_set<std::string>> listings;

    Update(const std::string& r, const FileIndex& o) : root(r), old(o), stack(r) {}

    // Reads the folder through the walker, so ignore rules apply: an absent name is either gone or
    // ignored, and the caller treats both alike.
    const std::unordered_set<std::string>& children(const std::string& parent) {
        auto it = listings.find(parent);
        if (it != listings.end()) return it->second;
        std::unordered_set<std::string> names;
        DirectoryWalker(stack, index_walk_options()).read_children(parent, [&](const WalkEntry& entry) {
            names.emplace(entry.name);
            return WalkStep::Continue;
        });
        // The reference stays valid while later calls add folders, since an unordered_map does not
        // move its elements.
        return listings.emplace(parent, std::move(names)).first->second;
    }

    // Adds the folder and what lies below it, but no deeper than a truncated index already
    // reaches.
    void walk(const std::string& folder) {
        const size_t d = component_count(folder);
        // The files in such a folder would lie below the depth the index is complete to.
        if (old.truncated && d >= old.complete_depth) return;
        added_dirs.push_back(folder);
        // The levels left: with complete_depth 3 and folder "src", 3 - 1 = 2. An index that is not
        // truncated passes 0 and is walked to the bottom.
        const uint32_t max_depth = old.truncated ? uint32_t(old.complete_depth - d) : 0;
        DirectoryWalker(stack, index_walk_options(max_depth)).walk(folder, [&](const WalkEntry& entry) {
            if (entry.kind == WalkKind::File)
                added_files.emplace_back(entry.relative);
            else if (!old.truncated || component_count(entry.relative) < old.complete_depth)
                added_dirs.emplace_back(entry.relative);
            return WalkStep::Continue;
        });
    }

    // Looks up the path and each of its parent folders: for "src/lib/a.c" also "src" and
    // "src/lib". Cutting at slashes keeps "src" from matching "src2/a.c".
    bool is_replaced(std::string_view path) const {
        if (replaced.empty()) return false;
        if (replaced.contains(std::string(path))) return true;
        for (size_t slash = path.find('/'); slash != std::string_view::npos;
             slash = path.find('/', slash + 1))
            if (replaced.contains(std::string(path.substr(0, slash)))) return true;
        return false;
    }
};

enum class EntryType : uint8_t { File, Folder, Other };

// lstat comes first so that a link can be told from its target. A path that vanished after its
// folder was read, or a dangling link, is Other.
EntryType type_of(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return EntryType::Other;
    if (S_ISLNK(st.st_mode)) {
        if (::stat(path.c_str(), &st) != 0) return EntryType::Other;
        // A link to a folder is never entered.
        return S_ISREG(st.st_mode) ? EntryType::File : EntryType::Other;
    }
    return S_ISREG(st.st_mode) ? EntryType::File : S_ISDIR(st.st_mode) ? EntryType::Folder : EntryType::Other;
}

} // namespace

// Nullopt means keep the old index, either because nothing changed or because the job was
// cancelled. Otherwise the old paths are merged with the additions, unless a root ignore file or
// the limit forces a full scan.
std::optional<FileIndex> update_file_index(const std::string& root, const FileIndex& old,
                                           const std::vector<std::string>& changed,
                                           const std::atomic<bool>& cancel, size_t limit) {
    Update up(root, old);
    for (const std::string& path : changed) {
        if (cancel.load(std::memory_order_relaxed)) return std::nullopt;
        if (!platform::path_starts_with(path, root) || platform::paths_equal(path, root)) continue;
        std::string_view rest = std::string_view(path).substr(root.size());
        std::optional<std::string> s = index_path_text(rest);
        if (!s) continue;
        size_t slash = s->rfind('/');
        std::string parent = slash == std::string::npos ? std::string() : s->substr(0, slash);
        std::string name = slash == std::string::npos ? *s : s->substr(slash + 1);
        // Only the old index is asked. A file inside a folder that this same batch adds is found
        // by that folder's walk.
        if (!parent.empty() && !find_index_dir(old, parent)) continue;
        if (name == ".gitignore" || name == ".ignore") {
            // An ignore file can change the fate of everything below its folder. At the root that
            // is the whole tree; elsewhere it is enough to drop and walk again the one folder.
            if (parent.empty()) return scan_files(root, cancel, limit);
            up.replaced.insert(parent);
            up.walk(parent);
            continue;
        }
        // What the old index held under this path; the switch below compares it with what is on
        // disk now.
        const bool f = find_index_entry(old, *s).first;
        const bool d = find_index_dir(old, *s);
        // Deleted or ignored now: an indexed path goes, and one never indexed needs nothing.
        if (!up.children(parent).contains(name)) {
            if (f || d) up.replaced.insert(*s);
            continue;
        }
        switch (type_of(platform::path_join(root, *s))) {
        case EntryType::File:
            // Known as a file and still one, so only its content changed and the index stays as it
            // is.
            if (f && !d) break;
            // A folder became a file: marking it replaced also drops the entries that were below
            // it.
            if (d) up.replaced.insert(*s);
            up.added_files.push_back(*s);
            break;
        case EntryType::Folder:
            if (d && !f) break;
            // A file became a folder: its old entry must go, or the path would stand in both
            // lists.
            if (f) up.replaced.insert(*s);
            up.walk(*s);
            break;
        case EntryType::Other:
            if (f || d) up.replaced.insert(*s);
            break;
        }
    }
    if (up.replaced.empty() && up.added_files.empty() && up.added_dirs.empty()) return std::nullopt;

    // Views into the old index and added_files; neither may change until build_index has copied
    // the text.
    std::vector<std::string_view> files;
    files.reserve(old.size() + up.added_files.size());
    std::sort(up.added_files.begin(), up.added_files.end(), caseless_less);
    size_t a = 0;
    // Moves over the added files that sort before the given path. A view with null data, as from
    // `{}`, takes all the rest.
    auto take_added = [&](std::string_view before) {
        while (a < up.added_files.size() &&
               (before.data() == nullptr || caseless_less(up.added_files[a], before)))
            files.push_back(up.added_files[a++]);
    };
    // Merges two sorted lists, so no full sort is needed: with old "a", "c" and added "b",
    // reaching "c" first takes "b".
    for (size_t id = 0; id < old.size(); ++id) {
        std::string_view p = old.path(id);
        if (up.is_replaced(p)) continue;
        take_added(p);
        files.push_back(p);
    }
    take_added({});
    // A file can be added twice, by its own change and by a walk over its folder. The copies are
    // neighbours here, so unique removes them.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    // The merge cannot tell which depth would fit, so a full scan works it out anew.
    if (files.size() > limit) return scan_files(root, cancel, limit);

    std::vector<std::string_view> dirs;
    for (size_t i = 0; i < old.dir_entries.size(); ++i)
        if (!up.is_replaced(old.dir(i))) dirs.push_back(old.dir(i));
    for (const std::string& dir : up.added_dirs)
        dirs.push_back(dir);
    // Added folders were appended out of order, and overlapping walks can repeat them.
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    return build_index(files, dirs, old.truncated, old.complete_depth);
}

// Without paths the whole tree is scanned; with paths the current index is updated. The job works
// on copies and shared pointers and never touches the state, so the state may move on while it
// runs.
void start_file_scan(FileIndexState& state, std::optional<std::vector<std::string>> paths) {
    if (!state.root) return;
    // Stops the previous job; its receiver is replaced below, so a late result cannot come
    // through.
    if (state.cancel_flag) state.cancel_flag->store(true);
    // Each job has its own flag, since resetting a shared one would revive the job just cancelled.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto [sender, receiver] = platform::make_channel<FileScanResult>();
    platform::submit_background_job([sender = std::move(sender), root = *state.root, paths = std::move(paths),
                                     cancel, old = state.index, notifier = state.notifier,
                                     limit = state.limit]() mutable {
        // Stays null when an update changes nothing. It is sent all the same, so that the receiver
        // learns the job has ended.
        FileScanResult result;
        if (!paths) {
            result = std::make_shared<const FileIndex>(scan_files(root, *cancel, limit));
        } else if (auto updated = update_file_index(root, *old, *paths, *cancel, limit)) {
            result = std::make_shared<const FileIndex>(std::move(*updated));
        }
        // A cancelled scan returns an empty index, which must not replace a good one.
        if (cancel->load()) return;
        // Notifies after the send, so whoever wakes up finds the result waiting, and not at all
        // when nobody receives it.
        if (sender.send(std::move(result)) && notifier) (*notifier)();
    });
    state.scan_receiver.emplace(std::move(receiver));
    state.cancel_flag = std::move(cancel);
}

// Starts work at once when no job is running, else saves it for take_file_scan_result. A set
// scan_receiver is what marks a running job.
void refresh_file_index_entry(FileIndexState& state, FileChangeBatch batch) {
    if (!state.root) return;
    if (batch.whole_folder) {
        // A full scan covers the queued paths too.
        state.pending_paths.clear();
        if (!state.scan_receiver) {
            state.rescan_requested = false;
            start_file_scan(state, std::nullopt);
        } else {
            state.rescan_requested = true;
        }
        return;
    }
    if (batch.paths.empty()) return;
    if (!state.scan_receiver) {
        start_file_scan(state, std::move(batch.paths));
        return;
    }
    // The scan already asked for will see these changes, so they need not be queued.
    if (state.rescan_requested) return;
    for (std::string& path : batch.paths)
        state.pending_paths.push_back(std::move(path));
    // Past the limit one full scan replaces the list, which keeps the queue from growing without
    // bound.
    if (state.pending_paths.size() > FILE_INDEX_PENDING_LIMIT) {
        state.pending_paths.clear();
        state.rescan_requested = true;
    }
}

// GCC 12 under TSan takes the received index for uninitialized when the message is destroyed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
bool take_file_scan_result(FileIndexState& state) {
    // False means that no job has ended. True means one has, even if the index stayed the same.
    if (!state.scan_receiver) return false;
    platform::Received<FileScanResult> got = state.scan_receiver->try_recv();
    // Only Empty means still running. A channel closed without a message goes on with no value, so
    // the receiver is cleared and later changes are not held up.
    if (got.state == platform::RecvState::Empty) return false;
    // The outer test asks whether a message came, the inner one whether it carries an index or a
    // null for no change.
    if (got.value && *got.value) {
        state.index = std::move(**got.value);
        // The cached matches were worked out on the index just replaced.
        state.cached_query.clear();
        state.cached_matches.clear();
    }
    // Has to come before the starts below, which put a new receiver in its place.
    state.scan_receiver.reset();
    // A rescan request and queued paths never stand together: setting the request clears the
    // queue, and nothing is queued while it is set.
    if (state.rescan_requested) {
        state.rescan_requested = false;
        start_file_scan(state, std::nullopt);
    } else if (!state.pending_paths.empty()) {
        // exchange leaves the queue empty, so the same paths are not handed to a second job.
        start_file_scan(state, std::exchange(state.pending_paths, {}));
    }
    return true;
}
#pragma GCC diagnostic pop

std::optional<std::string> index_entry_path(const FileIndexState& state, uint32_t id) {
    if (!state.root) return std::nullopt;
    // With a root set the index pointer must not be null, as it is dereferenced unchecked; an id
    // out of range gives nullopt.
    auto entry = index_entry_at(*state.index, id);
    if (!entry) return std::nullopt;
    return platform::path_join(*state.root, entry->first);
}

} // namespace zand::workspace
