#pragma once
// The Fluent catalogues built into the program (generated from
// catalogues/<tag>/<resource>.ftl at build time).

#include "zand-i18n/ui_language.h"

#include <array>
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

} // namespace zand::i18n
