/*
 * Answers questions about text from its chars alone, without a parser or stored state. Chars are
 * sorted into three word classes; a line is scanned once, tracking strings and bracket depth; and
 * a tag's name is turned into a closer pattern that is searched for in the text after it. ASCII is
 * decided by direct comparison, while other chars go to the platform's Unicode lookups.
 */
#include "zand-core/text_tests.h"

#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <string>

namespace zand::core {

using platform::utf8_decode;

WordCharClass word_char_class(char32_t c) {
    if (c < 0x80) {
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return WordCharClass::WhiteSpace;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            return WordCharClass::Word;
        return WordCharClass::Other;
    }
    if (platform::is_white_space(c)) return WordCharClass::WhiteSpace;
    if (platform::is_alphanumeric(c)) return WordCharClass::Word;
    return WordCharClass::Other;
}

bool line_opens_bracket(std::string_view line, std::string_view comment_prefix, SingleQuote single_quote) {
    // Drop the prefix's trailing white space ("// " matches "//x" too).
    while (!comment_prefix.empty()) {
        // Steps back by a whole char, because the white space to trim may take several bytes in
        // UTF-8.
        size_t len = platform::utf8_prev_len(comment_prefix, comment_prefix.size());
        if (!platform::is_white_space(utf8_decode(comment_prefix, comment_prefix.size() - len).cp)) break;
        comment_prefix.remove_suffix(len);
    }
    // A prefix compares char by char with the lossy decoding of the line.
    std::u32string prefix = platform::utf8_to_u32(comment_prefix);

    // One counter serves all three bracket kinds, so "(]" returns to 0 just as "()" does.
    size_t depth = 0;
    char32_t quote = 0; // the char that opened the current string
    bool escape = false;
    size_t i = 0;
    while (i < line.size()) {
        auto step = utf8_decode(line, i);
        char32_t c = step.cp;
        if (quote == 0) {
            // Tested only outside strings, so "//" within quotes starts no comment. The emptiness
            // check also guards prefix[0]: a blank prefix was trimmed to nothing above.
            if (!prefix.empty() && c == prefix[0]) {
                size_t j = i, k = 0;
                while (k < prefix.size() && j < line.size()) {
                    auto s = utf8_decode(line, j);
                    if (s.cp != prefix[k]) break;
                    j += s.len;
                    ++k;
                }
                if (k == prefix.size()) break; // the rest is a comment
            }
            switch (c) {
            case '"':
            case '`':
                quote = c;
                break;
            case '\'':
                if (single_quote == SingleQuote::OpensString) quote = c;
                break;
            case '(':
            case '[':
            case '{':
                ++depth;
                break;
            case ')':
            case ']':
            case '}':
                // Stops at 0 so that a stray closer can't cancel a later opener: ")(" ends at
                // depth 1.
                if (depth > 0) --depth;
                break;
            default:
                break;
            }
        } else if (escape) {
            // Whatever follows a backslash is skipped, so an escaped quote doesn't end the string
            // and the second of two backslashes doesn't escape the next char.
            escape = false;
        } else if (c == '\\') {
            escape = true;
        } else if (c == quote) {
            quote = 0;
        }
        i += step.len;
    }
    // An unterminated string hides the brackets after its quote, but those opened before it still
    // count.
    return depth > 0;
}

namespace {

bool is_tag_letter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return platform::is_alphabetic(c);
}

bool is_name_char(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.' || c == ':' || c == '_';
    return platform::is_alphanumeric(c);
}

} // namespace

bool opens_unclosed_tag(std::string_view before, std::string_view after) {
    // Takes the last '>' and the nearest '<' before it; text following that '>' plays no part.
    size_t close = before.rfind('>');
    if (close == std::string_view::npos) return false;
    size_t open = before.rfind('<', close);
    if (open == std::string_view::npos) return false;
    std::string_view tag = before.substr(open + 1, close - open - 1);
    if (tag.empty() || tag.back() == '/') return false;
    // Turns away closers, comments and declarations by their first char: '/', '!' or '?'.
    if (!is_tag_letter(utf8_decode(tag, 0).cp)) return false;

    // The pattern leaves out the final '>', so "</div" also matches "</div >" and "</divx>".
    std::string pattern = "</";
    for (size_t i = 0; i < tag.size();) {
        auto step = utf8_decode(tag, i);
        // Ends the name at the first other char, which drops attributes: div class="a" yields
        // "</div".
        if (!is_name_char(step.cp)) break;
        if (step.cp < 0x80)
            pattern.push_back(platform::ascii_lower(char(step.cp)));
        else
            platform::utf8_append(pattern, step.cp);
        i += step.len;
    }
    std::string_view name = std::string_view(pattern).substr(2);
    // The name is already in ASCII lower case here, so "BR" is looked up as "br".
    if (std::find(VOID_ELEMENTS.begin(), VOID_ELEMENTS.end(), name) != VOID_ELEMENTS.end()) return false;

    // Search with ASCII capitals folded; UTF-8 bytes of other chars are unchanged.
    auto it = std::search(after.begin(), after.end(), pattern.begin(), pattern.end(),
                          [](char a, char p) { return platform::ascii_lower(a) == p; });
    // A single match anywhere in the text after is enough; nesting isn't counted.
    return it == after.end();
}

} // namespace zand::core
