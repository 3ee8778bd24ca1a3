#include "zand-platform/path_display.h"

#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace zand::platform {
namespace {

// The path relative to `base` when base's components are a prefix of its
// components, joined with single slashes.
std::optional<std::string> relative_to(std::string_view path, std::string_view base) {
    auto pc = platform::path_components(path), bc = platform::path_components(base);
    // An empty base would hold every relative path.
    if (bc.empty() || bc.size() > pc.size()) return std::nullopt;
    for (size_t i = 0; i < bc.size(); ++i)
        if (pc[i] != bc[i]) return std::nullopt;
    std::string rel;
    for (size_t i = bc.size(); i < pc.size(); ++i) {
        if (!rel.empty()) rel += '/';
        rel += pc[i];
    }
    return rel;
}

} // namespace

std::string path_file_name_lossy(const std::filesystem::path& path) {
    if (auto name = platform::path_file_name(path.native()); !name.empty()) return platform::utf8_lossy(name);
    return platform::utf8_lossy(path.native());
}

std::string path_for_display(const std::filesystem::path& path,
                             const std::optional<std::filesystem::path>& folder) {
    std::string_view p = path.native();
    if (folder) {
        if (auto rel = relative_to(p, folder->native())) return platform::utf8_lossy(*rel);
    }
    if (const char* home = std::getenv("HOME")) {
        if (auto rel = relative_to(p, home)) return platform::utf8_lossy("~/" + *rel);
    }
    return platform::utf8_lossy(p);
}

} // namespace zand::platform
