// The treap of a LargeText's pieces: split and merge by position, and
// lookups that descend by one of the subtree sums.
#include "zand-editor/large_piece_tree.h"

#include "zand-platform/invariant.h"

namespace zand::editor::large_detail {

namespace {
thread_local uint64_t t_steps = 0;
} // namespace

uint64_t piece_tree_steps() {
    return t_steps;
}

PieceTree::PieceTree() : m_nodes(1) {}

uint32_t PieceTree::make_node(const LargePiece& piece) {
    ZAND_INVARIANT(piece.len > 0, "an empty large-text piece");
    // xorshift64*: priorities only need to be independent of the positions.
    m_random ^= m_random >> 12;
    m_random ^= m_random << 25;
    m_random ^= m_random >> 27;
    uint32_t priority = uint32_t((m_random * 0x2545F4914F6CDD1Dull) >> 32);
    uint32_t t;
    if (!m_released.empty()) {
        // Reuse the root of a released subtree; its children wait their turn.
        t = m_released.back();
        m_released.pop_back();
        for (uint32_t child : {m_nodes[t].left, m_nodes[t].right})
            if (child) m_released.push_back(child);
    } else {
        ZAND_INVARIANT(m_nodes.size() < UINT32_MAX, "too many large-text pieces");
        t = uint32_t(m_nodes.size());
        m_nodes.emplace_back();
    }
    m_nodes[t] = Node{piece, PieceSums::of(piece), 0, 0, priority};
    return t;
}

void PieceTree::pull(uint32_t t) {
    Node& n = m_nodes[t];
    PieceSums sums = m_nodes[n.left].sums;
    sums += PieceSums::of(n.piece);
    sums += m_nodes[n.right].sums;
    n.sums = sums;
}

// The first k pieces of t, and the rest.
std::pair<uint32_t, uint32_t> PieceTree::split(uint32_t t, size_t k) {
    if (!t) return {0, 0};
    ++t_steps;
    size_t left = size_t(m_nodes[m_nodes[t].left].sums.pieces);
    if (k <= left) {
        auto [a, b] = split(m_nodes[t].left, k);
        m_nodes[t].left = b;
        pull(t);
        return {a, t};
    }
    auto [a, b] = split(m_nodes[t].right, k - left - 1);
    m_nodes[t].right = a;
    pull(t);
    return {t, b};
}

// The pieces of a, then those of b.
uint32_t PieceTree::merge(uint32_t a, uint32_t b) {
    if (!a) return b;
    if (!b) return a;
    ++t_steps;
    if (m_nodes[a].priority >= m_nodes[b].priority) {
        m_nodes[a].right = merge(m_nodes[a].right, b);
        pull(a);
        return a;
    }
    m_nodes[b].left = merge(a, m_nodes[b].left);
    pull(b);
    return b;
}

// A treap of the pieces in order, in linear time: each new node goes on the
// right spine, taking over the lower-priority nodes it passes as its left
// subtree.
uint32_t PieceTree::build(std::span<const LargePiece> pieces) {
    std::vector<uint32_t> spine;
    for (const LargePiece& p : pieces) {
        uint32_t t = make_node(p);
        uint32_t last = 0;
        while (!spine.empty() && m_nodes[spine.back()].priority < m_nodes[t].priority) {
            last = spine.back();
            spine.pop_back();
            pull(last);
        }
        m_nodes[t].left = last;
        if (!spine.empty()) m_nodes[spine.back()].right = t;
        spine.push_back(t);
    }
    for (size_t i = spine.size(); i-- > 0;)
        pull(spine[i]);
    return spine.empty() ? 0 : spine[0];
}

// Descends by one of the sums to the piece where `key` falls: with a strict
// measure the piece whose span [before, before + own) holds the key, else
// the one whose span (before, before + own] does (the k-th LF lies in the
// piece whose count reaches k).
template <uint64_t PieceSums::*Measure, bool Strict> FoundPiece PieceTree::descend(uint64_t key) const {
    FoundPiece found;
    for (uint32_t t = m_root; t;) {
        ++t_steps;
        const Node& n = m_nodes[t];
        const PieceSums& left = m_nodes[n.left].sums;
        uint64_t before = left.*Measure, own = PieceSums::of(n.piece).*Measure;
        if (Strict ? key < before : key <= before) {
            t = n.left;
            continue;
        }
        found.before += left;
        key -= before;
        if (Strict ? key < own : key <= own) {
            found.index = size_t(found.before.pieces);
            found.piece = n.piece;
            return found;
        }
        found.before += PieceSums::of(n.piece);
        key -= own;
        t = n.right;
    }
    ZAND_INVARIANT(false, "large-text lookup past the end");
}

FoundPiece PieceTree::find_char(uint64_t c) const {
    return descend<&PieceSums::chars, true>(c);
}

FoundPiece PieceTree::find_break(uint64_t k) const {
    return descend<&PieceSums::breaks, false>(k);
}

FoundPiece PieceTree::at(size_t index) const {
    return descend<&PieceSums::pieces, true>(index);
}

void PieceTree::insert(size_t index, std::span<const LargePiece> pieces) {
    if (pieces.empty()) return;
    ZAND_INVARIANT(index <= size(), "large-text piece inserted past the end");
    uint32_t middle = build(pieces);
    auto [a, b] = split(m_root, index);
    m_root = merge(merge(a, middle), b);
}

void PieceTree::erase(size_t from, size_t to) {
    if (from >= to) return;
    ZAND_INVARIANT(to <= size(), "large-text pieces erased past the end");
    auto [a, rest] = split(m_root, from);
    auto [middle, b] = split(rest, to - from);
    m_root = merge(a, b);
    m_released.push_back(middle);
}

void PieceTree::set(size_t index, const LargePiece& piece) {
    ZAND_INVARIANT(index < size() && piece.len > 0, "large-text piece replaced past the end");
    std::vector<uint32_t> path;
    uint64_t k = index;
    uint32_t t = m_root;
    for (;;) {
        ++t_steps;
        path.push_back(t);
        const Node& n = m_nodes[t];
        uint64_t left = m_nodes[n.left].sums.pieces;
        if (k < left) {
            t = n.left;
        } else if (k == left) {
            break;
        } else {
            k -= left + 1;
            t = n.right;
        }
    }
    m_nodes[t].piece = piece;
    for (size_t i = path.size(); i-- > 0;)
        pull(path[i]);
}

std::vector<LargePiece> PieceTree::to_vector() const {
    std::vector<LargePiece> out;
    out.reserve(size());
    for_each_from(0, [&](const LargePiece& p) {
        out.push_back(p);
        return true;
    });
    return out;
}

bool PieceTree::check(uint32_t t, PieceSums& sums) const {
    const Node& n = m_nodes[t];
    if (n.piece.len == 0 || n.piece.chars == 0) return false;
    PieceSums left, right;
    for (uint32_t child : {n.left, n.right})
        if (child && m_nodes[child].priority > n.priority) return false;
    if (n.left && !check(n.left, left)) return false;
    if (n.right && !check(n.right, right)) return false;
    sums = left;
    sums += PieceSums::of(n.piece);
    sums += right;
    return sums == n.sums;
}

bool PieceTree::check_invariants() const {
    if (!(m_nodes[0].sums == PieceSums{})) return false;
    PieceSums sums;
    return !m_root || check(m_root, sums);
}

} // namespace zand::editor::large_detail
