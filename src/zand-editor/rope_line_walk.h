#pragma once
// The line walk over a rope: one chunk iterator from a line's start, lines
// split at the rope's own breaks (LF, CR LF, a lone CR), each line's text
// without its break and cut at the byte limit on a char boundary. A line
// inside one chunk goes to the visitor in place; one that spans chunks is
// gathered once in a reused buffer. The visitor has the shape of the large
// walk's (large_line_scan.h) and may stop the walk.

#include "zand-editor/large_line_scan.h"
#include "zand-platform/rope.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace zand::editor {

template <class Visitor>
void visit_rope_lines(const platform::Rope& rope, uint64_t first_line, uint64_t byte_limit, Visitor& visitor) {
    if (first_line >= rope.len_lines()) return;
    uint64_t line = first_line;
    uint64_t line_start = rope.line_to_char(size_t(first_line));
    uint64_t line_chars = 0;
    std::string text;
    bool cut = false;         // bytes of the line were left out at the limit
    bool after_cr = false;    // the last byte seen was a CR ending a line
    auto take = [&](std::string_view part) {
        line_chars += platform::utf8_count_char_starts(part);
        size_t room = text.size() < byte_limit ? size_t(byte_limit - text.size()) : 0;
        if (part.size() > room) cut = true;
        text.append(part.substr(0, std::min(room, part.size())));
    };
    // Ends the current line, given in place or gathered in `text`;
    // `break_chars` is the length of its break.
    auto finish_with = [&](std::string_view line_text, uint64_t break_chars) {
        ScanStep step = visitor(line, line_start, line_text);
        line_start += line_chars + break_chars;
        line += 1;
        line_chars = 0;
        text.clear();
        cut = false;
        return step;
    };
    auto finish = [&](uint64_t break_chars) {
        if (cut) text.resize(platform::utf8_complete_len(text));
        return finish_with(std::string_view(text), break_chars);
    };
    auto chunks = rope.chunks_at_byte(rope.line_to_byte(size_t(first_line)));
    while (auto chunk = chunks.next()) {
        std::string_view c = *chunk;
        size_t pos = 0;
        if (after_cr) {
            after_cr = false;
            if (!c.empty() && c.front() == '\n') {
                // The LF of a CR LF that the chunks split: the break was
                // already counted as one char; it has two.
                ++line_start;
                pos = 1;
            }
        }
        // The next CR is looked up once per chunk and again only once passed,
        // so a chunk without one costs one search for it.
        size_t next_cr = c.find('\r', pos);
        while (pos < c.size()) {
            if (next_cr != std::string_view::npos && next_cr < pos) next_cr = c.find('\r', pos);
            size_t brk = std::min(c.find('\n', pos), next_cr);
            if (brk == std::string_view::npos) {
                take(c.substr(pos));
                break;
            }
            uint64_t break_chars = 1;
            if (c[brk] == '\r') {
                if (brk + 1 < c.size()) {
                    if (c[brk + 1] == '\n') break_chars = 2;
                } else {
                    after_cr = true;
                }
            }
            std::string_view part = c.substr(pos, brk - pos);
            ScanStep step;
            if (text.empty() && line_chars == 0) {
                // The whole line lies in this chunk.
                line_chars = platform::utf8_count_char_starts(part);
                if (part.size() > byte_limit)
                    part = part.substr(0, platform::utf8_complete_len(part.substr(0, size_t(byte_limit))));
                step = finish_with(part, break_chars);
            } else {
                take(part);
                step = finish(break_chars);
            }
            if (step == ScanStep::Stop) return;
            pos = brk + size_t(break_chars);
        }
    }
    finish(0);
}

} // namespace zand::editor
