#pragma once
// The commit graph beside the history list, laid out one row per commit as
// the pages of the log arrive (newest first, in date order, so a commit's
// children come before it): each commit is a node in a column, and lanes
// lead from it to its parents further down.
//
// Each row costs time proportional to the number of lanes and never looks
// at earlier rows. Belongs to its history tab: not thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::editor {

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

// One line piece of a row.
struct GraphSegment {
    uint64_t from_column = 0;
    uint64_t to_column = 0;
    uint32_t lane_id = 0;
    uint8_t colour = 0;
    bool operator==(const GraphSegment&) const = default;
};

struct CommitGraphRow {
    // From the row above: every lane occupied before this commit, to its own
    // column when it passes by, to the node column when it leads here.
    std::vector<GraphSegment> incoming;
    // Towards the row below: the lanes passing by in column order, then one
    // segment per parent, in parent order.
    std::vector<GraphSegment> outgoing;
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
class CommitGraph {
  public:
    const std::vector<CommitGraphRow>& rows() const { return m_rows; }
    // Never ends with a free column.
    const std::vector<GraphLane>& lanes() const { return m_lanes; }
    uint32_t next_lane_id() const { return m_next_lane_id; }
    uint8_t next_colour() const { return m_next_colour; }

    // Lays out the next commit (oids compared byte for byte). A narrowed
    // history gets the empty row and leaves the lanes and counters alone.
    void add_commit_graph_row(std::string_view oid, std::span<const std::string> parents,
                              GraphHistory history = GraphHistory::Connected);
    // Rows, lanes and counters back to the start.
    void clear();

  private:
    // A new line's id and colour; both counters advance.
    std::pair<uint32_t, uint8_t> new_line();
    // The first free column, else the column after the last lane.
    size_t free_column() const;

    std::vector<CommitGraphRow> m_rows;
    std::vector<GraphLane> m_lanes;
    uint32_t m_next_lane_id = 0;
    uint8_t m_next_colour = 0;
};

} // namespace zand::editor
