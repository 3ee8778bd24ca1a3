/*
 * Collects into one flat list the top-level keys of a strictly parsed JSON object, then the keys
 * of its two dependency sections; a name declared in several of these places is listed once for
 * each.
 */
#include "zand-tools/package_json.h"

#include "zand-config/json.h"

namespace zand::tools {

std::optional<PackageJsonNames> read_package_json_names(std::string_view bytes) {
    auto parsed = config::json_parse_strict(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    PackageJsonNames names;
    for (const auto& [key, value] : parsed->as_object())
        names.push_back(key);
    for (std::string_view section : {"dependencies", "devDependencies"}) {
        const config::JsonValue* declared = parsed->find(section);
        // A section that is missing or not an object adds nothing, and the names from elsewhere
        // still count.
        if (!declared || !declared->is_object()) continue;
        for (const auto& [key, value] : declared->as_object())
            names.push_back(key);
    }
    return names;
}

} // namespace zand::tools
