// Structural operations of the rope's B-tree: building, joining, splitting,
// lookups. Nodes are immutable once shared; every operation builds new nodes
// along its path and reuses the rest.
#include "zand-platform/rope_node.h"

#include "zand-platform/byte_count.h"
#include "zand-platform/invariant.h"
#include "zand-platform/rope_slab.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstring>

namespace zand::platform::rope_detail {

namespace {

bool underfull(const Node* n) {
    return n->height == 0 ? as_leaf(n).text.size() < MIN_LEAF_BYTES : as_internal(n).count < MIN_CHILDREN;
}

} // namespace

Kids make_nodes(const Kids& kids) {
    Kids out;
    size_t k = (kids.n + MAX_CHILDREN - 1) / MAX_CHILDREN;
    for (size_t j = 0; j < k; ++j) {
        size_t b = kids.n * j / k, e = kids.n * (j + 1) / k;
        out.push(make_internal(kids.v.data() + b, e - b));
    }
    return out;
}

namespace {

// Two adjacent siblings of one height as one or two balanced nodes.
Kids merge_siblings(const NodePtr& a, const NodePtr& b) {
    Kids out;
    if (a->height == 0) {
        std::string t;
        t.reserve(a->sums.bytes + b->sums.bytes);
        t += as_leaf(a.get()).text;
        t += as_leaf(b.get()).text;
        std::vector<NodePtr> leaves;
        split_text_into_leaves(t, leaves);
        for (auto& l : leaves)
            out.push(std::move(l));
        return out;
    }
    Kids kids;
    const Internal& x = as_internal(a.get());
    const Internal& y = as_internal(b.get());
    for (size_t i = 0; i < x.count; ++i)
        kids.push(x.children[i]);
    for (size_t i = 0; i < y.count; ++i)
        kids.push(y.children[i]);
    return make_nodes(kids);
}

// Adds the tree b, lower than a, at the right edge of a.
Kids join_right(const Internal& a, const NodePtr& b) {
    Kids kids;
    for (size_t i = 0; i + 1 < a.count; ++i)
        kids.push(a.children[i]);
    const NodePtr& last = a.children[a.count - 1];
    if (a.height == b->height + 1) {
        if (underfull(b.get())) {
            kids.append(merge_siblings(last, b));
        } else {
            kids.push(last);
            kids.push(b);
        }
    } else {
        kids.append(join_right(as_internal(last.get()), b));
    }
    return make_nodes(kids);
}

// Adds the tree a, lower than b, at the left edge of b.
Kids join_left(const NodePtr& a, const Internal& b) {
    Kids kids;
    const NodePtr& first = b.children[0];
    if (b.height == a->height + 1) {
        if (underfull(a.get())) {
            kids.append(merge_siblings(a, first));
        } else {
            kids.push(a);
            kids.push(first);
        }
    } else {
        kids.append(join_left(a, as_internal(first.get())));
    }
    for (size_t i = 1; i < b.count; ++i)
        kids.push(b.children[i]);
    return make_nodes(kids);
}

} // namespace

NodePtr root_of(const Kids& k) {
    if (k.n == 0) return nullptr;
    if (k.n == 1) return k.v[0];
    return make_internal(k.v.data(), k.n);
}

size_t count_breaks(std::string_view t) {
    const char* p = t.data();
    size_t n = t.size();
    size_t breaks = count_byte(t, '\n');
    // A CR counts unless the LF after it already did.
    const char* q = p;
    const char* end = p + n;
    while (q < end) {
        auto* cr = static_cast<const char*>(std::memchr(q, '\r', size_t(end - q)));
        if (!cr) break;
        if (cr + 1 == end || cr[1] != '\n') ++breaks;
        q = cr + 1;
    }
    return breaks;
}

size_t breaks_before(std::string_view t, size_t pos) {
    size_t n = count_breaks(t.substr(0, pos));
    if (pos > 0 && pos < t.size() && t[pos - 1] == '\r' && t[pos] == '\n') --n;
    return n;
}

size_t pos_after_break(std::string_view t, size_t k) {
    const char* p = t.data();
    size_t n = t.size();
    if (!std::memchr(p, '\r', n)) {
        // LF only: jump from break to break.
        const char* q = p;
        const char* end = p + n;
        while (q < end) {
            q = static_cast<const char*>(std::memchr(q, '\n', size_t(end - q)));
            if (!q) break;
            ++q;
            if (--k == 0) return size_t(q - p);
        }
        ZAND_INVARIANT(false, "rope: break not in leaf");
    }
    for (size_t i = 0; i < n; ++i) {
        char c = p[i];
        if (c == '\n' || (c == '\r' && (i + 1 == n || p[i + 1] != '\n'))) {
            if (--k == 0) return i + 1;
        }
    }
    ZAND_INVARIANT(false, "rope: break not in leaf");
}

Sums text_sums(std::string_view t) {
    return {t.size(), valid_char_count(t), count_breaks(t)};
}

NodePtr make_leaf(std::string_view text, size_t chars, size_t breaks) {
    if (text.empty()) return nullptr;
    ZAND_INVARIANT(text.size() <= MAX_LEAF_BYTES, "rope: leaf too long");
    std::shared_ptr<Leaf> leaf = new_leaf();
    std::memcpy(leaf->data, text.data(), text.size());
    leaf->text = std::string_view(leaf->data, text.size());
    leaf->sums = {text.size(), chars, breaks};
    return leaf;
}

NodePtr make_leaf(std::string_view text, size_t chars) {
    return make_leaf(text, chars, count_breaks(text));
}

NodePtr make_leaf(std::string_view text) {
    return make_leaf(text, valid_char_count(text));
}

NodePtr make_internal(const NodePtr* kids, size_t n) {
    ZAND_INVARIANT(n >= 1 && n <= MAX_CHILDREN, "rope: bad child count");
    auto node = std::make_shared<Internal>();
    node->height = uint8_t(kids[0]->height + 1);
    node->count = uint8_t(n);
    for (size_t i = 0; i < n; ++i) {
        node->set_child(i, kids[i]);
        node->sums += kids[i]->sums;
    }
    return node;
}

void split_text_into_leaves(std::string_view t, std::vector<NodePtr>& out) {
    if (t.empty()) return;
    if (t.size() <= MAX_LEAF_BYTES) {
        out.push_back(make_leaf(t));
        return;
    }
    // Aim a little under the maximum: moving a cut to a char boundary and past
    // a CR LF adds up to four bytes.
    constexpr size_t aim = MAX_LEAF_BYTES - 8;
    size_t k = (t.size() + aim - 1) / aim;
    size_t start = 0;
    for (size_t j = 1; j < k; ++j) {
        size_t cut = t.size() * j / k;
        while (cut < t.size() && utf8_is_continuation(t[cut]))
            ++cut;
        if (cut < t.size() && t[cut - 1] == '\r' && t[cut] == '\n') ++cut;
        out.push_back(make_leaf(t.substr(start, cut - start)));
        start = cut;
    }
    out.push_back(make_leaf(t.substr(start)));
}

NodePtr build_from_leaves(std::vector<NodePtr> level) {
    while (level.size() > 1) {
        std::vector<NodePtr> up;
        size_t n = level.size();
        size_t k = (n + MAX_CHILDREN - 1) / MAX_CHILDREN;
        up.reserve(k);
        for (size_t j = 0; j < k; ++j) {
            size_t b = n * j / k, e = n * (j + 1) / k;
            // The children move into their parent: no reference counts change.
            auto node = std::make_shared<Internal>();
            node->height = uint8_t(level[b]->height + 1);
            node->count = uint8_t(e - b);
            for (size_t i = b; i < e; ++i) {
                node->sums += level[i]->sums;
                node->set_child(i - b, std::move(level[i]));
            }
            up.push_back(std::move(node));
        }
        level = std::move(up);
    }
    return level.empty() ? nullptr : level[0];
}

void LeafSink::flush(char next) {
    size_t cut = m_cur.size();
    // Keep CR LF in one leaf.
    if (m_cur[cut - 1] == '\r' && next == '\n') --cut;
    if (cut == m_cur.size()) {
        m_leaves.push_back(make_leaf(m_cur));
        m_cur.clear();
    } else {
        m_leaves.push_back(make_leaf(std::string_view(m_cur).substr(0, cut)));
        m_cur.erase(0, cut);
    }
    m_cur.reserve(MAX_LEAF_BYTES);
}

void LeafSink::push(std::string_view s) {
    if (s.empty()) return;
    if (m_cur.empty() && s[0] == '\n' && !m_leaves.empty() &&
        as_leaf(m_leaves.back().get()).text.back() == '\r') {
        // An LF after a finished leaf ending in CR: reopen that leaf.
        m_cur = as_leaf(m_leaves.back().get()).text;
        m_leaves.pop_back();
    }
    while (!s.empty()) {
        size_t room = LEAF_FILL_BYTES > m_cur.size() ? LEAF_FILL_BYTES - m_cur.size() : 0;
        if (s.size() <= room) {
            m_cur.append(s);
            return;
        }
        size_t take = room;
        while (take > 0 && utf8_is_continuation(s[take]))
            --take;
        m_cur.append(s.data(), take);
        s.remove_prefix(take);
        flush(s[0]);
    }
}

void LeafSink::push_whole(std::string_view s, size_t chars, std::optional<size_t> breaks) {
    bool seam =
        !s.empty() && s[0] == '\n' && !m_leaves.empty() && as_leaf(m_leaves.back().get()).text.back() == '\r';
    if (!m_cur.empty() || s.size() < MIN_LEAF_BYTES || seam) {
        push(s);
        return;
    }
    if (s.size() <= MAX_LEAF_BYTES)
        m_leaves.push_back(breaks ? make_leaf(s, chars, *breaks) : make_leaf(s, chars));
    else
        split_text_into_leaves(s, m_leaves);
}

void LeafSink::push_leaf(const NodePtr& p) {
    std::string_view t = as_leaf(p.get()).text;
    if (t.size() < MIN_LEAF_BYTES) {
        push(t);
        return;
    }
    bool seam = t[0] == '\n' &&
                (m_cur.empty() ? !m_leaves.empty() && as_leaf(m_leaves.back().get()).text.back() == '\r'
                               : m_cur.back() == '\r');
    if (m_cur.empty() && !seam) {
        m_leaves.push_back(p);
        return;
    }
    if (!m_cur.empty() && m_cur.size() >= MIN_LEAF_BYTES && !seam) {
        m_leaves.push_back(make_leaf(m_cur));
        m_cur.clear();
        m_leaves.push_back(p);
        return;
    }
    // Too little collected, or a CR LF across the edge: merge with this leaf
    // and cut evenly, so the leaves after it can be shared again.
    std::string merged;
    if (m_cur.empty()) {
        merged = as_leaf(m_leaves.back().get()).text;
        m_leaves.pop_back();
    } else {
        merged = std::move(m_cur);
        m_cur.clear();
    }
    merged += t;
    split_text_into_leaves(merged, m_leaves);
}

NodePtr LeafSink::finish() {
    if (!m_cur.empty()) {
        if (m_cur.size() < MIN_LEAF_BYTES && !m_leaves.empty()) {
            std::string t(as_leaf(m_leaves.back().get()).text);
            t += m_cur;
            m_leaves.pop_back();
            split_text_into_leaves(t, m_leaves);
        } else {
            m_leaves.push_back(make_leaf(m_cur));
        }
        m_cur.clear();
    }
    NodePtr root = build_from_leaves(std::move(m_leaves));
    m_leaves.clear();
    return root;
}

void cut_into_leaves(std::string_view valid_utf8, std::vector<NodePtr>& leaves) {
    // The leaves LeafSink would cut, copied straight from the text rather
    // than gathered first.
    std::string_view t = valid_utf8;
    while (t.size() > LEAF_FILL_BYTES) {
        size_t take = LEAF_FILL_BYTES;
        while (take > 0 && utf8_is_continuation(t[take]))
            --take;
        // Keep CR LF in one leaf.
        if (t[take - 1] == '\r' && t[take] == '\n') --take;
        leaves.push_back(make_leaf(t.substr(0, take)));
        t.remove_prefix(take);
    }
    if (!t.empty() && t.size() < MIN_LEAF_BYTES && !leaves.empty()) {
        std::string last(as_leaf(leaves.back().get()).text);
        last += t;
        leaves.pop_back();
        split_text_into_leaves(last, leaves);
    } else if (!t.empty()) {
        leaves.push_back(make_leaf(t));
    }
}

size_t max_leaves_cut(size_t bytes) {
    // Every leaf but the last holds at least LEAF_FILL_BYTES less a char's
    // continuation bytes and a CR; the tail's merge can add one more.
    return bytes / (LEAF_FILL_BYTES - 4) + 2;
}

NodePtr build_tree(std::string_view valid_utf8) {
    std::vector<NodePtr> leaves;
    leaves.reserve(valid_utf8.size() / LEAF_FILL_BYTES + 2);
    cut_into_leaves(valid_utf8, leaves);
    return build_from_leaves(std::move(leaves));
}

NodePtr join(NodePtr a, NodePtr b) {
    if (!a) return b;
    if (!b) return a;
    if (a->height == b->height) {
        if (!underfull(a.get()) && !underfull(b.get())) {
            NodePtr kids[2] = {std::move(a), std::move(b)};
            return make_internal(kids, 2);
        }
        return root_of(merge_siblings(a, b));
    }
    if (a->height > b->height) return root_of(join_right(as_internal(a.get()), b));
    return root_of(join_left(a, as_internal(b.get())));
}

NodePtr concat(NodePtr a, NodePtr b) {
    if (!a) return b;
    if (!b) return a;
    if (last_byte(a.get()) == '\r' && first_byte(b.get()) == '\n') {
        // The one-byte leaf is underfull, so join merges it into a's last leaf.
        a = join(std::move(a), make_leaf("\n"));
        b = split_at(b, 1).second;
    }
    return join(std::move(a), std::move(b));
}

std::pair<NodePtr, NodePtr> split_at(const NodePtr& n, size_t byte) {
    if (!n || byte == 0) return {nullptr, n};
    if (byte >= n->sums.bytes) return {n, nullptr};
    if (n->height == 0) {
        std::string_view t = as_leaf(n.get()).text;
        return {make_leaf(t.substr(0, byte)), make_leaf(t.substr(byte))};
    }
    const Internal& in = as_internal(n.get());
    size_t i = 0;
    for (; i + 1 < in.count && byte >= in.child_bytes[i]; ++i)
        byte -= in.child_bytes[i];
    auto [l, r] = split_at(in.children[i], byte);
    Kids left, right;
    for (size_t j = 0; j < i; ++j)
        left.push(in.children[j]);
    for (size_t j = i + 1; j < in.count; ++j)
        right.push(in.children[j]);
    return {join(root_of(left), std::move(l)), join(std::move(r), root_of(right))};
}

namespace {

// Descends by one of the per-child measures to the leaf holding position x of
// that measure; a left bias picks the left leaf when x falls on a boundary.
template <std::array<size_t, MAX_CHILDREN> Internal::*Measure>
Found find_by(const Node* n, size_t x, Bias bias) {
    Found f;
    while (n->height > 0) {
        const Internal& in = as_internal(n);
        const auto& measure = in.*Measure;
        size_t i = 0;
        for (; i + 1 < in.count; ++i) {
            size_t m = measure[i];
            if (bias == Bias::Left ? x <= m : x < m) break;
            x -= m;
            f.before += in.child_sums(i);
        }
        n = in.children[i].get();
    }
    f.leaf = &as_leaf(n);
    return f;
}

} // namespace

Found find_byte(const Node* n, size_t b, Bias bias) {
    return find_by<&Internal::child_bytes>(n, b, bias);
}

Found find_char(const Node* n, size_t c, Bias bias) {
    return find_by<&Internal::child_chars>(n, c, bias);
}

// The k-th break ends in the leaf whose breaks reach k, so ties go left.
Found find_break(const Node* n, size_t k) {
    return find_by<&Internal::child_breaks>(n, k, Bias::Left);
}

char last_byte(const Node* n) {
    while (n->height > 0) {
        const Internal& in = as_internal(n);
        n = in.children[in.count - 1].get();
    }
    return as_leaf(n).text.back();
}

char first_byte(const Node* n) {
    while (n->height > 0)
        n = as_internal(n).children[0].get();
    return as_leaf(n).text.front();
}

} // namespace zand::platform::rope_detail
