/*
 * Runs one search over a folder walk or a list of files and streams the matches back through a
 * channel. start_project_search fills a SearchJob shared by the threads, hands it to a background
 * thread and keeps a ProjectSearch handle in the record. project_search_thread starts the helpers
 * and works beside them: a folder scope has each thread run walk_folders, a file list goes through
 * produce and worker_loop. Both end in search_one_file, which counts matches against one shared
 * limit. SearchDone is sent only after the helpers have finished, so no group follows it.
 */
#include "zand-workspace/project_search.h"

#include "zand-i18n/format_message.h"
#include "zand-platform/background_pool.h"
#include "zand-platform/path_components.h"
#include "zand-platform/thread.h"
#include "zand-workspace/directory_listing.h"
#include "zand-workspace/search_results.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace zand::workspace {

using namespace zand::editor;
using namespace zand::git;

namespace {

std::string_view trim_white(std::string_view s) {
    auto white = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && white(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && white(s.back()))
        s.remove_suffix(1);
    return s;
}

// The two rules of one item, or none for an empty one.
void add_item_rules(std::string_view item, bool exclude, std::vector<std::string>& rules) {
    item = trim_white(item);
    if (item.empty()) return;
    // Trailing slashes go first, so that "src/" is not taken for an item with a slash inside and
    // anchored.
    while (!item.empty() && item.back() == '/')
        item.remove_suffix(1);
    const bool anchored = item.starts_with("./") || item.starts_with("/");
    while (item.starts_with("./"))
        item.remove_prefix(2);
    while (item.starts_with("/"))
        item.remove_prefix(1);
    std::string pattern = anchored || item.find('/') != std::string_view::npos ? "/" : "**/";
    pattern += item;
    const std::string bang = exclude ? "!" : "";
    rules.push_back(bang + pattern);
    // The second rule takes in what lies below a folder the item names.
    rules.push_back(bang + pattern + "/**");
}

// An empty text is a single empty item and gives no rules, which is how build_glob_filters tells
// that there are no includes.
std::vector<std::string> item_rules(std::string_view text, bool exclude) {
    std::vector<std::string> rules;
    while (true) {
        size_t comma = text.find(',');
        add_item_rules(text.substr(0, comma), exclude, rules);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return rules;
}

} // namespace

std::expected<GlobFilter, std::string> build_glob_filters(std::string_view, std::string_view include,
                                                          std::string_view exclude) {
    GlobFilter filter;
    struct List {
        std::vector<std::string> rules;
        const char* message;
    };
    // Each list is compiled alone first, so that a bad pattern is reported with the message of the
    // field it came from.
    List lists[] = {{item_rules(include, false), "workspace-search-include-error"},
                    {item_rules(exclude, true), "workspace-search-exclude-error"}};
    for (List& list : lists) {
        auto compiled = IgnoreMatcher::from_patterns(list.rules);
        if (!compiled)
            return std::unexpected(i18n::format_message_current(
                list.message, i18n::MessageArgs().set("error", compiled.error().description)));
        // Includes go in before excludes. As the last matching rule decides, including "src" and
        // excluding "src/gen" leaves src/gen out.
        filter.m_rules.insert(filter.m_rules.end(), list.rules.begin(), list.rules.end());
    }
    filter.m_has_include = !lists[0].rules.empty();
    auto whole = IgnoreMatcher::from_patterns(filter.m_rules);
    if (!whole) return std::unexpected(whole.error().description);
    filter.m_matcher = std::move(*whole);
    return filter;
}

// An include is a plain rule, which the matcher reports as Ignore, so Ignore means take here and
// Keep, from a "!" rule, means leave.
WalkFilterVerdict GlobFilter::decide(std::string_view relative, WalkKind kind) const {
    switch (m_matcher.verdict(relative, kind == WalkKind::Folder)) {
    case IgnoreVerdict::Ignore:
        return WalkFilterVerdict::Take;
    case IgnoreVerdict::Keep:
        return WalkFilterVerdict::Leave;
    case IgnoreVerdict::NoOpinion:
        break;
    }
    // With includes, a file that no rule names is left out, but a folder stays at Default so that
    // the walk can still reach the files below it: "*.h" does not match the folder src, yet
    // src/a.h must be found.
    return m_has_include && kind == WalkKind::File ? WalkFilterVerdict::Leave : WalkFilterVerdict::Default;
}

bool is_searchable_name(std::string_view name) {
    // The hidden names are ASCII: a name that is not UTF-8 never equals one,
    // before or after its conversion.
    return !is_always_hidden(name);
}

ProjectSearch::ProjectSearch(platform::Receiver<SearchMessage> receiver,
                             std::shared_ptr<std::atomic<bool>> cancel,
                             std::shared_ptr<std::atomic<bool>> limit, std::optional<RefreshScope> refresh)
    : m_receiver(std::move(receiver)), m_cancel(std::move(cancel)), m_limit(std::move(limit)),
      m_refresh(std::move(refresh)) {}

// A moved-from handle has no cancel flag left, so destroying it does not stop the search that its
// successor now holds.
ProjectSearch::~ProjectSearch() {
    // Cancel first, so that the threads stop before they notice the
    // receiver is gone.
    if (m_cancel) m_cancel->store(true);
    m_receiver = {};
    m_refresh.reset();
}

namespace {

// The state that all threads of one search share. It is held by shared_ptr, so it outlives the
// handle when that is dropped while threads still run.
struct SearchJob {
    std::string root;
    SearchScope scope;
    SearchMatcher matcher;
    OpenDocumentTexts texts;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<std::atomic<bool>> limit;
    // Matches claimed so far by all threads. It can pass MAX_SEARCH_MATCHES, since a thread adds
    // first and checks afterwards.
    std::atomic<uint64_t> counter{0};
    SearchWaker waker;
    std::function<SearchInstant()> clock;
    std::mutex wake_lock;
    std::optional<SearchInstant> last_wake;
    platform::Sender<SearchMessage> sender;

    // The path queue.
    std::mutex queue_lock;
    std::condition_variable queue_ready;
    std::deque<std::string> queue;
    bool walk_finished = false;

    // The folders still to read in a folder search, shared by all its
    // threads so that the walk spreads over them as the reading does: each
    // takes one, searches its files and adds its subfolders (taken last in,
    // first out, which keeps the list short).
    std::mutex folders_lock;
    std::condition_variable folders_ready;
    // Starts with the empty relative path, which is the root folder itself.
    std::vector<std::string> folders{std::string()};
    // Threads now reading a folder. While it is not zero an empty list may still grow, so only
    // both together mean the end.
    size_t folders_reading = 0;

    SearchJob(std::string r, SearchScope s, SearchMatcher m)
        : root(std::move(r)), scope(std::move(s)), matcher(std::move(m)) {}

    // Relaxed is enough: the flag is only polled, and no other data is read on the strength of it.
    bool cancelled() const { return cancel->load(std::memory_order_relaxed); }
};

// What one thread of a search owns.
struct SearchThread {
    platform::Sender<SearchMessage> sender;
    SearchMatcher matcher;
    std::string buffer;
};

enum class FileStep : uint8_t { GoOn, Stop };

// Searches one path and sends what it found as one group. The budget is only an estimate, as other
// threads claim places meanwhile; the counter settles who may send how many. On Stop the caller
// raises the cancel flag.
FileStep search_one_file(SearchJob& job, SearchThread& thread, const std::string& path) {
    if (job.cancelled()) return FileStep::Stop;
    const uint64_t taken = job.counter.load();
    // The thread that brought the counter here returns Stop itself, so this one only passes the
    // file over.
    if (taken >= MAX_SEARCH_MATCHES) return FileStep::GoOn;
    const size_t budget = size_t(MAX_SEARCH_MATCHES - taken);
    std::optional<FileMatches> group;
    const std::shared_ptr<const DocumentText>* text = nullptr;
    if (job.texts) {
        auto it = job.texts->find(path);
        if (it != job.texts->end()) text = &it->second;
    }
    if (text) {
        group =
            make_file_matches(job.root, path, search_open_document(thread.matcher, **text, budget), false);
    } else if (auto found =
                   search_file_on_disk(thread.matcher, thread.buffer, path, budget, job.cancel.get())) {
        group = make_file_matches(job.root, path, std::move(found->matches), found->lossy);
    }
    if (!group) return FileStep::GoOn;
    const uint64_t n = group->matches.size();
    // Each thread gets its own range of places. With 19,990 taken, two threads may each find 10
    // matches: the first gets before = 19,990 and sends them all, the second gets 20,000 and drops
    // its group.
    const uint64_t before = job.counter.fetch_add(n);
    if (before >= MAX_SEARCH_MATCHES) {
        job.limit->store(true);
        return FileStep::Stop;
    }
    // Only a part fits: before = 19,995 and n = 10 keep 5 matches.
    if (before + n > MAX_SEARCH_MATCHES) group->matches.resize(size_t(MAX_SEARCH_MATCHES - before));
    if (!thread.sender.send(SearchMessage(std::move(*group)))) return FileStep::Stop;
    bool wake = false;
    {
        std::lock_guard lock(job.wake_lock);
        SearchInstant now = job.clock();
        // Groups sent at 0, 30 and 50 ms wake the window at 0 and 50. The one from 30 waits in the
        // channel for a later wake, at the latest the one after SearchDone.
        if (!job.last_wake || now - *job.last_wake >= SEARCH_WAKE_INTERVAL) {
            job.last_wake = now;
            wake = true;
        }
    }
    // Called after the lock is released, so that other threads do not wait for the waker.
    if (wake) job.waker();
    if (before + n >= MAX_SEARCH_MATCHES) {
        job.limit->store(true);
        return FileStep::Stop;
    }
    return FileStep::GoOn;
}

// Takes paths until the queue is empty and the producer is done. After a cancel it still takes
// them, but search_one_file returns at once for each, so the queue drains quickly.
void worker_loop(SearchJob& job, SearchThread& thread) {
    for (;;) {
        std::string path;
        {
            std::unique_lock lock(job.queue_lock);
            job.queue_ready.wait(lock, [&] { return !job.queue.empty() || job.walk_finished; });
            if (job.queue.empty()) return;
            path = std::move(job.queue.front());
            job.queue.pop_front();
        }
        if (search_one_file(job, thread, path) == FileStep::Stop) job.cancel->store(true);
    }
}

// Queues a path; a full queue has the producer search its oldest path.
// False once the search is cancelled.
bool produce(SearchJob& job, SearchThread& thread, std::string path) {
    if (job.cancelled()) return false;
    std::optional<std::string> oldest;
    {
        std::lock_guard lock(job.queue_lock);
        // Searching a path here instead of waiting for room keeps the queue within its limit even
        // when there are no helpers to empty it.
        if (job.queue.size() >= SEARCH_QUEUE_LIMIT) {
            oldest = std::move(job.queue.front());
            job.queue.pop_front();
        }
        job.queue.push_back(std::move(path));
    }
    job.queue_ready.notify_one();
    // Done outside the lock, so the helpers go on taking paths. After a Stop the next call sees
    // the flag and returns false.
    if (oldest && search_one_file(job, thread, *oldest) == FileStep::Stop) job.cancel->store(true);
    return true;
}

// One thread's share of a folder search: folders taken from the job's list
// until every one is read, each thread with its own ignore stack.
void walk_folders(SearchJob& job, SearchThread& thread, const GlobFilter& filter) {
    IgnoreStack stack(job.root);
    WalkOptions options;
    options.filter = [&](std::string_view relative, WalkKind kind) { return filter.decide(relative, kind); };
    DirectoryWalker walker(stack, std::move(options));
    std::vector<std::string> found;
    for (;;) {
        std::string folder;
        {
            std::unique_lock lock(job.folders_lock);
            job.folders_ready.wait(lock, [&] { return !job.folders.empty() || job.folders_reading == 0; });
            if (job.folders.empty()) return;
            folder = std::move(job.folders.back());
            job.folders.pop_back();
            ++job.folders_reading;
        }
        found.clear();
        // After a cancel a taken folder is not read but is still counted off below, so that the
        // waiting threads come to an end.
        if (!job.cancelled()) {
            walker.read_children(folder, [&](const WalkEntry& entry) {
                if (entry.kind == WalkKind::Folder) {
                    found.emplace_back(entry.relative);
                    return WalkStep::Continue;
                }
                if (search_one_file(job, thread, platform::path_join(job.root, entry.relative)) ==
                    FileStep::Stop) {
                    job.cancel->store(true);
                    return WalkStep::Stop;
                }
                return WalkStep::Continue;
            });
        }
        bool all_read = false;
        {
            // The children are added and the reader is counted off under one lock; otherwise
            // another thread could see an empty list without a reader and leave too early.
            std::lock_guard lock(job.folders_lock);
            if (!job.cancelled())
                for (std::string& child : found)
                    job.folders.push_back(std::move(child));
            --job.folders_reading;
            all_read = job.folders.empty() && job.folders_reading == 0;
        }
        if (all_read || !found.empty()) job.folders_ready.notify_all();
    }
}

void project_search_thread(const std::shared_ptr<SearchJob>& job, size_t parallelism,
                           const std::function<void(size_t)>& on_helpers) {
    // This thread is one of at most four: a parallelism of 8 gives 3 helpers, 1 gives none. A 0
    // would wrap around, so the caller passes at least 1.
    const size_t helpers = std::min<size_t>(parallelism, 4) - 1;
    if (on_helpers) on_helpers(helpers);
    const auto* folder = std::get_if<FolderScope>(&job->scope);
    // Each call makes its own SearchThread. The captured job keeps alive the scope that folder
    // points into.
    auto helper = std::make_shared<const std::function<void()>>([job, folder] {
        SearchThread thread{job->sender, job->matcher, {}};
        if (folder)
            walk_folders(*job, thread, folder->filter);
        else
            worker_loop(*job, thread);
    });
    auto latch = platform::start_helper_threads(helpers, std::move(helper));
    SearchThread self{job->sender, job->matcher, {}};
    if (folder) {
        walk_folders(*job, self, folder->filter);
    } else {
        for (const std::string& path : std::get<std::vector<std::string>>(job->scope))
            if (!produce(*job, self, path)) break;
        {
            // Set under the lock, so that a worker that has just tested the condition cannot miss
            // the notify and sleep on.
            std::lock_guard lock(job->queue_lock);
            job->walk_finished = true;
        }
        job->queue_ready.notify_all();
        worker_loop(*job, self);
    }
    platform::wait_helper_threads(std::move(latch));
    self.sender.send(SearchDone{});
    job->waker();
}

} // namespace

void start_project_search(SearchResults& results, SearchScope scope, OpenDocumentTexts texts,
                          std::optional<RefreshScope> refresh, const SearchSeams& seams) {
    // Returns before the slot is touched, so a search already there goes on.
    if (!results.matcher || !results.waker) return;
    auto [sender, receiver] = platform::make_channel<SearchMessage>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto limit = std::make_shared<std::atomic<bool>>(false);
    auto job = std::make_shared<SearchJob>(results.root, std::move(scope), *results.matcher);
    job->texts = std::move(texts);
    job->cancel = cancel;
    job->limit = limit;
    job->waker = *results.waker;
    job->clock = seams.clock ? seams.clock : [] { return std::chrono::steady_clock::now(); };
    job->sender = std::move(sender);
    // Two when the machine does not say.
    const size_t parallelism =
        std::max<size_t>(seams.parallelism.value_or(platform::available_parallelism().value_or(2)), 1);
    platform::submit_background_job([job, parallelism, on_helpers = seams.on_helpers]() mutable {
        project_search_thread(job, parallelism, on_helpers);
        // The job's own sender goes with the last reference; the helpers'
        // copies already went.
        job->sender.reset();
    });
    // ProjectSearch has no move assignment, so the slot is cleared and filled in place. Clearing
    // it runs the destructor, which cancels the old search.
    results.search.reset();
    results.search.emplace(std::move(receiver), std::move(cancel), std::move(limit), std::move(refresh));
}

} // namespace zand::workspace
