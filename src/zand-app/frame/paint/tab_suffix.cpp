#include "zand-app/frame/paint/tab_suffix.h"

#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::app {

std::vector<std::string> parent_folder_components(std::string_view path) {
    std::vector<std::string_view> components = platform::path_components(path);
    // The root alone, or nothing, has no parent.
    if (components.empty() || components.back() == "/") return {};
    components.pop_back();
    std::vector<std::string> out;
    out.reserve(components.size());
    for (std::string_view component : components)
        out.push_back(platform::utf8_lossy(component));
    return out;
}

namespace {

// Whether the last k components of a and b are the same; a list shorter
// than k takes part whole. Components never hold "/", so this is the same
// as comparing the two tails joined with "/".
bool same_tail(std::span<const std::string> a, std::span<const std::string> b, size_t k) {
    std::span<const std::string> ta = a.last(std::min(k, a.size()));
    std::span<const std::string> tb = b.last(std::min(k, b.size()));
    return std::ranges::equal(ta, tb);
}

} // namespace

std::optional<std::string> tab_distinguishing_suffix(std::span<const editor::Document> documents,
                                                     size_t index) {
    if (index >= documents.size()) return std::nullopt;
    const editor::Document& tab = documents[index];
    if (!tab.path) return std::nullopt;
    std::string name = tab.display_name();

    std::vector<std::vector<std::string>> others;
    for (const editor::Document& other : documents) {
        if (other.id == tab.id || !other.path || other.display_name() != name) continue;
        others.push_back(parent_folder_components(other.path->native()));
    }
    if (others.empty()) return std::nullopt;

    std::vector<std::string> own = parent_folder_components(tab.path->native());
    size_t k = own.size();
    for (size_t candidate = 1; candidate < own.size(); ++candidate) {
        bool distinct = std::ranges::none_of(
            others, [&](const std::vector<std::string>& other) { return same_tail(own, other, candidate); });
        if (distinct) {
            k = candidate;
            break;
        }
    }

    std::string suffix;
    for (size_t i = own.size() - k; i < own.size(); ++i) {
        if (i > own.size() - k) suffix += '/';
        suffix += own[i];
    }
    // A root component would lead the joined text with slashes; a file in
    // the root folder is left with nothing to show.
    size_t start = suffix.find_first_not_of('/');
    if (start == std::string::npos) return std::nullopt;
    suffix.erase(0, start);
    return suffix;
}

} // namespace zand::app
