#pragma once
// The HTML5 named character references (the names that end in ";"), for
// Markdown and the HTML that Markdown carries.

#include <cstddef>
#include <optional>
#include <string_view>

namespace zand::preview {

// The text of the reference "&name;" (name given without "&" and ";"), or
// nothing when the name is not one of HTML5's. Names are case-sensitive.
std::optional<std::string_view> lookup_html_entity(std::string_view name);

// The longest name in the table, in bytes (without "&" and ";").
inline constexpr size_t HTML_ENTITY_MAX_NAME = 31;

} // namespace zand::preview
