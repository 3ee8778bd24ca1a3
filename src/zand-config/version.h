#pragma once
// Ordering of release version strings in the manner of Semantic Versioning
// 2.0.0, tolerant of malformed input: it never fails, and whatever cannot be
// read as a number counts as 0.

#include <compare>
#include <string_view>

namespace zand::config {

// a relative to b: core numbers first (missing ones are 0, at least three,
// a longer list of equal prefix is greater), then pre-release identifiers
// (a version without one is greater); build metadata after "+" is ignored.
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

} // namespace zand::config
