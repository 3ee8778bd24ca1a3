#include "zand-editor/word_boundaries.h"

#include "zand-core/text_tests.h"
#include "zand-editor/char_window.h"
#include "zand-editor/text_columns.h"

namespace zand::editor {
namespace {

using core::WordCharClass;

struct LineAt {
    uint64_t start = 0;  // the line's first char
    uint64_t length = 0; // chars without the break
    uint64_t column = 0; // the offset's char index, at most `length`
};

LineAt line_at(const DocumentText& text, uint64_t offset) {
    core::LineCol at = char_to_line_col(text, offset);
    return {text.line_to_char(at.line), text.line_len_chars(at.line), at.char_in_line};
}

} // namespace

uint64_t word_start_before(const DocumentText& text, uint64_t offset) {
    LineAt line = line_at(text, offset);
    if (line.column == 0) return grapheme_start_before(text, offset);
    CharWindow chars(text);
    auto class_before = [&](uint64_t column) {
        return core::word_char_class(chars.at(line.start + column - 1, false));
    };
    uint64_t i = line.column;
    while (i > 0 && class_before(i) == WordCharClass::WhiteSpace)
        --i;
    if (i > 0) {
        WordCharClass run = class_before(i);
        while (i > 0 && class_before(i) == run)
            --i;
    }
    return line.start + i;
}

uint64_t word_end_after(const DocumentText& text, uint64_t offset) {
    LineAt line = line_at(text, offset);
    if (line.column >= line.length) return next_grapheme_boundary(text, offset);
    CharWindow chars(text);
    auto class_at = [&](uint64_t column) {
        return core::word_char_class(chars.at(line.start + column, true));
    };
    uint64_t i = line.column;
    WordCharClass run = class_at(i);
    if (run != WordCharClass::WhiteSpace)
        while (i < line.length && class_at(i) == run)
            ++i;
    while (i < line.length && class_at(i) == WordCharClass::WhiteSpace)
        ++i;
    return line.start + i;
}

std::pair<uint64_t, uint64_t> word_range_at(const DocumentText& text, uint64_t offset) {
    LineAt line = line_at(text, offset);
    if (line.length == 0) return {line.start, line.start};
    CharWindow chars(text);
    auto class_at = [&](uint64_t column, bool forward) {
        return core::word_char_class(chars.at(line.start + column, forward));
    };
    uint64_t at = line.column;
    if (at == line.length)
        --at;
    else if (at > 0 && class_at(at - 1, true) == WordCharClass::Word &&
             class_at(at, true) != WordCharClass::Word)
        --at;
    WordCharClass run = class_at(at, true);
    uint64_t start = at, end = at + 1;
    while (start > 0 && class_at(start - 1, false) == run)
        --start;
    while (end < line.length && class_at(end, true) == run)
        ++end;
    return {line.start + start, line.start + end};
}

} // namespace zand::editor
