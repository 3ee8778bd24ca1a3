/*
 * Turns the lines of flowcharts and state diagrams into one graph model. Both parsers hand their
 * text piece by piece to a MermaidGraphBuilder, which numbers nodes on first mention, tracks the
 * open subgraphs and counts what it stores. Flowchart lines are cut at semicolons, and a node
 * statement is read as a node group followed by pairs of link and group; state lines are matched
 * by prefix, then by arrow or colon. Once a limit is passed the full flag stays set, the readers
 * stop and finish_mermaid_graph gives none; otherwise it tidies the subgraphs and hands the graph
 * over.
 */
#include "zand-preview/mermaid/mermaid_graph.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::preview {
namespace {

constexpr size_t npos = std::string_view::npos;

// One way to write a node's shape. The closing delimiter is a Needle because it is looked up
// through StatementSearch, so its length has to be kept beside it to step over it.
struct ShapeDelimiters {
    std::string_view open;
    Needle close;
    size_t close_len;
    NodeShape shape;
    // Rows whose label may hold a slant of the other kind: the closing
    // delimiter of that other kind, looked at when the label has a slant.
    std::optional<Needle> other_slanted_close = std::nullopt;
};

// Tried in this order after a node id; the first whose closing delimiter is
// found wins.
constexpr ShapeDelimiters SHAPES[] = {
    {"(((", Needle::TripleParen, 3, NodeShape::DoubleCircle},
    {"((", Needle::DoubleParen, 2, NodeShape::Circle},
    {"([", Needle::BracketParen, 2, NodeShape::Stadium},
    {"[[", Needle::DoubleBracket, 2, NodeShape::Subroutine},
    {"[(", Needle::ParenBracket, 2, NodeShape::Cylinder},
    {"{{", Needle::DoubleBrace, 2, NodeShape::Hexagon},
    {"[/", Needle::SlashBracket, 2, NodeShape::Parallelogram, Needle::BackslashBracket},
    {"[/", Needle::BackslashBracket, 2, NodeShape::Trapezoid, Needle::SlashBracket},
    {"[\\", Needle::BackslashBracket, 2, NodeShape::AlternateParallelogram, Needle::SlashBracket},
    {"[\\", Needle::SlashBracket, 2, NodeShape::AlternateTrapezoid, Needle::BackslashBracket},
    {"{", Needle::Brace, 1, NodeShape::Rhombus},
    {"(", Needle::Paren, 1, NodeShape::RoundedRectangle},
    {"[", Needle::Bracket, 1, NodeShape::Rectangle},
    {">", Needle::Bracket, 1, NodeShape::Asymmetric},
};

bool is_id_char(char32_t c) {
    return c == '_' || platform::is_alphanumeric(c);
}

// The tilde of an invisible link is left out: read_node_statement accepts it in the link itself,
// but not right after a tail marker or in the part that follows a label.
bool is_link_char(char c) {
    return c == '-' || c == '.' || c == '=';
}

// The shape and label written after a node id at `pos`; returns the offset
// after them (`pos` when there are none).
size_t read_node_shape(MermaidNode& node, StatementSearch& search, std::string_view statement, size_t pos) {
    // Longer openings stand before their own prefixes, so A((x)) meets "((" before "(" and becomes
    // a circle.
    for (const ShapeDelimiters& row : SHAPES) {
        if (!statement.substr(pos).starts_with(row.open)) continue;
        size_t label = pos + row.open.size();
        size_t text = skip_white_space(statement, label);
        bool quoted = text < statement.size() && statement[text] == '"';
        size_t close;
        if (quoted) {
            // A quoted label may hold the closing delimiter.
            size_t quote = search.find(Needle::Quote, text + 1);
            // Without a second quote no further row is tried: the node keeps the shape and label
            // it had, and the caller goes on at `pos`.
            if (quote == npos) break;
            close = search.find(row.close, quote + 1);
        } else {
            close = search.find(row.close, label);
        }
        // A row without its closing delimiter gives way to a later one: in A((x) no "))" follows,
        // so the "(" row takes it as a rounded rectangle labelled "(x".
        if (close == npos) continue;
        if (row.other_slanted_close && !quoted) {
            // [/a\] is a trapezoid, not a parallelogram closed further on.
            size_t slant = search.find(Needle::SlashOrBackslash, label);
            if (slant < close) {
                size_t other = search.find(*row.other_slanted_close, label);
                // In A[/a\] --> B[/b/] the parallelogram row finds its "/]" at offset 15, inside
                // B. The backslash at 4 comes earlier and starts a "\]", so this row is passed
                // over and the trapezoid row closes at 4.
                if (other < close) continue;
            }
        }
        node.shape = row.shape;
        // Shape and label change only on a mention that writes them, so a later plain A keeps what
        // A[Text] set, while a later A(Other) replaces it.
        node.label = unescape_mermaid_label(statement.substr(label, close - label));
        return close + row.close_len;
    }
    return pos;
}

// Statements of a flowchart that only style or describe it.
constexpr std::string_view SKIPPED_FLOWCHART_WORDS[] = {"classDef",  "class",    "style",    "click",
                                                        "linkStyle", "accTitle", "accDescr", "direction"};

// One node statement: a node group, then edges to further groups.
void read_node_statement(MermaidGraphBuilder& b, std::string_view statement) {
    StatementSearch search(statement, b.cost());
    auto group = parse_node_group(b, search, statement, 0);
    if (!group) return;
    std::vector<uint32_t> sources = std::move(group->nodes);
    size_t pos = group->end;
    // Each pass reads one link and the group after it, and that group becomes the sources of the
    // next pass: A --> B --> C gives A to B, then B to C.
    while (!b.full()) {
        pos = skip_white_space(statement, pos);
        EdgeMarker tail = EdgeMarker::None;
        // An o or x counts as a tail marker only directly before a link character, as in A o--o B.
        // In Ao--o B the first o has already been read as part of the id Ao.
        if (pos + 1 < statement.size() && is_link_char(statement[pos + 1])) {
            char c = statement[pos];
            tail = c == '<'   ? EdgeMarker::Arrow
                   : c == 'o' ? EdgeMarker::Circle
                   : c == 'x' ? EdgeMarker::Cross
                              : tail;
            if (tail != EdgeMarker::None) ++pos;
        }
        size_t run_start = pos;
        while (pos < statement.size() && (is_link_char(statement[pos]) || statement[pos] == '~'))
            ++pos;
        std::string_view run = statement.substr(run_start, pos - run_start);
        if (run.size() < 2) return; // a group without edges only declares nodes
        size_t dashes = std::ranges::count(run, '-') + std::ranges::count(run, '=');
        bool dotted = run.contains('.'), thick = run.contains('='), invisible = run.contains('~');
        EdgeMarker head = parse_edge_head(statement, pos);
        std::string label;

        // A label between dashes: A -- yes --> B.
        size_t ws = white_space_len(statement, pos);
        // Only a bare two-character link followed by white space and more text can open a label; A
        // --- B is already a complete link. If no closing dashes are found, the two characters
        // stand as an unlabelled link.
        if (head == EdgeMarker::None && (run == "--" || run == "==" || run == "-.") && ws > 0 &&
            statement.size() - pos > ws) {
            size_t closing = search.find(Needle::DashPair, pos);
            if (closing != npos) {
                label = unescape_mermaid_label(statement.substr(pos, closing - pos));
                pos = closing;
                // The characters after the label belong to the same link, so they add to its
                // dashes and can still make it dotted or thick. The head is then read after them.
                for (; pos < statement.size() && is_link_char(statement[pos]); ++pos) {
                    dashes += statement[pos] != '.';
                    dotted |= statement[pos] == '.';
                    thick |= statement[pos] == '=';
                }
                head = parse_edge_head(statement, pos);
            }
        }
        // A label between pipes: A -->|yes| B.
        size_t pipe = skip_white_space(statement, pos);
        // A pipe label replaces one written between dashes. With no second pipe `pos` stays before
        // the first, where parse_node_group finds no id, so the statement ends without this edge.
        if (pipe < statement.size() && statement[pipe] == '|') {
            size_t closing = search.find(Needle::Pipe, pipe + 1);
            if (closing != npos) {
                label = unescape_mermaid_label(statement.substr(pipe + 1, closing - pipe - 1));
                pos = closing + 1;
            }
        }

        // A link that mixes characters takes the first style that applies: invisible before
        // dotted, dotted before thick.
        EdgeLineStyle style = invisible ? EdgeLineStyle::Invisible
                              : dotted  ? EdgeLineStyle::Dotted
                              : thick   ? EdgeLineStyle::Thick
                                        : EdgeLineStyle::Normal;
        // Two or three dashes give length 1, four give 2. Raising the count to 3 first also keeps
        // the unsigned subtraction from wrapping for a link such as ~~~, which has no dashes at
        // all.
        auto length = uint32_t(std::max<size_t>(dashes, 3) - 2);
        auto targets = parse_node_group(b, search, statement, pos);
        // A link without a target is dropped, but the nodes read so far stay in the graph.
        if (!targets) return;
        // Every source is joined to every target: A & B --> C & D makes four edges with the same
        // label and style.
        for (uint32_t source : sources)
            for (uint32_t target : targets->nodes)
                if (!b.add_edge({label, source, target, length, style, head, tail})) return;
        sources = std::move(targets->nodes);
        pos = targets->end;
    }
}

void read_subgraph(MermaidGraphBuilder& b, std::string_view statement) {
    std::string_view text = trim_mermaid(statement.substr(std::string_view("subgraph").size()));
    // An id written before [title] is not kept.
    size_t open = text.find('[');
    // Both brackets must be there: "one [My title]" gives "My title", while plain "one" is itself
    // the title.
    if (open != npos && text.ends_with(']')) text = text.substr(open + 1, text.size() - open - 2);
    b.cost().bytes_searched += statement.size();
    b.open_subgraph(unescape_mermaid_label(text));
}

// One line of a state diagram.
void read_state_line(MermaidGraphBuilder& b, std::string_view line) {
    ParseCost& cost = b.cost();
    if (line.starts_with("direction ")) {
        // The graph has a single direction, so one given inside a composite state is ignored.
        // `outer_scopes` is empty exactly at top level, because each composite state pushes one
        // entry.
        if (b.outer_scopes.empty()) b.graph.direction = parse_graph_direction(line.substr(10));
        return;
    }
    // Undoes what opening a composite state did: the subgraph closes and the surrounding scope
    // comes back. At top level a stray brace changes nothing, as no subgraph is open and the scope
    // is already empty.
    if (line == "}") {
        b.close_subgraph();
        if (b.outer_scopes.empty()) {
            b.scope.clear();
        } else {
            b.scope = std::move(b.outer_scopes.back());
            b.outer_scopes.pop_back();
        }
        return;
    }
    // These must be caught before the colon test below, or a note such as "note right of A: text"
    // would become a state with a description.
    if (line == "--" || line.starts_with("note ") || line.starts_with("classDef ") ||
        line.starts_with("class "))
        return;
    if (line.starts_with("state ")) {
        std::string_view rest = trim_mermaid(line.substr(6));
        if (rest.ends_with('{')) {
            rest = trim_mermaid(rest.substr(0, rest.size() - 1));
            // Without " as " the same text is both title and id. In state "Long name" as big { the
            // title comes first and the id after.
            std::string_view title = rest, id = rest;
            if (size_t as = find_counted(rest, " as ", 0, cost); as != npos) {
                title = rest.substr(0, as);
                id = trim_mermaid(rest.substr(as + 4));
            }
            // The composite state's own node is made before its subgraph opens, so it joins the
            // surrounding subgraphs here and its own through the member list passed below.
            auto node = b.state_node(id, false);
            if (!node) return;
            b.open_subgraph(unescape_mermaid_label(title), {*node});
            // The current scope is saved before it is overwritten. Inside big it becomes "@big",
            // so a start point there has the id "[*]start@big", apart from the one at top level.
            b.outer_scopes.push_back(std::move(b.scope));
            b.scope = "@" + std::string(id);
        } else if (size_t as = find_counted(rest, " as ", 0, cost); as != npos) {
            if (auto node = b.state_node(trim_mermaid(rest.substr(as + 4)), false))
                b.graph.nodes[*node].label = unescape_mermaid_label(rest.substr(0, as));
        } else if (size_t mark = find_counted(rest, "<<", 0, cost); mark != npos) {
            auto node = b.state_node(trim_mermaid(rest.substr(0, mark)), false);
            if (!node) return;
            std::string_view stereotype = rest.substr(mark + 2);
            // Taken after state_node, since adding a node can move the vector's storage and leave
            // an earlier reference dangling.
            MermaidNode& n = b.graph.nodes[*node];
            if (stereotype.starts_with("choice")) {
                n.shape = NodeShape::Rhombus;
                n.label.clear();
            } else if (stereotype.starts_with("fork") || stereotype.starts_with("join")) {
                n.shape = NodeShape::ForkJoinBar;
                n.label.clear();
            }
        } else {
            (void)b.state_node(rest, false);
        }
        return;
    }
    // Looked for before the colon, because a transition may carry a label: A --> B : go would
    // otherwise be read as a description.
    if (size_t arrow = find_counted(line, "-->", 0, cost); arrow != npos) {
        std::string_view after = line.substr(arrow + 3);
        size_t colon = find_counted(after, ":", 0, cost);
        std::string label = colon == npos ? std::string() : unescape_mermaid_label(after.substr(colon + 1));
        // The side of the arrow decides what "[*]" means: the scope's start point on the left, its
        // end point on the right. The source is looked up first, so it gets the lower index when
        // both are new.
        auto source = b.state_node(trim_mermaid(line.substr(0, arrow)), true);
        auto target = source ? b.state_node(trim_mermaid(after.substr(0, colon)), false) : std::nullopt;
        if (target)
            (void)b.add_edge({std::move(label), *source, *target, 1, EdgeLineStyle::Normal, EdgeMarker::Arrow,
                              EdgeMarker::None});
        return;
    }
    if (size_t colon = find_counted(line, ":", 0, cost); colon != npos) {
        auto node = b.state_node(trim_mermaid(line.substr(0, colon)), false);
        if (!node) return;
        std::string description = unescape_mermaid_label(line.substr(colon + 1));
        MermaidNode& n = b.graph.nodes[*node];
        // A label equal to the id means no description was given yet, so the first one replaces it
        // and later ones go on new lines: s1 : a and then s1 : b give "a" and "b" on two lines.
        if (n.label == n.id)
            n.label = std::move(description);
        else
            n.label += "\n" + description;
        return;
    }
    // The whole line must be one identifier, so a statement that is not understood adds no node.
    if (mermaid_id_length(line) == line.size()) (void)b.state_node(line, false);
}

} // namespace

std::optional<uint32_t> MermaidGraphBuilder::node_index(std::string_view id) {
    if (m_full) return std::nullopt;
    m_cost.bytes_searched += id.size();
    uint32_t index;
    if (auto it = m_ids.find(id); it != m_ids.end()) {
        index = it->second;
    } else {
        // Known ids are still found when the graph holds 2000 nodes; it is the next new id that
        // makes the diagram none.
        if (graph.nodes.size() >= MAX_MERMAID_NODES) {
            m_full = true;
            return std::nullopt;
        }
        index = uint32_t(graph.nodes.size());
        // The id doubles as the label until one is written; read_state_line relies on this to
        // recognise a state without a description.
        graph.nodes.push_back({std::string(id), std::string(id), NodeShape::Rectangle});
        m_ids.emplace(id, index);
        ++m_cost.nodes_made;
    }
    // Tested before anything is pushed. With three subgraphs open one mention costs three
    // memberships, and mentioning the same node again costs three more, as duplicates stay until
    // the end.
    if (m_memberships + open_subgraphs.size() > MAX_MERMAID_MEMBERSHIPS) {
        m_full = true;
        return std::nullopt;
    }
    // Duplicates are removed when the graph is finished.
    for (uint32_t subgraph : open_subgraphs)
        graph.subgraphs[subgraph].members.push_back(index);
    m_memberships += open_subgraphs.size();
    m_cost.nodes_made += open_subgraphs.size();
    return index;
}

std::optional<uint32_t> MermaidGraphBuilder::state_node(std::string_view name, bool start) {
    if (name == "[*]") {
        auto index = node_index(std::string(start ? "[*]start" : "[*]end") + scope);
        if (index) {
            graph.nodes[*index].shape = start ? NodeShape::StartPoint : NodeShape::EndPoint;
            // The label would otherwise show the internal id, such as "[*]start".
            graph.nodes[*index].label.clear();
        }
        return index;
    }
    auto index = node_index(name);
    // Other shapes are left alone, so a state declared as a choice or fork keeps its shape when a
    // transition mentions it later.
    if (index && graph.nodes[*index].shape == NodeShape::Rectangle)
        graph.nodes[*index].shape = NodeShape::RoundedRectangle;
    return index;
}

bool MermaidGraphBuilder::add_edge(MermaidEdge edge) {
    // The 500th edge is still stored; the 501st sets the full flag, which loses the whole diagram
    // and not just that edge.
    if (m_full || graph.edges.size() >= MAX_MERMAID_EDGES) {
        m_full = true;
        return false;
    }
    graph.edges.push_back(std::move(edge));
    ++m_cost.nodes_made;
    return true;
}

void MermaidGraphBuilder::open_subgraph(std::string title, std::vector<uint32_t> members) {
    m_memberships += members.size();
    // The index is read before the push, so it names the entry added next. Closing takes it off
    // the open list only; the subgraph itself stays in the graph.
    open_subgraphs.push_back(uint32_t(graph.subgraphs.size()));
    graph.subgraphs.push_back({std::move(title), std::move(members)});
    ++m_cost.nodes_made;
}

void MermaidGraphBuilder::close_subgraph() {
    // An "end" with nothing open is ignored.
    if (!open_subgraphs.empty()) open_subgraphs.pop_back();
}

GraphDirection parse_graph_direction(std::string_view text) {
    std::string_view word = first_word(trim_mermaid(text));
    if (word == "LR") return GraphDirection::LeftToRight;
    if (word == "RL") return GraphDirection::RightToLeft;
    if (word == "BT") return GraphDirection::BottomToTop;
    return GraphDirection::TopToBottom;
}

size_t mermaid_id_length(std::string_view text) {
    size_t end = 0;
    while (end < text.size()) {
        auto step = platform::utf8_decode(text, end);
        if (step.valid && is_id_char(step.cp)) {
            end += step.len;
            continue;
        }
        // node-1, a.b: a joiner between identifier characters.
        if (end > 0 && (text[end] == '-' || text[end] == '.') && end + 1 < text.size()) {
            auto next = platform::utf8_decode(text, end + 1);
            if (next.valid && is_id_char(next.cp)) {
                end += 1 + next.len;
                continue;
            }
        }
        break;
    }
    return end;
}

std::optional<NodeGroup> parse_node_group(MermaidGraphBuilder& b, StatementSearch& search,
                                          std::string_view statement, size_t pos) {
    NodeGroup group;
    for (;;) {
        pos = skip_white_space(statement, pos);
        size_t id_len = mermaid_id_length(statement.substr(pos));
        // A missing id drops the whole group, as in "A &", though A itself has already been added
        // to the graph.
        if (id_len == 0) return std::nullopt;
        auto index = b.node_index(statement.substr(pos, id_len));
        if (!index) return std::nullopt;
        group.nodes.push_back(*index);
        // The node reference stays valid during this call because reading a shape adds no nodes.
        pos = read_node_shape(b.graph.nodes[*index], search, statement, pos + id_len);
        // A class name (A:::warning) is not kept.
        if (statement.substr(pos).starts_with(":::")) {
            pos += 3;
            pos += mermaid_id_length(statement.substr(pos));
        }
        pos = skip_white_space(statement, pos);
        if (pos >= statement.size() || statement[pos] != '&') break;
        ++pos;
    }
    group.end = pos;
    return group;
}

EdgeMarker parse_edge_head(std::string_view statement, size_t& pos) {
    if (pos >= statement.size()) return EdgeMarker::None;
    char c = statement[pos];
    if (c == '>') {
        ++pos;
        return EdgeMarker::Arrow;
    }
    // The white space is required so that a target such as ok in A---ok keeps its first letter.
    if ((c == 'o' || c == 'x') && white_space_len(statement, pos + 1) > 0) {
        ++pos;
        return c == 'o' ? EdgeMarker::Circle : EdgeMarker::Cross;
    }
    return EdgeMarker::None;
}

std::optional<MermaidFlowchart> parse_mermaid_flowchart(std::string_view header_rest,
                                                        std::span<const std::string_view> lines,
                                                        ParseCost& cost) {
    MermaidGraphBuilder b(cost);
    b.graph.direction = parse_graph_direction(header_rest);
    for (std::string_view line : lines) {
        size_t start = 0;
        // Stepping past the last piece makes `start` larger than the size and ends the loop. For
        // "A;B" the pieces start at 0 and 2, and the next start, 4, is beyond size 3.
        while (start <= line.size() && !b.full()) {
            size_t end = find_counted(line, ";", start, cost);
            if (end == npos) end = line.size();
            std::string_view statement = trim_mermaid(line.substr(start, end - start));
            start = end + 1;
            if (statement.empty()) continue;
            std::string_view word = first_word(statement);
            if (word == "end") {
                b.close_subgraph();
            } else if (word == "subgraph") {
                read_subgraph(b, statement);
            } else if (std::ranges::find(SKIPPED_FLOWCHART_WORDS, word) ==
                       std::end(SKIPPED_FLOWCHART_WORDS)) {
                read_node_statement(b, statement);
            }
        }
        if (b.full()) break;
    }
    return finish_mermaid_graph(std::move(b));
}

std::optional<MermaidFlowchart> parse_mermaid_state(std::span<const std::string_view> lines,
                                                    ParseCost& cost) {
    MermaidGraphBuilder b(cost);
    for (std::string_view line : lines) {
        read_state_line(b, line);
        if (b.full()) break;
    }
    return finish_mermaid_graph(std::move(b));
}

std::optional<MermaidFlowchart> finish_mermaid_graph(MermaidGraphBuilder&& b) {
    // A graph cut short by a limit is dropped as a whole, never returned in part.
    if (b.full() || b.graph.edges.size() > MAX_MERMAID_EDGES) return std::nullopt;
    MermaidFlowchart graph = std::move(b.graph);
    for (MermaidSubgraph& subgraph : graph.subgraphs) {
        // Removing duplicates compares neighbours only, so the sort has to come first: 3, 1, 3
        // becomes 1, 3, 3 and then 1, 3.
        std::ranges::sort(subgraph.members);
        auto [first, last] = std::ranges::unique(subgraph.members);
        subgraph.members.erase(first, last);
    }
    std::erase_if(graph.subgraphs, [](const MermaidSubgraph& s) { return s.members.empty(); });
    return graph;
}

} // namespace zand::preview
