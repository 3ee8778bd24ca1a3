// Iterators over a rope's chunks, chars and lines. Each holds a copy of the
// rope, so it reads a fixed snapshot whatever happens to the original.
#include "zand-platform/rope.h"

#include "zand-platform/rope_node.h"
#include "zand-platform/utf8.h"

namespace zand::platform {

using namespace rope_detail;

std::optional<std::string_view> RopeChunks::next() {
    const Node* root = m_rope.m_root.get();
    if (!root || m_byte >= root->sums.bytes) return std::nullopt;
    const Leaf* leaf = static_cast<const Leaf*>(m_leaf);
    if (!leaf || m_byte < m_leaf_start || m_byte >= m_leaf_start + leaf->text.size()) {
        Found f = find_byte(root, m_byte);
        leaf = f.leaf;
        m_leaf = leaf;
        m_leaf_start = f.before.bytes;
    }
    std::string_view chunk = std::string_view(leaf->text).substr(m_byte - m_leaf_start);
    m_byte += chunk.size();
    return chunk;
}

std::optional<std::string_view> RopeChunks::prev() {
    const Node* root = m_rope.m_root.get();
    if (!root || m_byte == 0) return std::nullopt;
    const Leaf* leaf = static_cast<const Leaf*>(m_leaf);
    if (!leaf || m_byte <= m_leaf_start || m_byte > m_leaf_start + leaf->text.size()) {
        Found f = find_byte(root, m_byte - 1);
        leaf = f.leaf;
        m_leaf = leaf;
        m_leaf_start = f.before.bytes;
    }
    std::string_view chunk = std::string_view(leaf->text).substr(0, m_byte - m_leaf_start);
    m_byte = m_leaf_start;
    return chunk;
}

std::optional<char32_t> RopeChars::next_slow() {
    if (m_pos >= m_leaf_text.size()) {
        size_t byte = m_leaf_byte_start + m_pos;
        if (byte >= m_rope.len_bytes()) return std::nullopt;
        Found f = find_byte(m_rope.m_root.get(), byte);
        m_leaf_text = f.leaf->text;
        m_leaf_byte_start = f.before.bytes;
        m_pos = byte - m_leaf_byte_start;
    }
    Utf8Step st = utf8_decode(m_leaf_text, m_pos);
    m_pos += st.len;
    ++m_char;
    return st.cp;
}

std::optional<char32_t> RopeChars::prev_slow() {
    if (m_pos == 0 || m_pos > m_leaf_text.size()) {
        size_t byte = m_leaf_byte_start + m_pos;
        if (byte == 0) return std::nullopt;
        Found f = find_byte(m_rope.m_root.get(), byte - 1);
        m_leaf_text = f.leaf->text;
        m_leaf_byte_start = f.before.bytes;
        m_pos = byte - m_leaf_byte_start;
    }
    // Leaves hold whole chars, so the char before ends inside this leaf.
    size_t len = utf8_prev_len(m_leaf_text, m_pos);
    m_pos -= len;
    --m_char;
    return utf8_decode(m_leaf_text, m_pos).cp;
}

std::optional<std::string> RopeLines::next() {
    if (m_line >= m_rope.len_lines()) return std::nullopt;
    if (!m_cursor_set) {
        m_cursor = m_rope.chunks_at_byte(m_rope.line_to_byte(m_line));
        m_cursor_set = true;
    }
    std::string line;
    while (auto chunk = m_cursor.next()) {
        std::string_view c = *chunk;
        size_t i = 0;
        while (i < c.size() && c[i] != '\n' && c[i] != '\r')
            ++i;
        if (i == c.size()) {
            line.append(c);
            continue;
        }
        // A CR LF pair never straddles two leaves, so a CR that ends a chunk
        // is a break of its own.
        size_t end = c[i] == '\r' && i + 1 < c.size() && c[i + 1] == '\n' ? i + 2 : i + 1;
        line.append(c.substr(0, end));
        m_cursor.m_byte -= c.size() - end; // back to the next line's start, in the same leaf
        break;
    }
    ++m_line;
    return line;
}

std::optional<std::string> RopeLines::prev() {
    if (m_line == 0) return std::nullopt;
    m_cursor_set = false;
    return m_rope.line_string(--m_line, LineBreak::Kept);
}

} // namespace zand::platform
