#pragma once
// A finder of one needle in texts. Two of the needle's bytes, those least
// common in text and code by a fixed table, are looked for 32 places at a
// time where the CPU has AVX2; each place where both stand is compared whole.
// Without AVX2 it is the C library's memmem. Either way it finds exactly the
// leftmost occurrence memmem finds.

#include <cstddef>
#include <string>
#include <string_view>

namespace zand::platform {

class SubstringFinder {
  public:
    SubstringFinder() = default;
    explicit SubstringFinder(std::string needle);

    const std::string& needle() const { return m_needle; }
    // The first byte of the leftmost occurrence that starts at or after
    // `from`; npos when there is none (an empty needle is found at `from`
    // while `from` is within the text).
    size_t find(std::string_view haystack, size_t from = 0) const;
    // The two offsets into the needle that are looked for first.
    size_t first_probe() const { return m_probe[0]; }
    size_t second_probe() const { return m_probe[1]; }

    static constexpr size_t npos = std::string_view::npos;

  private:
    std::string m_needle;
    size_t m_probe[2] = {0, 0};
};

} // namespace zand::platform
