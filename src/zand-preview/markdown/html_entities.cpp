#include "zand-preview/markdown/html_entities.h"

#include <algorithm>
#include <iterator>

namespace zand::preview {
namespace {

struct Entity {
    std::string_view name;
    std::string_view text;
};

constexpr Entity ENTITIES[] = {
#include "zand-preview/markdown/html_entity_table.inc"
};

constexpr bool sorted_and_bounded() {
    for (size_t i = 0; i < std::size(ENTITIES); ++i) {
        if (ENTITIES[i].name.size() > HTML_ENTITY_MAX_NAME) return false;
        if (i > 0 && !(ENTITIES[i - 1].name < ENTITIES[i].name)) return false;
    }
    return true;
}
// Lookups are a binary search: a table the generator broke must not compile.
static_assert(sorted_and_bounded(), "html_entity_table.inc must be sorted by name");

} // namespace

std::optional<std::string_view> lookup_html_entity(std::string_view name) {
    if (name.empty() || name.size() > HTML_ENTITY_MAX_NAME) return std::nullopt;
    auto it = std::lower_bound(std::begin(ENTITIES), std::end(ENTITIES), name,
                               [](const Entity& e, std::string_view n) { return e.name < n; });
    if (it == std::end(ENTITIES) || it->name != name) return std::nullopt;
    return it->text;
}

} // namespace zand::preview
