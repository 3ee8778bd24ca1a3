#include "zand-platform/runtime_paths.h"

namespace zand::platform {

std::optional<std::filesystem::path> runtime_dir(std::string_view, const std::optional<std::filesystem::path>&) {
    return std::nullopt;
}

std::filesystem::path absolutize_path(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    if (!error) return canonical;
    if (path.empty()) return path;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::filesystem::path rest;
    for (auto ancestor = absolute.parent_path(), below = absolute.filename();; ) {
        rest = rest.empty() ? below : below / rest;
        auto resolved = std::filesystem::canonical(ancestor, error);
        if (!error) return resolved / rest;
        if (ancestor == ancestor.parent_path()) return absolute;
        below = ancestor.filename();
        ancestor = ancestor.parent_path();
    }
}

} // namespace zand::platform
