/*
 * Checks how nodes are ordered within the layers of a ranked graph so that few edges cross while
 * each subgraph stays one block between its borders. Small hand-built graphs pin down the single
 * steps: counting crossings, sorting a layer by keys and swapping neighbouring blocks. Random
 * graphs then go through build_rank_graph and minimize_crossings, and the result is tested for
 * nesting, for its crossing count and against a plain reimplementation. The steps share a pos
 * array indexed by node, not by place in the layer, and it must match the current layers before
 * crossings are counted or layers swapped.
 */
#include "graph_fixture.h"
#include "zand-app/preview/diagram/layer_order.h"
#include "zand-app/preview/diagram/rank_layout.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <vector>

namespace zand::app {
namespace {

// A border kind needs a subgraph, because the optional is dereferenced without a check; the other
// kinds may leave it out and then belong to the root.
RankNode rank_node(RankNodeKind kind, uint32_t rank, std::optional<uint32_t> subgraph = std::nullopt) {
    RankNode node;
    node.kind = kind;
    node.rank = rank;
    node.subgraph = subgraph;
    if (kind == RankNodeKind::LeftBorder || kind == RankNodeKind::RightBorder) node.border_of = *subgraph;
    return node;
}

// Records the edge at both ends, since downward sweeps read predecessors and upward sweeps read
// successors. Node a has to be the upper one.
void link(std::vector<RankNode>& nodes, uint32_t a, uint32_t b) {
    nodes[a].successors.push_back(b);
    nodes[b].predecessors.push_back(a);
}

// Builds a tree without nesting. The children list has one entry more than there are subgraphs:
// the last one, at index subgraphs, is the root's, so flat_tree(0) still has a root entry. Border
// lists start empty and are filled by the test that needs them.
RankSubgraphTree flat_tree(uint32_t subgraphs) {
    RankSubgraphTree tree;
    tree.parents.assign(subgraphs, std::nullopt);
    tree.children.assign(subgraphs + 1, {});
    for (uint32_t g = 0; g < subgraphs; ++g)
        tree.children[subgraphs].push_back(g);
    tree.levels.assign(subgraphs, 0);
    tree.first_rank.assign(subgraphs, 0);
    tree.left_borders.assign(subgraphs, {});
    tree.right_borders.assign(subgraphs, {});
    return tree;
}

TEST(DiagramOrderingHelpers, CrossingsEnclosingAndAncestors) {
    // Two upper nodes 0 and 1; node 2 hangs from 1, node 3 from 0; 4 is a
    // subgraph's left border.
    std::vector<RankNode> nodes{rank_node(RankNodeKind::Real, 0), rank_node(RankNodeKind::Real, 0),
                                rank_node(RankNodeKind::Real, 1), rank_node(RankNodeKind::Real, 1),
                                rank_node(RankNodeKind::LeftBorder, 1, 0)};
    link(nodes, 1, 2);
    link(nodes, 0, 3);
    // Positions count from 0 on each rank, so nodes 0 and 2 both have 0.
    std::vector<float> pos{0, 1, 0, 1, 2};
    const uint32_t three[] = {3}, two[] = {2}, border[] = {4};
    // With 2 left of 3 the edges run to upper positions 1 and 0 and cross once. The third argument
    // is a starting count that the result is added to, hence 5 + 1 = 6 in the next check. With 3
    // on the left nothing crosses, and a border without edges adds nothing on either side.
    EXPECT_EQ(count_adjacent_crossings(nodes, pos, 0, 2, three), 1u);
    EXPECT_EQ(count_adjacent_crossings(nodes, pos, 5, 2, three), 6u);
    EXPECT_EQ(count_adjacent_crossings(nodes, pos, 0, 3, two), 0u);
    EXPECT_EQ(count_adjacent_crossings(nodes, pos, 0, 2, border), 0u);
    EXPECT_EQ(count_adjacent_crossings(nodes, pos, 0, 4, two), 0u);

    // Subgraphs 0 and 1 hold the same nodes, so the lower index counts as the outer one and the
    // two can't enclose each other. Subgraph 3 shares only node 2 with subgraph 2, and an overlap
    // is not enclosure.
    std::vector<preview::MermaidSubgraph> subgraphs{
        {"", {1, 2}}, {"", {1, 2}}, {"", {1, 2, 3}}, {"", {2, 4}}};
    struct Case {
        uint32_t reference, candidate;
        bool encloses;
    };
    for (Case c : {Case{1, 0, true}, Case{0, 1, false}, Case{0, 0, false}, Case{0, 2, true},
                   Case{2, 0, false}, Case{3, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.reference << " in " << c.candidate);
        EXPECT_EQ(subgraph_encloses(subgraphs, c.reference, c.candidate), c.encloses);
    }

    // Subgraph 2 lies in 1, which lies in 0. The path comes outermost first and ends with the
    // subgraph itself.
    std::vector<std::optional<uint32_t>> parents{std::nullopt, 0, 1, std::nullopt};
    EXPECT_EQ(subgraph_ancestors(parents, 4, 3), std::vector<uint32_t>{3});
    EXPECT_EQ(subgraph_ancestors(parents, 4, 2), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(subgraph_ancestors(parents, 4, std::nullopt).empty());
    // A parent list that loops stops after as many steps as there are subgraphs.
    std::vector<std::optional<uint32_t>> loop{1, 0};
    EXPECT_EQ(subgraph_ancestors(loop, 2, 0).size(), 2u);
}

TEST(LayerOrdering, FirstOrderPutsSubgraphBlocksByTheMeanOfTheirKeys) {
    // Layer: 0 and 2 in subgraph 0, 1 outside; 3 and 4 the borders.
    std::vector<RankNode> nodes{rank_node(RankNodeKind::Real, 0, 0), rank_node(RankNodeKind::Real, 0),
                                rank_node(RankNodeKind::Real, 0, 0),
                                rank_node(RankNodeKind::LeftBorder, 0, 0),
                                rank_node(RankNodeKind::RightBorder, 0, 0)};
    RankSubgraphTree tree = flat_tree(1);
    tree.left_borders[0] = {3};
    tree.right_borders[0] = {4};
    // Each node's key is its own index, the same keys plain_minimize_crossings uses for its first
    // order.
    std::vector<float> index_keys{0, 1, 2, 3, 4};
    const std::vector<uint32_t> layer{0, 1, 2, 3, 4};
    // The block's key 1 ties with node 1, which came first as an entry.
    EXPECT_EQ(order_layer(layer, nodes, tree, index_keys), (std::vector<uint32_t>{1, 3, 0, 2, 4}));
    auto block = order_subgraph_block(layer, nodes, tree, index_keys, 0);
    // The mean is (0 + 2) / 2 = 1 over the subgraph's own nodes; the border keys 3 and 4 don't
    // count, though both borders are in the returned block.
    ASSERT_TRUE(block);
    EXPECT_EQ(block->key, 1);
    EXPECT_EQ(block->nodes, (std::vector<uint32_t>{3, 0, 2, 4}));
    // All keys equal: the current order stands (a subgraph's own nodes go
    // before its nested blocks, and the root's nodes before subgraphs).
    std::vector<float> same(5, 7);
    const std::vector<uint32_t> current{1, 3, 2, 0, 4};
    EXPECT_EQ(order_layer(current, nodes, tree, same), current);
    // NaN keys sort after every number instead of breaking the sort.
    std::vector<float> with_nan{std::numeric_limits<float>::quiet_NaN(), 1, 2, 3, 4};
    EXPECT_EQ(order_layer(layer, nodes, tree, with_nan), (std::vector<uint32_t>{1, 3, 2, 0, 4}));

    // With one rank no sweep runs and nothing has crossings: the first
    // order is the result.
    RankLayers one{layer};
    EXPECT_EQ(minimize_crossings(nodes, tree, one), (RankLayers{{1, 3, 0, 2, 4}}));
}

TEST(LayerOrdering, EqualCountsSwapOnlyInEveryFourthIterationFromTheSecond) {
    // Upper 0, 1; lower 2, 3, each joined to both: every order of the lower
    // pair has one crossing.
    std::vector<RankNode> nodes{rank_node(RankNodeKind::Real, 0), rank_node(RankNodeKind::Real, 0),
                                rank_node(RankNodeKind::Real, 1), rank_node(RankNodeKind::Real, 1),
                                rank_node(RankNodeKind::Real, 1)};
    for (uint32_t a : {0u, 1u})
        for (uint32_t b : {2u, 3u})
            link(nodes, a, b);
    RankSubgraphTree tree = flat_tree(0);
    for (uint32_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        std::vector<uint32_t> layer{2, 3};
        std::vector<float> pos{0, 1, 0, 1, 0};
        // The swap at equal counts still returns false: only a lowered count is reported as an
        // improvement, so such swaps can't keep a loop over passes going.
        EXPECT_FALSE(swap_layer_blocks(layer, nodes, tree, pos, i));
        // These are the iterations with i % 4 == 1.
        bool swaps = i == 1 || i == 5 || i == 9 || i == 13 || i == 17 || i == 21;
        EXPECT_EQ(layer, swaps ? (std::vector<uint32_t>{3, 2}) : (std::vector<uint32_t>{2, 3}));
        // A swap has to update pos along with the layer, or later counts would use the old order.
        EXPECT_EQ(pos[3], swaps ? 0 : 1);
        // Node 4 has no edges: counts of 0 never swap.
        std::vector<uint32_t> lonely{2, 4};
        swap_layer_blocks(lonely, nodes, tree, pos, i);
        EXPECT_EQ(lonely, (std::vector<uint32_t>{2, 4}));
    }
    // The iterations that swap reach the same count as the first order,
    // which therefore stays the result.
    EXPECT_EQ(minimize_crossings(nodes, tree, RankLayers{{0, 1}, {2, 3}}), (RankLayers{{0, 1}, {2, 3}}));
}

TEST(LayerOrdering, NodeWithoutNeighboursKeepsItsPositionAsKey) {
    // Upper 0, 1; lower 2 (no edges), 3 under 1, 4 under 0: one crossing
    // until the first downward sweep orders 4 before 3, with 2 kept first.
    std::vector<RankNode> nodes{rank_node(RankNodeKind::Real, 0), rank_node(RankNodeKind::Real, 0),
                                rank_node(RankNodeKind::Real, 1), rank_node(RankNodeKind::Real, 1),
                                rank_node(RankNodeKind::Real, 1)};
    link(nodes, 1, 3);
    link(nodes, 0, 4);
    RankSubgraphTree tree = flat_tree(0);
    std::vector<float> pos{0, 1, 0, 1, 2};
    // Node 3 at position 1 hangs from upper position 1 and node 4 at position 2 from upper
    // position 0, so their edges cross.
    EXPECT_EQ(count_layer_crossings({{0, 1}, {2, 3, 4}}, nodes, pos), 1u);
    // The downward sweep gives node 2 its position 0 as key, node 3 the key 1 and node 4 the key
    // 0. Nodes 2 and 4 tie and keep their current order, which gives 2, 4, 3.
    EXPECT_EQ(minimize_crossings(nodes, tree, RankLayers{{0, 1}, {2, 3, 4}}),
              (RankLayers{{0, 1}, {2, 4, 3}}));
}

TEST(LayerOrdering, EdgesSharingAnEndDoNotCross) {
    std::vector<RankNode> nodes{rank_node(RankNodeKind::Real, 0), rank_node(RankNodeKind::Real, 0),
                                rank_node(RankNodeKind::Real, 1), rank_node(RankNodeKind::Real, 1)};
    link(nodes, 0, 2);
    link(nodes, 0, 3);
    link(nodes, 1, 2);
    std::vector<float> pos{0, 1, 0, 1};
    // Each pair is the upper position followed by the lower one.
    EXPECT_EQ(layer_edge_positions(std::vector<uint32_t>{0, 1}, nodes, pos),
              (std::vector<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 0}}));
    // Only (0, 1) and (1, 0) cross. The edge (0, 0) shares its upper end with the first and its
    // lower end with the second.
    EXPECT_EQ(count_layer_crossings({{0, 1}, {2, 3}}, nodes, pos), 1u);
}

// Every subgraph's nodes lie inside its border pair on layer r, and nested
// subgraphs inside their parent's.
void expect_layer_nested(const RankGraph& graph, const RankLayers& layers, size_t r) {
    // The subgraphs whose left border has been passed but not yet their right one, innermost last.
    std::vector<uint32_t> open;
    for (uint32_t v : layers[r]) {
        const RankNode& node = graph.nodes[v];
        // An empty value stands for the root, so it compares equal to the missing parent or
        // subgraph of whatever lies outside all subgraphs.
        std::optional<uint32_t> top = open.empty() ? std::nullopt : std::optional<uint32_t>(open.back());
        if (node.kind == RankNodeKind::LeftBorder) {
            ASSERT_EQ(graph.tree.parents[node.border_of], top)
                << "layer " << r << " subgraph " << node.border_of;
            open.push_back(node.border_of);
        } else if (node.kind == RankNodeKind::RightBorder) {
            // This must come before the pop: on an empty stack top has no value, the assertion
            // fails and the function returns before pop_back.
            ASSERT_EQ(top, node.border_of) << "layer " << r;
            open.pop_back();
        } else {
            ASSERT_EQ(node.subgraph, top) << "layer " << r << " node " << v;
        }
    }
    // A subgraph opened on a layer must also be closed on that same layer.
    ASSERT_TRUE(open.empty());
}

void expect_nested(const RankGraph& graph, const RankLayers& layers) {
    for (size_t r = 0; r < layers.size(); ++r)
        expect_layer_nested(graph, layers, r);
}

TEST(LayerOrdering, RandomGraphsKeepSubgraphsTogetherAndNeverAddCrossings) {
    test::TestRandom random{20261219};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // The last ten rounds use larger graphs.
        const uint32_t max_edges = round < 30 ? 60 : 500;
        preview::MermaidFlowchart model = test::random_graph(random, round < 30 ? 30 : 300, max_edges, 8);
        std::vector<std::pair<float, float>> sizes(model.nodes.size(), {40, 20});
        std::vector<std::pair<float, float>> labels(model.edges.size(), {0, 0});
        std::vector<float> titles(model.subgraphs.size(), 0);
        RankGraph graph = build_rank_graph(model, sizes, labels, 10, titles);

        // A copy, so that minimize_crossings below still starts from the layers as built.
        RankLayers first = graph.layers;
        std::vector<float> keys(graph.nodes.size()), pos(graph.nodes.size());
        for (size_t v = 0; v < keys.size(); ++v)
            keys[v] = float(v);
        for (auto& layer : first) {
            layer = order_layer(layer, graph.nodes, graph.tree, keys);
            for (size_t k = 0; k < layer.size(); ++k)
                pos[layer[k]] = float(k);
        }
        // The first order is the bound for the final result, which may equal it but not exceed it.
        const uint64_t first_count = count_layer_crossings(first, graph.nodes, pos);
        expect_nested(graph, first);

        OrderCost cost;
        size_t observed = 0;
        // Checks the nesting at each reported step too, so a block torn apart on the way is
        // noticed even if a later step would join it again.
        cost.observe = [&](const RankLayers& layers, size_t r) {
            ++observed;
            expect_layer_nested(graph, layers, r);
        };
        RankLayers best = minimize_crossings(graph.nodes, graph.tree, graph.layers, &cost);
        // Every layer is swapped at least once per iteration.
        EXPECT_GE(observed, 24 * graph.layers.size());
        expect_nested(graph, best);
        // pos still holds the first order's places and must be refilled from the best layers
        // before counting.
        for (auto& layer : best)
            for (size_t k = 0; k < layer.size(); ++k)
                pos[layer[k]] = float(k);
        EXPECT_LE(count_layer_crossings(best, graph.nodes, pos), first_count);
    }
}

// The ordering done the plain way, from the public steps: every layer
// swapped in every pass, straight from the nodes.
RankLayers plain_minimize_crossings(std::span<const RankNode> nodes, const RankSubgraphTree& tree,
                                    RankLayers layers) {
    std::vector<float> keys(nodes.size()), pos(nodes.size());
    auto place = [&](const std::vector<uint32_t>& layer) {
        for (size_t k = 0; k < layer.size(); ++k)
            pos[layer[k]] = float(k);
    };
    for (size_t v = 0; v < nodes.size(); ++v)
        keys[v] = float(v);
    for (auto& layer : layers) {
        layer = order_layer(layer, nodes, tree, keys);
        place(layer);
    }
    // Starting from the first order means the result can't have more crossings than it.
    RankLayers best = layers;
    uint64_t best_count = count_layer_crossings(layers, nodes, pos);
    for (uint32_t i = 0; i < 24; ++i) {
        // The number of steps in a sweep. With three layers, d is 2: a downward sweep orders
        // layers 1 and 2, an upward one 1 and 0. The layer a sweep starts from stays as it is.
        const size_t d = layers.size() - 1;
        const bool down = i % 2 == 0;
        for (size_t step = 0; step < d; ++step) {
            std::vector<uint32_t>& layer = layers[down ? step + 1 : d - 1 - step];
            for (uint32_t v : layer) {
                const auto& neighbours = down ? nodes[v].predecessors : nodes[v].successors;
                // Set before the check below, so that borders and nodes without neighbours on this
                // side keep their present place as key instead of one from an earlier sweep.
                keys[v] = pos[v];
                if (!is_edge_node(nodes[v]) || neighbours.empty()) continue;
                float sum = 0;
                for (uint32_t n : neighbours)
                    sum += pos[n];
                // The mean position of the neighbours: with neighbours at 0 and 3 the key is 1.5.
                keys[v] = sum / float(neighbours.size());
            }
            layer = order_layer(layer, nodes, tree, keys);
            // The next step reads these positions as its neighbours' places, so they must be
            // current before it runs.
            place(layer);
        }
        // Passes repeat while some layer improves, up to eight times. The |= evaluates the call
        // for every layer, even once improving is true.
        for (uint32_t pass = 0; pass < 8; ++pass) {
            bool improving = false;
            for (auto& layer : layers)
                improving |= swap_layer_blocks(layer, nodes, tree, pos, i);
            if (!improving) break;
        }
        // Strictly fewer crossings are needed, so among equal counts the earliest order wins. The
        // next iteration goes on from the present layers, not from best.
        if (uint64_t count = count_layer_crossings(layers, nodes, pos); count < best_count) {
            best_count = count;
            best = layers;
        }
    }
    return best;
}

TEST(LayerOrdering, RandomGraphsOrderAsEveryLayerSwappedInEveryPassWould) {
    test::TestRandom random{20261228};
    for (int round = 0; round < 26; ++round) {
        SCOPED_TRACE(round);
        const bool large = round >= 24;
        preview::MermaidFlowchart model =
            test::random_graph(random, large ? 150 : 40, large ? 250 : 80, large ? 12 : 6);
        std::vector<std::pair<float, float>> sizes(model.nodes.size(), {40, 20});
        std::vector<std::pair<float, float>> labels(model.edges.size(), {0, 0});
        std::vector<float> titles(model.subgraphs.size(), 0);
        RankGraph graph = build_rank_graph(model, sizes, labels, 10, titles);
        // Compares the full node order and not just the crossing counts, so any shortcut in
        // minimize_crossings must also settle ties exactly as the plain version does.
        EXPECT_EQ(minimize_crossings(graph.nodes, graph.tree, graph.layers),
                  plain_minimize_crossings(graph.nodes, graph.tree, graph.layers));
    }
}

} // namespace
} // namespace zand::app
