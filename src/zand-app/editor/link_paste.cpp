// Link text and the Markdown link a paste writes around a selection.

#include "zand-app/editor/link_paste.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::app {

namespace {

// Decodes whole code points, so white space that takes several bytes is found too. Bytes that do
// not decode are stepped over and never count as white space.
bool has_white_space(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, i);
        if (step.valid && platform::is_white_space(step.cp)) return true;
        i += step.len;
    }
    return false;
}

} // namespace

bool is_link_text(std::string_view text) {
    // The prefixes are 8, 7 and 7 bytes long, so each length test asks for at least one byte after
    // the prefix: a bare "mailto:" is no link. The prefixes are matched in lower case only.
    bool scheme = (text.starts_with("https://") && text.size() > 8) ||
                  ((text.starts_with("http://") || text.starts_with("mailto:")) && text.size() >= 8);
    return scheme && !has_white_space(text);
}

std::string_view trim_white_space(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        platform::Utf8Step step = platform::utf8_decode(text, start);
        if (!step.valid || !platform::is_white_space(step.cp)) break;
        start += step.len;
    }
    size_t end = text.size();
    // Stops at `start`, so a text of nothing but white space gives an empty view. The result
    // points into the caller's text and is valid only as long as that is.
    while (end > start) {
        size_t len = platform::utf8_prev_len(text, end);
        platform::Utf8Step step = platform::utf8_decode(text, end - len);
        if (!step.valid || !platform::is_white_space(step.cp)) break;
        end -= len;
    }
    return text.substr(start, end - start);
}

std::string markdown_link(std::string_view label, std::string_view link) {
    std::string out = "[";
    out += label;
    out += "](";
    // A parenthesis could be taken for the end of the target, so "mailto:a(b)" is written as
    // "(<mailto:a(b)>)".
    if (link.find_first_of("()") == std::string_view::npos) {
        out += link;
    } else {
        out += '<';
        for (char c : link) {
            if (c == '<' || c == '>') out += '\\';
            out += c;
        }
        out += '>';
    }
    out += ')';
    return out;
}

bool inside_inline_code(std::string_view line_before) {
    return std::ranges::count(line_before, '`') % 2 == 1;
}

} // namespace zand::app
