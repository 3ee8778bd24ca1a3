#include "zand-platform/folder_watch.h"

#include "zand-platform/thread.h"
#include "zand-platform/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace zand::platform {

namespace {

constexpr uint32_t CHANGE_MASK = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                 IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                 IN_EXCL_UNLINK;
// Links below the root are never followed: a link to a folder above would
// make the walk endless.
constexpr uint32_t BELOW_ROOT_MASK = CHANGE_MASK | IN_DONT_FOLLOW;

constexpr size_t READ_BUFFER_SIZE = 64 * 1024;
constexpr size_t THREAD_STACK_SIZE = 256 * 1024;

// Where a watched folder lies, which decides what below it is watched.
enum class Zone : uint8_t { Tree, GitDir, GitRefs };

// One watched folder. Its path is rebuilt from the parents' names when an
// event needs it, so that a moved folder is one entry to change and a
// folder costs its name and a few words.
struct Folder {
    int parent = -1; // -1 for the root
    Zone zone = Zone::Tree;
    std::string name; // the root's whole path
};

struct PendingFolder {
    int parent;
    Zone zone;
    std::string path;
};

struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

std::string join(const std::string& base, const char* name) {
    std::string out;
    out.reserve(base.size() + 1 + std::strlen(name));
    out = base;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

bool is_dir_entry(const std::string& dir, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN) return false;
    struct stat st;
    return ::lstat(join(dir, entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

struct ChangeWatcher::State {
    std::filesystem::path root;
    WatchHandler handler;
    WatchOptions options;
    UniqueFd inotify;
    UniqueFd stop;
    std::shared_ptr<Done> done = std::make_shared<Done>();

    int root_wd = -1;
    std::unordered_map<int, Folder> folders;
    // Moves of watched folders seen leaving a folder, waiting for their
    // arrival (same cookie) or for the folder's own move event, which comes
    // after both and means it left the tree.
    struct Move {
        uint32_t cookie;
        int wd;
    };
    std::vector<Move> moves;
    // Events of the buffer being read, handed over together.
    std::vector<ErrorOr<WatchEvent>> out;
    uint32_t last_from_cookie = 0;
    std::unique_ptr<uint64_t[]> buffer;
    // The folders below the root, while their walk waits for the thread.
    std::vector<PendingFolder> deferred;
    bool defer_below_root = false;

    int add_watch(const std::string& path, uint32_t mask) {
        if (options.add_watch) return options.add_watch(inotify.get(), path.c_str(), mask);
        return ::inotify_add_watch(inotify.get(), path.c_str(), mask);
    }

    bool is_unwatched(std::string_view name) const {
        return std::find(options.unwatched_names.begin(), options.unwatched_names.end(), name) !=
               options.unwatched_names.end();
    }

    // The zone of a folder `name` in the watched folder `parent`; nothing
    // when it gets no watch.
    std::optional<Zone> child_zone(int parent, Zone parent_zone, std::string_view name) const {
        switch (parent_zone) {
        case Zone::GitRefs:
            return Zone::GitRefs;
        case Zone::GitDir:
            if (name == "refs") return Zone::GitRefs;
            return std::nullopt;
        case Zone::Tree:
            break;
        }
        if (!is_unwatched(name)) return Zone::Tree;
        if (parent == root_wd && name == ".git") return Zone::GitDir;
        return std::nullopt;
    }

    std::string path_of(int wd) const {
        // Names from the folder up to the root, joined from the root down.
        std::vector<const std::string*> names;
        for (auto it = folders.find(wd); it != folders.end(); it = folders.find(it->second.parent)) {
            names.push_back(&it->second.name);
            if (it->second.parent < 0) break;
        }
        std::string joined;
        for (size_t i = names.size(); i-- > 0;) {
            if (!joined.empty() && joined.back() != '/') joined += '/';
            joined += *names[i];
        }
        return joined;
    }

    void report_error(Error error) { out.emplace_back(std::unexpected(std::move(error))); }

    // Adds `path` to the event of the buffer's last event when that is of
    // the same kind, else starts one.
    void report(WatchEventKind kind, std::string path) {
        if (!out.empty() && out.back() && !out.back()->rescan && out.back()->kind == kind &&
            kind != WatchEventKind::Rename) {
            out.back()->paths.emplace_back(std::move(path));
            return;
        }
        WatchEvent event;
        event.kind = kind;
        event.paths.emplace_back(std::move(path));
        out.emplace_back(std::move(event));
    }

    // Watches the folder `path` in the watched folder `parent` (-1: it is
    // the root) and every folder below it that gets a watch. With `created`,
    // every entry found is reported as created: they were made before their
    // folder's watch.
    void watch_tree(int parent, Zone zone, std::string path, bool created) {
        std::vector<PendingFolder> stack;
        stack.push_back({parent, zone, std::move(path)});
        // Past the limit every further watch fails too: one error says it.
        bool limit_reached = false;
        while (!stack.empty() && !limit_reached) {
            PendingFolder folder = std::move(stack.back());
            stack.pop_back();
            if (defer_below_root && folder.parent >= 0) {
                deferred.push_back(std::move(folder));
                continue;
            }
            // The root itself may be a link to the folder; below it links
            // are never followed.
            int wd = add_watch(folder.path, folder.parent < 0 ? CHANGE_MASK : BELOW_ROOT_MASK);
            if (wd < 0) {
                int code = errno;
                // Gone or replaced since it was seen: its own events tell.
                if ((code == ENOENT || code == ENOTDIR) && folder.parent >= 0) continue;
                if (code == ENOSPC) limit_reached = true;
                report_error(Error::from_errno(code, "inotify_add_watch", folder.path));
                continue;
            }
            // A folder already watched (a bind mount of one above it) is
            // not walked again.
            if (folders.contains(wd)) continue;
            std::string_view name = folder.path;
            if (folder.parent < 0)
                root_wd = wd;
            else
                name.remove_prefix(name.rfind('/') + 1);
            folders.emplace(wd, Folder{folder.parent, folder.zone, std::string(name)});

            DIR* dir = ::opendir(folder.path.c_str());
            if (!dir) continue;
            while (dirent* entry = ::readdir(dir)) {
                const char* entry_name = entry->d_name;
                if (std::strcmp(entry_name, ".") == 0 || std::strcmp(entry_name, "..") == 0) continue;
                if (created) report(WatchEventKind::Create, join(folder.path, entry_name));
                if (!is_dir_entry(folder.path, entry)) continue;
                if (std::optional<Zone> child = child_zone(wd, folder.zone, entry_name))
                    stack.push_back({wd, *child, join(folder.path, entry_name)});
            }
            ::closedir(dir);
        }
    }

    // Drops the watches of `wd` and of every folder below it.
    void unwatch_tree(int wd) {
        std::vector<int> below;
        for (const auto& [other, folder] : folders) {
            for (int up = other; up >= 0;) {
                if (up == wd) {
                    below.push_back(other);
                    break;
                }
                auto it = folders.find(up);
                if (it == folders.end()) break;
                up = it->second.parent;
            }
        }
        for (int gone : below) {
            ::inotify_rm_watch(inotify.get(), gone);
            folders.erase(gone);
        }
    }

    // The watched child `name` of `parent`, or -1.
    int child_wd(int parent, std::string_view name) const {
        for (const auto& [wd, folder] : folders)
            if (folder.parent == parent && folder.name == name) return wd;
        return -1;
    }

    void handle(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            WatchEvent lost;
            lost.rescan = true;
            out.emplace_back(std::move(lost));
            moves.clear();
            return;
        }
        if (event.mask & IN_IGNORED) {
            folders.erase(event.wd);
            return;
        }
        auto it = folders.find(event.wd);
        if (it == folders.end()) return; // a watch dropped meanwhile
        const bool is_dir = event.mask & IN_ISDIR;
        const char* name = event.len ? event.name : "";
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            if (event.mask & IN_MOVE_SELF) {
                auto move =
                    std::find_if(moves.begin(), moves.end(), [&](const Move& m) { return m.wd == event.wd; });
                if (move != moves.end()) {
                    // It left the tree: its paths would be wrong from now on.
                    moves.erase(move);
                    unwatch_tree(event.wd);
                    return;
                }
            }
            // The folder's own change is reported by its parent, but the
            // root has none.
            if (event.wd == root_wd)
                report(event.mask & IN_DELETE_SELF ? WatchEventKind::Remove : WatchEventKind::Rename,
                       root.native());
            return;
        }
        std::string path = join(path_of(event.wd), name);
        Zone zone = it->second.zone;
        if (event.mask & IN_CREATE) {
            report(WatchEventKind::Create, path);
            if (is_dir)
                if (std::optional<Zone> child = child_zone(event.wd, zone, name))
                    watch_tree(event.wd, *child, std::move(path), true);
        } else if (event.mask & IN_DELETE) {
            report(WatchEventKind::Remove, std::move(path));
        } else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
            report(WatchEventKind::Modify, std::move(path));
        } else if (event.mask & IN_ATTRIB) {
            report(WatchEventKind::Attribute, std::move(path));
        } else if (event.mask & IN_MOVED_FROM) {
            report(WatchEventKind::Rename, std::move(path));
            last_from_cookie = event.cookie;
            if (is_dir)
                if (int moved = child_wd(event.wd, name); moved >= 0) moves.push_back({event.cookie, moved});
        } else if (event.mask & IN_MOVED_TO) {
            // The arrival of the move just reported joins its event.
            if (!out.empty() && out.back() && out.back()->kind == WatchEventKind::Rename &&
                out.back()->paths.size() == 1 && last_from_cookie == event.cookie && event.cookie != 0)
                out.back()->paths.emplace_back(path);
            else
                report(WatchEventKind::Rename, path);
            if (!is_dir) return;
            std::optional<Zone> child = child_zone(event.wd, zone, name);
            auto move = std::find_if(moves.begin(), moves.end(),
                                     [&](const Move& m) { return m.cookie == event.cookie; });
            if (move != moves.end()) {
                int moved = move->wd;
                moves.erase(move);
                if (!child) {
                    unwatch_tree(moved);
                    return;
                }
                Folder& folder = folders[moved];
                folder.parent = event.wd;
                folder.name = name;
                folder.zone = *child;
            } else if (child) {
                // Moved in from outside the tree: new to us, like a new folder.
                watch_tree(event.wd, *child, std::move(path), true);
            }
        }
    }

    void flush() {
        for (ErrorOr<WatchEvent>& event : out)
            handler(std::move(event));
        out.clear();
    }

    void run() {
        for (PendingFolder& folder : std::exchange(deferred, {}))
            watch_tree(folder.parent, folder.zone, std::move(folder.path), false);
        flush(); // what the first walk could not watch
        char* bytes = reinterpret_cast<char*>(buffer.get());
        pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {stop.get(), POLLIN, 0}};
        for (;;) {
            int ready = ::poll(fds, 2, -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                report_error(Error::from_last_errno("poll"));
                flush();
                return;
            }
            if (fds[1].revents) return;
            if (fds[0].revents & (POLLERR | POLLNVAL)) {
                report_error(Error::from_errno(EIO, "poll", root.native()));
                flush();
                return;
            }
            for (;;) {
                ssize_t got = ::read(inotify.get(), bytes, READ_BUFFER_SIZE);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0 && errno == EAGAIN) break;
                if (got <= 0) {
                    // Not to be had again: ending beats spinning on it.
                    report_error(got < 0 ? Error::from_last_errno("read", "inotify")
                                         : Error::from_string("the inotify descriptor was closed"));
                    flush();
                    return;
                }
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(bytes + at);
                    handle(*event);
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
                flush();
            }
        }
    }
};

ChangeWatcher::ChangeWatcher(std::unique_ptr<State> state) : m_state(std::move(state)) {}

ChangeWatcher::~ChangeWatcher() {
    uint64_t one = 1;
    while (::write(m_state->stop.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    std::unique_lock lock(m_state->done->mutex);
    m_state->done->cv.wait(lock, [&] { return m_state->done->done; });
}

const std::filesystem::path& ChangeWatcher::root() const {
    return m_state->root;
}

ErrorOr<std::unique_ptr<ChangeWatcher>>
ChangeWatcher::watch_recursive(std::filesystem::path root, WatchHandler handler, WatchOptions options) {
    auto state = std::make_unique<State>();
    std::string root_path = root.native();
    while (root_path.size() > 1 && root_path.back() == '/')
        root_path.pop_back();
    state->root = root_path;
    state->handler = std::move(handler);
    state->options = std::move(options);

    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return std::unexpected(Error::from_last_errno("inotify_init1"));
    state->inotify = UniqueFd(fd);
    int stop = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stop < 0) return std::unexpected(Error::from_last_errno("eventfd"));
    state->stop = UniqueFd(stop);

    state->buffer.reset(new uint64_t[READ_BUFFER_SIZE / sizeof(uint64_t)]);
    state->defer_below_root = state->options.walk_below_root_in_background;
    state->watch_tree(-1, Zone::Tree, root_path, false);
    state->defer_below_root = false;
    if (state->root_wd < 0) {
        // The root's own watch failed: its error is the first reported.
        if (!state->out.empty() && !state->out.front()) return std::unexpected(state->out.front().error());
        return std::unexpected(Error::from_errno(ENOENT, "inotify_add_watch", root_path));
    }

    State* raw = state.get();
    std::shared_ptr<Done> done = state->done;
    auto started = spawn_detached_thread("zand-watch", THREAD_STACK_SIZE, [raw, done] {
        raw->run();
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->cv.notify_all();
    });
    if (!started) return std::unexpected(std::move(started).error());
    return std::unique_ptr<ChangeWatcher>(new ChangeWatcher(std::move(state)));
}

} // namespace zand::platform
