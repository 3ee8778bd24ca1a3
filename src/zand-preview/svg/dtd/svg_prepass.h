#pragma once
// The two linear passes an SVG text takes before the XML parser sees it: the
// document type declaration is removed and its internal general entities are
// expanded under a budget (so the parser never accepts a DTD), and open
// elements are counted so that deep nesting fails before any tree is built.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zand::preview {

// Open elements a document may hold at once.
inline constexpr uint32_t MAX_SVG_NESTING = 512;

struct PrepassResult {
    // Set when a declaration was replaced; otherwise the input goes on as it is.
    std::optional<std::string> text;
    // Bytes of entity values substituted.
    uint64_t substituted_bytes = 0;
};

// The expanded text, or none when the substituted bytes pass the budget of
// max(5 × input length, 1,000,000).
std::optional<PrepassResult> expand_svg_doctype(std::string_view input);

// The substitution budget for an input of this many bytes.
uint64_t entity_budget(uint64_t input_length);

// Whether at most MAX_SVG_NESTING elements are open at every point.
bool nesting_within_limit(std::string_view text);

} // namespace zand::preview
