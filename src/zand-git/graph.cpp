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
    std::swap(m_expected, other.m_expected);
    std::swap(m_keys, other.m_keys);
    std::swap(m_occupied, other.m_occupied);
    std::swap(m_passing, other.m_passing);
    std::swap(m_lane_count, other.m_lane_count);
    std::swap(m_free_columns, other.m_free_columns);
    std::swap(m_matches, other.m_matches);
    std::swap(m_lane_version, other.m_lane_version);
    std::swap(m_shared_incoming, other.m_shared_incoming);
    std::swap(m_shared_version, other.m_shared_version);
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
    for (size_t column = 0; column < m_lane_count; ++column)
        lanes.push_back({m_occupied[column] ? std::optional<std::string>(m_expected[column]) : std::nullopt,
                         m_passing[column].lane_id, m_passing[column].colour});
    return lanes;
}

std::pair<uint32_t, uint8_t> CommitGraph::new_line() {
    std::pair<uint32_t, uint8_t> line{m_next_lane_id, m_next_colour};
    ++m_next_lane_id; // wraps at 2^32
    m_next_colour = uint8_t((m_next_colour + 1) % GRAPH_COLOURS);
    return line;
}

size_t CommitGraph::free_column() const {
    if (m_free_columns == 0) return m_lane_count;
    for (size_t column = 0; column < m_lane_count; ++column)
        if (!m_occupied[column]) return column;
    return m_lane_count;
}

std::optional<size_t> CommitGraph::column_expecting(std::string_view oid, uint64_t key) const {
    for (size_t column = 0; column < m_lane_count; ++column)
        if (m_keys[column] == key && m_occupied[column] && m_expected[column] == oid) return column;
    return std::nullopt;
}

void CommitGraph::add_column(size_t column) {
    if (column < m_lane_count) return;
    if (m_expected.size() == m_lane_count) {
        m_expected.emplace_back();
        m_keys.push_back(0);
        m_occupied.push_back(0);
        m_passing.emplace_back();
    }
    ++m_lane_count;
    m_occupied[column] = 0;
    ++m_free_columns;
}

void CommitGraph::set_occupied(size_t column, bool occupied) {
    if (bool(m_occupied[column]) == occupied) return;
    m_occupied[column] = occupied;
    ++m_lane_version;
    if (occupied)
        --m_free_columns;
    else
        ++m_free_columns;
}

void CommitGraph::expect(size_t column, std::string_view oid, uint64_t key, uint32_t lane_id, uint8_t colour) {
    // Assigned in place, so the column's text keeps its buffer.
    m_expected[column].assign(oid);
    m_keys[column] = key;
    set_passing(column, lane_id, colour);
    set_occupied(column, true);
}

void CommitGraph::set_passing(size_t column, uint32_t lane_id, uint8_t colour) {
    const GraphSegment passing{uint32_t(column), uint32_t(column), lane_id, colour};
    if (m_passing[column] == passing) return;
    m_passing[column] = passing;
    ++m_lane_version;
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
    m_free_columns = 0;
    // The shared segments' storage is about to be written again.
    m_shared_version = ~m_lane_version;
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
    // The lanes that lead here, in column order; the first is the node's.
    m_matches.clear();
    const uint64_t* keys = m_keys.data();
    for (size_t column = 0; column < m_lane_count; ++column)
        if (keys[column] == key && m_occupied[column] && m_expected[column] == oid)
            m_matches.push_back(uint32_t(column));
    CommitGraphRow row;
    size_t node;
    if (!m_matches.empty()) {
        node = m_matches.front();
        row.node_lane_id = m_passing[node].lane_id;
        row.node_colour = m_passing[node].colour;
    } else {
        node = free_column();
        std::tie(row.node_lane_id, row.node_colour) = new_line();
    }
    row.node_column = node;
    // The last lane is never free, so the lanes span m_lane_count columns.
    uint64_t width = std::max<uint64_t>(node + 1, m_lane_count);

    // Incoming: at most one per lane; outgoing: the lanes passing by plus
    // one per parent.
    reserve_segments(2 * m_lane_count + parents.size());
    GraphSegment* end = m_free;
    // The lanes as they were before this commit arrive, each down its own
    // column or, when it leads here, into the node. Most rows see the lanes
    // just as the row before did and share its segments.
    std::span<const GraphSegment> incoming;
    const bool unchanged = m_matches.size() <= 1;
    if (unchanged && m_shared_version == m_lane_version) {
        incoming = m_shared_incoming;
    } else {
        GraphSegment* start = end;
        if (m_free_columns == 0) {
            end = std::copy_n(m_passing.data(), m_lane_count, end);
            for (uint32_t column : m_matches)
                start[column].to_column = uint32_t(node);
        } else {
            const uint32_t* match = m_matches.data();
            const uint32_t* matches_end = match + m_matches.size();
            for (size_t column = 0; column < m_lane_count; ++column) {
                if (!m_occupied[column]) continue;
                *end = m_passing[column];
                if (match != matches_end && *match == column) {
                    end->to_column = uint32_t(node);
                    ++match;
                }
                ++end;
            }
        }
        incoming = {start, end};
        // Without a second lane leading here, these are the lanes as they
        // stand: the next row may share them.
        if (unchanged) {
            m_shared_incoming = incoming;
            m_shared_version = m_lane_version;
        }
    }
    GraphSegment* outgoing = end;
    // The lanes passing by go on, in runs between those that end here:
    // without free columns, those are the incoming segments at the matches.
    const GraphSegment* run = incoming.data();
    if (m_free_columns == 0) {
        for (uint32_t column : m_matches) {
            end = std::copy(run, incoming.data() + column, end);
            run = incoming.data() + column + 1;
        }
    } else {
        for (const GraphSegment& segment : incoming) {
            if (segment.from_column == segment.to_column && segment.from_column != node) continue;
            end = std::copy(run, &segment, end);
            run = &segment + 1;
        }
    }
    end = std::copy(run, incoming.data() + incoming.size(), end);

    // All lanes that led here but the node's are released.
    for (size_t i = 1; i < m_matches.size(); ++i)
        set_occupied(m_matches[i], false);
    add_column(node);
    if (parents.empty()) {
        set_passing(node, row.node_lane_id, row.node_colour);
        set_occupied(node, false);
    } else {
        expect(node, parents.front(), oid_key(parents.front()), row.node_lane_id, row.node_colour);
        *end++ = m_passing[node];
    }
    for (size_t i = 1; i < parents.size(); ++i) {
        const std::string& parent = parents[i];
        uint64_t parent_key = oid_key(parent);
        std::optional<size_t> column = column_expecting(parent, parent_key);
        if (!column) {
            column = free_column();
            auto [id, colour] = new_line();
            add_column(*column);
            expect(*column, parent, parent_key, id, colour);
        }
        const GraphSegment& lane = m_passing[*column];
        *end++ = GraphSegment{uint32_t(node), uint32_t(*column), lane.lane_id, lane.colour};
        width = std::max<uint64_t>(width, std::max(node, *column) + 1);
    }
    while (m_lane_count > 0 && !m_occupied[m_lane_count - 1]) {
        --m_lane_count;
        --m_free_columns;
    }

    row.incoming = GraphSegments(incoming.data(), incoming.size());
    row.outgoing = GraphSegments(outgoing, end);
    row.width = width;
    m_free = end;
    m_rows.push_back(row);
}

} // namespace zand::git
