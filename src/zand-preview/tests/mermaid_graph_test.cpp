/*
 * Checks the graphs that parse_mermaid builds from flowcharts and state diagrams: direction,
 * nodes, shapes, edges, subgraphs and size limits. Most tests go through graph(), which puts a
 * header line before the body, and then compare node ids and edge ends as joined strings, so the
 * order of nodes and edges is tested too. Subgraph members are indices into the node list and are
 * turned back into ids for comparison. Where a diagram should be refused as a whole, parse_mermaid
 * is called directly and its result tested for being empty.
 */
#include "zand-preview/mermaid/mermaid_graph.h"

#include "mermaid_test_util.h"

#include <gtest/gtest.h>

using namespace zand::preview;
using test::as_graph;
using test::edge_ends;
using test::node_ids;

namespace {

// Returns the flowchart by value, because the parsed diagram it is taken from ends with this
// function.
MermaidFlowchart graph(const std::string& body, const std::string& header = "graph TD") {
    auto d = parse_mermaid(header + "\n" + body);
    return as_graph(d);
}

// The reference points into g, so the graph has to outlive its use. An unknown id is recorded as a
// failure, and a placeholder comes back so that the caller's remaining checks can still run.
const MermaidNode& node(const MermaidFlowchart& g, std::string_view id) {
    for (const auto& n : g.nodes)
        if (n.id == id) return n;
    // Static, since a reference to it is returned.
    static const MermaidNode none{"<none>", "<none>", NodeShape::Rectangle};
    ADD_FAILURE() << "no node " << id;
    return none;
}

// The members only mean something in the graph that s belongs to, so g has to be that same graph.
std::string member_ids(const MermaidFlowchart& g, const MermaidSubgraph& s) {
    return test::joined(s.members, [&g](uint32_t m) { return g.nodes[m].id; });
}

} // namespace

// The direction must be a whole upper-case word: "LR;" and "lr" are not recognised and fall back
// to top to bottom, as a bare header does. Words after it are ignored.
TEST(MermaidGraph, Direction) {
    struct Case {
        const char* header;
        GraphDirection direction;
    } cases[] = {
        {"graph", GraphDirection::TopToBottom},        {"graph TD", GraphDirection::TopToBottom},
        {"graph LR", GraphDirection::LeftToRight},     {"graph LR;", GraphDirection::TopToBottom},
        {"flowchart RL", GraphDirection::RightToLeft}, {"graph BT extra", GraphDirection::BottomToTop},
        {"graph lr", GraphDirection::TopToBottom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graph("A", c.header).direction, c.direction) << c.header;
}

TEST(MermaidGraph, NodesAndChains) {
    auto g = graph("A-->B-->C");
    EXPECT_EQ(node_ids(g), "A B C");
    EXPECT_EQ(edge_ends(g), "A>B B>C");
    for (const auto& e : g.edges) {
        EXPECT_EQ(e.head, EdgeMarker::Arrow);
        EXPECT_EQ(e.tail, EdgeMarker::None);
        EXPECT_EQ(e.length, 1u);
        EXPECT_EQ(e.line_style, EdgeLineStyle::Normal);
        EXPECT_EQ(e.label, "");
    }
    // Groups joined by & are multiplied out, with the left node varying slowest. In a chain the
    // middle group is the target of the first arrow and the source of the second.
    EXPECT_EQ(edge_ends(graph("A & B --> C & D")), "A>C A>D B>C B>D");
    EXPECT_EQ(edge_ends(graph("A --> B & C --> D")), "A>B A>C B>D C>D");
    // Statements split at semicolons; identifiers take inner dashes and dots.
    g = graph("node-1 --> a.b; a.b --> é_1");
    EXPECT_EQ(node_ids(g), "node-1 a.b é_1");
    EXPECT_EQ(edge_ends(g), "node-1>a.b a.b>é_1");
    // A dash belongs to an identifier only with an identifier character on both sides. In A-->B
    // the first dash is followed by another dash, so the id ends after one byte and the arrow
    // stays whole.
    EXPECT_EQ(mermaid_id_length("A-->B"), 1u);
    EXPECT_EQ(mermaid_id_length("a-"), 1u);
    EXPECT_EQ(mermaid_id_length("-a"), 0u);
    // A class suffix is dropped; a group with a missing id declares nothing more.
    EXPECT_EQ(edge_ends(graph("A:::warn --> B:::ok")), "A>B");
    EXPECT_EQ(edge_ends(graph("A & --> B")), "");
    EXPECT_EQ(edge_ends(graph("A --> ")), "");
    EXPECT_EQ(edge_ends(graph("A - B")), "");
}

// The longest opening delimiter decides: (((d))) is a double circle, not a circle labelled (d).
// For the slanted shapes the closing slash counts too, so [/ gives a parallelogram with /] and a
// trapezoid with \]. Quotes protect a bracket within the label and are dropped with the space
// around them, and <br> becomes a line break. Empty brackets give an empty label, whereas a shape
// that does not close leaves the id as the label.
TEST(MermaidGraph, Shapes) {
    struct Case {
        const char* statement;
        NodeShape shape;
        const char* label;
    } cases[] = {
        {"A[Start]", NodeShape::Rectangle, "Start"},
        {"A{Is it?}", NodeShape::Rhombus, "Is it?"},
        {"A[\"a]b\"]", NodeShape::Rectangle, "a]b"},
        {"A[ \"q\" ]", NodeShape::Rectangle, "q"},
        {"A(round)", NodeShape::RoundedRectangle, "round"},
        {"A([stadium])", NodeShape::Stadium, "stadium"},
        {"A[[sub]]", NodeShape::Subroutine, "sub"},
        {"A[(db)]", NodeShape::Cylinder, "db"},
        {"A((c))", NodeShape::Circle, "c"},
        {"A(((d)))", NodeShape::DoubleCircle, "d"},
        {"A>flag]", NodeShape::Asymmetric, "flag"},
        {"A{{hex}}", NodeShape::Hexagon, "hex"},
        {"A[/in/]", NodeShape::Parallelogram, "in"},
        {"A[/in\\]", NodeShape::Trapezoid, "in"},
        {"A[\\in\\]", NodeShape::AlternateParallelogram, "in"},
        {"A[\\in/]", NodeShape::AlternateTrapezoid, "in"},
        {"A[]", NodeShape::Rectangle, ""},
        {"A[\"a<br>b\"]", NodeShape::Rectangle, "a\nb"},
        // A quote without its pair stops the shape: the node keeps its id.
        {"A[\"open]", NodeShape::Rectangle, "A"},
        {"A[open", NodeShape::Rectangle, "A"},
    };
    for (const Case& c : cases) {
        auto g = graph(c.statement);
        EXPECT_EQ(node(g, "A").shape, c.shape) << c.statement;
        EXPECT_EQ(node(g, "A").label, c.label) << c.statement;
    }
    // [/a\] closes at its own backslash, not at a slash bracket further on.
    auto g = graph("A[/x\\] --> B[/y/]");
    EXPECT_EQ(node(g, "A").shape, NodeShape::Trapezoid);
    EXPECT_EQ(node(g, "B").shape, NodeShape::Parallelogram);
    g = graph("A[Start] --> B{Is it?}");
    EXPECT_EQ(node(g, "A").label, "Start");
    EXPECT_EQ(node(g, "B").shape, NodeShape::Rhombus);
    // A later reference with delimiters replaces shape and label.
    g = graph("A[one] --> B\nB --> A(two)");
    EXPECT_EQ(node(g, "A").shape, NodeShape::RoundedRectangle);
    EXPECT_EQ(node(g, "A").label, "two");
}

// The head is the marker at the target's end and the tail the one at the source's end. For solid
// lines the lengths fit the number of dashes less two, but at least 1: ----> has four dashes and
// length 2. Dashes on both sides of an inner label add up, so -- yes --> has four as well. A label
// between pipes wins over an inner one, and it ends at the next pipe even within quotes.
TEST(MermaidGraph, Edges) {
    struct Case {
        const char* statement;
        const char* label;
        uint32_t length;
        EdgeLineStyle style;
        EdgeMarker head;
        EdgeMarker tail;
    } cases[] = {
        {"A -- yes --> B", "yes", 2, EdgeLineStyle::Normal, EdgeMarker::Arrow, EdgeMarker::None},
        {"A -->|yes| B", "yes", 1, EdgeLineStyle::Normal, EdgeMarker::Arrow, EdgeMarker::None},
        {"A -- no -->|yes| B", "yes", 2, EdgeLineStyle::Normal, EdgeMarker::Arrow, EdgeMarker::None},
        {"A -. maybe .-> B", "maybe", 1, EdgeLineStyle::Dotted, EdgeMarker::Arrow, EdgeMarker::None},
        {"A == big ==> B", "big", 2, EdgeLineStyle::Thick, EdgeMarker::Arrow, EdgeMarker::None},
        {"A -.-> B", "", 1, EdgeLineStyle::Dotted, EdgeMarker::Arrow, EdgeMarker::None},
        {"A ==> B", "", 1, EdgeLineStyle::Thick, EdgeMarker::Arrow, EdgeMarker::None},
        {"A ~~~ B", "", 1, EdgeLineStyle::Invisible, EdgeMarker::None, EdgeMarker::None},
        {"A --o B", "", 1, EdgeLineStyle::Normal, EdgeMarker::Circle, EdgeMarker::None},
        {"A --x B", "", 1, EdgeLineStyle::Normal, EdgeMarker::Cross, EdgeMarker::None},
        {"A o--o B", "", 1, EdgeLineStyle::Normal, EdgeMarker::Circle, EdgeMarker::Circle},
        {"A x--x B", "", 1, EdgeLineStyle::Normal, EdgeMarker::Cross, EdgeMarker::Cross},
        {"A <--> B", "", 1, EdgeLineStyle::Normal, EdgeMarker::Arrow, EdgeMarker::Arrow},
        {"A ---> B", "", 1, EdgeLineStyle::Normal, EdgeMarker::Arrow, EdgeMarker::None},
        {"A ----> B", "", 2, EdgeLineStyle::Normal, EdgeMarker::Arrow, EdgeMarker::None},
        {"A ------> B", "", 4, EdgeLineStyle::Normal, EdgeMarker::Arrow, EdgeMarker::None},
        {"A --- B", "", 1, EdgeLineStyle::Normal, EdgeMarker::None, EdgeMarker::None},
        {"A -- B", "", 1, EdgeLineStyle::Normal, EdgeMarker::None, EdgeMarker::None},
        {"A-->B", "", 1, EdgeLineStyle::Normal, EdgeMarker::Arrow, EdgeMarker::None},
        {"A -->|\"a|b\"| B", "\"a", 1, EdgeLineStyle::Normal, EdgeMarker::Arrow, EdgeMarker::None},
    };
    for (const Case& c : cases) {
        auto g = graph(c.statement);
        // Ends the test if the count is wrong, because the next line reads the first edge.
        ASSERT_EQ(g.edges.size(), 1u) << c.statement;
        const MermaidEdge& e = g.edges[0];
        EXPECT_EQ(e.label, c.label) << c.statement;
        EXPECT_EQ(e.length, c.length) << c.statement;
        EXPECT_EQ(e.line_style, c.style) << c.statement;
        EXPECT_EQ(e.head, c.head) << c.statement;
        EXPECT_EQ(e.tail, c.tail) << c.statement;
    }
    // The label is copied onto every edge of a group.
    auto g = graph("A & B -->|go| C");
    ASSERT_EQ(g.edges.size(), 2u);
    EXPECT_EQ(g.edges[1].label, "go");
}

// The subgraph without nodes is dropped, so three remain, listed in the order they open: outer
// comes before inner although inner closes first. A node in a nested subgraph is a member of the
// outer one too, and a node named several times is listed once. The two surplus end lines have no
// effect, and D belongs to no subgraph.
TEST(MermaidGraph, StatementsAndSubgraphs) {
    auto g = graph("subgraph empty [Nothing]\nend\n"
                   "subgraph one [\"First<br>only\"]\nA --> A\nA\nend\n"
                   "subgraph outer\nsubgraph inner\nB\nend\nC\nend\nD\nend\nend");
    ASSERT_EQ(g.subgraphs.size(), 3u);
    EXPECT_EQ(g.subgraphs[0].title, "First\nonly");
    EXPECT_EQ(member_ids(g, g.subgraphs[0]), "A");
    // Without a title in brackets the name serves as the title.
    EXPECT_EQ(g.subgraphs[1].title, "outer");
    EXPECT_EQ(member_ids(g, g.subgraphs[1]), "B C");
    EXPECT_EQ(g.subgraphs[2].title, "inner");
    EXPECT_EQ(member_ids(g, g.subgraphs[2]), "B");
    // Members ascend by node index whatever the order of mention.
    g = graph("X\nY\nsubgraph s\nY --> X\nend");
    EXPECT_EQ(member_ids(g, g.subgraphs[0]), "X Y");
    // Styling statements are skipped; the keyword must stand alone.
    g = graph("classDef warn fill:#f96\nclass A warn\nstyle A fill:#f9f\nclick A call\nlinkStyle 0 x\n"
              "direction LR\naccTitle: Title\nA --> B");
    // A comes after accTitle, which shows that the class, style and click lines naming it declared
    // no node. "accTitle:" is not a styling keyword, so its line yields a node.
    EXPECT_EQ(node_ids(g), "accTitle A B");
}

TEST(MermaidGraph, StateDiagrams) {
    // [*] is a start point when an arrow leaves it and an end point when one reaches it. Each
    // composite state has its own pair, told apart by the @Busy suffix, so the inner points do not
    // merge with the outer ones.
    auto g = graph("[*] --> Idle\nIdle --> [*]\nstate Busy {\n[*] --> Working\nWorking --> [*] : done\n}\n"
                   "Idle --> Busy",
                   "stateDiagram-v2");
    EXPECT_EQ(node_ids(g), "[*]start Idle [*]end Busy [*]start@Busy Working [*]end@Busy");
    EXPECT_EQ(edge_ends(g), "[*]start>Idle Idle>[*]end [*]start@Busy>Working Working>[*]end@Busy Idle>Busy");
    EXPECT_EQ(node(g, "[*]start").shape, NodeShape::StartPoint);
    EXPECT_EQ(node(g, "[*]start").label, "");
    EXPECT_EQ(node(g, "[*]end@Busy").shape, NodeShape::EndPoint);
    EXPECT_EQ(node(g, "Idle").shape, NodeShape::RoundedRectangle);
    EXPECT_EQ(g.edges[3].label, "done");
    EXPECT_EQ(g.edges[3].head, EdgeMarker::Arrow);
    ASSERT_EQ(g.subgraphs.size(), 1u);
    EXPECT_EQ(g.subgraphs[0].title, "Busy");
    // A composite state is a node as well as a subgraph, and a member of its own subgraph, so that
    // the edge Idle --> Busy has a node to end at.
    EXPECT_EQ(member_ids(g, g.subgraphs[0]), "Busy [*]start@Busy Working [*]end@Busy");

    // Repeated descriptions of one state are joined by a line break. A marker that is not
    // recognised, such as <<note>>, leaves an ordinary state, while the note line, the --
    // separator and the line that is no identifier declare nothing.
    g = graph("Idle : waiting\nIdle : for input\nstate Check <<choice>>\nstate F <<fork>>\nstate J <<join>>\n"
              "state \"Long name\" as LN\nstate Other <<note>>\nnote right of Idle\n--\nPlain\nnot an id!",
              "stateDiagram");
    EXPECT_EQ(node(g, "Idle").label, "waiting\nfor input");
    EXPECT_EQ(node(g, "Check").shape, NodeShape::Rhombus);
    EXPECT_EQ(node(g, "Check").label, "");
    EXPECT_EQ(node(g, "F").shape, NodeShape::ForkJoinBar);
    EXPECT_EQ(node(g, "J").shape, NodeShape::ForkJoinBar);
    EXPECT_EQ(node(g, "LN").label, "Long name");
    EXPECT_EQ(node(g, "Other").shape, NodeShape::RoundedRectangle);
    EXPECT_EQ(node_ids(g), "Idle Check F J LN Other Plain");

    g = graph("direction LR\nstate \"Outer part\" as O {\ndirection BT\nA\n}", "stateDiagram-v2");
    // The direction inside the composite state does not replace the one set at the top level.
    EXPECT_EQ(g.direction, GraphDirection::LeftToRight);
    EXPECT_EQ(g.subgraphs[0].title, "Outer part");
    EXPECT_EQ(member_ids(g, g.subgraphs[0]), "O A");
}

TEST(MermaidGraph, Limits) {
    // joined('A', 3) gives "A0 & A1 & A2", so two such groups with an arrow between them make
    // count times count edges from one short line.
    auto joined = [](char prefix, int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += (i ? " & " : "") + std::string(1, prefix) + std::to_string(i);
        return s;
    };
    // 22 × 22 = 484 edges fit; 23 × 23 = 529 do not.
    EXPECT_EQ(graph(joined('A', 22) + " --> " + joined('B', 22)).edges.size(), 484u);
    EXPECT_FALSE(parse_mermaid("graph TD\n" + joined('A', 23) + " --> " + joined('B', 23)));
    // 501 nodes in a row make exactly 500 edges, the most that is accepted; the arrow to M would
    // be the 501st, and the whole diagram is then refused, not cut short.
    std::string chain = "N0";
    for (int i = 1; i <= 500; ++i)
        chain += " --> N" + std::to_string(i);
    EXPECT_EQ(graph(chain).edges.size(), 500u);
    EXPECT_FALSE(parse_mermaid("graph TD\n" + chain + " --> M"));
    std::string states;
    // Counts from 0 to 500 inclusive, so there are 501 transitions: the edge limit holds for state
    // diagrams too.
    for (int i = 0; i <= 500; ++i)
        states += "S --> T" + std::to_string(i) + "\n";
    EXPECT_FALSE(parse_mermaid("stateDiagram\n" + states));

    // Our own limits: 2,000 nodes and 100,000 subgraph memberships.
    std::string nodes;
    // Each line ends with a line break, so the word extra added below is a statement of its own
    // and the 2,001st node.
    for (int i = 0; i < 2000; ++i)
        nodes += "N" + std::to_string(i) + "\n";
    EXPECT_EQ(graph(nodes).nodes.size(), 2000u);
    EXPECT_FALSE(parse_mermaid("graph TD\n" + nodes + "extra"));
    std::string nested;
    // The subgraphs are left open on purpose, so that each later mention of A falls inside all 100
    // of them.
    for (int i = 0; i < 100; ++i)
        nested += "subgraph S" + std::to_string(i) + "\n";
    std::string refs;
    for (int i = 0; i < 1000; ++i)
        refs += "A\n";
    // Each mention counts once per open subgraph, even though A is already a member: 1,000
    // mentions in 100 subgraphs reach exactly 100,000. One more mention would make 100,100, and
    // the diagram is refused. Subgraphs still open at the end of the input are kept.
    EXPECT_EQ(graph(nested + refs).subgraphs.size(), 100u);
    EXPECT_FALSE(parse_mermaid("graph TD\n" + nested + refs + "A"));
}
