#include "zand-editor/document_text.h"

#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

uint64_t DocumentText::offset_of(uint64_t line, uint64_t column) const {
    line = std::min(line, len_lines() - 1);
    return line_to_char(line) + std::min(column, line_len_chars(line));
}

uint64_t DocumentText::utf16_offset(uint64_t char_offset) const {
    // An offset past the end counts the whole text (a stale selection handed
    // to a tool must not end the program).
    char_offset = std::min(char_offset, len_chars());
    // Every char is one unit but those outside the Basic Multilingual Plane
    // (four UTF-8 bytes), which are two; a CR LF pair is one.
    uint64_t astral = 0, cr_lf = 0;
    bool after_cr = false;
    if (const Rope* r = rope()) {
        size_t end = r->char_to_byte(size_t(char_offset));
        auto chunks = r->chunks();
        size_t at = 0;
        while (at < end) {
            auto chunk = chunks.next();
            if (!chunk) break;
            std::string_view c = chunk->substr(0, std::min(chunk->size(), end - at));
            at += chunk->size();
            for (unsigned char b : c) {
                if (b >= 0xF0) ++astral;
                if (b == '\n' && after_cr) ++cr_lf;
                after_cr = b == '\r';
            }
        }
        return char_offset + astral - cr_lf;
    }
    // Large: the lossy decoding, where an invalid sequence is one U+FFFD.
    uint64_t chars = 0;
    large()->scan_chunks(0, [&](std::string_view c) {
        auto* p = reinterpret_cast<const unsigned char*>(c.data());
        size_t i = 0;
        while (i < c.size() && chars < char_offset) {
            platform::Utf8Step step = platform::utf8_decode(p + i, c.size() - i);
            if (step.cp >= 0x10000) ++astral;
            if (step.cp == U'\n' && after_cr) ++cr_lf;
            after_cr = step.cp == U'\r';
            i += step.len;
            ++chars;
        }
        return chars < char_offset;
    });
    return char_offset + astral - cr_lf;
}

} // namespace zand::editor
