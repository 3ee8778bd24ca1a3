#pragma once
// The piece tree of a LargeText and the store its pieces point into (private
// to the large-text files).
//
// The pieces are the in-order sequence of a treap: a binary tree by position
// kept balanced by random priorities (a parent's is never below its
// children's), so its depth stays logarithmic with high probability. Every
// node carries the piece count, bytes, chars and LF bytes of its subtree, so
// finding the piece of a char offset or of a line, and inserting, removing or
// replacing pieces, cost O(log pieces). Nodes live in one vector and name
// each other by index (0 is "none"); released subtrees are reused lazily.

#include "zand-editor/files/original_file.h"
#include "zand-editor/large_text.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zand::editor::large_detail {

// What the pieces point into: the file and the add buffer, which only grows.
struct LargeStore {
    OriginalFile file;
    std::string add;
};

struct PieceSums {
    uint64_t pieces = 0;
    uint64_t bytes = 0;
    uint64_t chars = 0;
    uint64_t breaks = 0; // LF bytes
    PieceSums& operator+=(const PieceSums& o) {
        pieces += o.pieces;
        bytes += o.bytes;
        chars += o.chars;
        breaks += o.breaks;
        return *this;
    }
    static PieceSums of(const LargePiece& p) { return {1, p.len, p.chars, p.line_breaks}; }
    bool operator==(const PieceSums&) const = default;
};

// A piece found by a lookup: its index, the sums of the pieces before it, and
// a copy of the piece.
struct FoundPiece {
    size_t index = 0;
    PieceSums before;
    LargePiece piece;
};

// Where a char falls among the pieces: the piece holding it (the piece
// count at the end), and how far into that piece it lies.
struct Cut {
    size_t index = 0;
    uint64_t k = 0;   // chars of the piece before the char (0: it starts the piece)
    uint64_t b = 0;   // bytes
    uint64_t l = 0;   // LF bytes
    PieceSums before; // the pieces before that piece
};

// The bytes of pieces as text: each piece's own chars (a sequence cut at a
// piece's end is one U+FFFD, whatever follows), lossy where not valid.
ErrorOr<std::string> pieces_text(const LargeStore& store, std::span<const LargePiece> pieces);

class PieceTree {
  public:
    PieceTree();

    size_t size() const { return size_t(total().pieces); }
    const PieceSums& total() const { return m_nodes[m_root].sums; }

    // The piece holding char c (c < total().chars).
    FoundPiece find_char(uint64_t c) const;
    // The piece holding the k-th LF (1 <= k <= total().breaks).
    FoundPiece find_break(uint64_t k) const;
    // The piece at an index (< size()).
    FoundPiece at(size_t index) const;

    // Puts pieces (none empty) before the piece at `index` (at the end when
    // index is size()).
    void insert(size_t index, std::span<const LargePiece> pieces);
    // Removes the pieces [from, to).
    void erase(size_t from, size_t to);
    // Replaces the piece at an index.
    void set(size_t index, const LargePiece& piece);

    // Calls f(const LargePiece&) on the pieces from `index` on, in order,
    // until it returns false.
    template <class F> void for_each_from(size_t index, F&& f) const;
    std::vector<LargePiece> to_vector() const;
    // Sums, priorities and non-empty pieces, for tests.
    bool check_invariants() const;

  private:
    struct Node {
        LargePiece piece;
        PieceSums sums;
        uint32_t left = 0, right = 0;
        uint32_t priority = 0;
    };
    uint32_t make_node(const LargePiece& piece);
    void pull(uint32_t t);
    std::pair<uint32_t, uint32_t> split(uint32_t t, size_t k);
    uint32_t merge(uint32_t a, uint32_t b);
    uint32_t build(std::span<const LargePiece> pieces);
    template <uint64_t PieceSums::*Measure, bool Strict> FoundPiece descend(uint64_t key) const;
    bool check(uint32_t t, PieceSums& sums) const;

    std::vector<Node> m_nodes; // [0] is the empty node: all sums 0
    uint32_t m_root = 0;
    std::vector<uint32_t> m_released; // roots of subtrees whose nodes are free
    uint64_t m_random = 0x9E3779B97F4A7C15ull;
};

template <class F> void PieceTree::for_each_from(size_t index, F&& f) const {
    // The path to the start piece, keeping the nodes still to visit.
    std::vector<uint32_t> stack;
    uint32_t t = m_root;
    size_t k = index;
    while (t) {
        const Node& n = m_nodes[t];
        size_t left = size_t(m_nodes[n.left].sums.pieces);
        if (k < left) {
            stack.push_back(t);
            t = n.left;
        } else if (k == left) {
            stack.push_back(t);
            break;
        } else {
            k -= left + 1;
            t = n.right;
        }
    }
    while (!stack.empty()) {
        uint32_t x = stack.back();
        stack.pop_back();
        if (!f(m_nodes[x].piece)) return;
        for (uint32_t y = m_nodes[x].right; y; y = m_nodes[y].left)
            stack.push_back(y);
    }
}

// Nodes the tree operations have visited on this thread, for tests that
// guard their cost.
uint64_t piece_tree_steps();

} // namespace zand::editor::large_detail
