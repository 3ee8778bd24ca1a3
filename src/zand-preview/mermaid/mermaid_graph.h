#pragma once
// Flowcharts ("graph", "flowchart", "flowchart-elk") and state diagrams
// ("stateDiagram", "stateDiagram-v2"), both read into a MermaidFlowchart.

#include "zand-preview/mermaid/mermaid.h"
#include "zand-preview/mermaid/mermaid_text.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::preview {

// Limits of one graph; past any of them the diagram is none. Edges are the
// documented limit; nodes and subgraph memberships are ours, since every node
// reference adds the node to every open subgraph, and many node lines under
// deeply nested subgraphs would grow memory quadratically at each layout pass.
inline constexpr size_t MAX_MERMAID_EDGES = 500;
inline constexpr size_t MAX_MERMAID_NODES = 2000;
inline constexpr size_t MAX_MERMAID_MEMBERSHIPS = 100000;

// The graph being read, with what only the reading needs.
class MermaidGraphBuilder {
  public:
    explicit MermaidGraphBuilder(ParseCost& cost) : m_cost(cost) {}

    MermaidFlowchart graph;
    // Subgraphs that are open; a node reference joins every one of them.
    std::vector<uint32_t> open_subgraphs;
    // State diagrams: the composite state being read ("" at top level, else
    // "@" and its id) and the ones around it, so that each composite state
    // has its own start and end nodes.
    std::string scope;
    std::vector<std::string> outer_scopes;

    // The index of the node with this id, appended (labelled with its id, a
    // rectangle) when new; either way it joins every open subgraph. None once
    // a limit is passed.
    std::optional<uint32_t> node_index(std::string_view id);
    // A state: "[*]" is this scope's start or end point, any other name a
    // node whose rectangle becomes a rounded rectangle.
    std::optional<uint32_t> state_node(std::string_view name, bool start);
    // Appends an edge; false (and nothing stored) once the graph is full.
    bool add_edge(MermaidEdge edge);
    void open_subgraph(std::string title, std::vector<uint32_t> members = {});
    void close_subgraph();
    // A limit was passed: reading stops and the diagram is none.
    bool full() const { return m_full; }
    ParseCost& cost() { return m_cost; }

  private:
    IdIndex m_ids;
    size_t m_memberships = 0;
    bool m_full = false;
    ParseCost& m_cost;
};

// LR, RL and BT; anything else (TB, TD, "LR;", none) is top to bottom.
GraphDirection parse_graph_direction(std::string_view text);
// Byte length of the node identifier at the start of the text: letters,
// digits and _, with - and . inside (node-1, a.b; in A-->B the id is A).
size_t mermaid_id_length(std::string_view text);

struct NodeGroup {
    std::vector<uint32_t> nodes;
    size_t end = 0; // offset of the rest of the statement
};
// One or more node references joined by &, from `pos` of the statement; none
// when an id is missing.
std::optional<NodeGroup> parse_node_group(MermaidGraphBuilder& b, StatementSearch& search,
                                          std::string_view statement, size_t pos);
// An edge head at `pos`: > an arrow, o or x before white space a circle or
// a cross (taken); otherwise none (nothing taken).
EdgeMarker parse_edge_head(std::string_view statement, size_t& pos);

std::optional<MermaidFlowchart> parse_mermaid_flowchart(std::string_view header_rest,
                                                        std::span<const std::string_view> lines,
                                                        ParseCost& cost);
std::optional<MermaidFlowchart> parse_mermaid_state(std::span<const std::string_view> lines, ParseCost& cost);
// The finished graph: none past a limit; subgraph members sorted without
// duplicates, subgraphs without members removed.
std::optional<MermaidFlowchart> finish_mermaid_graph(MermaidGraphBuilder&& b);

} // namespace zand::preview
