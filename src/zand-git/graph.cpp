#include "zand-git/graph.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <tuple>

namespace zand::git {

namespace {

// The first storage block: 96 KiB, a small history's whole graph.
constexpr size_t FIRST_BLOCK_BYTES = 96 << 10;
// Later blocks: one huge page each where the system gives them, since a
// page of 20,000 rows with 30 lanes takes about 30 MiB and each small page
// of it costs a fault when first written.
constexpr size_t LARGE_BLOCK_BYTES = 2 << 20;

// A quick filter for oid comparisons: equal texts have equal keys. Reads
// eight bytes at a time, so a 40-digit id costs a handful of multiplies.
uint64_t oid_key(std::string_view oid) {
    uint64_t key = oid.size() * 0x9e3779b97f4a7c15ull;
    size_t i = 0;
    for (; i + 8 <= oid.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, oid.data() + i, 8);
        key = std::rotl((key ^ word) * 0xff51afd7ed558ccdull, 29);
    }
    uint64_t tail = 0;
    if (i < oid.size()) std::memcpy(&tail, oid.data() + i, oid.size() - i);
    return (key ^ tail) * 0xc4ceb9fe1a85ec53ull;
}

} // namespace

void CommitGraph::swap(CommitGraph& other) noexcept {
    std::swap(m_rows, other.m_rows);
    std::swap(m_slots, other.m_slots);
    std::swap(m_lane_count, other.m_lane_count);
    std::swap(m_blocks, other.m_blocks);
    std::swap(m_next_block, other.m_next_block);
    std::swap(m_free, other.m_free);
    std::swap(m_end, other.m_end);
    std::swap(m_next_lane_id, other.m_next_lane_id);
    std::swap(m_next_colour, other.m_next_colour);
}

std::vector<GraphLane> CommitGraph::lanes() const {
    std::vector<GraphLane> lanes;
    lanes.reserve(m_lane_count);
    for (size_t column = 0; column < m_lane_count; ++column) {
        const LaneSlot& slot = m_slots[column];
        lanes.push_back({slot.occupied ? std::optional<std::string>(slot.expected) : std::nullopt,
                         slot.lane_id, slot.colour});
    }
    return lanes;
}

std::pair<uint32_t, uint8_t> CommitGraph::new_line() {
    std::pair<uint32_t, uint8_t> line{m_next_lane_id, m_next_colour};
    ++m_next_lane_id; // wraps at 2^32
    m_next_colour = uint8_t((m_next_colour + 1) % GRAPH_COLOURS);
    return line;
}

size_t CommitGraph::free_column() const {
    for (size_t column = 0; column < m_lane_count; ++column)
        if (!m_slots[column].occupied) return column;
    return m_lane_count;
}

std::optional<size_t> CommitGraph::column_expecting(std::string_view oid, uint64_t key) const {
    for (size_t column = 0; column < m_lane_count; ++column) {
        const LaneSlot& slot = m_slots[column];
        if (slot.occupied && slot.key == key && slot.expected == oid) return column;
    }
    return std::nullopt;
}

CommitGraph::LaneSlot& CommitGraph::lane_at(size_t column) {
    if (column == m_lane_count) {
        if (m_slots.size() == m_lane_count) m_slots.emplace_back();
        ++m_lane_count;
        m_slots[column].occupied = false;
    }
    return m_slots[column];
}

void CommitGraph::reserve_segments(size_t count) {
    if (size_t(m_end - m_free) >= count) return;
    // The blocks kept by clear() are used again first.
    while (m_next_block < m_blocks.size()) {
        SegmentBlock& next = m_blocks[m_next_block++];
        if (next.size >= count) {
            m_free = next.segments.get();
            m_end = m_free + next.size;
            return;
        }
    }
    size_t bytes = m_blocks.empty() ? FIRST_BLOCK_BYTES : LARGE_BLOCK_BYTES;
    bytes = std::max(bytes, count * sizeof(GraphSegment));
    // Raw storage: every segment is written before a row shows it.
    void* block =
        bytes == LARGE_BLOCK_BYTES ? std::aligned_alloc(LARGE_BLOCK_BYTES, bytes) : std::malloc(bytes);
    if (!block) throw std::bad_alloc();
    if (bytes == LARGE_BLOCK_BYTES) ::madvise(block, bytes, MADV_HUGEPAGE); // a hint: failure changes nothing
    m_blocks.push_back(
        {SegmentBlock::Pointer(static_cast<GraphSegment*>(block)), bytes / sizeof(GraphSegment)});
    m_next_block = m_blocks.size();
    m_free = m_blocks.back().segments.get();
    m_end = m_free + m_blocks.back().size;
}

void CommitGraph::clear() {
    m_rows.clear();
    m_lane_count = 0;
    m_next_block = 0;
    m_free = m_end = nullptr;
    m_next_lane_id = 0;
    m_next_colour = 0;
}

void CommitGraph::add_commit_graph_row(std::string_view oid, std::span<const std::string> parents,
                                       GraphHistory history) {
    if (history == GraphHistory::Narrowed) {
        m_rows.emplace_back();
        return;
    }
    const uint64_t key = oid_key(oid);
    CommitGraphRow row;
    std::optional<size_t> matched = column_expecting(oid, key);
    size_t node;
    if (matched) {
        node = *matched;
        row.node_lane_id = m_slots[node].lane_id;
        row.node_colour = m_slots[node].colour;
    } else {
        node = free_column();
        std::tie(row.node_lane_id, row.node_colour) = new_line();
    }
    row.node_column = node;
    uint64_t width = node + 1;

    // Incoming: at most one per lane; outgoing: the lanes passing by plus
    // one per parent.
    reserve_segments(2 * m_lane_count + parents.size());
    GraphSegment* incoming = m_free;
    GraphSegment* end = incoming;
    // The lanes as they were before this commit arrive; the ones that lead
    // here end in the node, and all but the node's own are released. The
    // first match is the node, so only columns after it are compared.
    for (size_t column = 0; column < m_lane_count; ++column) {
        LaneSlot& lane = m_slots[column];
        if (!lane.occupied) continue;
        bool here = matched && column >= node && lane.key == key && lane.expected == oid;
        uint64_t to = here ? node : column;
        ::new (end++) GraphSegment{uint32_t(column), uint32_t(to), lane.lane_id, lane.colour};
        width = std::max(width, std::max<uint64_t>(column, to) + 1);
        if (here && column != node) lane.occupied = false;
    }
    GraphSegment* outgoing = end;

    LaneSlot& node_lane = lane_at(node);
    node_lane.occupied = !parents.empty();
    if (node_lane.occupied) {
        // Assigned in place, so the slot's text keeps its buffer.
        node_lane.expected.assign(parents.front());
        node_lane.key = oid_key(parents.front());
    }
    node_lane.lane_id = row.node_lane_id;
    node_lane.colour = row.node_colour;

    for (const GraphSegment* segment = incoming; segment != outgoing; ++segment)
        if (segment->from_column == segment->to_column && segment->from_column != node)
            ::new (end++) GraphSegment(*segment);
    if (!parents.empty())
        ::new (end++) GraphSegment{uint32_t(node), uint32_t(node), row.node_lane_id, row.node_colour};
    for (size_t i = 1; i < parents.size(); ++i) {
        const std::string& parent = parents[i];
        uint64_t parent_key = oid_key(parent);
        std::optional<size_t> column = column_expecting(parent, parent_key);
        if (!column) {
            column = free_column();
            auto [id, colour] = new_line();
            LaneSlot& lane = lane_at(*column);
            lane.expected.assign(parent);
            lane.key = parent_key;
            lane.lane_id = id;
            lane.colour = colour;
            lane.occupied = true;
        }
        const LaneSlot& lane = m_slots[*column];
        ::new (end++) GraphSegment{uint32_t(node), uint32_t(*column), lane.lane_id, lane.colour};
        width = std::max<uint64_t>(width, std::max(node, *column) + 1);
    }
    while (m_lane_count > 0 && !m_slots[m_lane_count - 1].occupied)
        --m_lane_count;

    row.incoming = GraphSegments(incoming, outgoing);
    row.outgoing = GraphSegments(outgoing, end);
    row.width = width;
    m_free = end;
    m_rows.push_back(row);
}

} // namespace zand::git
