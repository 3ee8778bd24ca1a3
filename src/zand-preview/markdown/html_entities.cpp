#include "zand-preview/markdown/html_entities.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace zand::preview {
namespace {

// Longest replacement text in bytes (two code points).
constexpr size_t MAX_TEXT = 8;

// The name and text sit in the entry rather than being pointed to, so the
// table needs no relocation when the program starts: its pages are not
// touched until a document uses an entity.
struct Entity {
    constexpr Entity(std::string_view name, std::string_view text)
        : name_size(static_cast<uint8_t>(name.size())), text_size(static_cast<uint8_t>(text.size())) {
        if (name.size() > HTML_ENTITY_MAX_NAME || text.size() > MAX_TEXT)
            throw "entity longer than its entry";
        std::copy(name.begin(), name.end(), name_bytes.begin());
        std::copy(text.begin(), text.end(), text_bytes.begin());
    }
    constexpr std::string_view name() const { return {name_bytes.data(), name_size}; }
    constexpr std::string_view text() const { return {text_bytes.data(), text_size}; }

    std::array<char, HTML_ENTITY_MAX_NAME> name_bytes{};
    std::array<char, MAX_TEXT> text_bytes{};
    uint8_t name_size;
    uint8_t text_size;
};

constexpr Entity ENTITIES[] = {
#include "zand-preview/markdown/html_entity_table.inc"
};

constexpr bool sorted_by_name() {
    for (size_t i = 1; i < std::size(ENTITIES); ++i)
        if (!(ENTITIES[i - 1].name() < ENTITIES[i].name())) return false;
    return true;
}
// Lookups are a binary search: a table the generator broke must not compile.
static_assert(sorted_by_name(), "html_entity_table.inc must be sorted by name");

} // namespace

std::optional<std::string_view> lookup_html_entity(std::string_view name) {
    if (name.empty() || name.size() > HTML_ENTITY_MAX_NAME) return std::nullopt;
    auto it = std::lower_bound(std::begin(ENTITIES), std::end(ENTITIES), name,
                               [](const Entity& e, std::string_view n) { return e.name() < n; });
    if (it == std::end(ENTITIES) || it->name() != name) return std::nullopt;
    return it->text();
}

} // namespace zand::preview
