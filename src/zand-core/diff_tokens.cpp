/*
 * Splits text in one pass over its decoded chars, growing the last token while the char class
 * repeats, so "ab, c" gives "ab", ",", " " and "c".
 */
#include "zand-core/diff_tokens.h"

#include "zand-core/text_tests.h"
#include "zand-platform/utf8.h"

namespace zand::core {

std::vector<DiffToken> split_diff_tokens(std::string_view text) {
    std::vector<DiffToken> tokens;
    bool open = false;
    WordCharClass open_class = WordCharClass::Other;
    uint64_t chars = 0;
    platform::utf8_for_each(text, [&](char32_t c, size_t byte, size_t len) {
        WordCharClass cls = word_char_class(c);
        // Chars of class Other never extend a token, even after one of their own class.
        if (open && cls == open_class && cls != WordCharClass::Other) {
            tokens.back().byte_len += len;
            tokens.back().char_end = ++chars;
            return;
        }
        tokens.push_back({byte, len, chars, chars + 1});
        ++chars;
        open = true;
        open_class = cls;
    });
    return tokens;
}

} // namespace zand::core
