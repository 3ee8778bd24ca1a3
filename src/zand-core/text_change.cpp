/*
 * Estimates the heap memory a change holds and tests inserted text for white space. The estimate
 * of a change adds its removed text, the inserted string's own buffer and a fixed record size. The
 * plain-insertion test runs the white space scan on each inserted text, but only once nothing was
 * removed.
 */
#include "zand-core/text_change.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <cstdint>

namespace zand::core {

namespace {
constexpr uint64_t CHANGE_RECORD_BYTES = 56;

uint64_t round_up_16(uint64_t n) {
    // Clears the low four bits after adding 15: 1 gives 16, 16 stays 16, 17 gives 32.
    return (n + 15) & ~uint64_t(15);
}

// The small-string buffer lies inside the string object itself. Compared as
// integers: ordering pointers into different objects is unspecified.
bool is_inline(const std::string& s) {
    auto obj = reinterpret_cast<uintptr_t>(&s);
    auto data = reinterpret_cast<uintptr_t>(s.data());
    return data >= obj && data < obj + sizeof(s);
}
} // namespace

uint64_t text_memory_estimate(const std::string& text) {
    if (is_inline(text)) return 0;
    // Capacity rather than size, since a string that shrank can still hold its larger buffer.
    return round_up_16(text.capacity());
}

uint64_t change_memory_estimate(const TextChange& change) {
    return change.removed.memory_estimate() + text_memory_estimate(change.inserted) + CHANGE_RECORD_BYTES;
}

bool text_has_whitespace(std::string_view text) {
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        auto st = platform::utf8_decode(p + i, n - i);
        if (platform::is_white_space(st.cp)) return true;
        i += st.len;
    }
    return false;
}

bool changes_are_plain_insertions(std::span<const TextChange> changes) {
    for (auto& c : changes)
        if (!c.removed.empty() || text_has_whitespace(c.inserted)) return false;
    return true;
}

} // namespace zand::core
