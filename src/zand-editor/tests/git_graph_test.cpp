// The commit graph's layout, row by row.

#include "git_test_support.h"

#include "zand-editor/git_graph.h"

#include <map>
#include <set>
#include <sstream>

using namespace zand::editor;
using namespace zand::editor::test;

namespace {

using Parents = std::vector<std::string>;
using Segments = std::vector<GraphSegment>;

// Without parents the commit is a root, which ends its line.
void add(CommitGraph& graph, const std::string& oid, Parents parents = {}) {
    graph.add_commit_graph_row(oid, parents);
}

} // namespace

// Commits are added newest first, each child before its parents. A segment gives the column it
// leaves and the column it reaches, and its last two numbers match the id and colour of its line.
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
    EXPECT_TRUE(rows[0].incoming.empty());
    EXPECT_EQ(rows[1].incoming, (Segments{{0, 0, 0, 0}}));
    EXPECT_EQ(rows[1].outgoing, (Segments{{0, 0, 0, 0}}));
    EXPECT_TRUE(rows[2].outgoing.empty());
    // The root expects no parent, so its lane is released and, being the last column, dropped.
    EXPECT_TRUE(graph.lanes().empty());
}

TEST(CommitGraph, MergeOpensALaneAndTheAncestorClosesIt) {
    CommitGraph graph;
    add(graph, "m", {"p1", "p2"});
    // The first parent continues the merge's own line in column 0; the second opens column 1 with
    // the next id and colour, both 1.
    EXPECT_EQ(graph.rows()[0].outgoing, (Segments{{0, 0, 0, 0}, {0, 1, 1, 1}}));
    EXPECT_EQ(graph.lanes(), (std::vector<GraphLane>{{"p1", 0, 0}, {"p2", 1, 1}}));
    add(graph, "p1", {"base"});
    add(graph, "p2", {"base"});
    EXPECT_EQ(graph.rows()[2].node_column, 1u);
    // Column 0 only passes by this row, as it already waits for base; the lane in column 1 is the
    // one that reaches p2.
    EXPECT_EQ(graph.rows()[2].incoming, (Segments{{0, 0, 0, 0}, {1, 1, 1, 1}}));
    EXPECT_EQ(graph.rows()[2].width, 2u);
    // Both lanes end in the common ancestor; the second is released and, as
    // the last column, removed, so the next row narrows.
    add(graph, "base", {"root"});
    const CommitGraphRow& meet = graph.rows()[3];
    // {1, 0, 1, 1} is the second lane bending from column 1 into the node in column 0, still with
    // its own id and colour.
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
    ASSERT_EQ(graph.lanes().size(), 2u);
    // A free lane in front of a used one stays as an empty place. Dropping it would shift b's lane
    // out of column 1.
    EXPECT_FALSE(graph.lanes()[0].expected_commit);
    add(graph, "tip", {"x"});
    const CommitGraphRow& tip = graph.rows().back();
    // The new line reuses the column but not the identity: ids 0 and 1 are spent, so it gets id 2
    // and colour 2.
    EXPECT_EQ(tip.node_column, 0u);
    EXPECT_EQ(tip.node_lane_id, 2u);
    EXPECT_EQ(tip.node_colour, 2);
    EXPECT_EQ(tip.incoming, (Segments{{1, 1, 1, 1}}));
    // Passing lanes come first, then the segments to the node's parents, whatever their columns.
    // RealHistoryIsContinuous relies on this order.
    EXPECT_EQ(tip.outgoing, (Segments{{1, 1, 1, 1}, {0, 0, 2, 2}}));

    CommitGraph many;
    // Each root frees its column at once, yet ids keep counting. Colours repeat after eight: the
    // ninth root has id 8 and colour 0 again.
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
    // The parents given here must be ignored: no lane is opened and no id is used up.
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
    // The branches write different files, so the merges cannot conflict. The second round merges
    // topic into main while topic goes on, which gives the graph lanes that pass by other nodes.
    for (int i = 0; i < 3; ++i) {
        repo.write("t.txt", std::to_string(i));
        repo.commit_all("topic");
        repo.git({"switch", "-q", "main"});
        repo.write("m.txt", std::to_string(i));
        repo.commit_all("main");
        if (i == 1) repo.git({"merge", "-q", "--no-ff", "--no-edit", "topic"});
        repo.git({"switch", "-q", "topic"});
    }
    repo.git({"switch", "-q", "main"});
    repo.git({"merge", "-q", "--no-ff", "--no-edit", "topic"});
    // Date order never shows a parent before all its children, as the layout needs. Each line
    // holds the commit and then its parents; a root has only the first field.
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
    // One root, three commits on each branch and two merges: 1 + 6 + 2.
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
            // A lane that changes column to reach the node must have been waiting for this very
            // commit.
            if (s.to_column == rows[r].node_column && s.from_column != s.to_column) {
                EXPECT_EQ(leading[s.from_column], commits[r].first);
            }
        }
        std::set<uint64_t> left;
        for (const auto& [column, oid] : leading)
            left.insert(column);
        // No lane may vanish or appear between two rows. For the first row both sets are empty.
        EXPECT_EQ(arriving, left) << "row " << r;
        // No lane leads to the column of a new tip, so there is nothing to compare then.
        if (leading.count(rows[r].node_column)) {
            EXPECT_EQ(leading[rows[r].node_column], commits[r].first);
        }
        std::map<uint64_t, std::string> next;
        const Parents& parents = commits[r].second;
        // Passing lanes precede the parent edges. With three segments and two parents, one lane
        // passes, and segments 1 and 2 lead to parents 0 and 1.
        size_t passing = rows[r].outgoing.size() - parents.size();
        for (size_t i = 0; i < rows[r].outgoing.size(); ++i) {
            const GraphSegment& s = rows[r].outgoing[i];
            // A passing lane keeps its target even if its column changes, so the target is looked
            // up by the column it came from.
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
