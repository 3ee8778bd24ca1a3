/*
 * Turns a folded query into ranked entry ids in stages: filter_file_index picks the candidates,
 * fuzzy_filter_chunk scores a range of them through fuzzy_score, and the matches are then cached,
 * cut and sorted. The query must already have gone through lowercase_query_chars, because it is
 * compared as it stands with folded path chars. The state carries the last query and its full
 * match list from one call to the next. A split run shares one FileFilterJob, whose parts are
 * collected only after the helpers have been waited for.
 */
#include "zand-workspace/fuzzy_score.h"

#include "zand-platform/background_pool.h"
#include "zand-platform/part_slots.h"
#include "zand-platform/thread.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::workspace {

char32_t fold(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
    if (c < 192) return c;
    return platform::simple_lower(c);
}

std::vector<char32_t> lowercase_query_chars(std::string_view query) {
    std::vector<char32_t> out;
    platform::utf8_for_each(query, [&](char32_t c, size_t, size_t) {
        // Chars past the cap are dropped while the walk goes on, so a longer query matches by its
        // first 128 chars.
        if (out.size() < FUZZY_QUERY_CAP) out.push_back(fold(c));
    });
    return out;
}

namespace {

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool is_separator(char32_t c) {
    return c == U' ' || c == U'-' || c == U'.' || c == U'/' || c == U'_';
}

bool is_upper_char(char32_t c) {
    return c < 128 ? (c >= U'A' && c <= U'Z') : platform::is_uppercase(c);
}
bool is_lower_char(char32_t c) {
    return c < 128 ? (c >= U'a' && c <= U'z') : platform::is_lowercase(c);
}

uint32_t alignment_score(const FuzzyScratch& s, const std::vector<uint32_t>& p, size_t query_len,
                         size_t name_start) {
    const auto& c = s.chars;
    const auto& f = s.folded;
    // A word start earns 25, another position 10. The test for 0 comes first because the others
    // read the char before. Case is read from the unfolded chars, as folding erases it: in
    // "fooBar" the B at 3 follows a lower-case letter and earns 25.
    auto bonus = [&](uint32_t i) -> uint32_t {
        if (i == 0 || is_separator(f[i - 1]) || (is_upper_char(c[i]) && is_lower_char(c[i - 1]))) return 25;
        return 10;
    };
    const uint32_t p0 = p[0];
    const bool first_in_name = p0 >= name_start;
    uint32_t score = bonus(p0) + (first_in_name ? 15 : 0);
    uint32_t run = 0;
    for (size_t k = 1; k < p.size(); ++k) {
        const bool consecutive = p[k] == p[k - 1] + 1;
        run = consecutive ? run + 1 : 0;
        // The run bonus grows by 15 with each adjacent char. For "main" in "src/main" the name
        // starts at 4 and the positions are 4 to 7: the first char gives 25 + 15, the next three
        // 40, 55 and 70, so the score is 205. Early adds 16, compact 20, and the length takes 1,
        // which makes 240.
        score += bonus(p[k]) + (consecutive ? 15 * run : 0) + (p[k] >= name_start ? 10 : 0) +
                 (first_in_name ? 5 : 0);
    }
    // Positions rise strictly, so the span is at least the query length and the division below
    // never meets zero.
    const uint32_t span = p.back() - p0 + 1;
    const uint32_t early = p0 < 20 ? 20 - p0 : 0;
    const uint32_t compact = std::min<uint32_t>(uint32_t(20 * query_len) / span, 20);
    const uint32_t penalty = std::min<uint32_t>(uint32_t(c.size() / 8), 30);
    const uint32_t total = score + early + compact;
    // The values are unsigned, so a penalty above the total must be cut to 0 here; a plain
    // subtraction would wrap to a huge score.
    return total > penalty ? total - penalty : 0;
}

// The backward pass from `bound`: the largest index below it for each query
// char, last to first.
void backward(const FuzzyScratch& s, const std::vector<char32_t>& q, size_t bound,
              std::vector<uint32_t>& out) {
    out.assign(q.size(), 0);
    for (size_t k = q.size(); k-- > 0;) {
        size_t i = bound;
        while (i > 0 && s.folded[i - 1] != q[k])
            --i;
        // The forward pass proved a match exists within the bound.
        out[k] = uint32_t(i - 1);
        // The next search ends before this match, which keeps the positions strictly rising and
        // uses no path char twice.
        bound = i - 1;
    }
}

} // namespace

FuzzyMatch fuzzy_score(const std::vector<char32_t>& q, std::string_view path, std::string_view name,
                       FuzzyScratch& scratch, std::vector<uint32_t>* positions) {
    // An empty query matches with score 0, and must leave here since the code below reads q[k] and
    // the first position.
    if (q.empty()) return {true, 0};
    // The subsequence test; on bytes when the path is ASCII (a non-ASCII
    // query char then never matches).
    size_t k = 0;
    if (is_ascii(path)) {
        for (char ch : path) {
            char32_t c = fold(char32_t(static_cast<unsigned char>(ch)));
            // Leaving at the last query char keeps q[k] from being read past its end.
            if (c == q[k] && ++k == q.size()) break;
        }
    } else {
        platform::utf8_for_each(path, [&](char32_t c, size_t, size_t) {
            // This walk goes on after the last match, so the bound is tested before q[k] is read.
            if (k < q.size() && fold(c) == q[k]) ++k;
        });
    }
    if (k < q.size()) return {};
    scratch.chars.clear();
    scratch.folded.clear();
    platform::utf8_for_each(path, [&](char32_t c, size_t, size_t) {
        scratch.chars.push_back(c);
        scratch.folded.push_back(fold(c));
    });
    const size_t n = scratch.chars.size();
    // The name is taken as the tail of the path and measured in chars, like the positions. The
    // minimum keeps the subtraction from wrapping if the name counts more chars than the path.
    const size_t name_start = n - std::min(n, platform::utf8_char_count(name));
    size_t end = 0;
    {
        // The earliest match of the whole query; `end` is one past its last char. The inner loop
        // needs no bound because the subsequence test has already succeeded.
        size_t i = 0;
        for (char32_t qc : q) {
            while (scratch.folded[i] != qc)
                ++i;
            end = ++i;
        }
    }
    // Walking back from the earliest end tightens that match: for "ab" in "aab" the forward pass
    // takes 0 and 2, the backward pass 1 and 2. The second alignment below starts from the end of
    // the path instead and so favours the file name.
    backward(scratch, q, end, scratch.positions);
    const uint32_t a = alignment_score(scratch, scratch.positions, q.size(), name_start);
    // Copied now because the next backward pass overwrites the scratch positions. On equal scores
    // this first alignment stays.
    if (positions) *positions = scratch.positions;
    backward(scratch, q, n, scratch.positions);
    const uint32_t b = alignment_score(scratch, scratch.positions, q.size(), name_start);
    if (positions && b > a) *positions = scratch.positions;
    return {true, std::max(a, b)};
}

bool compare_fuzzy_results(const FileIndex& index, const FuzzyRecord& a, const FuzzyRecord& b) {
    if (a.score != b.score) return a.score > b.score;
    std::string_view pa = index.path(a.id), pb = index.path(b.id);
    if (pa.size() != pb.size()) return pa.size() < pb.size();
    // Different paths never tie, so the cut and the unstable sort in filter_file_index give the
    // same list however the matches were gathered.
    return pa < pb;
}

std::vector<FuzzyRecord> fuzzy_filter_chunk(const FileIndex& index, const std::vector<char32_t>& query,
                                            const std::vector<uint32_t>* candidates, size_t start,
                                            size_t end) {
    std::vector<FuzzyRecord> out;
    FuzzyScratch scratch;
    for (size_t i = start; i < end; ++i) {
        const uint32_t id = candidates ? (*candidates)[i] : uint32_t(i);
        auto entry = index_entry_at(index, id);
        // Ids without an entry in the index are skipped.
        if (!entry) continue;
        FuzzyMatch m = fuzzy_score(query, entry->first, entry->second, scratch);
        if (m.matched) out.push_back({m.score, id});
    }
    return out;
}

namespace {

// The shared job of a split run.
struct FileFilterJob {
    std::vector<char32_t> query;
    std::shared_ptr<const FileIndex> index;
    size_t part_size = 0;
    // Null when the whole index is scored; part positions are then the ids themselves.
    std::shared_ptr<const std::vector<uint32_t>> candidates;
    size_t count = 0;
    platform::PartSlots<std::vector<FuzzyRecord>> slots;

    FileFilterJob(size_t parts) : slots(parts) {}
};

void fuzzy_worker(FileFilterJob& job) {
    job.slots.run([&](size_t k) {
        // With 20,001 candidates on 8 threads the part size is 2,501, and the last part is clipped
        // to the remaining 2,494.
        const size_t start = k * job.part_size;
        const size_t end = std::min(job.count, start + job.part_size);
        return fuzzy_filter_chunk(*job.index, job.query, job.candidates.get(), start, end);
    });
}

} // namespace

std::vector<uint32_t> filter_file_index(FileIndexState& state, const std::vector<char32_t>& query,
                                        const FuzzyFilterSeams& seams, FuzzyFilterStats* stats) {
    std::vector<char32_t> cached_query = std::move(state.cached_query);
    std::vector<uint32_t> cached_matches = std::move(state.cached_matches);
    std::shared_ptr<const std::vector<uint32_t>> candidates;
    const std::shared_ptr<const FileIndex> index = state.index;
    size_t count = index->size();
    // Whatever matches "mai" also matches "ma", so the previous matches suffice as candidates.
    // Only the queries are compared, so the cached ids must belong to the current index. The size
    // test must precede std::equal, which reads as many query chars as the cached query has.
    if (!cached_query.empty() && query.size() >= cached_query.size() &&
        std::equal(cached_query.begin(), cached_query.end(), query.begin())) {
        // The count is read before the list is moved away on the next line.
        count = cached_matches.size();
        candidates = std::make_shared<const std::vector<uint32_t>>(std::move(cached_matches));
    }
    const size_t parallelism = seams.parallelism.value_or(platform::available_parallelism().value_or(1));
    std::vector<FuzzyRecord> matches;
    size_t parts = 1;
    if (count >= FUZZY_PARALLEL_THRESHOLD && parallelism >= 2) {
        const size_t threads = std::min(parallelism, FUZZY_MAX_THREADS);
        const size_t part_size = (count + threads - 1) / threads;
        parts = (count + part_size - 1) / part_size;
        auto job = std::make_shared<FileFilterJob>(parts);
        job->query = query;
        job->index = index;
        job->part_size = part_size;
        job->candidates = candidates;
        job->count = count;
        auto helper = std::make_shared<const std::function<void()>>([job] { fuzzy_worker(*job); });
        // The calling thread works on the parts too, so one helper fewer than the thread count is
        // enough.
        auto latch = platform::start_helper_threads(std::min(parts - 1, threads - 1), helper);
        fuzzy_worker(*job);
        platform::wait_helper_threads(std::move(latch));
        for (std::vector<FuzzyRecord>& part : job->slots.take_all())
            matches.insert(matches.end(), part.begin(), part.end());
    } else {
        matches = fuzzy_filter_chunk(*index, query, candidates.get(), 0, count);
    }
    if (stats) *stats = {count, parts};
    state.cached_query = query;
    // All matches are cached, before the cut to 200: a longer query may rank high a file that
    // falls outside this result.
    state.cached_matches.clear();
    state.cached_matches.reserve(matches.size());
    for (const FuzzyRecord& m : matches)
        state.cached_matches.push_back(m.id);
    auto less = [&](const FuzzyRecord& a, const FuzzyRecord& b) {
        return compare_fuzzy_results(*index, a, b);
    };
    // nth_element brings the best 200 to the front in no particular order, so only those need the
    // full sort.
    if (matches.size() > QUICK_OPEN_RESULT_LIMIT) {
        std::nth_element(matches.begin(), matches.begin() + (QUICK_OPEN_RESULT_LIMIT - 1), matches.end(),
                         less);
        matches.resize(QUICK_OPEN_RESULT_LIMIT);
    }
    std::sort(matches.begin(), matches.end(), less);
    std::vector<uint32_t> ids;
    ids.reserve(matches.size());
    for (const FuzzyRecord& m : matches)
        ids.push_back(m.id);
    return ids;
}

} // namespace zand::workspace
