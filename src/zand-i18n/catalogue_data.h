#pragma once
// The Fluent catalogues built into the program (generated from
// catalogues/<tag>/<resource>.ftl at build time).

#include "zand-i18n/ui_language.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zand::i18n {

struct CatalogueResource {
    std::string_view name; // "common", "commands", ...
    std::string_view text; // Fluent source, UTF-8
};

inline constexpr size_t CATALOGUE_RESOURCE_COUNT = 11;

// The eleven resources of a language, in the order they join its bundle.
std::span<const CatalogueResource, CATALOGUE_RESOURCE_COUNT> catalogue_resources(UiLanguage language);

// A message id: where its text lies in the index's names, and the position
// of the resource defining it.
struct MessageIdEntry {
    uint32_t offset;
    uint16_t length;
    uint16_t source;
};

// Message ids sorted (as bytes), each defined once; the names are the ids'
// texts end to end.
struct MessageIdIndex {
    std::string_view names;
    std::span<const MessageIdEntry> entries;

    std::string_view id(const MessageIdEntry& entry) const { return names.substr(entry.offset, entry.length); }
};

// The ids of a language's resources, found when the program was built, so
// that a start need not scan the catalogues to find the one it formats.
const MessageIdIndex& catalogue_message_ids(UiLanguage language);

} // namespace zand::i18n
