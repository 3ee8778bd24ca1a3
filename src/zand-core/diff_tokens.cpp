#include "zand-core/diff_tokens.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::core {

namespace {

enum class CharClass { Word, Space, Punctuation };

CharClass classify(char32_t c) {
    if (c < 0x80) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            return CharClass::Word;
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return CharClass::Space;
        return CharClass::Punctuation;
    }
    if (platform::is_white_space(c)) return CharClass::Space;
    if (platform::is_alphabetic(c) || platform::is_numeric(c)) return CharClass::Word;
    return CharClass::Punctuation;
}

} // namespace

std::vector<DiffToken> split_diff_tokens(std::string_view text) {
    std::vector<DiffToken> tokens;
    bool open = false;
    CharClass open_class = CharClass::Punctuation;
    uint64_t chars = 0;
    platform::utf8_for_each(text, [&](char32_t c, size_t byte, size_t len) {
        CharClass cls = classify(c);
        if (open && cls == open_class && cls != CharClass::Punctuation) {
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
