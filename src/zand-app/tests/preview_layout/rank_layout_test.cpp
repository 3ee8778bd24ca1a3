/*
 * Checks layout_rank_diagram on small graphs with coordinates worked out by hand, then on random
 * and large graphs with general rules. The tests reach it through lay(), which fills in missing
 * sizes, labels and titles and returns the layout with its cost; the last test also calls it
 * directly to pass a memo. Results are in the layout's own frame, where y runs along the ranks and
 * x across them whatever the graph's direction. Centres, routes and boxes are indexed like the
 * graph's nodes, edges and subgraphs.
 */
#include "graph_fixture.h"
#include "zand-app/preview/diagram/rank_layout.h"

#include <gtest/gtest.h>

namespace zand::app {
namespace {

using preview::GraphDirection;
using test::make_graph;

// The scale that spacing is a multiple of. At 10 the gaps used below come out whole (1.4 s = 14,
// 2.5 s = 25), which lets many checks compare floats exactly.
constexpr float S = 10;

struct Laid {
    RankLayout layout;
    RankLayoutCost cost;
};

// Empty sizes give every node 40 by 20. Labels and titles are padded with zeros, or cut, to one
// per edge and subgraph, but a size list that isn't empty is passed on as it is, so it must have
// one entry per node.
Laid lay(const preview::MermaidFlowchart& graph, std::vector<std::pair<float, float>> sizes = {},
         std::vector<std::pair<float, float>> labels = {}, std::vector<float> titles = {}) {
    if (sizes.empty()) sizes.assign(graph.nodes.size(), {40, 20});
    labels.resize(graph.edges.size(), {0, 0});
    titles.resize(graph.subgraphs.size(), 0);
    Laid out;
    out.layout = layout_rank_diagram(graph, sizes, labels, S, titles, &out.cost);
    return out;
}

TEST(RankLayout, EmptyGraphAndNodesWithoutEdges) {
    RankLayout empty = lay(make_graph(0, {})).layout;
    EXPECT_TRUE(empty.node_centres.empty());
    EXPECT_TRUE(empty.edge_routes.empty());
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);

    // One rank; neighbours (b1 + b2) / 2 + 2.5 s apart, in index order.
    RankLayout row = lay(make_graph(3, {}), {{40, 20}, {60, 20}, {20, 20}}).layout;
    // The gap is 25: the second centre is 20 + (40 + 60) / 2 + 25 = 95, the third 95 + (60 + 20) /
    // 2 + 25 = 160. The width ends at the last node's right edge, 160 + 10.
    EXPECT_EQ(row.node_centres, (std::vector<RankPoint>{{20, 10}, {95, 10}, {160, 10}}));
    EXPECT_EQ(row.width, 170);
    EXPECT_EQ(row.height, 20);
}

TEST(RankLayout, EdgesSpanTwoRanksPerLengthWithALabelNodeInTheMiddle) {
    // A -> B: ranks 0 and 2, the label node on rank 1 (a dummy of depth 0).
    RankLayout one = lay(make_graph(2, {{0, 1}})).layout;
    // Ranks are 1.4 s = 14 apart, edge to edge. A ends at 20, the label node of depth 0 lies at
    // 34, and B starts at 48, which puts its centre at 58.
    EXPECT_EQ(one.node_centres, (std::vector<RankPoint>{{20, 10}, {20, 58}}));
    const RankEdgeRoute& route = one.edge_routes[0];
    EXPECT_EQ(route.points, (std::vector<RankPoint>{{20, 10}, {20, 34}, {20, 58}}));
    EXPECT_TRUE(route.has_label_anchor);
    EXPECT_EQ(route.label_anchor, route.points[1]);

    // Length 2: four ranks, the label on rank from + 2.
    auto longer = make_graph(2, {{0, 1}});
    longer.edges[0].length = 2;
    RankLayout two = lay(longer).layout;
    ASSERT_EQ(two.edge_routes[0].points.size(), 5u);
    EXPECT_EQ(two.edge_routes[0].label_anchor, two.edge_routes[0].points[2]);

    // Lengths beyond the cap are laid out as the cap.
    auto huge = make_graph(2, {{0, 1}});
    huge.edges[0].length = 4000000;
    // One point for each rank from the source to the target, both included, so a capped edge has
    // twice the cap plus one. Without the cap, this single edge would ask for eight million ranks.
    EXPECT_EQ(lay(huge).layout.edge_routes[0].points.size(), 2 * MAX_RANK_EDGE_LENGTH + 1);
}

TEST(RankLayout, CyclesAndSelfEdges) {
    // B -> A is reversed for ranking; its route still runs from B to A.
    RankLayout cycle = lay(make_graph(2, {{0, 1}, {1, 0}})).layout;
    const auto& centres = cycle.node_centres;
    EXPECT_LT(centres[0].second, centres[1].second);
    for (const RankEdgeRoute& route : cycle.edge_routes) {
        ASSERT_EQ(route.points.size(), 3u);
        EXPECT_TRUE(route.has_label_anchor);
    }
    // The first edge keeps its direction and the second is turned round only inside the ranking,
    // so each route must start at the centre of its own source.
    EXPECT_EQ(cycle.edge_routes[0].points.front(), centres[0]);
    EXPECT_EQ(cycle.edge_routes[1].points.front(), centres[1]);
    EXPECT_EQ(cycle.edge_routes[1].points.back(), centres[0]);
    // Each edge has its own label node on rank 1.
    EXPECT_NE(cycle.edge_routes[0].label_anchor, cycle.edge_routes[1].label_anchor);

    RankLayout self = lay(make_graph(1, {{0, 0}})).layout;
    // A self edge gets neither points nor a label anchor, and it adds no rank: the height stays
    // that of the single node.
    EXPECT_TRUE(self.edge_routes[0].points.empty());
    EXPECT_FALSE(self.edge_routes[0].has_label_anchor);
    EXPECT_EQ(self.height, 20);
}

TEST(RankLayout, SourcesArePulledTowardsTheirTargets) {
    // A -> B -> C -> D puts D on rank 6; E -> D pulls E down to rank 4,
    // beside C; A, two ranks from B, stays on rank 0.
    RankLayout out = lay(make_graph(5, {{0, 1}, {1, 2}, {2, 3}, {4, 3}})).layout;
    // With no edge coming in, E could sit on rank 0 like A. Comparing its y with C's shows that it
    // was moved down to two ranks above D.
    EXPECT_EQ(out.node_centres[4].second, out.node_centres[2].second);
    EXPECT_EQ(out.node_centres[0].second, 10);
}

TEST(RankLayout, SubgraphsNestAndOwnTheirNodes) {
    // Equal members: the later subgraph nests in the earlier, which pads it.
    RankLayout same = lay(make_graph(2, {}, {{0, 1}, {0, 1}})).layout;
    const RankBox& outer = same.subgraph_boxes[0];
    const RankBox& inner = same.subgraph_boxes[1];
    ASSERT_FALSE(outer.empty());
    ASSERT_FALSE(inner.empty());
    EXPECT_FLOAT_EQ(outer.min_x, inner.min_x - 0.8f * S);
    EXPECT_FLOAT_EQ(outer.max_x, inner.max_x + 0.8f * S);
    EXPECT_FLOAT_EQ(outer.min_y, inner.min_y - 0.8f * S);
    EXPECT_FLOAT_EQ(outer.max_y, inner.max_y + 0.8f * S);
    // The diagram starts at the outermost box, not at the topmost node: two paddings of 8 put the
    // nodes' top edges at 16.
    EXPECT_EQ(outer.min_y, 0);

    // Node 2 is in both subgraphs; the smaller one owns it.
    RankLayout shared = lay(make_graph(4, {}, {{0, 1, 2}, {2, 3}})).layout;
    const float x2 = shared.node_centres[2].first;
    const RankBox& big = shared.subgraph_boxes[0];
    const RankBox& small = shared.subgraph_boxes[1];
    EXPECT_TRUE(x2 > small.min_x && x2 < small.max_x);
    // Being listed in the larger subgraph isn't enough to lie in its box. The box covers only the
    // nodes it owns, here 0 and 1, and the boxes of two overlapping subgraphs can stay apart.
    EXPECT_FALSE(x2 > big.min_x && x2 < big.max_x);
    EXPECT_TRUE(shared.node_centres[0].first > big.min_x && shared.node_centres[0].first < big.max_x);
}

TEST(RankLayout, LeftRightLabelNodesAreAsDeepAsTheLabelIsWide) {
    auto graph = make_graph(2, {{0, 1}}, {}, GraphDirection::LeftToRight);
    graph.edges[0].label = "label";
    RankLayout out = lay(graph, {}, {{50, 12}}).layout;
    // Nodes are 40 deep in this frame; the label rank 50 + 0.6 s.
    EXPECT_EQ(out.node_centres[0].second, 20);
    // Traced: node 0 ends at 40, a gap of 14 follows, and half of the label's depth of 56 gives
    // 82. Node 1 is then centred at 82 + 28 + 14 + 20 = 144.
    EXPECT_EQ(out.edge_routes[0].label_anchor.second, 20 + 20 + 1.4f * S + 28);
    EXPECT_EQ(out.node_centres[1].second, 20 + 20 + 2.8f * S + 56 + 20);
    // Top-down the label node is as deep as the label is tall plus 0.4 s.
    graph.direction = GraphDirection::TopToBottom;
    EXPECT_EQ(lay(graph, {}, {{50, 12}}).layout.node_centres[1].second, 10 + 10 + 2.8f * S + 16 + 10);
}

TEST(RankLayout, TitleRoomFollowsTheDirection) {
    struct Case {
        GraphDirection direction;
        float title;
        float left, top, right, bottom; // box edges beyond the node's rectangle
    };
    // The padding is m = 8 on each side, and a title of height 10 adds t = 14 on one side, 22 in
    // all. The last case shows that a title of 0 adds nothing, not even the 0.4 s.
    const float m = 0.8f * S, t = 10 + 0.4f * S;
    for (Case c : {Case{GraphDirection::TopToBottom, 10, m, m + t, m, m},
                   Case{GraphDirection::BottomToTop, 10, m, m, m, m + t},
                   Case{GraphDirection::LeftToRight, 10, m + t, m, m, m},
                   Case{GraphDirection::RightToLeft, 10, m + t, m, m, m},
                   Case{GraphDirection::TopToBottom, 0, m, m, m, m}}) {
        SCOPED_TRACE(testing::Message() << int(c.direction) << " title " << c.title);
        auto graph = make_graph(1, {}, {{0}}, c.direction);
        RankLayout out = lay(graph, {}, {}, {c.title}).layout;
        const bool across =
            c.direction == GraphDirection::LeftToRight || c.direction == GraphDirection::RightToLeft;
        // Sizes are given as width and height, so in left-right graphs the default 40 by 20 node
        // is 20 across the ranks and 40 along them.
        const float breadth = across ? 20 : 40, depth = across ? 40 : 20;
        const auto [x, y] = out.node_centres[0];
        const RankBox& box = out.subgraph_boxes[0];
        EXPECT_FLOAT_EQ(x - breadth / 2 - box.min_x, c.left);
        EXPECT_FLOAT_EQ(y - depth / 2 - box.min_y, c.top);
        EXPECT_FLOAT_EQ(box.max_x - x - breadth / 2, c.right);
        EXPECT_FLOAT_EQ(box.max_y - y - depth / 2, c.bottom);
        EXPECT_EQ(box.min_y, 0);
        EXPECT_EQ(box.min_x, 0);
        EXPECT_FLOAT_EQ(out.height, box.max_y);
        EXPECT_FLOAT_EQ(out.width, box.max_x);
    }
}

TEST(RankLayout, RandomGraphsRouteEveryEdgeBetweenItsEnds) {
    // A fixed seed, so that a failing round number can be run again.
    test::TestRandom random{7};
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        auto graph = test::random_graph(random, 40, 80, 6);
        RankLayout out = lay(graph).layout;
        for (size_t e = 0; e < graph.edges.size(); ++e) {
            const auto& edge = graph.edges[e];
            const RankEdgeRoute& route = out.edge_routes[e];
            if (edge.source == edge.target) {
                EXPECT_TRUE(route.points.empty());
                continue;
            }
            // At least the two ends and the label node; longer edges have more points. It has to
            // be an ASSERT, since front() and back() below are undefined on an empty vector.
            ASSERT_GE(route.points.size(), 3u);
            EXPECT_TRUE(route.has_label_anchor);
            EXPECT_EQ(route.points.front(), out.node_centres[edge.source]);
            EXPECT_EQ(route.points.back(), out.node_centres[edge.target]);
        }
        for (const auto& [x, y] : out.node_centres) {
            EXPECT_GE(x, 0);
            EXPECT_LE(x, out.width);
            EXPECT_LE(y, out.height);
        }
    }
}

TEST(RankLayout, ModelLimitsStayWithinAFixedMultipleOfTheWork) {
    test::TestRandom random{99};
    struct Case {
        const char* name;
        preview::MermaidFlowchart graph;
    };
    std::vector<Case> cases;
    // 2,000 nodes and 500 edges, a random DAG-ish graph.
    {
        // Both ends are drawn independently from all the nodes, so self edges, repeated edges and
        // cycles may occur.
        std::vector<std::pair<uint32_t, uint32_t>> edges;
        for (int i = 0; i < 500; ++i)
            edges.emplace_back(random.below(2000), random.below(2000));
        cases.push_back({"wide", make_graph(2000, std::move(edges), {{0, 1, 2, 3}, {5, 6}})});
    }
    // A chain of 500 edges: 1,001 ranks.
    {
        std::vector<std::pair<uint32_t, uint32_t>> edges;
        for (uint32_t i = 0; i < 500; ++i)
            edges.emplace_back(i, i + 1);
        cases.push_back({"chain", make_graph(501, std::move(edges))});
    }
    // Subgraphs nested 1,000 deep around the ends of one edge, and 1,000
    // deep one inside the other with a node of their own each.
    {
        std::vector<std::vector<uint32_t>> same(1000, std::vector<uint32_t>{0, 1});
        cases.push_back({"nested same", make_graph(2, {{0, 1}}, std::move(same))});
        std::vector<std::vector<uint32_t>> onion;
        // Subgraph g holds nodes g to 299: the first has 300 members, the last only one. Each is
        // the one before it less a node, so the smallest subgraph around node v is the v-th.
        for (uint32_t g = 0; g < 300; ++g) {
            std::vector<uint32_t> members;
            for (uint32_t v = g; v < 300; ++v)
                members.push_back(v);
            onion.push_back(std::move(members));
        }
        std::vector<std::pair<uint32_t, uint32_t>> edges;
        // Pairs 0-1, 2-3 and so on up to 298-299. The two ends of each edge have different
        // innermost subgraphs, so every edge crosses a box border.
        for (uint32_t i = 0; i + 1 < 300; i += 2)
            edges.emplace_back(i, i + 1);
        cases.push_back({"onion", make_graph(300, std::move(edges), std::move(onion))});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Laid out = lay(c.graph);
        ASSERT_EQ(out.layout.node_centres.size(), c.graph.nodes.size());
        EXPECT_GT(out.cost.steps, 0u);
        // Counted steps are compared rather than time, so the result doesn't depend on the
        // machine. The bound grows with the cost's own node and layer counts; the check above it
        // keeps a counter left at zero from passing.
        EXPECT_LE(out.cost.steps, 32 * out.cost.nodes * out.cost.layers * 24) << out.cost.steps;
    }
}

// Compares floats exactly, because a reused order must give the same result and not just a close
// one. The size checks come before the indexing; when one fails, it leaves this helper but not the
// calling test.
void expect_same_layout(const RankLayout& a, const RankLayout& b) {
    EXPECT_EQ(a.node_centres, b.node_centres);
    ASSERT_EQ(a.edge_routes.size(), b.edge_routes.size());
    for (size_t e = 0; e < a.edge_routes.size(); ++e) {
        EXPECT_EQ(a.edge_routes[e].points, b.edge_routes[e].points) << e;
        EXPECT_EQ(a.edge_routes[e].label_anchor, b.edge_routes[e].label_anchor) << e;
    }
    ASSERT_EQ(a.subgraph_boxes.size(), b.subgraph_boxes.size());
    for (size_t g = 0; g < a.subgraph_boxes.size(); ++g) {
        EXPECT_EQ(a.subgraph_boxes[g].min_x, b.subgraph_boxes[g].min_x) << g;
        EXPECT_EQ(a.subgraph_boxes[g].max_x, b.subgraph_boxes[g].max_x) << g;
        EXPECT_EQ(a.subgraph_boxes[g].min_y, b.subgraph_boxes[g].min_y) << g;
        EXPECT_EQ(a.subgraph_boxes[g].max_y, b.subgraph_boxes[g].max_y) << g;
    }
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
}

TEST(RankLayout, AKeptOrderLaysOutOtherSizesAsAFreshOrderingWould) {
    test::TestRandom random{41};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        auto graph = test::random_graph(random, 40, 80, 6);
        std::vector<std::pair<float, float>> labels(graph.edges.size(), {30, 12});
        std::vector<float> titles(graph.subgraphs.size(), 12);
        // Lives across the three scales of a round: the layout at 14 fills it, and those at 9.5
        // and 6 reuse it. Node sizes change with the scale while the graph and its labels stay the
        // same.
        RankOrderMemo memo;
        for (float s : {14.0f, 9.5f, 6.0f}) {
            std::vector<std::pair<float, float>> sizes(graph.nodes.size(), {4 * s, 2 * s});
            RankLayoutCost fresh_cost, kept_cost;
            RankLayout fresh = layout_rank_diagram(graph, sizes, labels, s, titles, &fresh_cost);
            RankLayout kept = layout_rank_diagram(graph, sizes, labels, s, titles, &kept_cost, &memo);
            expect_same_layout(fresh, kept);
            // Only the first layout with the memo orders the layers.
            if (s != 14.0f && !graph.edges.empty()) {
                EXPECT_LT(kept_cost.steps, fresh_cost.steps);
            }
        }
    }
    // An order kept for another graph is not taken.
    auto a = test::random_graph(random, 40, 80, 6), b = test::random_graph(random, 40, 80, 6);
    RankOrderMemo memo;
    std::vector<std::pair<float, float>> sizes_a(a.nodes.size(), {40, 20}), labels_a(a.edges.size(), {0, 0});
    std::vector<float> titles_a(a.subgraphs.size(), 0);
    (void)layout_rank_diagram(a, sizes_a, labels_a, S, titles_a, nullptr, &memo);
    std::vector<std::pair<float, float>> sizes_b(b.nodes.size(), {40, 20}), labels_b(b.edges.size(), {0, 0});
    std::vector<float> titles_b(b.subgraphs.size(), 0);
    // The memo still holds the order for a. The sizes, labels and titles for b equal lay()'s
    // defaults, so both sides get the same input and differ only in the memo.
    expect_same_layout(layout_rank_diagram(b, sizes_b, labels_b, S, titles_b, nullptr, &memo), lay(b).layout);
}

} // namespace
} // namespace zand::app
