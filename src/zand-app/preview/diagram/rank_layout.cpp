/*
 * Lays a flowchart out in ranks: build_rank_graph breaks cycles, ranks the nodes and splits each
 * usable edge into links one rank long, adding dummy nodes for edges and border nodes for
 * subgraphs. layout_rank_diagram then orders every layer, has Coordinates place the nodes along
 * it, stacks the ranks, and derives boxes and routes. One index space joins these steps: graph
 * nodes come first, then dummies, then borders. The work is done with ranks running down the page,
 * breadth along a rank and depth across it; sideways graphs only swap the sizes going in, and the
 * result stays in that frame.
 */
#include "zand-app/preview/diagram/rank_layout.h"

#include "zand-app/preview/diagram/layer_order.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zand::app {

namespace {

using preview::GraphDirection;

constexpr uint32_t BALANCING_ITERATIONS = 16;
// Sweeps 0 to 11 look at one side's neighbours in turn; sweeps 12 to 15 average over both sides.
constexpr uint32_t BOTH_SIDES_FROM = 12;
constexpr uint32_t STRAIGHTENING_REPETITIONS = 12;
// Boxes start inverted, with minimum BIG and maximum -BIG, so the first extent spread into one
// replaces all four values.
constexpr float BIG = std::numeric_limits<float>::max();

// An edge as the ranking sees it: `edge` is its index in the graph, while `from` and `to` are
// already swapped if it was reversed, so these edges form no cycle.
struct LayoutEdge {
    uint32_t edge = 0;
    uint32_t from = 0, to = 0;
    uint32_t min_span = 2;
};

bool sideways(GraphDirection d) {
    return d == GraphDirection::LeftToRight || d == GraphDirection::RightToLeft;
}

// The parents of the subgraphs: the smallest one that encloses each (the
// latest declared among equals), so identical subgraphs nest in order.
RankSubgraphTree build_tree(std::span<const preview::MermaidSubgraph> subgraphs, size_t node_count) {
    const auto k = uint32_t(subgraphs.size());
    RankSubgraphTree tree;
    tree.parents.assign(k, std::nullopt);
    // The extra slot at index k lists the subgraphs that have no parent.
    tree.children.assign(k + 1, {});
    tree.levels.assign(k, 0);
    tree.first_rank.assign(k, 0);
    tree.left_borders.assign(k, {});
    tree.right_borders.assign(k, {});
    // A strict total order: fewer members first and, among equals, the later declared first. With
    // subgraphs 0 and 1 of the same members, 1 comes before 0, so 1 gets 0 as its parent and 0
    // cannot get 1, which keeps the tree free of cycles.
    auto smaller = [&](uint32_t a, uint32_t b) {
        size_t sa = subgraphs[a].members.size(), sb = subgraphs[b].members.size();
        return sa != sb ? sa < sb : a > b;
    };
    // An encloser holds the reference's first member, so only the
    // subgraphs of that node are candidates, tried smallest first from
    // just past the reference itself.
    std::vector<std::vector<uint32_t>> of_node(node_count);
    for (uint32_t g = 0; g < k; ++g)
        for (uint32_t m : subgraphs[g].members)
            if (m < node_count) of_node[m].push_back(g);
    for (auto& list : of_node)
        std::sort(list.begin(), list.end(), smaller);
    for (uint32_t g = 0; g < k; ++g) {
        const auto& members = subgraphs[g].members;
        if (members.empty() || members.front() >= node_count) continue;
        const auto& candidates = of_node[members.front()];
        // The lists are sorted by the same order, as the binary search requires; everything from
        // here on ranks after g, so the first encloser found is the smallest.
        auto it = std::upper_bound(candidates.begin(), candidates.end(), g, smaller);
        for (; it != candidates.end(); ++it) {
            if (subgraph_encloses(subgraphs, g, *it)) {
                tree.parents[g] = *it;
                break;
            }
        }
    }
    for (uint32_t g = 0; g < k; ++g)
        tree.children[tree.parents[g].value_or(k)].push_back(g);
    // Parents are larger or declared earlier, so they come first here.
    std::vector<uint32_t> outer_first(k);
    for (uint32_t g = 0; g < k; ++g)
        outer_first[g] = g;
    std::sort(outer_first.begin(), outer_first.end(), [&](uint32_t a, uint32_t b) { return smaller(b, a); });
    // A level is its parent's plus one, so the parent's must be final by now; outermost subgraphs
    // stay at 0.
    for (uint32_t g : outer_first)
        if (tree.parents[g]) tree.levels[g] = tree.levels[*tree.parents[g]] + 1;
    return tree;
}

// The deepest subgraph holding both a and b; none unless they share the
// outermost one.
std::optional<uint32_t> common_subgraph(const RankSubgraphTree& tree, std::optional<uint32_t> a,
                                        std::optional<uint32_t> b) {
    if (!a || !b) return std::nullopt;
    uint32_t x = *a, y = *b;
    // The deeper side climbs until both are on one level. A level above another is at least 1, so
    // the parent exists.
    while (tree.levels[x] > tree.levels[y])
        x = *tree.parents[x];
    while (tree.levels[y] > tree.levels[x])
        y = *tree.parents[y];
    // From equal levels both climb in step, and so meet at the deepest shared ancestor; two
    // different outermost subgraphs have none.
    while (x != y) {
        if (!tree.parents[x] || !tree.parents[y]) return std::nullopt;
        x = *tree.parents[x];
        y = *tree.parents[y];
    }
    return x;
}

// Marks edges that close a cycle, by depth-first search from every node
// in index order with an explicit stack.
std::vector<bool> reversed_edges(const preview::MermaidFlowchart& graph) {
    const size_t n = graph.nodes.size();
    std::vector<std::vector<uint32_t>> out(n);
    for (uint32_t e = 0; e < graph.edges.size(); ++e) {
        const auto& edge = graph.edges[e];
        // Self-loops and edges with an end out of range stay out of the search and are never
        // marked.
        if (edge.source != edge.target && edge.source < n && edge.target < n) out[edge.source].push_back(e);
    }
    enum : uint8_t { Unvisited, OnStack, Finished };
    std::vector<uint8_t> state(n, Unvisited);
    std::vector<bool> reversed(graph.edges.size(), false);
    std::vector<std::pair<uint32_t, size_t>> stack;
    for (uint32_t start = 0; start < n; ++start) {
        if (state[start] != Unvisited) continue;
        state[start] = OnStack;
        stack.push_back({start, 0});
        while (!stack.empty()) {
            // These are references into the stack, so they must not be used after the push below,
            // which may move its storage; `next` is advanced before that.
            auto& [v, next] = stack.back();
            if (next == out[v].size()) {
                state[v] = Finished;
                stack.pop_back();
                continue;
            }
            uint32_t e = out[v][next++];
            uint32_t w = graph.edges[e].target;
            if (state[w] == Unvisited) {
                state[w] = OnStack;
                stack.push_back({w, 0});
            } else if (state[w] == OnStack) {
                reversed[e] = true;
            }
        }
    }
    return reversed;
}

// Longest-path ranks over a topological order, then every source pulled
// down as far as its edges allow.
std::vector<uint32_t> assign_ranks(size_t n, std::span<const LayoutEdge> edges) {
    std::vector<std::vector<uint32_t>> out(n);
    std::vector<uint32_t> in_degree(n, 0);
    for (uint32_t i = 0; i < edges.size(); ++i) {
        out[edges[i].from].push_back(i);
        ++in_degree[edges[i].to];
    }
    // The countdown uses up its own copy, because the original in-degrees are needed below to tell
    // the sources.
    std::vector<uint32_t> remaining = in_degree, queue;
    queue.reserve(n);
    for (uint32_t v = 0; v < n; ++v)
        if (in_degree[v] == 0) queue.push_back(v);
    for (size_t q = 0; q < queue.size(); ++q)
        for (uint32_t i : out[queue[q]])
            if (--remaining[edges[i].to] == 0) queue.push_back(edges[i].to);
    std::vector<uint32_t> rank(n, 0);
    // The queue is in topological order, so a node's rank is final before it is passed on to its
    // successors.
    for (uint32_t v : queue)
        for (uint32_t i : out[v])
            rank[edges[i].to] = std::max(rank[edges[i].to], rank[v] + edges[i].min_span);
    for (size_t q = queue.size(); q-- > 0;) {
        uint32_t v = queue[q];
        // Only sources move, since nothing leads into them that a higher rank could violate. Nodes
        // without edges stay at rank 0.
        if (in_degree[v] != 0 || out[v].empty()) continue;
        uint32_t m = UINT32_MAX;
        for (uint32_t i : out[v]) {
            uint32_t to_rank = rank[edges[i].to];
            // With A→B, B→C and D→C all of span 2, the ranks are A 0, B 2, C 4 and D 0; D then
            // moves to 4 - 2 = 2. The comparison guards the unsigned subtraction against wrapping.
            m = std::min(m, to_rank > edges[i].min_span ? to_rank - edges[i].min_span : 0);
        }
        rank[v] = std::max(rank[v], m);
    }
    return rank;
}

// Both lists must be filled together, since sweeps down the ranks read predecessors and sweeps up
// read successors.
void link(std::vector<RankNode>& nodes, uint32_t a, uint32_t b) {
    nodes[a].successors.push_back(b);
    nodes[b].predecessors.push_back(a);
}

// Finds the position of each node along its layer, keeping the given order. It holds references to
// the nodes and layers, so both must outlive it. The result is in x, as centres, which may be
// negative.
class Coordinates {
  public:
    Coordinates(const std::vector<RankNode>& nodes, const RankLayers& layers,
                std::span<const RankMargins> margins, float s)
        : m_nodes(nodes), m_layers(layers), m_margins(margins), m_s(s), x(nodes.size(), 0) {}

    // The least distance between the centres of neighbours, a being the one on the left. With s =
    // 10, two real nodes of breadth 40 and 60 need 50 + 25 = 75. The order of arguments matters: a
    // left border on the left brings its subgraph's side margin, which may include a title.
    float sep(uint32_t a, uint32_t b) const {
        const RankNode& na = m_nodes[a];
        const RankNode& nb = m_nodes[b];
        float gap = 2.5f * m_s;
        if (na.kind == RankNodeKind::LeftBorder && na.border_of < m_margins.size())
            gap = m_margins[na.border_of].side;
        else if (na.kind != RankNodeKind::Real || nb.kind != RankNodeKind::Real)
            gap = 0.8f * m_s;
        return (na.breadth + nb.breadth) / 2 + gap;
    }

    void place(const RankSubgraphTree& tree, bool has_subgraphs, uint64_t& steps) {
        // Packs each layer from x = 0 as tightly as its separations allow, giving the sweeps a
        // valid start.
        for (const auto& layer : m_layers)
            for (size_t k = 1; k < layer.size(); ++k)
                x[layer[k]] = x[layer[k - 1]] + sep(layer[k - 1], layer[k]);
        const size_t d = m_layers.size() - 1;
        for (uint32_t j = 0; j < BALANCING_ITERATIONS; ++j) {
            // Even sweeps go down and odd ones up, so the neighbours a layer is drawn to were
            // placed just before it in the same sweep.
            for (size_t step = 0; step <= d; ++step)
                balance(m_layers[j % 2 == 0 ? step : d - step], j, steps);
        }
        if (!has_subgraphs) return;
        // Straightening a border chain can break separations, and restoring them can bend the
        // chain again, so the two alternate. The separation pass runs last in each round, so the
        // final positions keep their distances.
        for (uint32_t rep = 0; rep < STRAIGHTENING_REPETITIONS; ++rep) {
            for (size_t g = 0; g < tree.left_borders.size(); ++g) {
                straighten(tree.left_borders[g], false);
                straighten(tree.right_borders[g], true);
                steps += tree.left_borders[g].size() * 2;
            }
            for (const auto& layer : m_layers) {
                for (size_t k = 1; k < layer.size(); ++k)
                    x[layer[k]] = std::fmax(x[layer[k]], x[layer[k - 1]] + sep(layer[k - 1], layer[k]));
                steps += layer.size();
            }
        }
    }

  private:
    void straighten(const std::vector<uint32_t>& chain, bool greatest) {
        if (chain.empty()) return;
        float to = x[chain.front()];
        // The left border takes its least x and the right its greatest, so straightening widens
        // the subgraph and does not cut into it.
        for (uint32_t v : chain)
            to = greatest ? std::fmax(to, x[v]) : std::fmin(to, x[v]);
        for (uint32_t v : chain)
            x[v] = to;
    }

    // Adds to a running sum and count rather than dividing, so that the caller can join
    // predecessors and successors into one mean.
    float mean_x(const std::vector<uint32_t>& list, float sum, size_t& count) const {
        for (uint32_t v : list)
            sum += x[v];
        count += list.size();
        return sum;
    }

    void balance(const std::vector<uint32_t>& layer, uint32_t j, uint64_t& steps) {
        const size_t n = layer.size();
        if (n == 0) return;
        m_want.assign(n, 0);
        for (size_t k = 0; k < n; ++k) {
            uint32_t v = layer[k];
            const RankNode& node = m_nodes[v];
            // Borders do not follow their links: each wants to sit right against its inner
            // neighbour, using that neighbour's position from before this layer is updated.
            if (node.kind == RankNodeKind::LeftBorder && k + 1 < n) {
                m_want[k] = x[layer[k + 1]] - sep(v, layer[k + 1]);
            } else if (node.kind == RankNodeKind::RightBorder && k > 0) {
                m_want[k] = x[layer[k - 1]] + sep(layer[k - 1], v);
            } else {
                size_t count = 0;
                float sum = 0;
                if (j >= BOTH_SIDES_FROM || j % 2 == 0) sum = mean_x(node.predecessors, sum, count);
                if (j >= BOTH_SIDES_FROM || j % 2 == 1) sum = mean_x(node.successors, sum, count);
                // A node with no neighbours on the side being read wants to stay where it is.
                m_want[k] = count ? sum / float(count) : x[v];
                steps += count;
            }
        }
        steps += n;
        if (n == 1) {
            x[layer[0]] = m_want[0];
            return;
        }
        m_left = m_want;
        m_right = m_want;
        // One copy resolves overlaps by pushing right, the other by pushing left. Both keep the
        // separations, so their mean does too: two nodes that both want 50 at a separation of 20
        // become (50, 70) and (30, 50), then (40, 60).
        for (size_t k = 1; k < n; ++k)
            m_left[k] = std::fmax(m_left[k], m_left[k - 1] + sep(layer[k - 1], layer[k]));
        for (size_t k = n - 1; k >= 1; --k)
            m_right[k - 1] = std::fmin(m_right[k - 1], m_right[k] - sep(layer[k - 1], layer[k]));
        for (size_t k = 0; k < n; ++k)
            x[layer[k]] = (m_left[k] + m_right[k]) / 2;
    }

    const std::vector<RankNode>& m_nodes;
    const RankLayers& m_layers;
    std::span<const RankMargins> m_margins;
    float m_s;
    std::vector<float> m_want, m_left, m_right;

  public:
    std::vector<float> x;
};

// True when `order` holds, layer by layer, exactly the nodes of `layers`.
bool orders_layers(const RankLayers& order, const RankLayers& layers, std::span<const RankNode> nodes) {
    if (order.size() != layers.size()) return false;
    std::vector<uint8_t> seen(nodes.size(), 0);
    for (size_t r = 0; r < order.size(); ++r) {
        if (order[r].size() != layers[r].size()) return false;
        for (uint32_t v : order[r]) {
            // Equal layer sizes, the right rank and no repeats together make each layer a
            // permutation of the expected one. The range test comes first because it guards both
            // lookups.
            if (v >= nodes.size() || nodes[v].rank != r || seen[v]) return false;
            seen[v] = 1;
        }
    }
    return true;
}

// Here fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not spoil
// the box.
void spread(RankBox& box, float x0, float y0, float x1, float y1) {
    box.min_x = std::fmin(box.min_x, x0);
    box.min_y = std::fmin(box.min_y, y0);
    box.max_x = std::fmax(box.max_x, x1);
    box.max_y = std::fmax(box.max_y, y1);
}

} // namespace

RankGraph build_rank_graph(const preview::MermaidFlowchart& graph,
                           std::span<const std::pair<float, float>> node_sizes,
                           std::span<const std::pair<float, float>> edge_label_sizes, float s,
                           std::span<const float> title_heights) {
    const auto n = uint32_t(graph.nodes.size());
    const auto k = uint32_t(graph.subgraphs.size());
    const bool across = sideways(graph.direction);
    RankGraph rg;
    rg.tree = build_tree(graph.subgraphs, n);
    RankSubgraphTree& tree = rg.tree;
    std::vector<std::optional<uint32_t>> innermost(n);
    for (uint32_t g = 0; g < k; ++g) {
        size_t size = graph.subgraphs[g].members.size();
        for (uint32_t m : graph.subgraphs[g].members) {
            if (m >= n) continue;
            auto& best = innermost[m];
            // The comparison admits equals, so the later declared subgraph wins, matching the
            // nesting order of build_tree.
            if (!best || size <= graph.subgraphs[*best].members.size()) best = g;
        }
    }

    rg.reversed = reversed_edges(graph);
    const std::vector<bool>& reversed = rg.reversed;
    std::vector<LayoutEdge> edges;
    for (uint32_t e = 0; e < graph.edges.size(); ++e) {
        const auto& edge = graph.edges[e];
        // The same edges are skipped as in reversed_edges; they get no chain and later keep an
        // empty route.
        if (edge.source == edge.target || edge.source >= n || edge.target >= n) continue;
        uint32_t length = std::clamp<uint32_t>(edge.length, 1, MAX_RANK_EDGE_LENGTH);
        // Doubling the length leaves at least one rank between the ends, where the label can sit:
        // an edge of length 1 from rank 0 ends at rank 2 or beyond.
        LayoutEdge le{e, edge.source, edge.target, 2 * length};
        if (reversed[e]) std::swap(le.from, le.to);
        edges.push_back(le);
    }
    std::vector<uint32_t> rank = assign_ranks(n, edges);

    std::vector<RankNode>& nodes = rg.nodes;
    // Graph nodes keep their own indices, 0 to n - 1. Later nodes are appended, so links store
    // indices, which survive the vector growing.
    nodes.resize(n);
    for (uint32_t v = 0; v < n; ++v) {
        auto [w, h] = v < node_sizes.size() ? node_sizes[v] : std::pair<float, float>{0, 0};
        nodes[v].subgraph = innermost[v];
        nodes[v].rank = rank[v];
        nodes[v].breadth = across ? h : w;
        nodes[v].depth = across ? w : h;
    }

    std::vector<RankChain>& chains = rg.chains;
    chains.reserve(edges.size());
    for (const LayoutEdge& le : edges) {
        uint32_t r0 = nodes[le.from].rank, r1 = nodes[le.to].rank;
        if (r1 <= r0) continue; // cannot happen once cycles are broken
        // An edge's dummies belong to the deepest subgraph that holds both ends, or to none if it
        // runs between unrelated ones.
        std::optional<uint32_t> sub = common_subgraph(tree, nodes[le.from].subgraph, nodes[le.to].subgraph);
        RankChain chain;
        chain.edge = le.edge;
        chain.nodes.push_back(le.from);
        // The middle rank, rounded down: from rank 0 to 4 the dummies take ranks 1, 2 and 3, and 2
        // carries the label.
        uint32_t label_rank = r0 + (r1 - r0) / 2;
        for (uint32_t r = r0 + 1; r < r1; ++r) {
            RankNode dummy;
            dummy.subgraph = sub;
            dummy.kind = RankNodeKind::Dummy;
            dummy.rank = r;
            dummy.breadth = 0.3f * s;
            if (r == label_rank) {
                // The dummy is appended only below, so the current size is the index it will get.
                chain.label_node = uint32_t(nodes.size());
                const std::string& text = graph.edges[le.edge].label;
                if (!text.empty() && le.edge < edge_label_sizes.size()) {
                    auto [lw, lh] = edge_label_sizes[le.edge];
                    // The padding stays with the text's own axes: with s = 10 a 50 × 20 label has
                    // breadth 56 and depth 24, and the two change places in a sideways graph.
                    dummy.breadth = across ? lh + 0.4f * s : lw + 0.6f * s;
                    dummy.depth = across ? lw + 0.6f * s : lh + 0.4f * s;
                }
            }
            chain.nodes.push_back(uint32_t(nodes.size()));
            nodes.push_back(std::move(dummy));
        }
        chain.nodes.push_back(le.to);
        if (chain.nodes.size() == 2) chain.label_node = le.to; // spans are at least 2; kept safe
        for (size_t i = 1; i < chain.nodes.size(); ++i)
            link(nodes, chain.nodes[i - 1], chain.nodes[i]);
        chains.push_back(std::move(chain));
    }

    // Rank spans of the subgraphs, then their border chains.
    auto& spans = rg.spans;
    spans.assign(k, std::nullopt);
    // A subgraph with no valid members keeps no span, and so gets no borders.
    for (uint32_t g = 0; g < k; ++g) {
        for (uint32_t m : graph.subgraphs[g].members) {
            if (m >= n) continue;
            auto& span = spans[g];
            span = span ? std::pair{std::min(span->first, rank[m]), std::max(span->second, rank[m])}
                        : std::pair{rank[m], rank[m]};
        }
    }
    for (uint32_t g = 0; g < k; ++g) {
        if (!spans[g]) continue;
        tree.first_rank[g] = spans[g]->first;
        for (RankNodeKind kind : {RankNodeKind::LeftBorder, RankNodeKind::RightBorder}) {
            auto& chain = kind == RankNodeKind::LeftBorder ? tree.left_borders[g] : tree.right_borders[g];
            // One border per rank, both ends included, so the entry at r - first_rank in each
            // chain is the border on rank r.
            for (uint32_t r = spans[g]->first; r <= spans[g]->second; ++r) {
                RankNode border;
                border.subgraph = g;
                border.kind = kind;
                border.border_of = g;
                border.rank = r;
                chain.push_back(uint32_t(nodes.size()));
                nodes.push_back(std::move(border));
                if (chain.size() > 1) link(nodes, chain[chain.size() - 2], chain.back());
            }
        }
    }

    std::vector<RankMargins>& margins = rg.margins;
    margins.resize(k);
    for (uint32_t g = 0; g < k; ++g) {
        float title = g < title_heights.size() ? title_heights[g] : 0;
        float t = title > 0 ? title + 0.4f * s : 0;
        // The title takes room on the side where it will appear in the graph's direction. With s =
        // 10 and a title of 12 in a top-to-bottom graph, t is 16 and the top margin 24, while side
        // and bottom stay at 8.
        margins[g].side = 0.8f * s + (across ? t : 0);
        margins[g].top = 0.8f * s + (graph.direction == GraphDirection::TopToBottom ? t : 0);
        margins[g].bottom = 0.8f * s + (graph.direction == GraphDirection::BottomToTop ? t : 0);
    }

    uint32_t d = 0;
    for (const RankNode& node : nodes)
        d = std::max(d, node.rank);
    rg.layers.assign(size_t(d) + 1, {});
    // The initial order within a layer is by index: graph nodes, then dummies, then borders.
    for (uint32_t v = 0; v < nodes.size(); ++v)
        rg.layers[nodes[v].rank].push_back(v);
    return rg;
}

RankLayout layout_rank_diagram(const preview::MermaidFlowchart& graph,
                               std::span<const std::pair<float, float>> node_sizes,
                               std::span<const std::pair<float, float>> edge_label_sizes, float s,
                               std::span<const float> title_heights, RankLayoutCost* cost,
                               RankOrderMemo* memo) {
    const auto n = uint32_t(graph.nodes.size());
    const auto k = uint32_t(graph.subgraphs.size());
    RankLayout out;
    out.node_centres.assign(n, {0, 0});
    out.edge_routes.resize(graph.edges.size());
    out.subgraph_boxes.assign(k, RankBox{BIG, BIG, -BIG, -BIG});
    // An empty graph returns here with the result vectors already sized, so each can still be
    // indexed by edge or subgraph.
    if (n == 0) return out;

    RankGraph rg = build_rank_graph(graph, node_sizes, edge_label_sizes, s, title_heights);
    const std::vector<RankNode>& nodes = rg.nodes;
    const RankSubgraphTree& tree = rg.tree;
    const auto& spans = rg.spans;
    const auto& margins = rg.margins;
    // Read before the layers may be moved into minimize_crossings below.
    const auto d = uint32_t(rg.layers.size() - 1);
    OrderCost order_cost;
    RankLayers layers;
    // A remembered order is used only if it fits these layers exactly; the crossing search is then
    // skipped.
    if (memo && memo->layers && orders_layers(*memo->layers, rg.layers, nodes)) {
        layers = *memo->layers;
    } else {
        layers = minimize_crossings(nodes, tree, std::move(rg.layers), &order_cost);
        if (memo) memo->layers = layers;
    }

    Coordinates coords(nodes, layers, margins, s);
    uint64_t steps = order_cost.steps;
    coords.place(tree, k > 0, steps);
    const std::vector<float>& x = coords.x;
    if (cost) *cost = {nodes.size(), layers.size(), steps};

    // Depth: each rank as thick as its deepest node, with room before and
    // after it for the margins of the subgraphs that start or end there,
    // nested ones stacked.
    std::vector<float> thickness(size_t(d) + 1, 0), before(size_t(d) + 1, 0), after(size_t(d) + 1, 0);
    for (const RankNode& node : nodes)
        thickness[node.rank] = std::fmax(thickness[node.rank], node.depth);
    std::vector<float> top_room(k, 0), bottom_room(k, 0);
    std::vector<uint32_t> outer_first(k);
    for (uint32_t g = 0; g < k; ++g)
        outer_first[g] = g;
    // Parents must come before their children, whose rooms add to the parent's finished ones.
    std::stable_sort(outer_first.begin(), outer_first.end(),
                     [&](uint32_t a, uint32_t b) { return tree.levels[a] < tree.levels[b]; });
    for (uint32_t g : outer_first) {
        if (!spans[g]) continue;
        top_room[g] = margins[g].top;
        bottom_room[g] = margins[g].bottom;
        if (auto p = tree.parents[g]; p && spans[*p]) {
            // Margins stack only where both begin on the same rank: an inner and an outer subgraph
            // with top margins of 8 need 16 before that rank, while the outer alone needs 8.
            if (spans[*p]->first == spans[g]->first) top_room[g] += top_room[*p];
            if (spans[*p]->second == spans[g]->second) bottom_room[g] += bottom_room[*p];
        }
        before[spans[g]->first] = std::fmax(before[spans[g]->first], top_room[g]);
        after[spans[g]->second] = std::fmax(after[spans[g]->second], bottom_room[g]);
    }
    std::vector<float> y(size_t(d) + 1, 0);
    // The first rank starts below its own margin room, so the drawing's top is at y = 0 and only x
    // needs shifting later.
    y[0] = thickness[0] / 2 + before[0];
    // With s = 10, thicknesses of 20 and 30 and no margins, the centres lie 10 + 14 + 15 = 39
    // apart.
    for (size_t r = 1; r <= d; ++r)
        y[r] = y[r - 1] + thickness[r - 1] / 2 + after[r - 1] + 1.4f * s + before[r] + thickness[r] / 2;

    // Boxes: nodes spread into their own subgraph's box; then, deepest
    // first, each box takes its margins and its parent grows around it.
    std::vector<RankBox>& boxes = out.subgraph_boxes;
    for (uint32_t v = 0; v < nodes.size(); ++v) {
        const RankNode& node = nodes[v];
        if (!is_edge_node(node) || !node.subgraph || *node.subgraph >= k) continue;
        float cy = y[node.rank];
        spread(boxes[*node.subgraph], x[v] - node.breadth / 2, cy - node.depth / 2, x[v] + node.breadth / 2,
               cy + node.depth / 2);
    }
    std::vector<uint32_t> deepest_first(k);
    for (uint32_t g = 0; g < k; ++g)
        deepest_first[g] = g;
    std::stable_sort(deepest_first.begin(), deepest_first.end(),
                     [&](uint32_t a, uint32_t b) { return tree.levels[a] > tree.levels[b]; });
    for (uint32_t g : deepest_first) {
        RankBox& box = boxes[g];
        if (box.empty()) continue;
        box.min_x -= margins[g].side;
        box.min_y -= margins[g].top;
        // Only the left side uses the side margin, as in Coordinates::sep; the right gap is the
        // plain 0.8 × s.
        box.max_x += 0.8f * s;
        box.max_y += margins[g].bottom;
        // The parent takes in the box with its margins already added, which is why children must
        // be finished first.
        if (auto p = tree.parents[g]) spread(boxes[*p], box.min_x, box.min_y, box.max_x, box.max_y);
    }

    float min_x = BIG, max_x = -BIG;
    for (uint32_t v = 0; v < nodes.size(); ++v) {
        min_x = std::fmin(min_x, x[v] - nodes[v].breadth / 2);
        max_x = std::fmax(max_x, x[v] + nodes[v].breadth / 2);
    }
    // Box margins can reach past the outermost nodes, so they count towards the width as well.
    for (const RankBox& box : boxes) {
        if (box.empty()) continue;
        min_x = std::fmin(min_x, box.min_x);
        max_x = std::fmax(max_x, box.max_x);
    }
    out.width = std::max(max_x - min_x, 0.0f);
    out.height = y[d] + thickness[d] / 2 + after[d];
    for (RankBox& box : boxes) {
        box.min_x -= min_x;
        box.max_x -= min_x;
    }
    for (uint32_t v = 0; v < n; ++v)
        out.node_centres[v] = {x[v] - min_x, y[nodes[v].rank]};
    // Each route passes through the centres of its chain's nodes, ends included, so its first and
    // last points lie inside the nodes and not on their outlines.
    for (const RankChain& chain : rg.chains) {
        RankEdgeRoute& route = out.edge_routes[chain.edge];
        for (uint32_t v : chain.nodes)
            route.points.emplace_back(x[v] - min_x, y[nodes[v].rank]);
        // Chains run from lower to higher rank; a reversed edge is turned back so that its points
        // go from source to target.
        if (rg.reversed[chain.edge]) std::reverse(route.points.begin(), route.points.end());
        route.has_label_anchor = true;
        route.label_anchor = {x[chain.label_node] - min_x, y[nodes[chain.label_node].rank]};
    }
    return out;
}

} // namespace zand::app
