#pragma once
// A text's chars by offset, read a window at a time, so a walk costs the chars
// it looks at, not the length of the lines it crosses. Private to the
// editor's text walks (bracket searches, word boundaries).

#include "zand-editor/document_text.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace zand::editor {

class CharWindow {
  public:
    explicit CharWindow(const DocumentText& text) : m_text(text), m_len(text.len_chars()) {}
    uint64_t len() const { return m_len; }
    // The char at `i` (< len()); a refill reads ahead of `i` when moving
    // forward, behind it when moving back.
    char32_t at(uint64_t i, bool forward) {
        if (i < m_start || i >= m_start + m_chars.size()) {
            uint64_t start = forward ? i : (i + 1 > WINDOW ? i + 1 - WINDOW : 0);
            uint64_t end = std::min(m_len, forward ? i + WINDOW : i + 1);
            m_chars = platform::utf8_to_u32(m_text.slice_string(start, end));
            m_start = start;
            // A text that reads shorter than its offsets say (a failed read
            // of a large file) ends the search.
            if (i - m_start >= m_chars.size()) return 0;
        }
        return m_chars[size_t(i - m_start)];
    }

  private:
    static constexpr uint64_t WINDOW = 4096;
    const DocumentText& m_text;
    uint64_t m_len;
    uint64_t m_start = 0;
    std::u32string m_chars;
};

} // namespace zand::editor
