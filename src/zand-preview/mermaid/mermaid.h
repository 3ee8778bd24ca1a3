#pragma once
// Diagrams written in the mermaid text syntax inside fenced code blocks. The
// preview parses a block's text each time it lays the block out; graphs
// (flowcharts and state diagrams), sequence diagrams and pie charts become a
// model the layout draws, the other known kinds are only recognised by name.
// Parsing never fails with an error: text that cannot be understood gives no
// diagram, and statements a parser does not understand are skipped.

#include "zand-preview/parse_cost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zand::preview {

enum class NodeShape : uint8_t {
    Rectangle = 0,
    RoundedRectangle = 1,
    Stadium = 2,
    Subroutine = 3,
    Cylinder = 4,
    Circle = 5,
    DoubleCircle = 6,
    Asymmetric = 7, // a flag
    Rhombus = 8,
    Hexagon = 9,
    Parallelogram = 10,
    AlternateParallelogram = 11,
    Trapezoid = 12,
    AlternateTrapezoid = 13,
    StartPoint = 14,
    EndPoint = 15,
    ForkJoinBar = 16,
};

enum class EdgeLineStyle : uint8_t { Normal = 0, Dotted = 1, Thick = 2, Invisible = 3 };
enum class EdgeMarker : uint8_t { None = 0, Arrow = 1, Circle = 2, Cross = 3 };
enum class GraphDirection : uint8_t { TopToBottom = 0, BottomToTop = 1, LeftToRight = 2, RightToLeft = 3 };

struct MermaidNode {
    std::string id;
    std::string label;
    NodeShape shape = NodeShape::Rectangle;
};

struct MermaidEdge {
    std::string label;   // empty when there is none
    uint32_t source = 0; // node indices
    uint32_t target = 0;
    uint32_t length = 1; // at least 1, from the number of dashes
    EdgeLineStyle line_style = EdgeLineStyle::Normal;
    EdgeMarker head = EdgeMarker::None; // written at the target end
    EdgeMarker tail = EdgeMarker::None; // written at the source end
};

struct MermaidSubgraph {
    std::string title;
    std::vector<uint32_t> members; // node indices, ascending, no duplicates, never empty
};

// Flowcharts and state diagrams (composite states become subgraphs). Nodes
// are numbered in order of first mention. It carries no title.
struct MermaidFlowchart {
    std::vector<MermaidNode> nodes;
    std::vector<MermaidEdge> edges;
    std::vector<MermaidSubgraph> subgraphs;
    GraphDirection direction = GraphDirection::TopToBottom;
};

struct MermaidParticipant {
    std::string id;
    std::string label;
    bool actor = false;
};

enum class MessageHead : uint8_t { FilledArrow = 0, OpenArrow = 1, Cross = 2, Async = 3 };
enum class NotePlacement : uint8_t { LeftOf = 0, RightOf = 1, Over = 2 };
// The sign written right after a message's arrow.
enum class ActivationMark : uint8_t { None = 0, Activate = 1, Deactivate = 2 };

struct SequenceMessage {
    uint32_t source = 0; // participant indices
    uint32_t target = 0;
    std::string text;
    MessageHead head = MessageHead::FilledArrow;
    bool dotted = false;
    bool both_ends = false; // written with heads at both ends
    ActivationMark activation = ActivationMark::None;
};
struct SequenceNote {
    NotePlacement placement = NotePlacement::Over;
    uint32_t first = 0; // equal when the note names one participant
    uint32_t second = 0;
    std::string text;
};
struct SequenceBlockStart {
    std::string keyword; // "alt", "opt", "par", "loop", "rect", "break" or "critical"
    std::string label;
};
// "else", "and" or "option".
struct SequenceBlockSection {
    std::string label;
};
struct SequenceBlockEnd {};
struct SequenceActivation {
    uint32_t participant = 0;
    bool on = false;
};
using SequenceItem = std::variant<SequenceMessage, SequenceNote, SequenceBlockStart, SequenceBlockSection,
                                  SequenceBlockEnd, SequenceActivation>;

struct MermaidSequence {
    std::vector<MermaidParticipant> participants; // in order of first mention
    std::vector<SequenceItem> items;
    std::optional<std::string> title;
    bool autonumber = false;
};

struct MermaidPieSlice {
    std::string label;
    double value = 0; // finite and not negative
};

struct MermaidPie {
    std::vector<MermaidPieSlice> slices;
    std::optional<std::string> title;
    bool show_data = false;
};

// A known kind that is not drawn; the layout treats it like no diagram.
struct MermaidUnsupported {
    std::string keyword; // as written
};

using MermaidDiagram = std::variant<MermaidFlowchart, MermaidSequence, MermaidPie, MermaidUnsupported>;

// The diagram of a fence's whole text, or none.
std::optional<MermaidDiagram> parse_mermaid(std::string_view text);
// The same, adding the parser's work to `cost`.
std::optional<MermaidDiagram> parse_mermaid(std::string_view text, ParseCost& cost);

// The next significant line at or after `pos` (a byte offset), trimmed of
// white space, and moves `pos` past it; none at the end. Lines end at line
// feeds (a carriage return before one belongs to the line end); lines that
// start with "%%" after white space (comments, directives) and blank lines
// are skipped.
std::optional<std::string_view> next_mermaid_line(std::string_view text, size_t& pos,
                                                  ParseCost* cost = nullptr);

// Label text as written to display text: quotes and backticks removed, line
// breaks (<br>, \n) and entity codes (#quot; #amp; #lt; #gt;) replaced;
// asterisks dropped from a backtick (Markdown) label.
std::string unescape_mermaid_label(std::string_view text);

} // namespace zand::preview
