/*
 * Keeps a project search's result list sorted by label, with its match total and a revision that
 * goes up when the list changes. Polling drains the running search's channel into a batch and
 * merges it: a full search adds its groups as they arrive, while a refresh holds them back and
 * swaps them in when it is done. Single files can be searched again or removed meanwhile; such a
 * file is noted on the running search so that its late results don't replace newer ones.
 */
#include "zand-workspace/search_results.h"

#include "zand-platform/path_components.h"
#include "zand-workspace/natural_order.h"

#include <algorithm>

namespace zand::workspace {

using namespace zand::editor;
using namespace zand::platform;

namespace {

bool label_less(const FileMatches& x, const FileMatches& y) {
    return compare_labels_natural(x.label, y.label) < 0;
}

} // namespace

// Expects `files` to be sorted already; only the batch is sorted here, then the two are merged in
// one pass. `total` grows by the batch alone, so groups being replaced must have been subtracted
// before the call.
void sort_file_results(std::vector<FileMatches>& files, uint64_t& total, std::vector<FileMatches> batch) {
    // Insertion for short batches, else a merge sort: both stable.
    if (batch.size() <= 20) {
        for (size_t i = 1; i < batch.size(); ++i)
            for (size_t j = i; j > 0 && label_less(batch[j], batch[j - 1]); --j)
                std::swap(batch[j], batch[j - 1]);
    } else {
        std::stable_sort(batch.begin(), batch.end(), label_less);
    }
    for (const FileMatches& group : batch)
        total += group.matches.size();
    if (batch.empty()) return;
    std::vector<FileMatches> merged;
    merged.reserve(files.size() + batch.size());
    size_t i = 0;
    for (FileMatches& group : batch) {
        // Strictly less, so on equal labels the new group goes before the old one: files a, c with
        // batch b, c give a, b, new c, old c.
        while (i < files.size() && label_less(files[i], group))
            merged.push_back(std::move(files[i++]));
        merged.push_back(std::move(group));
    }
    while (i < files.size())
        merged.push_back(std::move(files[i++]));
    files = std::move(merged);
}

// Drops the groups whose path is in the set, then merges in the replacements. The revision goes up
// once for both steps, and not at all when nothing was removed and nothing came in.
void remove_results_in_set(SearchResults& results, const PathSet& paths, std::vector<FileMatches> groups) {
    bool removed = false;
    std::erase_if(results.files, [&](const FileMatches& group) {
        if (!path_set_contains(paths, group.path)) return false;
        results.total -= group.matches.size();
        removed = true;
        return true;
    });
    if (!removed && groups.empty()) return;
    sort_file_results(results.files, results.total, std::move(groups));
    results.revision += 1;
}

// Returns whether the results changed. During a refresh it stays false until `done`, so the old
// groups remain on show until the new ones replace them in one step.
bool merge_search_batch(SearchResults& results, std::vector<FileMatches> batch, bool done) {
    if (results.search && results.search->refresh()) {
        RefreshScope& scope = *results.search->refresh();
        for (FileMatches& group : batch)
            scope.received.push_back(std::move(group));
        if (!done) return false;
        // Both are moved out before the reset below, which destroys the search that `scope` refers
        // into.
        std::vector<FileMatches> received = std::move(scope.received);
        PathSet paths = std::move(scope.paths);
        // Only ever raised here: a refresh covers some of the files, so it can't clear a limit
        // reached earlier.
        if (results.search->limit_reached()) results.limit_reached = true;
        results.search.reset();
        // Paths taken out of the scope while the refresh ran already have a newer group, so what
        // was received for them is dropped.
        std::erase_if(received,
                      [&](const FileMatches& group) { return !path_set_contains(paths, group.path); });
        remove_results_in_set(results, paths, std::move(received));
        return true;
    }
    bool changed = false;
    if (results.search) {
        // A file searched again meanwhile keeps its newer group.
        const PathSet& researched = results.search->researched();
        if (!researched.empty())
            std::erase_if(
                batch, [&](const FileMatches& group) { return path_set_contains(researched, group.path); });
    }
    if (!batch.empty()) {
        sort_file_results(results.files, results.total, std::move(batch));
        results.revision += 1;
        changed = true;
    }
    // Finishing counts as a change even with an empty batch.
    if (done && results.search) {
        results.limit_reached = results.search->limit_reached();
        results.revision += 1;
        results.search.reset();
        changed = true;
    }
    return changed;
}

bool poll_project_search(SearchResults& results) {
    if (!results.search) return false;
    std::vector<FileMatches> batch;
    bool done = false;
    for (;;) {
        platform::Received<SearchMessage> got = results.search->try_recv();
        if (got.state == platform::RecvState::Empty) break;
        // A closed channel ends the search like the done message does. It is tested first because
        // only the second test reads the value.
        if (got.state == platform::RecvState::Disconnected ||
            std::holds_alternative<SearchDone>(*got.value)) {
            done = true;
            break;
        }
        batch.push_back(std::move(std::get<FileMatches>(*got.value)));
    }
    return merge_search_batch(results, std::move(batch), done);
}

// Searches one file at once, in the given text or else on disk, and replaces its group. With no
// matches, or a file that is skipped, the old group just goes.
void research_file(SearchResults& results, const std::string& path,
                   std::shared_ptr<const DocumentText> text) {
    if (!results.matcher) return;
    std::optional<FileMatches> group;
    if (text) {
        group = make_file_matches(results.root, path,
                                  search_open_document(*results.matcher, *text, MAX_SEARCH_MATCHES), false);
    } else {
        std::string buffer;
        if (auto found = search_file_on_disk(*results.matcher, buffer, path, MAX_SEARCH_MATCHES, nullptr))
            group = make_file_matches(results.root, path, std::move(found->matches), found->lossy);
    }
    if (results.search) {
        // Out of the refresh's scope, the path is neither removed nor replaced when the refresh
        // completes. A full search has no scope, so the path is recorded for its later batches to
        // be filtered by.
        if (auto& refresh = results.search->refresh())
            path_set_remove(refresh->paths, path);
        else
            path_set_insert(results.search->researched(), path);
    }
    PathSet only;
    only.insert(path);
    std::vector<FileMatches> groups;
    if (group) groups.push_back(std::move(*group));
    remove_results_in_set(results, only, std::move(groups));
}

void remove_file_results(SearchResults& results, std::string_view path) {
    auto it = std::find_if(results.files.begin(), results.files.end(),
                           [&](const FileMatches& group) { return platform::paths_equal(group.path, path); });
    if (it == results.files.end()) return;
    results.total -= it->matches.size();
    results.files.erase(it);
    results.revision += 1;
}

void remove_match_result(SearchResults& results, std::string_view path, size_t index) {
    auto it = std::find_if(results.files.begin(), results.files.end(),
                           [&](const FileMatches& group) { return platform::paths_equal(group.path, path); });
    if (it == results.files.end()) return;
    if (index < it->matches.size()) {
        it->matches.erase(it->matches.begin() + ptrdiff_t(index));
        results.total -= 1;
        results.revision += 1;
    }
    // A group is never left without matches.
    if (it->matches.empty()) results.files.erase(it);
}

void cancel_project_search(SearchResults& results) {
    // Raised rather than reset with the rest, so a revision seen before the cancel can't match the
    // emptied results.
    results.revision += 1;
    results.search.reset();
    results.files.clear();
    results.query.reset();
    results.matcher.reset();
    results.waker.reset();
    results.error.reset();
    results.total = 0;
    results.limit_reached = false;
}

// Takes over the scope of a refresh still running: if it covers a and b and the call asks for b
// and c, the new one searches a, b and c. Groups the running one had received are not carried
// over, as their files are searched again.
void start_listed_refresh(SearchResults& results, std::vector<std::string> paths, OpenDocumentTexts texts,
                          const SearchSeams& seams) {
    RefreshScope scope;
    if (results.search) {
        std::optional<RefreshScope>& running = results.search->refresh();
        if (!running) return; // a full search brings every file anyway
        scope.paths = std::move(running->paths);
        if (running->texts) {
            // The running refresh's snapshots, with the newer ones over them.
            auto merged = std::make_shared<PathMap<std::shared_ptr<const DocumentText>>>(*running->texts);
            if (texts)
                for (const auto& [path, text] : *texts)
                    (*merged)[path] = text;
            texts = std::move(merged);
        }
    }
    for (std::string& path : paths)
        path_set_insert(scope.paths, std::move(path));
    // Copied, since the scope keeps its own set to decide on completion which groups to replace.
    std::vector<std::string> list(scope.paths.begin(), scope.paths.end());
    scope.texts = texts;
    start_project_search(results, std::move(list), std::move(texts), std::move(scope), seams);
}

} // namespace zand::workspace
