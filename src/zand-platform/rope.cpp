#include "zand-platform/rope.h"

#include "zand-platform/invariant.h"
#include "zand-platform/rope_node.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstring>

namespace zand::platform {

using namespace rope_detail;

namespace {

// The text as valid UTF-8, converting only when needed.
std::string_view valid_text(std::string_view s, std::string& storage) {
    if (utf8_is_valid(s)) return s;
    storage = utf8_lossy(s);
    return storage;
}

// Copies the path down to the leaf holding char c (found with the same bias
// as find_char), putting `leaves` in its place. Returns one node, or two when
// a node on the way overflowed.
Kids replace_leaf(const NodePtr& n, size_t c, Bias bias, const Kids& leaves) {
    if (n->height == 0) return leaves;
    const Internal& in = as_internal(n.get());
    size_t i = 0;
    for (; i + 1 < in.count; ++i) {
        size_t cc = in.child_chars[i];
        if (bias == Bias::Left ? c <= cc : c < cc) break;
        c -= cc;
    }
    Kids r = replace_leaf(in.children[i], c, bias, leaves);
    Kids out;
    if (r.n == 1) {
        auto copy = std::make_shared<Internal>(in);
        copy->set_child(i, std::move(r.v[0]));
        Sums total;
        for (size_t j = 0; j < copy->count; ++j)
            total += copy->child_sums(j);
        copy->sums = total;
        out.push(std::move(copy));
        return out;
    }
    Kids kids;
    for (size_t j = 0; j < i; ++j)
        kids.push(in.children[j]);
    kids.append(r);
    for (size_t j = i + 1; j < in.count; ++j)
        kids.push(in.children[j]);
    return make_nodes(kids);
}

// The leaf holding byte b (< the end) and the offset in it of the start of
// the char holding b.
std::pair<Found, size_t> find_char_start(const Node* root, size_t b) {
    Found f = find_byte(root, b);
    std::string_view t = f.leaf->text;
    size_t local = b - f.before.bytes;
    while (local > 0 && utf8_is_continuation(t[local]))
        --local;
    return {f, local};
}

// Checks one subtree; `leaves` collects the leaves in order for the seam test.
bool check_node(const Node* n, bool is_root, std::vector<const Leaf*>& leaves) {
    if (n->height == 0) {
        const Leaf& l = as_leaf(n);
        if (l.text.empty() || l.text.size() > MAX_LEAF_BYTES) return false;
        if (!is_root && l.text.size() < MIN_LEAF_BYTES) return false;
        if (!utf8_is_valid(l.text)) return false;
        Sums expect{l.text.size(), utf8_char_count(l.text), count_breaks(l.text)};
        if (!(expect == l.sums)) return false;
        leaves.push_back(&l);
        return true;
    }
    const Internal& in = as_internal(n);
    if (in.count > MAX_CHILDREN || in.count < (is_root ? 2 : MIN_CHILDREN)) return false;
    Sums total;
    for (size_t i = 0; i < in.count; ++i) {
        const Node* c = in.children[i].get();
        if (!c || c->height + 1 != n->height || !(c->sums == in.child_sums(i))) return false;
        if (!check_node(c, false, leaves)) return false;
        total += c->sums;
    }
    return total == n->sums;
}

} // namespace

Rope::Rope() = default;

Rope::Rope(std::string_view utf8) {
    std::string storage;
    m_root = build_tree(valid_text(utf8, storage));
}

size_t Rope::len_bytes() const {
    return m_root ? m_root->sums.bytes : 0;
}
size_t Rope::len_chars() const {
    return m_root ? m_root->sums.chars : 0;
}
size_t Rope::len_line_breaks() const {
    return m_root ? m_root->sums.breaks : 0;
}

size_t Rope::char_to_byte(size_t char_idx) const {
    if (!m_root) return 0;
    if (char_idx >= m_root->sums.chars) return m_root->sums.bytes;
    Found f = find_char(m_root.get(), char_idx);
    return f.before.bytes + valid_char_to_byte(f.leaf->text, char_idx - f.before.chars);
}

size_t Rope::byte_to_char(size_t byte_idx) const {
    if (!m_root) return 0;
    if (byte_idx >= m_root->sums.bytes) return m_root->sums.chars;
    auto [f, local] = find_char_start(m_root.get(), byte_idx);
    return f.before.chars + valid_byte_to_char(f.leaf->text, local);
}

size_t Rope::char_to_line(size_t char_idx) const {
    if (!m_root) return 0;
    if (char_idx >= m_root->sums.chars) return m_root->sums.breaks;
    Found f = find_char(m_root.get(), char_idx);
    std::string_view t = f.leaf->text;
    return f.before.breaks + breaks_before(t, valid_char_to_byte(t, char_idx - f.before.chars));
}

size_t Rope::byte_to_line(size_t byte_idx) const {
    if (!m_root) return 0;
    if (byte_idx >= m_root->sums.bytes) return m_root->sums.breaks;
    auto [f, local] = find_char_start(m_root.get(), byte_idx);
    return f.before.breaks + breaks_before(f.leaf->text, local);
}

size_t Rope::line_to_char(size_t line) const {
    if (line == 0 || !m_root) return 0;
    if (line > m_root->sums.breaks) return m_root->sums.chars;
    Found f = find_break(m_root.get(), line);
    std::string_view t = f.leaf->text;
    size_t pos = pos_after_break(t, line - f.before.breaks);
    return f.before.chars + valid_byte_to_char(t, pos);
}

size_t Rope::line_to_byte(size_t line) const {
    if (line == 0 || !m_root) return 0;
    if (line > m_root->sums.breaks) return m_root->sums.bytes;
    Found f = find_break(m_root.get(), line);
    return f.before.bytes + pos_after_break(f.leaf->text, line - f.before.breaks);
}

size_t Rope::line_len_chars_with_break(size_t line) const {
    if (line >= len_lines()) return 0;
    return line_to_char(line + 1) - line_to_char(line);
}

size_t Rope::line_len_chars(size_t line) const {
    if (line >= len_lines()) return 0;
    size_t start = line_to_char(line);
    size_t end = line_to_char(line + 1);
    if (line == len_line_breaks()) return end - start;
    // A break is LF, CR or CR LF, and a CR LF sits inside one leaf.
    size_t eb = line_to_byte(line + 1);
    Found f = find_byte(m_root.get(), eb - 1);
    std::string_view t = f.leaf->text;
    size_t local = eb - 1 - f.before.bytes;
    size_t brk = (t[local] == '\n' && local > 0 && t[local - 1] == '\r') ? 2 : 1;
    return end - start - brk;
}

char32_t Rope::char_at(size_t char_idx) const {
    ZAND_INVARIANT(char_idx < len_chars(), "rope: char_at past the end");
    Found f = find_char(m_root.get(), char_idx);
    std::string_view t = f.leaf->text;
    return utf8_decode(t, valid_char_to_byte(t, char_idx - f.before.chars)).cp;
}

void Rope::insert(size_t char_idx, std::string_view utf8) {
    char_idx = std::min(char_idx, len_chars());
    if (utf8.empty()) return;
    std::string storage;
    std::string_view text = valid_text(utf8, storage);
    if (!m_root) {
        m_root = build_tree(text);
        return;
    }
    if (text.size() <= MAX_LEAF_BYTES) {
        // Typing: the leaf ending at (or holding) the position takes the text,
        // splitting when it overflows. Its first byte only changes at the very
        // start, and its last byte only when appending, so no CR LF seam can
        // appear unless the text ends with CR before another leaf.
        Found f = find_char(m_root.get(), char_idx, Bias::Left);
        std::string_view t = f.leaf->text;
        size_t off = valid_char_to_byte(t, char_idx - f.before.chars);
        bool last_leaf = f.before.bytes + t.size() == m_root->sums.bytes;
        bool seam_risk = off == t.size() && !last_leaf && text.back() == '\r';
        if (!seam_risk) {
            std::string nt;
            nt.reserve(t.size() + text.size());
            nt.append(t, 0, off);
            nt.append(text);
            nt.append(t, off);
            Kids leaves;
            if (nt.size() <= MAX_LEAF_BYTES) {
                leaves.push(make_leaf(nt, f.leaf->sums.chars + valid_char_count(text)));
            } else {
                std::vector<NodePtr> parts;
                split_text_into_leaves(nt, parts);
                for (auto& l : parts)
                    leaves.push(std::move(l));
            }
            m_root = root_of(replace_leaf(m_root, char_idx, Bias::Left, leaves));
            return;
        }
    }
    size_t b = char_to_byte(char_idx);
    auto [l, r] = split_at(m_root, b);
    m_root = concat(concat(std::move(l), build_tree(text)), std::move(r));
}

void Rope::insert(size_t char_idx, const Rope& text) {
    if (text.empty()) return;
    char_idx = std::min(char_idx, len_chars());
    auto [l, r] = split_at(m_root, char_to_byte(char_idx));
    m_root = concat(concat(std::move(l), text.m_root), std::move(r));
}

void Rope::remove(size_t char_start, size_t char_end) {
    char_end = std::min(char_end, len_chars());
    if (char_start >= char_end) return;
    Found f = find_char(m_root.get(), char_start);
    std::string_view t = f.leaf->text;
    size_t leaf_chars = f.leaf->sums.chars;
    if (char_end - f.before.chars <= leaf_chars) {
        // Within one leaf: fine unless it changes the leaf's first or last byte
        // next to a neighbour (a possible CR LF seam) or leaves it too small.
        size_t off0 = valid_char_to_byte(t, char_start - f.before.chars);
        size_t off1 = off0 + valid_char_to_byte(std::string_view(t).substr(off0), char_end - char_start);
        bool is_root = m_root->height == 0;
        bool edge = (off0 == 0 && f.before.bytes > 0) ||
                    (off1 == t.size() && f.before.bytes + t.size() < m_root->sums.bytes);
        size_t left = t.size() - (off1 - off0);
        if (!edge && (left >= MIN_LEAF_BYTES || is_root)) {
            std::string nt;
            nt.reserve(left);
            nt.append(t, 0, off0);
            nt.append(t, off1);
            NodePtr leaf = make_leaf(nt, leaf_chars - (char_end - char_start));
            if (is_root) {
                m_root = std::move(leaf);
            } else {
                Kids leaves;
                leaves.push(std::move(leaf));
                m_root = root_of(replace_leaf(m_root, char_start, Bias::Right, leaves));
            }
            return;
        }
    }
    size_t bs = char_to_byte(char_start);
    size_t be = char_to_byte(char_end);
    auto [l, rest] = split_at(m_root, bs);
    auto [mid, r] = split_at(rest, be - bs);
    m_root = concat(std::move(l), std::move(r));
}

void Rope::replace(size_t char_start, size_t char_end, std::string_view utf8) {
    remove(char_start, char_end);
    insert(char_start, utf8);
}

void Rope::append(std::string_view utf8) {
    insert(len_chars(), utf8);
}

void Rope::append(const Rope& other) {
    m_root = concat(m_root, other.m_root);
}

namespace {

template <class F> void for_each_leaf(const NodePtr& n, F& f) {
    if (n->height == 0) {
        f(n);
        return;
    }
    const Internal& in = as_internal(n.get());
    for (size_t i = 0; i < in.count; ++i)
        for_each_leaf(in.children[i], f);
}

// The same walk for a visitor that reads some leaves' text: before a leaf is
// visited, `reads(chars_before_next, next_chars)` (chars_before_next counted
// from the current leaf's start) says whether its next sibling will be read,
// and if so that leaf's text starts loading. A walk that copies many leaves
// of a large text waits on memory more than it works.
template <class F, class R> void for_each_leaf_prefetching(const NodePtr& n, F& f, R& reads) {
    if (n->height == 0) {
        f(n);
        return;
    }
    const Internal& in = as_internal(n.get());
    for (size_t i = 0; i < in.count; ++i) {
        if (n->height == 1 && i + 1 < in.count && reads(in.child_chars[i], in.child_chars[i + 1])) {
            const Leaf& next = as_leaf(in.children[i + 1].get());
            for (size_t off = 0; off < next.text.size(); off += 64)
                __builtin_prefetch(next.text.data() + off);
        }
        for_each_leaf_prefetching(in.children[i], f, reads);
    }
}

} // namespace

void Rope::apply_edits(std::span<const Edit> edits) {
    if (edits.empty()) return;
    size_t n_chars = len_chars();
    size_t prev_end = 0;
    for (const Edit& e : edits) {
        ZAND_INVARIANT(e.start <= e.end && e.end <= n_chars && e.start >= prev_end,
                       "rope: edits must be sorted, disjoint and within the text");
        prev_end = e.end;
    }
    // A few changes in a large text: edit along their paths, last first so
    // the earlier offsets stay put; cheaper than a walk over every leaf.
    if (edits.size() * 64 < len_bytes() / MAX_LEAF_BYTES) {
        for (size_t i = edits.size(); i-- > 0;) {
            const Edit& e = edits[i];
            remove(e.start, e.end);
            if (e.rope)
                insert(e.start, *e.rope);
            else
                insert(e.start, e.text);
        }
        return;
    }
    // A touched leaf's new text is collected whole and cut into even leaves
    // on its own, so an insertion into a full leaf does not spill into the
    // next one and make it be copied too.
    std::string collected;
    size_t collected_chars = 0; // known from the offsets, so never counted again
    // The line breaks of what was collected, when known without a count: one
    // leaf's own breaks, changed by each edit inside it.
    std::optional<size_t> collected_breaks;
    auto collect = [&](std::string_view text, size_t chars) {
        collected += text;
        collected_chars += chars;
    };
    auto flush_collected = [&](LeafSink& sink) {
        sink.push_whole(collected, collected_chars, collected_breaks);
        collected.clear();
        collected_chars = 0;
        collected_breaks.reset();
    };
    // Whether a byte is a break depends on it and its successor alone, so an
    // edit changes the count only from one byte before it to one byte after:
    // the count there before and after the edit (a CR that ends a part is
    // no break when the next part starts with LF).
    auto breaks_change = [&](std::string_view t, size_t bs, size_t be, std::string_view text) -> ptrdiff_t {
        size_t ws = bs > 0 ? bs - 1 : 0, we = be < t.size() ? be + 1 : be;
        std::string_view left = t.substr(ws, bs - ws), right = t.substr(be, we - be);
        auto joins = [](std::string_view a, std::string_view b) {
            return !a.empty() && !b.empty() && a.back() == '\r' && b.front() == '\n';
        };
        auto one = [](std::string_view b) { return size_t(!b.empty() && (b[0] == '\n' || b[0] == '\r')); };
        ptrdiff_t after = ptrdiff_t(one(left) + count_breaks(text) + one(right));
        if (text.empty())
            after -= joins(left, right);
        else
            after -= ptrdiff_t(joins(left, text)) + ptrdiff_t(joins(text, right));
        return after - ptrdiff_t(count_breaks(t.substr(ws, we - ws)));
    };
    // What an edit puts in: a rope's leaves are shared, text (made valid) is
    // collected; returns that text.
    auto push_text = [&](LeafSink& sink, const Edit& e, std::string& storage) -> std::string_view {
        if (e.rope) {
            flush_collected(sink);
            auto share = [&](const NodePtr& leaf) { sink.push_leaf(leaf); };
            if (e.rope->m_root) for_each_leaf(e.rope->m_root, share);
            return {};
        }
        if (e.text.empty()) return {};
        std::string_view text = valid_text(e.text, storage);
        collect(text, valid_char_count(text));
        return text;
    };
    // One walk over the leaves: untouched leaves are shared, touched ones
    // are copied around the changes into new leaves.
    LeafSink sink(len_bytes() / LEAF_FILL_BYTES + 2 * edits.size());
    std::string storage;
    size_t ei = 0;
    size_t leaf_char = 0; // char offset of the current leaf
    size_t skip_to = 0;   // chars before this are removed by the last edit
    auto visit = [&](const NodePtr& node) {
        const Leaf& leaf = as_leaf(node.get());
        std::string_view t = leaf.text;
        size_t leaf_end = leaf_char + leaf.sums.chars;
        size_t cpos = 0, pos = 0; // local char and byte position of what is not yet copied
        if (skip_to > leaf_char) {
            if (skip_to >= leaf_end) {
                leaf_char = leaf_end;
                return;
            }
            cpos = skip_to - leaf_char;
            pos = valid_char_to_byte(t, cpos);
        }
        if (pos == 0 && (ei == edits.size() || edits[ei].start >= leaf_end)) {
            sink.push_leaf(node);
            leaf_char = leaf_end;
            return;
        }
        // Breaks are followed edit by edit for a leaf rebuilt alone whose
        // edits lie apart inside it.
        bool breaks_known = collected.empty() && cpos == 0;
        ptrdiff_t breaks = ptrdiff_t(leaf.sums.breaks);
        size_t previous_end = 0; // of the last edit in this leaf, if any
        bool first = true;
        while (ei < edits.size() && edits[ei].start < leaf_end) {
            const Edit& e = edits[ei];
            size_t before = e.start - leaf_char - cpos;
            size_t bs = pos + valid_char_to_byte(t.substr(pos), before);
            collect(t.substr(pos, bs - pos), before);
            std::string_view text = push_text(sink, e, storage);
            ++ei;
            if (e.end >= leaf_end || e.rope) breaks_known = false;
            if (e.end >= leaf_end) {
                skip_to = e.end;
                pos = t.size();
                cpos = leaf.sums.chars;
                break;
            }
            cpos = e.end - leaf_char;
            size_t be = bs + valid_char_to_byte(t.substr(bs), e.end - e.start);
            bool apart = first || bs > previous_end;
            if (!apart || text.size() > MAX_LEAF_BYTES)
                breaks_known = false;
            else if (breaks_known)
                breaks += breaks_change(t, bs, be, text);
            previous_end = be;
            first = false;
            pos = be;
        }
        if (breaks_known && collected.size() + (t.size() - pos) <= MAX_LEAF_BYTES)
            collected_breaks = size_t(breaks);
        collect(t.substr(pos), leaf.sums.chars - cpos);
        flush_collected(sink);
        leaf_char = leaf_end;
    };
    auto reads = [&](size_t chars_before_next, size_t next_chars) {
        size_t next_start = leaf_char + chars_before_next;
        return skip_to > next_start || (ei < edits.size() && edits[ei].start < next_start + next_chars);
    };
    if (m_root) for_each_leaf_prefetching(m_root, visit, reads);
    // Insertions at the very end.
    for (; ei < edits.size(); ++ei)
        push_text(sink, edits[ei], storage);
    flush_collected(sink);
    m_root = sink.finish();
}

Rope Rope::slice(size_t char_start, size_t char_end) const {
    char_end = std::min(char_end, len_chars());
    char_start = std::min(char_start, char_end);
    size_t bs = char_to_byte(char_start);
    size_t be = char_to_byte(char_end);
    auto [l, rest] = split_at(m_root, bs);
    auto [mid, r] = split_at(rest, be - bs);
    return Rope(std::move(mid));
}

std::string Rope::slice_bytes(size_t byte_start, size_t byte_end) const {
    byte_end = std::min(byte_end, len_bytes());
    byte_start = std::min(byte_start, byte_end);
    std::string out;
    out.reserve(byte_end - byte_start);
    RopeChunks it = chunks_at_byte(byte_start);
    size_t pos = byte_start;
    while (pos < byte_end) {
        auto c = it.next();
        if (!c) break;
        size_t take = std::min(c->size(), byte_end - pos);
        out.append(c->data(), take);
        pos += take;
    }
    return out;
}

std::string Rope::slice_string(size_t char_start, size_t char_end) const {
    return slice_bytes(char_to_byte(char_start), char_to_byte(char_end));
}

std::string Rope::to_string() const {
    return slice_bytes(0, len_bytes());
}

std::string Rope::line_string(size_t line, LineBreak line_break) const {
    if (line >= len_lines()) return {};
    size_t start = line_to_byte(line);
    size_t end = line_to_byte(line + 1);
    std::string s = slice_bytes(start, end);
    if (line_break == LineBreak::Dropped) {
        if (!s.empty() && s.back() == '\n') s.pop_back();
        if (!s.empty() && s.back() == '\r') s.pop_back();
    }
    return s;
}

RopeChunks Rope::chunks() const {
    return chunks_at_byte(0);
}

RopeChunks Rope::chunks_at_byte(size_t byte_idx) const {
    RopeChunks it;
    it.m_rope = *this;
    it.m_byte = std::min(byte_idx, len_bytes());
    return it;
}

RopeChars Rope::chars() const {
    return chars_at(0);
}

RopeChars Rope::chars_at(size_t char_idx) const {
    RopeChars it;
    it.m_rope = *this;
    it.m_char = std::min(char_idx, len_chars());
    it.m_leaf_byte_start = char_to_byte(it.m_char);
    return it;
}

RopeLines Rope::lines() const {
    return lines_at(0);
}

RopeLines Rope::lines_at(size_t line) const {
    RopeLines it;
    it.m_rope = *this;
    it.m_line = std::min(line, len_lines());
    return it;
}

namespace {

// Compares two chunk streams of equal total length.
template <class NextA, class NextB> bool streams_equal(NextA next_a, NextB next_b) {
    std::string_view a, b;
    for (;;) {
        if (a.empty()) {
            auto c = next_a();
            if (!c) break;
            a = *c;
        }
        if (b.empty()) {
            auto c = next_b();
            if (!c) return false;
            b = *c;
        }
        size_t n = std::min(a.size(), b.size());
        if (std::memcmp(a.data(), b.data(), n) != 0) return false;
        a.remove_prefix(n);
        b.remove_prefix(n);
    }
    while (b.empty()) {
        auto c = next_b();
        if (!c) return true;
        b = *c;
    }
    return false;
}

} // namespace

bool Rope::operator==(const Rope& other) const {
    if (m_root == other.m_root) return true;
    if (len_bytes() != other.len_bytes() || len_chars() != other.len_chars() ||
        len_line_breaks() != other.len_line_breaks())
        return false;
    RopeChunks a = chunks(), b = other.chunks();
    return streams_equal([&] { return a.next(); }, [&] { return b.next(); });
}

bool Rope::operator==(std::string_view text) const {
    if (len_bytes() != text.size()) return false;
    RopeChunks a = chunks();
    bool given = false;
    return streams_equal([&] { return a.next(); },
                         [&]() -> std::optional<std::string_view> {
                             if (given) return std::nullopt;
                             given = true;
                             return text;
                         });
}

bool Rope::check_invariants() const {
    if (!m_root) return true;
    std::vector<const Leaf*> leaves;
    if (!check_node(m_root.get(), true, leaves)) return false;
    for (size_t i = 1; i < leaves.size(); ++i) {
        if (leaves[i - 1]->text.back() == '\r' && leaves[i]->text.front() == '\n') return false;
    }
    return true;
}

} // namespace zand::platform
