#pragma once
// The nodes of the rope's B-tree and the structural operations on them
// (private to the rope files).
//
// A tree is a NodePtr; nullptr is the empty tree. Leaves hold 1..MAX_LEAF_BYTES
// bytes of valid UTF-8; every leaf but a lone root holds at least
// MIN_LEAF_BYTES, and every internal node but the root at least MIN_CHILDREN
// children (a root has at least two). All leaves are at height 0 and at the
// same depth. No leaf ends with CR while the next one starts with LF, so a CR
// LF pair always sits inside one leaf and break counts add up per node.

#include "zand-platform/rope.h"
#include "zand-platform/utf8.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::platform::rope_detail {

inline constexpr size_t MAX_LEAF_BYTES = 1024;
inline constexpr size_t MIN_LEAF_BYTES = 448;
// Text is collected into leaves up to this much, leaving room for typing:
// a char typed into a leaf built from a file changes that leaf alone.
inline constexpr size_t LEAF_FILL_BYTES = MAX_LEAF_BYTES - 64;
inline constexpr size_t MAX_CHILDREN = 16;
inline constexpr size_t MIN_CHILDREN = 8;

struct Sums {
    size_t bytes = 0;
    size_t chars = 0;
    size_t breaks = 0;
    Sums& operator+=(const Sums& o) {
        bytes += o.bytes;
        chars += o.chars;
        breaks += o.breaks;
        return *this;
    }
    bool operator==(const Sums&) const = default;
};

struct Node {
    uint8_t height = 0; // 0 for a leaf
    Sums sums;
};

// The text lives inside the node: one allocation per leaf, and a lookup
// that reaches the leaf has its bytes at hand.
struct Leaf : Node {
    Leaf() {} // `data` is filled by make_leaf
    Leaf(const Leaf&) = delete;
    Leaf& operator=(const Leaf&) = delete;
    std::string_view text; // views data
    char data[MAX_LEAF_BYTES];
};

struct Internal : Node {
    uint8_t count = 0;
    // Per-child sums, one array per measure, so a lookup scans one or two
    // cache lines per level.
    std::array<size_t, MAX_CHILDREN> child_bytes;
    std::array<size_t, MAX_CHILDREN> child_chars;
    std::array<size_t, MAX_CHILDREN> child_breaks;
    std::array<NodePtr, MAX_CHILDREN> children;

    Sums child_sums(size_t i) const { return {child_bytes[i], child_chars[i], child_breaks[i]}; }
    void set_child(size_t i, NodePtr c) {
        child_bytes[i] = c->sums.bytes;
        child_chars[i] = c->sums.chars;
        child_breaks[i] = c->sums.breaks;
        children[i] = std::move(c);
    }
};

inline const Leaf& as_leaf(const Node* n) {
    return *static_cast<const Leaf*>(n);
}
inline const Internal& as_internal(const Node* n) {
    return *static_cast<const Internal*>(n);
}

// A short list of sibling nodes being regrouped (a node's children plus a
// merge or split result).
struct Kids {
    std::array<NodePtr, 2 * MAX_CHILDREN + 4> v;
    size_t n = 0;
    void push(NodePtr p) { v[n++] = std::move(p); }
    void append(const Kids& o) {
        for (size_t i = 0; i < o.n; ++i)
            push(o.v[i]);
    }
};

// ---- text of leaves (valid UTF-8) ----
size_t count_breaks(std::string_view t);
// Breaks that end at or before `pos`; a CR at pos-1 followed by LF at pos ends
// with that LF, after pos.
size_t breaks_before(std::string_view t, size_t pos);
// Byte position just past the k-th break (k >= 1; the leaf holds at least k).
size_t pos_after_break(std::string_view t, size_t k);
// Char counts and offsets in leaf text, which is valid UTF-8 by construction
// (everything entering a rope goes through the lossy decoder), so char starts
// are the non-continuation bytes. They agree with utf8_char_count and
// utf8_char_to_byte on valid text and skip eight bytes at a time;
// check_invariants compares the counts.
inline size_t valid_char_count(std::string_view t) {
    return utf8_count_char_starts(t);
}
// Byte offset of char k (clamped to the end).
inline size_t valid_char_to_byte(std::string_view t, size_t k) {
    return utf8_valid_char_to_byte(t, k);
}
// Chars before byte b, which is on a char boundary.
inline size_t valid_byte_to_char(std::string_view t, size_t b) {
    return valid_char_count(t.substr(0, b));
}
Sums text_sums(std::string_view t);

// ---- construction ----
NodePtr make_leaf(std::string_view text);               // nullptr when empty
NodePtr make_leaf(std::string_view text, size_t chars); // char count known
NodePtr make_leaf(std::string_view text, size_t chars, size_t breaks); // both counts known
NodePtr make_internal(const NodePtr* kids, size_t n);
// Cuts valid text into leaves of at most MAX_LEAF_BYTES at char boundaries,
// never between CR and LF; pieces are even, so at least MIN_LEAF_BYTES when
// there are several.
void split_text_into_leaves(std::string_view t, std::vector<NodePtr>& out);
NodePtr build_from_leaves(std::vector<NodePtr> level);
// Regroups siblings into as few parents as fit, evenly, so each parent has at
// least MIN_CHILDREN when there are several.
Kids make_nodes(const Kids& kids);
// The one node of a list, or a parent over several; null for none.
NodePtr root_of(const Kids& k);

// Collects valid UTF-8 (whole chars) into full leaves, then a tree.
class LeafSink {
  public:
    LeafSink() = default;
    // Room for about this many leaves.
    explicit LeafSink(size_t leaves) { m_leaves.reserve(leaves); }
    void push(std::string_view s);
    // Adds whole chars (`chars` of them) that need not join their
    // neighbours: cut into even leaves of their own when nothing is pending
    // and they fill a leaf, else pushed as text.
    void push_whole(std::string_view s, size_t chars, std::optional<size_t> breaks = std::nullopt);
    // Adds a whole existing leaf, sharing it when the text collected so far
    // allows; otherwise copies its text.
    void push_leaf(const NodePtr& leaf);
    NodePtr finish();

  private:
    void flush(char next);
    std::vector<NodePtr> m_leaves;
    std::string m_cur;
};
NodePtr build_tree(std::string_view valid_utf8);
// Appends the leaves of valid text that build_tree would make: full leaves
// cut at char boundaries, never inside CR LF, the last one merged when short.
void cut_into_leaves(std::string_view valid_utf8, std::vector<NodePtr>& leaves);
// At most how many leaves cut_into_leaves makes of that many bytes (counting
// one it may make and drop while merging the tail).
size_t max_leaves_cut(size_t bytes);

// ---- structure ----
// Joins two trees; the caller guarantees no CR LF seam between them.
NodePtr join(NodePtr a, NodePtr b);
// Joins two trees, moving an LF over to a CR that ends `a`.
NodePtr concat(NodePtr a, NodePtr b);
// Splits at a byte offset on a char boundary.
std::pair<NodePtr, NodePtr> split_at(const NodePtr& n, size_t byte);

// ---- lookup ----
struct Found {
    const Leaf* leaf = nullptr;
    Sums before; // sums of everything left of the leaf
};
// Which leaf a position on the boundary between two leaves belongs to: the
// one that starts there, or the one that ends there.
enum class Bias : uint8_t { Right, Left };
// Leaf holding byte b (b < end), or the last leaf when b is the end.
Found find_byte(const Node* root, size_t b, Bias bias = Bias::Right);
Found find_char(const Node* root, size_t c, Bias bias = Bias::Right);
// Leaf holding the end of the k-th break (1 <= k <= breaks).
Found find_break(const Node* root, size_t k);

char last_byte(const Node* n);
char first_byte(const Node* n);

} // namespace zand::platform::rope_detail
