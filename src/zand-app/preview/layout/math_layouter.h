#pragma once
// The machinery behind math_layout.h. A formula is laid out bottom up: a
// parent learns its children's sizes before it places them. Moving the
// pieces of every child into its parent at each level would move a piece
// once per level above it, so a deep formula over a long one would cost
// their product. Instead every box is a frame: its pieces stay where they
// were made, placing a child only records the child frame's parent and
// offset, and `finish` moves each piece once, by the sum of the offsets on
// its way to the root. A frame never placed (a discarded trial) or hidden
// (a phantom) takes its pieces with it.

#include "zand-app/preview/layout/math_layout.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zand::render {
class FontSet;
}

namespace zand::app::math {

using preview::AtomClass;
using preview::MathNode;

inline constexpr uint32_t NO_FRAME = 0xFFFFFFFFu;

// A laid-out box: its frame and its extent.
struct Box {
    uint32_t frame = NO_FRAME;
    float width = 0;
    float height = 0;
    float depth = 0;
    AtomClass math_class = AtomClass::Ord;
};

// Size factor of each style: display and text full, scripts smaller.
float style_factor(MathLayoutStyle style);
// The style of the scripts and limits of a node in `style`.
MathLayoutStyle script_style(MathLayoutStyle style);

class Layouter {
  public:
    Layouter(MarkdownLayoutContext& context, float base_size, MathLayoutCost* cost);

    // Kinds 0 to 17.
    Box node(const MathNode& node, const MathStyleRecord& style);
    Box row(std::span<const MathNode> nodes, const MathStyleRecord& style, RowStart start);
    // One label at `size` (logical pixels).
    Box text(std::string_view text, preview::MathStyle variant, Color color, float size);
    // An upright glyph run (delimiters).
    Box text_box(std::string_view text, Color color, float size);
    Box limits(Box nucleus, const MathNode* over, const MathNode* under, const MathStyleRecord& style,
               float gap);
    Box delimiter(std::string_view text, const MathStyleRecord& style, float target);
    // A box made elsewhere, as a frame of this layout.
    Box adopt(MathBox box);
    // The pieces under `root`, each moved once into root coordinates.
    MathBox finish(const Box& root);

    float size(MathLayoutStyle style) const { return style_factor(style) * m_base_size; }
    float base_size() const { return m_base_size; }

  private:
    struct Frame {
        uint32_t parent = NO_FRAME;
        float dx = 0;
        float dy = 0;
        bool hidden = false;
    };
    struct Ink {
        float above = 0;
        float below = 0;
    };

    Box new_box(AtomClass math_class = AtomClass::Ord);
    // Records `child` at (dx, dy) in `parent` and grows the parent to hold it.
    void place(Box& parent, const Box& child, float dx, float dy);
    void add_piece(const Box& box, PreviewPiece piece);
    // A stroked-shapes piece in `box`; grows nothing.
    void add_shapes(const Box& box, std::vector<render::Shape> shapes, Color color, float width);
    void add_rect(const Box& box, float x, float y, float width, float height, Color color, float radius);
    void hide(const Box& box) { m_frames[box.frame].hidden = true; }
    Ink glyph_ink(uint8_t font, uint16_t glyph, float size, bool bold);

    Box symbol(const MathNode::Atom& atom, const MathStyleRecord& style);
    Box fraction(const MathNode::Fraction& node, const MathStyleRecord& style);
    Box radical(const MathNode::Radical& node, const MathStyleRecord& style);
    Box scripts(const MathNode::Scripts& node, const MathStyleRecord& style);
    Box large_operator(const MathNode::Operator& node, const MathStyleRecord& style);
    Box fenced(const MathNode::Fenced& node, const MathStyleRecord& style);
    Box sized_delimiter(const MathNode::BigDelimiter& node, const MathStyleRecord& style);
    Box accent(const MathNode::Accent& node, const MathStyleRecord& style);
    Box under_over(const MathNode::UnderOver& node, const MathStyleRecord& style);
    Box space(const MathNode::Space& node, const MathStyleRecord& style);
    Box array(const MathNode::Environment& node, const MathStyleRecord& style);
    Box style_change(const MathNode::StyleChange& node, const MathStyleRecord& style);
    Box colored(const MathNode::Colored& node, const MathStyleRecord& style);
    Box class_override(const MathNode::ClassOverride& node, const MathStyleRecord& style);
    Box boxed(const MathNode::Boxed& node, const MathStyleRecord& style);
    Box phantom(const MathNode::Phantom& node, const MathStyleRecord& style);
    Box error(const MathNode::Raw& node, const MathStyleRecord& style);
    // A required child that the tree left out lays out as nothing.
    Box child(const preview::MathBox& node, const MathStyleRecord& style);
    // Left and right delimiters around `body`, sized as \left and \right are.
    Box wrap_fenced(Box body, std::string_view left, std::string_view right, const MathStyleRecord& style);

    MarkdownLayoutContext& m_context;
    render::FontSet* m_fonts;
    float m_base_size;
    float m_scale;
    MathLayoutCost m_own_cost;
    MathLayoutCost& m_cost;
    std::vector<Frame> m_frames;
    std::vector<PreviewPiece> m_pieces;
    std::vector<uint32_t> m_piece_frames;
    // Ink per (font, glyph, quarter-pixel size, bold): each glyph is
    // rasterised and read once per formula.
    std::unordered_map<uint64_t, Ink> m_ink;
};

// Rule thickness t and axis height a at style size s.
float rule_thickness(float s);
float axis_height(float s);

// The node a row of one node stands for (itself for anything else).
const MathNode& unwrap_rows(const MathNode& node);
// Whether a node is a Symbol of one char (after unwrapping rows), and
// whether that char is set in an italic face.
struct SingleChar {
    bool single = false;
    bool italic = false;
};
SingleChar single_char(const MathNode* node);

// The char a font variant draws for `c` (math italic, bold, ... letters).
char32_t map_math_char(char32_t c, preview::MathStyle variant);
// A colour of the \color table, or "#" and six hexadecimal digits; none
// for anything else.
std::optional<Color> math_color(std::string_view name);

} // namespace zand::app::math
