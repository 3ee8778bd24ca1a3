// The commit graph's layout, row by row.

#include "zand-git/testing/test_support.h"

#include "zand-git/graph.h"

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace zand::git;
using namespace zand::git::test;

namespace {

using Parents = std::vector<std::string>;
using Segments = std::vector<GraphSegment>;

// A 40-digit id: long common prefixes, as the ids of one page of numbers.
std::string fmt_oid(size_t i) {
    // 41 bytes hold the 40 digits and the closing zero byte. The number is padded on the left, so
    // 255 gives 38 zeros and then ff, and two ids differ only near their end.
    char text[41];
    std::snprintf(text, sizeof text, "%040zx", i);
    return text;
}

void add(CommitGraph& graph, const std::string& oid, Parents parents = {}) {
    graph.add_commit_graph_row(oid, parents);
}

} // namespace

// Commits arrive newest first, children before parents. Each parent inherits the lane its child
// left, so the lane id and colour stay 0 and one column is enough.
TEST(CommitGraph, LinearHistory) {
    CommitGraph graph;
    add(graph, "c", {"b"});
    add(graph, "b", {"a"});
    add(graph, "a");
    const auto& rows = graph.rows();
    ASSERT_EQ(rows.size(), 3u);
    for (const CommitGraphRow& row : rows) {
        EXPECT_EQ(row.node_column, 0u);
        EXPECT_EQ(row.width, 1u);
        EXPECT_EQ(row.node_lane_id, 0u);
        EXPECT_EQ(row.node_colour, 0);
    }
    // No lane waits for c, so nothing enters its row from above. A segment reads from column, to
    // column, lane id, colour.
    EXPECT_TRUE(rows[0].incoming.empty());
    EXPECT_EQ(rows[1].incoming, (Segments{{0, 0, 0, 0}}));
    EXPECT_EQ(rows[1].outgoing, (Segments{{0, 0, 0, 0}}));
    EXPECT_TRUE(rows[2].outgoing.empty());
    EXPECT_TRUE(graph.lanes().empty());
}

TEST(CommitGraph, MergeOpensALaneAndTheAncestorClosesIt) {
    CommitGraph graph;
    add(graph, "m", {"p1", "p2"});
    // The first parent keeps the merge's own lane 0; the second gets a new lane, drawn from the
    // node's column 0 to column 1 with id 1 and colour 1.
    EXPECT_EQ(graph.rows()[0].outgoing, (Segments{{0, 0, 0, 0}, {0, 1, 1, 1}}));
    EXPECT_EQ(graph.lanes(), (std::vector<GraphLane>{{"p1", 0, 0}, {"p2", 1, 1}}));
    // A first parent stays in its child's lane even if another lane awaits the same commit, so
    // after these two rows lanes 0 and 1 both wait for base. They join in the row of base, not
    // before.
    add(graph, "p1", {"base"});
    add(graph, "p2", {"base"});
    EXPECT_EQ(graph.rows()[2].node_column, 1u);
    EXPECT_EQ(graph.rows()[2].incoming, (Segments{{0, 0, 0, 0}, {1, 1, 1, 1}}));
    EXPECT_EQ(graph.rows()[2].width, 2u);
    // Both lanes end in the common ancestor; the second is released and, as
    // the last column, removed, so the next row narrows.
    add(graph, "base", {"root"});
    const CommitGraphRow& meet = graph.rows()[3];
    // Base sits in the leftmost waiting lane, 0. Lane 1 bends from column 1 to column 0 and ends
    // there, so a single segment leaves the row.
    EXPECT_EQ(meet.incoming, (Segments{{0, 0, 0, 0}, {1, 0, 1, 1}}));
    EXPECT_EQ(meet.outgoing, (Segments{{0, 0, 0, 0}}));
    EXPECT_EQ(graph.lanes().size(), 1u);
    add(graph, "root");
    EXPECT_EQ(graph.rows()[4].width, 1u);
}

TEST(CommitGraph, NewLinesTakeFreeColumnsAndCycleColours) {
    CommitGraph graph;
    add(graph, "m", {"a", "b"});
    add(graph, "a", {"a0"});
    add(graph, "a0"); // column 0 is free now, column 1 still expects b
    // Free columns are removed at the right end only. Column 0 stays as a gap, because dropping it
    // would shift b's lane away from column 1.
    ASSERT_EQ(graph.lanes().size(), 2u);
    EXPECT_FALSE(graph.lanes()[0].expected_commit);
    add(graph, "tip", {"x"});
    const CommitGraphRow& tip = graph.rows().back();
    EXPECT_EQ(tip.node_column, 0u);
    // The gap's column is reused, but not its old id or colour: 0 and 1 are spent, so tip gets 2
    // for both.
    EXPECT_EQ(tip.node_lane_id, 2u);
    EXPECT_EQ(tip.node_colour, 2);
    EXPECT_EQ(tip.incoming, (Segments{{1, 1, 1, 1}}));
    EXPECT_EQ(tip.outgoing, (Segments{{1, 1, 1, 1}, {0, 0, 2, 2}}));

    // Nine roots open and close a lane each. Ids run from 0 to 8 while the colour wraps, so the
    // ninth root has colour 0 again.
    CommitGraph many;
    for (int i = 0; i < 9; ++i)
        add(many, "root" + std::to_string(i));
    EXPECT_EQ(many.rows()[7].node_colour, 7);
    EXPECT_EQ(many.rows()[8].node_colour, 0);
    EXPECT_EQ(many.rows()[8].node_lane_id, 8u);
    many.clear();
    EXPECT_TRUE(many.rows().empty());
    EXPECT_EQ(many.next_lane_id(), 0u);
    EXPECT_EQ(many.next_colour(), 0);
}

TEST(CommitGraph, NarrowedHistoryGivesEmptyRows) {
    CommitGraph graph;
    // The parents are passed but open no lane in this mode: the row equals a default one and the
    // id counter stays at 0.
    for (const char* oid : {"c", "b", "a"})
        graph.add_commit_graph_row(oid, Parents{"p1", "p2"}, GraphHistory::Narrowed);
    ASSERT_EQ(graph.rows().size(), 3u);
    for (const CommitGraphRow& row : graph.rows())
        EXPECT_EQ(row, CommitGraphRow{});
    EXPECT_TRUE(graph.lanes().empty());
    EXPECT_EQ(graph.next_lane_id(), 0u);
}

// A repository with a branch and merges: every lane leaving one row arrives
// in the next, and every parent edge leads down to its parent's node.
TEST(CommitGraph, RealHistoryIsContinuous) {
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("root");
    repo.git({"switch", "-q", "-c", "topic"});
    for (int i = 0; i < 3; ++i) {
        repo.write("t.txt", std::to_string(i));
        repo.commit_all("topic");
        repo.git({"switch", "-q", "main"});
        repo.write("m.txt", std::to_string(i));
        repo.commit_all("main");
        // This merge gives topic's second commit two children, the merge itself and topic's third
        // commit, so two lines have to meet in the middle of the history.
        if (i == 1) repo.git({"merge", "-q", "--no-ff", "--no-edit", "topic"});
        repo.git({"switch", "-q", "topic"});
    }
    repo.git({"switch", "-q", "main"});
    repo.git({"merge", "-q", "--no-ff", "--no-edit", "topic"});
    std::istringstream log(repo.git({"log", "--date-order", "--format=%H %P"}));
    std::vector<std::pair<std::string, Parents>> commits;
    for (std::string line; std::getline(log, line);) {
        std::istringstream fields(line);
        std::string oid, parent;
        fields >> oid;
        Parents parents;
        while (fields >> parent)
            parents.push_back(parent);
        commits.emplace_back(oid, parents);
    }
    ASSERT_EQ(commits.size(), 9u);

    CommitGraph graph;
    for (const auto& [oid, parents] : commits)
        graph.add_commit_graph_row(oid, parents);
    const auto& rows = graph.rows();
    // Which commit each lane leads to, column by column, as drawn.
    std::map<uint64_t, std::string> leading;
    size_t merges = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::set<uint64_t> arriving;
        for (const GraphSegment& s : rows[r].incoming) {
            arriving.insert(s.from_column);
            // A segment that bends into the node's column ends there, so the lane it came from
            // must have been waiting for this very commit.
            if (s.to_column == rows[r].node_column && s.from_column != s.to_column) {
                EXPECT_EQ(leading[s.from_column], commits[r].first);
            }
        }
        std::set<uint64_t> left;
        for (const auto& [column, oid] : leading)
            left.insert(column);
        EXPECT_EQ(arriving, left) << "row " << r;
        // A tip has no lane leading to it. Looking first also keeps operator[] from adding an
        // empty entry to the map.
        if (leading.count(rows[r].node_column)) {
            EXPECT_EQ(leading[rows[r].node_column], commits[r].first);
        }
        std::map<uint64_t, std::string> next;
        const Parents& parents = commits[r].second;
        // Passing lanes stand before the parent edges, and there is one edge per parent in parent
        // order. With three outgoing segments and two parents, segment 0 passes and segments 1 and
        // 2 lead to the parents.
        size_t passing = rows[r].outgoing.size() - parents.size();
        for (size_t i = 0; i < rows[r].outgoing.size(); ++i) {
            const GraphSegment& s = rows[r].outgoing[i];
            // Two segments may end in one column when a second parent already has a lane; both
            // then name the same commit, so overwriting the entry is harmless.
            next[s.to_column] = i < passing ? leading[s.from_column] : parents[i - passing];
            EXPECT_LT(s.to_column, rows[r].width);
        }
        leading = std::move(next);
        merges += parents.size() > 1;
    }
    EXPECT_EQ(merges, 2u);
    EXPECT_TRUE(leading.empty());
    EXPECT_TRUE(graph.lanes().empty());
}

namespace {

// The layout written plainly, step by step, with a vector per row and the
// lanes' oids as texts: the graph must agree with it row for row.
struct ModelGraph {
    // The index is the column. A lane without an expected commit is a free column kept as a gap.
    std::vector<GraphLane> lanes;
    uint32_t next_id = 0;
    uint8_t next_colour = 0;

    // Hands out the current id and colour, then advances both. Ids are not reused; colours come
    // round again.
    std::pair<uint32_t, uint8_t> new_line() {
        std::pair<uint32_t, uint8_t> line{next_id++, next_colour};
        next_colour = uint8_t((next_colour + 1) % GRAPH_COLOURS);
        return line;
    }
    // Finds the leftmost gap. Without one it returns the size of lanes, a column that does not
    // exist yet, so the caller must grow the vector.
    size_t free_column() const {
        for (size_t c = 0; c < lanes.size(); ++c)
            if (!lanes[c].expected_commit) return c;
        return lanes.size();
    }
    // Lays out one commit in a fixed order: find the lanes waiting for it, record what enters,
    // release and refill lanes, record what leaves, trim. Returns incoming, outgoing, node column,
    // width, lane id and colour.
    std::tuple<Segments, Segments, uint64_t, uint64_t, uint32_t, uint8_t> add(const std::string& oid,
                                                                              const Parents& parents) {
        std::vector<size_t> matching;
        for (size_t c = 0; c < lanes.size(); ++c)
            if (lanes[c].expected_commit == oid) matching.push_back(c);
        size_t node;
        uint32_t id;
        uint8_t colour;
        if (!matching.empty()) {
            node = matching.front();
            id = lanes[node].lane_id;
            colour = lanes[node].colour;
        } else {
            std::tie(id, colour) = new_line();
            node = free_column();
        }
        Segments incoming, outgoing;
        // Must run before the lanes change, since the expected commits decide which segments bend.
        // With lanes 0 and 1 both waiting for base, the column pairs are 0 to 0 and 1 to 0.
        for (size_t c = 0; c < lanes.size(); ++c)
            if (lanes[c].expected_commit)
                incoming.push_back({uint32_t(c), uint32_t(lanes[c].expected_commit == oid ? node : c),
                                    lanes[c].lane_id, lanes[c].colour});
        for (size_t c : matching)
            if (c != node) lanes[c].expected_commit.reset();
        if (node >= lanes.size()) lanes.resize(node + 1);
        lanes[node] = {parents.empty() ? std::nullopt : std::optional(parents[0]), id, colour};
        // Straight segments outside the node's column are the passing lanes. Bent ones have ended
        // in the node, and the node's own lane follows below if there is a first parent.
        for (const GraphSegment& s : incoming)
            if (s.from_column == s.to_column && s.from_column != node) outgoing.push_back(s);
        if (!parents.empty()) outgoing.push_back({uint32_t(node), uint32_t(node), id, colour});
        for (size_t i = 1; i < parents.size(); ++i) {
            // A further parent joins a lane that already waits for it and uses up no new id. A
            // parent repeated in the list finds the lane of its first mention and adds another
            // edge to it.
            size_t c = 0;
            while (c < lanes.size() && lanes[c].expected_commit != parents[i])
                ++c;
            if (c == lanes.size()) {
                auto [pid, pcolour] = new_line();
                c = free_column();
                if (c == lanes.size()) lanes.emplace_back();
                lanes[c] = {parents[i], pid, pcolour};
            }
            outgoing.push_back({uint32_t(node), uint32_t(c), lanes[c].lane_id, lanes[c].colour});
        }
        // Runs after the parents are placed, because one of them may have filled a gap at the
        // right end.
        while (!lanes.empty() && !lanes.back().expected_commit)
            lanes.pop_back();
        // The width counts the columns the drawing touches, not the lanes left: where lane 1 joins
        // base, one lane remains but the width is 2.
        uint64_t width = node + 1;
        for (const Segments* list : {&incoming, &outgoing})
            for (const GraphSegment& s : *list)
                width = std::max<uint64_t>(width, std::max(s.from_column, s.to_column) + 1);
        return {incoming, outgoing, node, width, id, colour};
    }
};

} // namespace

// Random histories in date order (merges, octopus merges, repeated parents,
// parents never listed, several roots, a cleared graph reused): every row,
// the lanes and the counters as the model lays them out.
TEST(CommitGraph, AgreesWithTheModelOnRandomHistories) {
    std::mt19937 rng(134);
    for (int round = 0; round < 60; ++round) {
        CommitGraph graph;
        // The second load reuses the cleared graph beside a fresh model, so lanes, ids and colours
        // must start again from nothing.
        for (int load = 0; load < 2; ++load) {
            ModelGraph model;
            std::vector<std::pair<Segments, Segments>> laid_out;
            size_t count = 1 + rng() % 400;
            // Short ids some of the time: equal prefixes and lengths.
            auto name = [&](size_t i) { return round % 2 ? std::to_string(i) : fmt_oid(i); };
            for (size_t i = 0; i < count; ++i) {
                Parents parents;
                // Two in ten commits are roots; of the others, eight in ten have one parent and
                // the rest two to four.
                size_t n = rng() % 10 < 2 ? 0 : rng() % 10 < 8 ? 1 : 2 + rng() % 3;
                // A parent's number is above i, which keeps children before parents. Three times
                // in four it lies among the next three, so repeated and shared parents are common;
                // otherwise among the next 60. Numbers from count on never get a row, so lanes
                // waiting for them stay open.
                for (size_t p = 0; p < n; ++p)
                    parents.push_back(name(i + 1 + rng() % (rng() % 4 ? 3 : 60)));
                std::string oid = name(i);
                graph.add_commit_graph_row(oid, parents);
                auto [incoming, outgoing, node, width, id, colour] = model.add(oid, parents);
                const CommitGraphRow& row = graph.rows().back();
                ASSERT_EQ(row.incoming, incoming) << "round " << round << " row " << i;
                ASSERT_EQ(row.outgoing, outgoing) << "round " << round << " row " << i;
                ASSERT_EQ(row.node_column, node);
                ASSERT_EQ(row.width, width);
                ASSERT_EQ(row.node_lane_id, id);
                ASSERT_EQ(row.node_colour, colour);
                ASSERT_EQ(graph.lanes(), model.lanes) << "round " << round << " row " << i;
                ASSERT_EQ(graph.next_lane_id(), model.next_id);
                ASSERT_EQ(graph.next_colour(), model.next_colour);
                laid_out.emplace_back(incoming, outgoing);
            }
            // Rows may share storage: none changes as later rows arrive.
            for (size_t i = 0; i < count; ++i) {
                ASSERT_EQ(graph.rows()[i].incoming, laid_out[i].first) << "round " << round << " row " << i;
                ASSERT_EQ(graph.rows()[i].outgoing, laid_out[i].second) << "round " << round << " row " << i;
            }
            // Moving keeps the rows where they are and leaves an empty graph.
            CommitGraph moved(std::move(graph));
            EXPECT_TRUE(graph.rows().empty());
            EXPECT_TRUE(graph.lanes().empty());
            graph = std::move(moved);
            ASSERT_EQ(graph.rows().size(), count);
            graph.clear();
        }
    }
}
