#pragma once
// Fuzzy matching of quick open: a caseless subsequence test, then a score
// that rewards word starts, runs, the file name and an early start and
// penalises long paths, over the better of two alignments; the best 200 of
// an index in one total order, split over helper threads from 16,384
// candidates on, and a query that extends the previous one scores only the
// previous one's matches.
//
// Threads: fuzzy_score is pure (its scratch belongs to one loop);
// filter_file_index runs on the window's thread and blocks it while helpers
// score parts of the index.

#include "zand-workspace/file_index.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zand::workspace {

inline constexpr size_t QUICK_OPEN_RESULT_LIMIT = 200;
inline constexpr size_t FUZZY_PARALLEL_THRESHOLD = 16384;
inline constexpr size_t FUZZY_MAX_THREADS = 8;
inline constexpr size_t FUZZY_QUERY_CAP = 128;

// A–Z to a–z, other chars below 192 kept, the rest to the first char of
// their lower-case mapping.
char32_t fold(char32_t c);

// The query's chars folded, cut after 128.
std::vector<char32_t> lowercase_query_chars(std::string_view query);

struct FuzzyMatch {
    bool matched = false;
    uint32_t score = 0;
};

// Buffers one scoring loop reuses, so that scoring allocates nothing per
// candidate.
struct FuzzyScratch {
    std::vector<char32_t> chars;
    std::vector<char32_t> folded;
    std::vector<uint32_t> positions;
};

// `positions`, when given (empty), receives the better alignment's char
// indices into the path.
FuzzyMatch fuzzy_score(const std::vector<char32_t>& query, std::string_view path, std::string_view name,
                       FuzzyScratch& scratch, std::vector<uint32_t>* positions = nullptr);

struct FuzzyRecord {
    uint32_t score = 0;
    uint32_t id = 0;
};
static_assert(sizeof(FuzzyRecord) == 8, "a match record is two u32s; the filter keeps one per match");

// Higher score, then shorter path, then path bytes.
bool compare_fuzzy_results(const FileIndex& index, const FuzzyRecord& a, const FuzzyRecord& b);

// Candidates [start, end): ids from the list, or the positions themselves.
std::vector<FuzzyRecord> fuzzy_filter_chunk(const FileIndex& index, const std::vector<char32_t>& query,
                                            const std::vector<uint32_t>* candidates, size_t start,
                                            size_t end);

// Seams for tests: the machine's parallelism, and what the run did.
struct FuzzyFilterSeams {
    std::optional<size_t> parallelism;
};
struct FuzzyFilterStats {
    size_t candidates = 0; // scored by this run
    size_t parts = 1;      // 1: not split
};

// At most 200 entry ids of the state's index in rank order for a non-empty
// query; updates the state's filter cache.
std::vector<uint32_t> filter_file_index(FileIndexState& state, const std::vector<char32_t>& query,
                                        const FuzzyFilterSeams& seams = {},
                                        FuzzyFilterStats* stats = nullptr);

} // namespace zand::workspace
