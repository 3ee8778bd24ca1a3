#pragma once
// The commit graph beside the history list, laid out one row per commit as
// the pages of the log arrive (newest first, in date order, so a commit's
// children come before it): each commit is a node in a column, and lanes
// lead from it to its parents further down.
//
// Each row costs time proportional to the number of lanes and never looks
// at earlier rows. Belongs to its history tab: not thread-safe.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::git {

// Colours index the view's lane palette.
inline constexpr uint8_t GRAPH_COLOURS = 8;

// One column of the lane state between two rows.
struct GraphLane {
    // The commit this lane leads to; absent: the column is free.
    std::optional<std::string> expected_commit;
    uint32_t lane_id = 0;
    uint8_t colour = 0;
    bool operator==(const GraphLane&) const = default;
};

// One line piece of a row. Columns fit 32 bits (there are never more lanes
// than commits held in memory); a new page of 20,000 rows writes some 64
// segments a row, so their size is what a fresh tab pays for in memory.
struct GraphSegment {
    uint32_t from_column = 0;
    uint32_t to_column = 0;
    uint32_t lane_id = 0;
    uint8_t colour = 0;
    bool operator==(const GraphSegment&) const = default;
};

// A row's run of segments, a view into its graph's storage: valid while
// the graph lives and until its clear().
class GraphSegments : public std::span<const GraphSegment> {
  public:
    using std::span<const GraphSegment>::span;
    friend bool operator==(GraphSegments a, std::span<const GraphSegment> b) {
        return std::ranges::equal(a, b);
    }
};

struct CommitGraphRow {
    // From the row above: every lane occupied before this commit, to its own
    // column when it passes by, to the node column when it leads here.
    GraphSegments incoming;
    // Towards the row below: the lanes passing by in column order, then one
    // segment per parent, in parent order.
    GraphSegments outgoing;
    uint64_t node_column = 0;
    // The number of columns the row uses.
    uint64_t width = 0;
    uint32_t node_lane_id = 0;
    uint8_t node_colour = 0;
    bool operator==(const CommitGraphRow&) const = default;
};

// Whether the log's filter keeps the history connected: a text query, an
// author or a file path narrows it (a branch alone does not).
enum class GraphHistory : uint8_t { Connected, Narrowed };

// The graph of one history tab: its rows, one per loaded commit, and the
// lane state after the last row.
//
// A page of 20,000 rows with dozens of lanes is laid out as it arrives, so a
// row allocates nothing of its own: its segments go into large blocks shared
// by all rows, and the lanes keep their oid buffers when they are freed.
// Move-only, since rows point into the blocks.
class CommitGraph {
  public:
    CommitGraph() = default;
    // The moved-from graph is empty.
    CommitGraph(CommitGraph&& other) noexcept { swap(other); }
    CommitGraph& operator=(CommitGraph&& other) noexcept {
        CommitGraph moved(std::move(other));
        swap(moved);
        return *this;
    }
    CommitGraph(const CommitGraph&) = delete;
    CommitGraph& operator=(const CommitGraph&) = delete;

    const std::vector<CommitGraphRow>& rows() const { return m_rows; }
    // The lanes after the last row; never ends with a free column.
    std::vector<GraphLane> lanes() const;
    uint32_t next_lane_id() const { return m_next_lane_id; }
    uint8_t next_colour() const { return m_next_colour; }

    // Lays out the next commit (oids compared byte for byte). A narrowed
    // history gets the empty row and leaves the lanes and counters alone.
    void add_commit_graph_row(std::string_view oid, std::span<const std::string> parents,
                              GraphHistory history = GraphHistory::Connected);
    // Rows, lanes and counters back to the start; the storage is kept.
    void clear();

  private:
    void swap(CommitGraph& other) noexcept;

    struct SegmentBlock {
        struct Free {
            void operator()(GraphSegment* segments) const { std::free(segments); }
        };
        using Pointer = std::unique_ptr<GraphSegment, Free>;
        Pointer segments;
        size_t size = 0;
    };

    // A new line's id and colour; both counters advance.
    std::pair<uint32_t, uint8_t> new_line();
    // The first free column, else the column after the last lane.
    size_t free_column() const;
    // The first column whose lane expects the commit.
    std::optional<size_t> column_expecting(std::string_view oid, uint64_t key) const;
    // Makes column `column` (at most one past the last lane) a lane, free
    // when it was past the end.
    void add_column(size_t column);
    void set_occupied(size_t column, bool occupied);
    // Column `column` now expects `oid` on the given line.
    void expect(size_t column, std::string_view oid, uint64_t key, uint32_t lane_id, uint8_t colour);
    void set_passing(size_t column, uint32_t lane_id, uint8_t colour);
    // Room for `count` more segments in the current block.
    void reserve_segments(size_t count);

    std::vector<CommitGraphRow> m_rows;
    // The lane state, one entry a column in flat arrays, since every row
    // walks all of them. Columns [0, m_lane_count) are the lanes; entries
    // beyond are spare, and a free column's text keeps its buffer for the
    // next commit it expects.
    std::vector<std::string> m_expected;
    // oid_key of the expected text: most comparisons end here.
    std::vector<uint64_t> m_keys;
    std::vector<uint8_t> m_occupied;
    // The segment of each lane passing by its own column, which is also its
    // id and colour: a row's segments are mostly runs of these.
    std::vector<GraphSegment> m_passing;
    size_t m_lane_count = 0;
    // The free columns among the lanes.
    size_t m_free_columns = 0;
    // The columns whose lanes lead to the commit being laid out.
    std::vector<uint32_t> m_matches;
    // Changes whenever a lane's occupancy or passing segment does.
    uint64_t m_lane_version = 0;
    // The last incoming segments written that no lane led to a node in
    // (each down its own column), and the lane version they show; a row
    // seeing that version shares them.
    std::span<const GraphSegment> m_shared_incoming;
    uint64_t m_shared_version = ~uint64_t(0);
    // The rows' segments; blocks never move, so the rows' views stay valid.
    // clear() keeps them for the next load of the tab.
    std::vector<SegmentBlock> m_blocks;
    // The block after the one being filled.
    size_t m_next_block = 0;
    GraphSegment* m_free = nullptr;
    GraphSegment* m_end = nullptr;
    uint32_t m_next_lane_id = 0;
    uint8_t m_next_colour = 0;
};

} // namespace zand::git
