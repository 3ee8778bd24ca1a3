#include "zand-app/preview/diagram/layer_order.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zand::app {

namespace {

constexpr uint32_t ORDER_ITERATIONS = 24;
constexpr uint32_t MAX_SWAP_PASSES = 8;

// Keys compare in the IEEE 754 total order, so NaN keys sort too.
int32_t total_order_key(float f) {
    int32_t i = 0;
    std::memcpy(&i, &f, sizeof i);
    return i ^ int32_t(uint32_t(i >> 31) >> 1);
}

void add_steps(OrderCost* cost, uint64_t n) {
    if (cost) cost->steps += n;
}

struct Entry {
    float key = 0;
    uint32_t id = 0; // a node, or a subgraph when `block`
    bool block = false;
};

// The blocks of one layer, computed children first so that deep nesting
// needs no recursion. Reused from layer to layer; only touched slots are
// reset.
class LayerBlocks {
  public:
    LayerBlocks(std::span<const RankNode> nodes, const RankSubgraphTree& tree)
        : m_nodes(nodes), m_tree(tree), m_left(tree.root() + 1, NO_BORDER),
          m_right(tree.root() + 1, NO_BORDER), m_entries(tree.root() + 1), m_children(tree.root() + 1),
          m_key(tree.root() + 1, 0), m_yields(tree.root() + 1, 0), m_present(tree.root() + 1, 0) {}

    void build(std::span<const uint32_t> layer, std::span<const float> keys, OrderCost* cost) {
        reset();
        const uint32_t root = m_tree.root();
        for (uint32_t v : layer) {
            const RankNode& node = m_nodes[v];
            if (node.kind == RankNodeKind::LeftBorder || node.kind == RankNodeKind::RightBorder) {
                uint32_t g = node.border_of < root ? node.border_of : root;
                mark(g);
                (node.kind == RankNodeKind::LeftBorder ? m_left : m_right)[g] = v;
            } else {
                uint32_t g = node.subgraph && *node.subgraph < root ? *node.subgraph : root;
                mark(g);
                m_entries[g].push_back({keys[v], v, false});
            }
        }
        mark(root);
        // Ancestors of every present subgraph take part, so a block always
        // reaches the root; the list grows while it is walked.
        for (size_t i = 0; i < m_touched.size(); ++i) {
            uint32_t g = m_touched[i];
            if (g == root) continue;
            std::optional<uint32_t> parent = m_tree.parents[g];
            uint32_t p = parent && *parent < root ? *parent : root;
            mark(p);
            m_children[p].push_back(g);
        }
        add_steps(cost, layer.size() + m_touched.size());
        std::vector<uint32_t> order = m_touched;
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return level(a) > level(b); });
        for (uint32_t g : order) {
            std::vector<Entry>& entries = m_entries[g];
            std::vector<uint32_t>& children = m_children[g];
            std::sort(children.begin(), children.end());
            for (uint32_t c : children)
                if (m_yields[c]) entries.push_back({m_key[c], c, true});
            std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
                return total_order_key(a.key) < total_order_key(b.key);
            });
            add_steps(cost, entries.size() + children.size());
            if (entries.empty()) {
                if (g != root && m_left[g] != NO_BORDER) {
                    m_yields[g] = 1;
                    m_key[g] = keys[m_left[g]];
                }
                continue;
            }
            float sum = 0;
            for (const Entry& e : entries)
                sum += e.key;
            m_yields[g] = 1;
            m_key[g] = sum / float(entries.size());
        }
    }

    bool yields(uint32_t g) const { return g <= m_tree.root() && m_yields[g]; }
    float key(uint32_t g) const { return m_key[g]; }

    // The node list of g's block: left border, entries, right border.
    void flatten(uint32_t g, std::vector<uint32_t>& out) const {
        struct Frame {
            uint32_t g;
            size_t next;
        };
        std::vector<Frame> stack{{g, 0}};
        if (m_left[g] != NO_BORDER) out.push_back(m_left[g]);
        while (!stack.empty()) {
            Frame& top = stack.back();
            const std::vector<Entry>& entries = m_entries[top.g];
            if (top.next == entries.size()) {
                if (m_right[top.g] != NO_BORDER) out.push_back(m_right[top.g]);
                stack.pop_back();
                continue;
            }
            const Entry& e = entries[top.next++];
            if (!e.block) {
                out.push_back(e.id);
                continue;
            }
            if (m_left[e.id] != NO_BORDER) out.push_back(m_left[e.id]);
            stack.push_back({e.id, 0});
        }
    }

  private:
    int64_t level(uint32_t g) const { return g == m_tree.root() ? -1 : int64_t(m_tree.levels[g]); }

    void mark(uint32_t g) {
        if (m_present[g]) return;
        m_present[g] = 1;
        m_touched.push_back(g);
    }

    void reset() {
        for (uint32_t g : m_touched) {
            m_present[g] = 0;
            m_yields[g] = 0;
            m_left[g] = m_right[g] = NO_BORDER;
            m_entries[g].clear();
            m_children[g].clear();
        }
        m_touched.clear();
    }

    std::span<const RankNode> m_nodes;
    const RankSubgraphTree& m_tree;
    std::vector<uint32_t> m_left, m_right;
    std::vector<std::vector<Entry>> m_entries;
    std::vector<std::vector<uint32_t>> m_children;
    std::vector<float> m_key;
    std::vector<uint8_t> m_yields, m_present;
    std::vector<uint32_t> m_touched;
};

std::vector<uint32_t> order_with(LayerBlocks& blocks, std::span<const uint32_t> layer,
                                 std::span<const float> keys, uint32_t root, OrderCost* cost) {
    blocks.build(layer, keys, cost);
    std::vector<uint32_t> out;
    out.reserve(layer.size());
    if (blocks.yields(root)) blocks.flatten(root, out);
    return out;
}

void set_positions(std::span<const uint32_t> layer, std::vector<float>& pos, size_t from = 0) {
    for (size_t k = from; k < layer.size(); ++k)
        pos[layer[k]] = float(k);
}

// The number of pairs (x of xs, y of ys) with x > y; both lists sorted.
uint64_t greater_pairs(std::span<const float> xs, std::span<const float> ys) {
    uint64_t total = 0;
    size_t j = 0;
    for (float x : xs) {
        while (j < ys.size() && ys[j] < x)
            ++j;
        total += j;
    }
    return total;
}

constexpr uint32_t NO_SLOT = UINT32_MAX;

// What a swap pass reads of each node, gathered once per ordering so
// that a pass walks small arrays rather than the nodes and their lists:
// the kind, whether it has a slot (an edge node with some neighbour) and
// its neighbours that are edge nodes, above and below.
struct SwapAdjacency {
    std::vector<RankNodeKind> kind;
    std::vector<uint8_t> slotted;
    std::vector<uint32_t> up_begin, down_begin; // per node, one more at the end
    std::vector<uint32_t> ups, downs;

    explicit SwapAdjacency(std::span<const RankNode> nodes) {
        kind.reserve(nodes.size());
        slotted.reserve(nodes.size());
        up_begin.reserve(nodes.size() + 1);
        down_begin.reserve(nodes.size() + 1);
        for (const RankNode& node : nodes) {
            kind.push_back(node.kind);
            slotted.push_back(is_edge_node(node) && (!node.predecessors.empty() || !node.successors.empty()));
            up_begin.push_back(uint32_t(ups.size()));
            down_begin.push_back(uint32_t(downs.size()));
            if (!slotted.back()) continue;
            for (uint32_t p : node.predecessors)
                if (is_edge_node(nodes[p])) ups.push_back(p);
            for (uint32_t p : node.successors)
                if (is_edge_node(nodes[p])) downs.push_back(p);
        }
        up_begin.push_back(uint32_t(ups.size()));
        down_begin.push_back(uint32_t(downs.size()));
    }
};

// One layer as a swap pass sees it: per position the node's kind and its
// slot of neighbour positions (none for nodes without edges), and the
// positions that have a slot, ascending. The neighbours lie on the layers
// above and below, which the pass does not move while it works on this
// one, so their positions are read once.
struct SwapLayer {
    std::vector<RankNodeKind> kind_at;
    std::vector<uint32_t> slot_at;
    std::vector<uint32_t> active;
    std::vector<uint32_t> up_begin, down_begin; // per slot, one more at the end
    std::vector<float> ups, downs;

    void build(std::span<const uint32_t> layer, const SwapAdjacency& adjacency, std::span<const float> pos) {
        kind_at.clear();
        slot_at.clear();
        active.clear();
        up_begin.clear();
        down_begin.clear();
        ups.clear();
        downs.clear();
        for (size_t k = 0; k < layer.size(); ++k) {
            const uint32_t v = layer[k];
            kind_at.push_back(adjacency.kind[v]);
            if (!adjacency.slotted[v]) {
                slot_at.push_back(NO_SLOT);
                continue;
            }
            slot_at.push_back(uint32_t(up_begin.size()));
            active.push_back(uint32_t(k));
            up_begin.push_back(uint32_t(ups.size()));
            down_begin.push_back(uint32_t(downs.size()));
            for (uint32_t i = adjacency.up_begin[v]; i < adjacency.up_begin[v + 1]; ++i)
                if (float at = pos[adjacency.ups[i]]; !std::isnan(at)) ups.push_back(at);
            for (uint32_t i = adjacency.down_begin[v]; i < adjacency.down_begin[v + 1]; ++i)
                if (float at = pos[adjacency.downs[i]]; !std::isnan(at)) downs.push_back(at);
        }
        up_begin.push_back(uint32_t(ups.size()));
        down_begin.push_back(uint32_t(downs.size()));
    }

    std::span<const float> up(uint32_t slot) const {
        return {ups.data() + up_begin[slot], up_begin[slot + 1] - up_begin[slot]};
    }
    std::span<const float> down(uint32_t slot) const {
        return {downs.data() + down_begin[slot], down_begin[slot + 1] - down_begin[slot]};
    }

    // Moves [lo, mid) behind [mid, hi] as the layer itself was moved.
    void rotate(size_t lo, size_t mid, size_t hi) {
        std::rotate(kind_at.begin() + ptrdiff_t(lo), kind_at.begin() + ptrdiff_t(mid),
                    kind_at.begin() + ptrdiff_t(hi + 1));
        std::rotate(slot_at.begin() + ptrdiff_t(lo), slot_at.begin() + ptrdiff_t(mid),
                    slot_at.begin() + ptrdiff_t(hi + 1));
        auto a = std::lower_bound(active.begin(), active.end(), uint32_t(lo));
        for (size_t k = lo; k <= hi; ++k)
            if (slot_at[k] != NO_SLOT) *a++ = uint32_t(k);
    }
};

// Up to this many neighbour pairs a swap test counts pairs directly;
// beyond it, sorted neighbour positions keep it near linear.
constexpr uint64_t SMALL_PAIR_COUNT = 64;

// The crossings of a block left of another (keep) and of the other left of
// it (swapped), over the blocks' nodes with edges.
struct SwapCounts {
    uint64_t keep = 0, swapped = 0, work = 0;
};

void count_pairs(std::span<const float> left, std::span<const float> right, SwapCounts& counts) {
    for (float x : left) {
        for (float y : right) {
            counts.keep += x > y;
            counts.swapped += y > x;
        }
    }
}

SwapCounts count_block_swap(const SwapLayer& layer, std::span<const uint32_t> a, std::span<const uint32_t> b,
                            std::vector<float>& a_up, std::vector<float>& a_down, std::vector<float>& b_up,
                            std::vector<float>& b_down) {
    SwapCounts counts;
    uint64_t au = 0, ad = 0, bu = 0, bd = 0;
    for (uint32_t k : a)
        au += layer.up(layer.slot_at[k]).size(), ad += layer.down(layer.slot_at[k]).size();
    for (uint32_t k : b)
        bu += layer.up(layer.slot_at[k]).size(), bd += layer.down(layer.slot_at[k]).size();
    const uint64_t pairs = au * bu + ad * bd;
    counts.work = au + ad + bu + bd;
    if (pairs <= SMALL_PAIR_COUNT) {
        for (uint32_t ka : a) {
            for (uint32_t kb : b) {
                count_pairs(layer.up(layer.slot_at[ka]), layer.up(layer.slot_at[kb]), counts);
                count_pairs(layer.down(layer.slot_at[ka]), layer.down(layer.slot_at[kb]), counts);
            }
        }
        counts.work += pairs;
        return counts;
    }
    auto gather = [&](std::span<const uint32_t> block, std::vector<float>& up, std::vector<float>& down) {
        up.clear();
        down.clear();
        for (uint32_t k : block) {
            auto u = layer.up(layer.slot_at[k]), d = layer.down(layer.slot_at[k]);
            up.insert(up.end(), u.begin(), u.end());
            down.insert(down.end(), d.begin(), d.end());
        }
        std::sort(up.begin(), up.end());
        std::sort(down.begin(), down.end());
    };
    gather(a, a_up, a_down);
    gather(b, b_up, b_down);
    // Summed over the blocks' nodes, the crossings of one order are the
    // pairs of neighbour positions in the opposite order.
    counts.keep = greater_pairs(a_up, b_up) + greater_pairs(a_down, b_down);
    counts.swapped = greater_pairs(b_up, a_up) + greater_pairs(b_down, a_down);
    return counts;
}

constexpr size_t NO_END = SIZE_MAX;

// The last position of the block starting at p; NO_END at a right border.
// A plain sentinel rather than an optional: this runs for every node of
// every pass.
inline size_t block_end(const std::vector<uint32_t>& layer, const SwapLayer& swap_layer,
                        std::span<const RankNode> nodes, const RankSubgraphTree& tree,
                        std::span<const float> pos, size_t p) {
    const RankNodeKind kind = swap_layer.kind_at[p];
    if (kind == RankNodeKind::RightBorder) return NO_END;
    if (kind != RankNodeKind::LeftBorder) return p;
    const RankNode& node = nodes[layer[p]];
    uint32_t g = node.border_of;
    // The border chains give the matching right border without a scan.
    if (g < tree.right_borders.size() && node.rank >= tree.first_rank[g]) {
        const std::vector<uint32_t>& chain = tree.right_borders[g];
        size_t at = node.rank - tree.first_rank[g];
        if (at < chain.size()) {
            auto end = size_t(pos[chain[at]]);
            if (end > p && end < layer.size() && layer[end] == chain[at]) return end;
        }
    }
    for (size_t k = p + 1; k < layer.size(); ++k) {
        const RankNode& other = nodes[layer[k]];
        if (other.kind == RankNodeKind::RightBorder && other.border_of == g) return k;
    }
    return layer.size() - 1;
}

// Buffers kept from layer to layer, so that a pass allocates nothing
// once they have grown.
struct SwapScratch {
    SwapLayer layer;
    std::vector<float> a_up, a_down, b_up, b_down;
    const SwapAdjacency* adjacency = nullptr;
};

// `moved`, when given, is set when any block changed places.
bool swap_blocks_with(SwapScratch& work, std::vector<uint32_t>& layer, std::span<const RankNode> nodes,
                      const RankSubgraphTree& tree, std::vector<float>& pos, uint32_t iteration,
                      OrderCost* cost, bool* moved = nullptr) {
    bool improving = false;
    SwapLayer& scratch = work.layer;
    scratch.build(layer, *work.adjacency, pos);
    std::vector<float>&a_up = work.a_up, &a_down = work.a_down, &b_up = work.b_up, &b_down = work.b_down;
    const std::vector<uint32_t>& active = scratch.active;
    add_steps(cost, layer.size() + scratch.ups.size() + scratch.downs.size());
    size_t first = 0;
    for (size_t p = 0; p < layer.size(); ++p) {
        const size_t a_end = block_end(layer, scratch, nodes, tree, pos, p);
        if (a_end == NO_END || a_end + 1 >= layer.size()) continue;
        const size_t b_end = block_end(layer, scratch, nodes, tree, pos, a_end + 1);
        if (b_end == NO_END) continue;
        // p only grows, so the first position with edges at or after it
        // moves forward from where it was.
        while (first < active.size() && active[first] < p)
            ++first;
        size_t a_last = first;
        while (a_last < active.size() && active[a_last] <= a_end)
            ++a_last;
        size_t b_last = a_last;
        while (b_last < active.size() && active[b_last] <= b_end)
            ++b_last;
        std::span<const uint32_t> a_active(active.data() + first, a_last - first);
        std::span<const uint32_t> b_active(active.data() + a_last, b_last - a_last);
        add_steps(cost, 1 + a_active.size() + b_active.size());
        // Without edges on both sides both orders count 0: nothing moves.
        if (a_active.empty() || b_active.empty()) continue;
        SwapCounts counts = count_block_swap(scratch, a_active, b_active, a_up, a_down, b_up, b_down);
        add_steps(cost, counts.work);
        bool tie = iteration % 4 == 1 && counts.swapped == counts.keep && counts.keep > 0;
        if (counts.swapped < counts.keep || tie) {
            improving |= counts.swapped < counts.keep;
            if (moved) *moved = true;
            std::rotate(layer.begin() + ptrdiff_t(p), layer.begin() + ptrdiff_t(a_end + 1),
                        layer.begin() + ptrdiff_t(b_end + 1));
            scratch.rotate(p, a_end + 1, b_end);
            for (size_t k = p; k <= b_end; ++k)
                pos[layer[k]] = float(k);
            add_steps(cost, b_end + 1 - p);
        }
    }
    return improving;
}

class Orderer {
  public:
    Orderer(std::span<const RankNode> nodes, const RankSubgraphTree& tree, RankLayers layers, OrderCost* cost)
        : m_nodes(nodes), m_tree(tree), m_layers(std::move(layers)), m_pos(nodes.size(), 0),
          m_keys(nodes.size(), 0), m_blocks(nodes, tree), m_adjacency(nodes), m_cost(cost) {
        m_swap.adjacency = &m_adjacency;
    }

    RankLayers run() {
        for (size_t v = 0; v < m_nodes.size(); ++v)
            m_keys[v] = float(v);
        for (auto& layer : m_layers) {
            layer = order_with(m_blocks, layer, m_keys, m_tree.root(), m_cost);
            set_positions(layer, m_pos);
        }
        RankLayers best = clone_layers(m_layers);
        uint64_t best_count = count_layer_crossings(m_layers, m_nodes, m_pos, m_cost);
        m_version.assign(m_layers.size(), 0);
        m_settled.assign(m_layers.size(), Settled{});
        for (uint32_t i = 0; i < ORDER_ITERATIONS; ++i) {
            sweep(i);
            for (uint32_t pass = 0; pass < MAX_SWAP_PASSES; ++pass)
                if (!swap_pass(i)) break;
            uint64_t count = count_layer_crossings(m_layers, m_nodes, m_pos, m_cost);
            if (count < best_count) {
                best_count = count;
                best = clone_layers(m_layers);
            }
        }
        return best;
    }

  private:
    void sweep(uint32_t i) {
        const size_t d = m_layers.size() - 1;
        const bool down = i % 2 == 0;
        for (size_t step = 0; step < d; ++step) {
            std::vector<uint32_t>& layer = m_layers[down ? step + 1 : d - 1 - step];
            for (uint32_t v : layer) {
                const RankNode& node = m_nodes[v];
                const std::vector<uint32_t>& neighbours = down ? node.predecessors : node.successors;
                m_keys[v] = m_pos[v];
                if (!is_edge_node(node) || neighbours.empty()) continue;
                float sum = 0;
                for (uint32_t n : neighbours)
                    sum += m_pos[n];
                m_keys[v] = sum / float(neighbours.size());
                add_steps(m_cost, neighbours.size());
            }
            const size_t r = down ? step + 1 : d - 1 - step;
            std::vector<uint32_t> ordered = order_with(m_blocks, layer, m_keys, m_tree.root(), m_cost);
            if (ordered != layer) ++m_version[r];
            layer = std::move(ordered);
            set_positions(layer, m_pos);
            if (m_cost && m_cost->observe) m_cost->observe(m_layers, r);
        }
    }

    // The orders of a layer and of its two neighbours, which are all that
    // a swap pass over the layer reads.
    std::array<uint64_t, 3> around(size_t r) const {
        return {r > 0 ? m_version[r - 1] : 0, m_version[r], r + 1 < m_layers.size() ? m_version[r + 1] : 0};
    }

    // True when some swap removed crossings. A layer that a pass of this
    // iteration left as it was, with neighbours unchanged since, would be
    // left as it is again: it is skipped.
    bool swap_pass(uint32_t i) {
        bool improving = false;
        for (size_t r = 0; r < m_layers.size(); ++r) {
            Settled& settled = m_settled[r];
            if (!(settled.valid && settled.iteration == i && settled.versions == around(r))) {
                bool moved = false;
                improving |= swap_blocks_with(m_swap, m_layers[r], m_nodes, m_tree, m_pos, i, m_cost, &moved);
                if (moved) ++m_version[r];
                settled = {!moved, i, around(r)};
            }
            if (m_cost && m_cost->observe) m_cost->observe(m_layers, r);
        }
        return improving;
    }

    struct Settled {
        bool valid = false;
        uint32_t iteration = 0;
        std::array<uint64_t, 3> versions{};
    };

    std::span<const RankNode> m_nodes;
    const RankSubgraphTree& m_tree;
    RankLayers m_layers;
    std::vector<float> m_pos, m_keys;
    LayerBlocks m_blocks;
    SwapAdjacency m_adjacency;
    SwapScratch m_swap;
    std::vector<uint64_t> m_version; // bumped whenever a layer's order changes
    std::vector<Settled> m_settled;
    OrderCost* m_cost;
};

// Strict inversions of `values` (pairs i < j with values[i] > values[j]),
// counted while merge-sorting it.
uint64_t count_inversions(std::vector<float>& values, std::vector<float>& scratch) {
    uint64_t total = 0;
    const size_t n = values.size();
    scratch.resize(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if (values[i] <= values[j]) {
                    scratch[k++] = values[i++];
                } else {
                    total += mid - i;
                    scratch[k++] = values[j++];
                }
            }
            while (i < mid)
                scratch[k++] = values[i++];
            while (j < hi)
                scratch[k++] = values[j++];
        }
        values.swap(scratch);
    }
    return total;
}

} // namespace

bool subgraph_encloses(std::span<const preview::MermaidSubgraph> subgraphs, uint32_t reference,
                       uint32_t candidate) {
    if (reference == candidate || reference >= subgraphs.size() || candidate >= subgraphs.size())
        return false;
    const auto& r = subgraphs[reference].members;
    const auto& c = subgraphs[candidate].members;
    if (c.size() < r.size() || (c.size() == r.size() && candidate > reference)) return false;
    return std::all_of(r.begin(), r.end(),
                       [&](uint32_t m) { return std::binary_search(c.begin(), c.end(), m); });
}

std::vector<uint32_t> subgraph_ancestors(std::span<const std::optional<uint32_t>> parents,
                                         size_t subgraph_count, std::optional<uint32_t> start) {
    std::vector<uint32_t> out;
    std::optional<uint32_t> at = start;
    while (at && out.size() < subgraph_count && *at < parents.size()) {
        out.push_back(*at);
        at = parents[*at];
    }
    if (at && out.empty()) out.push_back(*at); // a start outside the list has no known parents
    std::reverse(out.begin(), out.end());
    return out;
}

uint64_t count_adjacent_crossings(std::span<const RankNode> nodes, std::span<const float> pos, uint64_t total,
                                  uint32_t u, std::span<const uint32_t> group) {
    if (!is_edge_node(nodes[u])) return total;
    for (uint32_t v : group) {
        if (!is_edge_node(nodes[v])) continue;
        for (uint32_t p : nodes[u].predecessors)
            for (uint32_t q : nodes[v].predecessors)
                total += pos[p] > pos[q];
        for (uint32_t p : nodes[u].successors)
            for (uint32_t q : nodes[v].successors)
                total += pos[p] > pos[q];
    }
    return total;
}

std::vector<std::pair<float, float>> layer_edge_positions(std::span<const uint32_t> layer,
                                                          std::span<const RankNode> nodes,
                                                          std::span<const float> pos) {
    std::vector<std::pair<float, float>> out;
    for (uint32_t v : layer) {
        if (!is_edge_node(nodes[v])) continue;
        for (uint32_t w : nodes[v].successors)
            out.emplace_back(pos[v], pos[w]);
    }
    return out;
}

uint64_t count_layer_crossings(const RankLayers& layers, std::span<const RankNode> nodes,
                               std::span<const float> pos, OrderCost* cost) {
    uint64_t total = 0;
    std::vector<float> lower, scratch;
    for (const auto& layer : layers) {
        std::vector<std::pair<float, float>> pairs = layer_edge_positions(layer, nodes, pos);
        std::sort(pairs.begin(), pairs.end());
        lower.clear();
        for (const auto& pair : pairs)
            lower.push_back(pair.second);
        // Sorted by upper end (ties by lower end), two edges cross exactly
        // when their lower ends are inverted; a shared end never counts.
        total += count_inversions(lower, scratch);
        add_steps(cost, layer.size() + pairs.size());
    }
    return total;
}

RankLayers clone_layers(const RankLayers& layers) {
    return layers;
}

bool swap_layer_blocks(std::vector<uint32_t>& layer, std::span<const RankNode> nodes,
                       const RankSubgraphTree& tree, std::vector<float>& pos, uint32_t iteration,
                       OrderCost* cost) {
    const SwapAdjacency adjacency(nodes);
    SwapScratch work;
    work.adjacency = &adjacency;
    return swap_blocks_with(work, layer, nodes, tree, pos, iteration, cost);
}

std::optional<SubgraphBlock> order_subgraph_block(std::span<const uint32_t> layer,
                                                  std::span<const RankNode> nodes,
                                                  const RankSubgraphTree& tree, std::span<const float> keys,
                                                  uint32_t g) {
    LayerBlocks blocks(nodes, tree);
    blocks.build(layer, keys, nullptr);
    if (!blocks.yields(g)) return std::nullopt;
    SubgraphBlock out;
    out.key = blocks.key(g);
    blocks.flatten(g, out.nodes);
    return out;
}

std::vector<uint32_t> order_layer(std::span<const uint32_t> layer, std::span<const RankNode> nodes,
                                  const RankSubgraphTree& tree, std::span<const float> keys,
                                  OrderCost* cost) {
    LayerBlocks blocks(nodes, tree);
    return order_with(blocks, layer, keys, tree.root(), cost);
}

RankLayers minimize_crossings(std::span<const RankNode> nodes, const RankSubgraphTree& tree,
                              RankLayers layers, OrderCost* cost) {
    if (layers.empty()) return layers;
    return Orderer(nodes, tree, std::move(layers), cost).run();
}

} // namespace zand::app
