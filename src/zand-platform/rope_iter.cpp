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

void RopeChars::load_leaf_for_byte(size_t byte, bool before) {
    Found f = find_byte(m_rope.m_root.get(), before ? byte - 1 : byte);
    m_leaf_text = f.leaf->text;
    m_leaf_byte_start = f.before.bytes;
}

std::optional<char32_t> RopeChars::next() {
    if (m_byte >= m_rope.len_bytes()) return std::nullopt;
    if (m_byte < m_leaf_byte_start || m_byte >= m_leaf_byte_start + m_leaf_text.size())
        load_leaf_for_byte(m_byte, false);
    Utf8Step st = utf8_decode(m_leaf_text, m_byte - m_leaf_byte_start);
    m_byte += st.len;
    ++m_char;
    return st.cp;
}

std::optional<char32_t> RopeChars::prev() {
    if (m_byte == 0) return std::nullopt;
    if (m_byte <= m_leaf_byte_start || m_byte > m_leaf_byte_start + m_leaf_text.size())
        load_leaf_for_byte(m_byte, true);
    size_t local = m_byte - m_leaf_byte_start;
    size_t len = utf8_prev_len(m_leaf_text, local);
    m_byte -= len;
    --m_char;
    return utf8_decode(m_leaf_text, local - len).cp;
}

std::optional<std::string> RopeLines::next() {
    if (m_line >= m_rope.len_lines()) return std::nullopt;
    return m_rope.line_string(m_line++, true);
}

std::optional<std::string> RopeLines::prev() {
    if (m_line == 0) return std::nullopt;
    return m_rope.line_string(--m_line, true);
}

} // namespace zand::platform
