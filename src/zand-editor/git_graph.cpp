/*
 * Turns commits, fed in one at a time, into rows of line segments. Each occupied lane waits for
 * one commit id: an arriving commit takes the leftmost lane waiting for it, ends the others in its
 * node, and leaves lanes waiting for its parents. Lanes and counters carry over to the next row,
 * so children must be added before their parents.
 */
#include "zand-editor/git_graph.h"

#include <algorithm>
#include <tuple>

namespace zand::editor {

std::pair<uint32_t, uint8_t> CommitGraph::new_line() {
    std::pair<uint32_t, uint8_t> line{m_next_lane_id, m_next_colour};
    ++m_next_lane_id; // wraps at 2^32
    m_next_colour = uint8_t((m_next_colour + 1) % GRAPH_COLOURS);
    return line;
}

// A result equal to m_lanes.size() is past the end, so callers grow m_lanes before indexing with
// it.
size_t CommitGraph::free_column() const {
    for (size_t column = 0; column < m_lanes.size(); ++column)
        if (!m_lanes[column].expected_commit) return column;
    return m_lanes.size();
}

void CommitGraph::clear() {
    m_rows.clear();
    m_lanes.clear();
    m_next_lane_id = 0;
    m_next_colour = 0;
}

// With no lanes yet, M with parents A and B lands in column 0 and leaves lanes A, B. A with parent
// B then leaves lanes B, B, as a first parent is not looked up in other lanes. When B arrives, its
// node is in column 0 and the segment from column 1 bends into it.
void CommitGraph::add_commit_graph_row(std::string_view oid, std::span<const std::string> parents,
                                       GraphHistory history) {
    if (history == GraphHistory::Narrowed) {
        m_rows.emplace_back();
        return;
    }
    auto expects = [](const GraphLane& lane, std::string_view commit) {
        return lane.expected_commit && *lane.expected_commit == commit;
    };
    CommitGraphRow row;
    std::optional<size_t> node;
    for (size_t column = 0; column < m_lanes.size() && !node; ++column)
        if (expects(m_lanes[column], oid)) node = column;
    if (node) {
        row.node_lane_id = m_lanes[*node].lane_id;
        row.node_colour = m_lanes[*node].colour;
    } else {
        node = free_column();
        std::tie(row.node_lane_id, row.node_colour) = new_line();
    }
    row.node_column = *node;

    // Two allocations a row: a page of 20,000 rows is laid out as it arrives.
    row.incoming.reserve(m_lanes.size());
    row.outgoing.reserve(m_lanes.size() + parents.size());
    // The lanes as they were before this commit arrive; the ones that lead
    // here end in the node, and all but the node's own are released.
    for (size_t column = 0; column < m_lanes.size(); ++column) {
        GraphLane& lane = m_lanes[column];
        if (!lane.expected_commit) continue;
        bool here = expects(lane, oid);
        row.incoming.push_back({column, here ? *node : column, lane.lane_id, lane.colour});
        if (here && column != *node) lane.expected_commit.reset();
    }
    if (*node >= m_lanes.size()) m_lanes.resize(*node + 1);
    // Taken after the resize, which can move the lanes; emplace_back below can move them again, so
    // do not use this reference after it.
    GraphLane& node_lane = m_lanes[*node];
    // Assigned in place, so the lane's text keeps its buffer.
    if (parents.empty())
        node_lane.expected_commit.reset();
    else
        node_lane.expected_commit = parents.front();
    node_lane.lane_id = row.node_lane_id;
    node_lane.colour = row.node_colour;

    for (const GraphSegment& segment : row.incoming)
        if (segment.from_column == segment.to_column && segment.from_column != *node) row.outgoing.push_back(segment);
    if (!parents.empty()) row.outgoing.push_back({*node, *node, row.node_lane_id, row.node_colour});
    for (size_t i = 1; i < parents.size(); ++i) {
        const std::string& parent = parents[i];
        // A further parent that a lane already waits for joins that lane, keeping its id and
        // colour.
        auto found = std::find_if(m_lanes.begin(), m_lanes.end(), [&](const GraphLane& l) { return expects(l, parent); });
        size_t column = size_t(found - m_lanes.begin());
        if (found == m_lanes.end()) {
            column = free_column();
            auto [id, colour] = new_line();
            if (column == m_lanes.size()) m_lanes.emplace_back();
            m_lanes[column] = {parent, id, colour};
        }
        row.outgoing.push_back({*node, column, m_lanes[column].lane_id, m_lanes[column].colour});
    }
    // Inner free columns stay, so no lane shifts: A, free, B, free becomes A, free, B.
    while (!m_lanes.empty() && !m_lanes.back().expected_commit)
        m_lanes.pop_back();

    // Measured on the segments because m_lanes is already trimmed: a lane that bent from column 2
    // into node 0 still needs width 3.
    row.width = *node + 1;
    for (const auto* segments : {&row.incoming, &row.outgoing})
        for (const GraphSegment& segment : *segments)
            row.width = std::max(row.width, std::max(segment.from_column, segment.to_column) + 1);
    m_rows.push_back(std::move(row));
}

} // namespace zand::editor
