#pragma once
// The children of an open container while the Markdown model is built. A
// container closed deeper than the nesting limit hands its children to its
// parent; over a chain of such containers each hand-over moves the shorter
// of the two lists only (into the front or onto the end of the longer), so
// no block is moved more than log2(blocks) times.

#include "zand-preview/markdown/markdown_document.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zand::preview {

class BlockList {
  public:
    void push_back(MarkdownBlock b) { m_back.push_back(std::move(b)); }
    size_t size() const { return m_front.size() + m_back.size(); }
    bool empty() const { return m_front.empty() && m_back.empty(); }

    // Appends the blocks of `other` after these; `steps` grows by the blocks moved.
    void append(BlockList&& other, uint64_t& steps) {
        if (size() <= other.size()) {
            // These go in front of the other's, last first.
            steps += size() + 1;
            for (auto it = m_back.rbegin(); it != m_back.rend(); ++it)
                other.m_front.push_back(std::move(*it));
            for (auto& b : m_front)
                other.m_front.push_back(std::move(b));
            *this = std::move(other);
        } else {
            steps += other.size() + 1;
            for (auto it = other.m_front.rbegin(); it != other.m_front.rend(); ++it)
                m_back.push_back(std::move(*it));
            for (auto& b : other.m_back)
                m_back.push_back(std::move(b));
        }
        other = BlockList{};
    }

    // Calls f(block&&) for each block in order, leaving the list empty.
    template <class F> void drain(F f) {
        for (auto it = m_front.rbegin(); it != m_front.rend(); ++it)
            f(std::move(*it));
        for (auto& b : m_back)
            f(std::move(b));
        *this = BlockList{};
    }

    // The blocks in order, as the model holds them.
    MarkdownBlocks take() {
        if (m_front.empty()) {
            MarkdownBlocks out = std::move(m_back);
            *this = BlockList{};
            return out;
        }
        MarkdownBlocks out;
        out.reserve(size());
        drain([&](MarkdownBlock&& b) { out.push_back(std::move(b)); });
        return out;
    }

  private:
    std::vector<MarkdownBlock> m_front; // the first blocks, in reverse order
    std::vector<MarkdownBlock> m_back;
};

} // namespace zand::preview
