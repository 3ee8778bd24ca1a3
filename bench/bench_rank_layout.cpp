// The layered diagram layout on random DAGs of 50, 200 and 500 edges with
// nested subgraphs: `layout_rank_diagram` alone and the whole
// `layout_mermaid_diagram` (parse, labels, drawing, fitting) of the same
// graph written as a flowchart fence.
// `--write-dot=FILE --edges=N` writes the graph as DOT (clusters for the
// subgraphs) for bench/compare-rank-layout; `--plain-crossings=FILE` counts
// the crossings of the edge polylines in a `dot -Tplain` output;
// `--report` prints, per size, our best time, our crossings counted the
// same way, the peak bytes of one layout and the whole fence's best time.

#define ZAND_BENCH_COUNT_BYTES
#include "count_allocations.h"

#include "zand-app/preview/diagram/rank_layout.h"
#include "zand-app/preview/layout/diagram_layout.h"
#include "zand-preview/mermaid/mermaid.h"
#include "zand-render/font_set.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

// Both layout_rank_diagram calls here, the timed one and the one that fills the cost, take this
// same value, so the printed times, crossings and layer counts describe one layout.
constexpr float S = 14;
constexpr float NODE_W = 60, NODE_H = 30;

struct BenchGraph {
    uint32_t nodes = 0;
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    // Nested ranges of node indices [first, last): every third block of 12
    // nodes is a subgraph, with nodes 2 to 7 of it a nested one.
    std::vector<std::pair<uint32_t, uint32_t>> subgraphs;
    std::vector<int> parent;
};

// Depends on edge_count alone, so a graph written with --write-dot and the one --report lays out
// for the same number of edges are identical and their crossings can be compared.
BenchGraph make_graph(uint32_t edge_count) {
    BenchGraph g;
    // 50, 200 and 500 edges give 35, 140 and 350 nodes. The floor of 4 keeps g.nodes - 1 above
    // zero for the modulo below.
    g.nodes = std::max<uint32_t>(4, edge_count * 7 / 10);
    uint64_t state = 0x9E3779B97F4A7C15ull ^ edge_count;
    auto next = [&] {
        // A 64-bit linear congruential step. Its low bits repeat with short periods, so only the
        // upper 31 bits are handed out.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    };
    for (uint32_t e = 0; e < edge_count; ++e) {
        uint32_t a = next() % (g.nodes - 1);
        // Each edge runs from a lower to a higher index, which keeps the graph acyclic. With 35
        // nodes and a = 33 the span is min(12, 1) = 1, so the target is 34, the last node. As a is
        // at most nodes - 2, the span is at least 1. The same pair may be drawn twice.
        uint32_t span = std::min<uint32_t>(12, g.nodes - 1 - a);
        g.edges.emplace_back(a, a + 1 + next() % span);
    }
    // Only whole blocks of 12 fit: 35 nodes give one outer and one nested subgraph, 140 nodes give
    // four of each. Each outer range is pushed right before its nested one, and to_mermaid and
    // to_dot rely on that by stepping through the list in pairs.
    for (uint32_t first = 0; first + 12 <= g.nodes; first += 36) {
        g.subgraphs.emplace_back(first, first + 12);
        g.parent.push_back(-1);
        g.subgraphs.emplace_back(first + 2, first + 8);
        g.parent.push_back(int(g.subgraphs.size()) - 2);
    }
    return g;
}

preview::MermaidFlowchart to_model(const BenchGraph& g) {
    preview::MermaidFlowchart model;
    for (uint32_t v = 0; v < g.nodes; ++v)
        model.nodes.push_back({"n" + std::to_string(v), "", {}});
    // Edges keep the order of g.edges, because report() takes the ends of route e from graph edge
    // e.
    for (auto [a, b] : g.edges) {
        preview::MermaidEdge edge;
        edge.source = a;
        edge.target = b;
        model.edges.push_back(edge);
    }
    // The members of an outer subgraph include the nodes of its nested one: the first block lists
    // 0 to 11 and then 2 to 7.
    for (auto [first, last] : g.subgraphs) {
        preview::MermaidSubgraph sub;
        for (uint32_t v = first; v < last; ++v)
            sub.members.push_back(v);
        model.subgraphs.push_back(std::move(sub));
    }
    return model;
}

std::string to_mermaid(const BenchGraph& g) {
    std::string out = "graph TD\n";
    // Subgraphs first, so that each node is declared inside its own.
    std::vector<bool> declared(g.nodes, false);
    // Even entries are outer subgraphs and the odd entry after each is nested in it. For the first
    // block this writes n0 and n1, opens s1 for n2 to n7, closes it, then writes n8 to n11 before
    // the outer end.
    for (size_t k = 0; k < g.subgraphs.size(); k += 2) {
        auto [first, last] = g.subgraphs[k];
        auto [inner_first, inner_last] = g.subgraphs[k + 1];
        out += "subgraph s" + std::to_string(k) + "\n";
        for (uint32_t v = first; v < inner_first; ++v)
            out += "n" + std::to_string(v) + "\n";
        out += "subgraph s" + std::to_string(k + 1) + "\n";
        for (uint32_t v = inner_first; v < inner_last; ++v)
            out += "n" + std::to_string(v) + "\n";
        out += "end\n";
        for (uint32_t v = inner_last; v < last; ++v)
            out += "n" + std::to_string(v) + "\n";
        out += "end\n";
    }
    // Nodes outside the subgraphs have no line of their own and are first named here, by their
    // edges.
    for (auto [a, b] : g.edges)
        out += "n" + std::to_string(a) + " --> n" + std::to_string(b) + "\n";
    return out;
}

std::string to_dot(const BenchGraph& g) {
    std::ostringstream out;
    // DOT sizes are in inches and 72 points make an inch, so a 60 by 30 box becomes about 0.833 by
    // 0.417. The fixed size and empty label keep dot from resizing the box.
    out << "digraph G {\n  node [shape=box, fixedsize=true, width=" << NODE_W / 72
        << ", height=" << NODE_H / 72 << ", label=\"\"];\n";
    for (size_t k = 0; k < g.subgraphs.size(); k += 2) {
        auto [first, last] = g.subgraphs[k];
        auto [inner_first, inner_last] = g.subgraphs[k + 1];
        // Graphviz boxes a subgraph as a cluster only when its name starts with "cluster", so the
        // prefix has to stay.
        out << "  subgraph cluster_" << k << " {\n";
        for (uint32_t v = first; v < last; ++v)
            if (v < inner_first || v >= inner_last) out << "    n" << v << ";\n";
        out << "    subgraph cluster_" << k + 1 << " {\n";
        for (uint32_t v = inner_first; v < inner_last; ++v)
            out << "      n" << v << ";\n";
        out << "    }\n  }\n";
    }
    // This brings in the nodes that no cluster holds. Naming a clustered node again at the top
    // level does not take it out of its cluster.
    for (uint32_t v = 0; v < g.nodes; ++v)
        out << "  n" << v << ";\n";
    for (auto [a, b] : g.edges)
        out << "  n" << a << " -> n" << b << ";\n";
    out << "}\n";
    return out.str();
}

using Polyline = std::vector<std::pair<double, double>>;
struct RoutedEdge {
    std::string from, to;
    Polyline points;
};

// Two segments cross when each has its ends strictly on opposite sides of the other. For
// (0,0)-(2,2) and (0,2)-(2,0) the signs are 1, -1, -1, 1, so both products are negative. Touching
// ends and collinear segments give a zero sign and do not count.
bool segments_cross(std::pair<double, double> a, std::pair<double, double> b, std::pair<double, double> c,
                    std::pair<double, double> d) {
    auto orient = [](auto p, auto q, auto r) {
        double v = (q.first - p.first) * (r.second - p.second) - (q.second - p.second) * (r.first - p.first);
        // Turns the cross product into -1, 0 or 1. Values within 1e-9 of zero count as on the
        // line, so rounding noise does not make a crossing.
        return (v > 1e-9) - (v < -1e-9);
    };
    int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    return o1 * o2 < 0 && o3 * o4 < 0;
}

// Proper crossings of the edges' polylines, edges sharing an end skipped.
uint64_t polyline_crossings(const std::vector<RoutedEdge>& edges) {
    uint64_t total = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const RoutedEdge &a = edges[i], &b = edges[j];
            // Ends are compared by name, so both sources of edges must spell nodes alike: "n" and
            // the index, as to_dot writes them. Two edges that cross at several segments add one
            // for each crossing.
            if (a.from == b.from || a.from == b.to || a.to == b.from || a.to == b.to) continue;
            for (size_t p = 1; p < a.points.size(); ++p)
                for (size_t q = 1; q < b.points.size(); ++q)
                    total += segments_cross(a.points[p - 1], a.points[p], b.points[q - 1], b.points[q]);
        }
    }
    return total;
}

// Reads lines of the form "edge tail head n x1 y1 ... xn yn" and ignores other kinds of line and
// whatever follows the points. A file that cannot be opened gives no edges, and so a count of 0.
std::vector<RoutedEdge> plain_edges(const std::string& path) {
    std::ifstream in(path);
    std::vector<RoutedEdge> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind != "edge") continue;
        RoutedEdge e;
        size_t n = 0;
        words >> e.from >> e.to >> n;
        for (size_t k = 0; k < n; ++k) {
            double x = 0, y = 0;
            words >> x >> y;
            // In dot's plain output these are spline control points, so the crossings counted are
            // those of the control polygon and not of the drawn curve. The unit does not matter,
            // as scaling both axes alike leaves crossings unchanged.
            e.points.emplace_back(x, y);
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The arguments of one layout, built before timing starts. Sizes run parallel to the model's
// nodes, labels to its edges and titles to its subgraphs.
struct Inputs {
    BenchGraph graph;
    preview::MermaidFlowchart model;
    std::vector<std::pair<float, float>> sizes, labels;
    std::vector<float> titles;
};

Inputs inputs(uint32_t edges) {
    Inputs in;
    in.graph = make_graph(edges);
    in.model = to_model(in.graph);
    in.sizes.assign(in.model.nodes.size(), {NODE_W, NODE_H});
    in.labels.assign(in.model.edges.size(), {0, 0});
    in.titles.assign(in.model.subgraphs.size(), 0);
    return in;
}

RankLayout lay(const Inputs& in) {
    return layout_rank_diagram(in.model, in.sizes, in.labels, S, in.titles);
}

void BM_LayoutRankDiagram(benchmark::State& state) {
    // Built outside the loop, so only the layout and the release of its result are timed.
    Inputs in = inputs(uint32_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(lay(in));
}
BENCHMARK(BM_LayoutRankDiagram)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// The whole fence: parse, labels (fixed advances: no font files needed),
// layered layout, drawing and fitting into a 760 px column.
struct Fence {
    std::string source;
    render::FontSetRef fonts = render::FontSet::create();
    LayoutCaches caches;

    explicit Fence(uint32_t edges) : source(to_mermaid(make_graph(edges))) { fonts->fixed_advance_em = 0.55f; }

    // The context and output are new for each run, while the fonts and caches live as long as the
    // fence and are shared by its runs.
    DiagramLayoutResult lay() {
        MarkdownLayoutContext context;
        context.fonts = fonts.get();
        context.caches = &caches;
        LayoutOutput output;
        return layout_mermaid_diagram(context, source, BlockStyle{}, output, 0, 0, 760);
    }
};

void BM_LayoutMermaidDiagram(benchmark::State& state) {
    Fence fence(uint32_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(fence.lay());
}
BENCHMARK(BM_LayoutMermaidDiagram)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// The minimum is kept because other work on the machine can only lengthen a run. It also drops a
// slow first run, when memory and caches are still cold.
template <typename F>
double best_of_5_ms(F&& run) {
    double best = 1e18;
    for (int k = 0; k < 5; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(best,
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

int report() {
    for (uint32_t edges : {50u, 200u, 500u}) {
        Inputs in = inputs(edges);
        double best = best_of_5_ms([&] { benchmark::DoNotOptimize(lay(in)); });
        Fence fence(edges);
        double fence_best = best_of_5_ms([&] { benchmark::DoNotOptimize(fence.lay()); });
        // The inputs and the fence are still allocated here. Subtracting the live bytes from the
        // peak leaves only what this one layout adds.
        bench::reset_peak_bytes();
        uint64_t before = bench::g_live_bytes.load();
        RankLayout out = lay(in);
        // Has to be read before the next layout: out stays alive through that one and would raise
        // the peak.
        uint64_t peak = bench::g_peak_bytes.load() - before;
        // The cost comes from a further run, so collecting it touches neither the times nor the
        // peak.
        RankLayoutCost cost;
        (void)layout_rank_diagram(in.model, in.sizes, in.labels, S, in.titles, &cost);
        std::vector<RoutedEdge> routed;
        for (size_t e = 0; e < out.edge_routes.size(); ++e) {
            RoutedEdge r{"n" + std::to_string(in.graph.edges[e].first),
                         "n" + std::to_string(in.graph.edges[e].second),
                         {}};
            for (auto [x, y] : out.edge_routes[e].points)
                r.points.emplace_back(x, y);
            routed.push_back(std::move(r));
        }
        std::printf("edges=%u nodes=%u subgraphs=%zu layered_nodes=%llu layers=%llu zand_ms=%.3f "
                    "zand_crossings=%llu peak_bytes=%llu fence_ms=%.3f\n",
                    edges, in.graph.nodes, in.graph.subgraphs.size(), (unsigned long long)cost.nodes,
                    (unsigned long long)cost.layers, best, (unsigned long long)polyline_crossings(routed),
                    (unsigned long long)peak, fence_best);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string dot_path;
    uint32_t edges = 0;
    // --report and --plain-crossings act as soon as they are met, while --write-dot waits for the
    // end of the loop, so --edges may stand before or after it.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-dot=", 12) == 0) dot_path = argv[i] + 12;
        if (std::strncmp(argv[i], "--edges=", 8) == 0) edges = uint32_t(std::atoi(argv[i] + 8));
        if (std::strncmp(argv[i], "--plain-crossings=", 18) == 0) {
            std::printf("%llu\n", (unsigned long long)polyline_crossings(plain_edges(argv[i] + 18)));
            return 0;
        }
        if (std::strcmp(argv[i], "--report") == 0) return report();
    }
    if (!dot_path.empty()) {
        // A missing, zero or non-numeric --edges leaves 0 here and falls back to 50.
        std::ofstream(dot_path) << to_dot(make_graph(edges ? edges : 50));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
