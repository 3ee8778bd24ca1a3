// The rope-slice forms of the edit-command text tests. A line almost always
// lies in one leaf and is read in place; otherwise it is copied once.

#include "zand-core/text_tests.h"

#include <string>

namespace zand::core {
namespace {

template <class F> auto with_text(const RopeSlice& slice, F&& f) {
    if (auto text = slice.contiguous()) return f(*text);
    std::string copy = slice.to_string();
    return f(std::string_view(copy));
}

} // namespace

bool line_opens_bracket(const RopeSlice& line, std::string_view comment_prefix, SingleQuote single_quote) {
    return with_text(
        line, [&](std::string_view text) { return line_opens_bracket(text, comment_prefix, single_quote); });
}

bool opens_unclosed_tag(const RopeSlice& before, const RopeSlice& after) {
    return with_text(before, [&](std::string_view b) {
        return with_text(after, [&](std::string_view a) { return opens_unclosed_tag(b, a); });
    });
}

} // namespace zand::core
