/*
 * Trims by decoding one UTF-8 character at a time from either end, stopping at the first that is
 * invalid or not white space.
 */
#include "zand-config/white_space.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::config {

std::string_view trim_end_white_space(std::string_view text) {
    size_t end = text.size();
    while (end > 0) {
        size_t len = platform::utf8_prev_len(text, end);
        auto step = platform::utf8_decode(text, end - len);
        // The decoded character must cover exactly the bytes stepped back over; otherwise the cut
        // could fall inside a sequence.
        if (!step.valid || step.len != len || !platform::is_white_space(step.cp)) break;
        end -= len;
    }
    return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        auto step = platform::utf8_decode(text, begin);
        if (!step.valid || !platform::is_white_space(step.cp)) break;
        begin += step.len;
    }
    // For all-white text begin equals the size, which substr accepts, giving an empty view.
    return trim_end_white_space(text.substr(begin));
}

} // namespace zand::config
