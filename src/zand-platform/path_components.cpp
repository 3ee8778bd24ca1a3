/*
 * Hashes, joins and cuts paths as plain text. The hash walks components, so spellings that compare
 * equal hash equally, while the cutting functions work on the raw characters. They return views
 * into the caller's string, which must outlive them.
 */
#include "zand-platform/path_components.h"

#include "zand-platform/hash.h"

namespace zand::platform {

size_t path_hash(std::string_view path) {
    uint64_t h = FNV64_OFFSET;
    for_each_path_component(path, [&](std::string_view component) {
        h = fnv1a64(component, h);
        // A separator byte that no component holds keeps "ab" apart from "a/b".
        h = fnv1a64(std::string_view("/", 1), h);
    });
    return size_t(h);
}

std::string path_join(std::string_view folder, std::string_view name) {
    std::string out;
    out.reserve(folder.size() + 1 + name.size());
    out += folder;
    // An empty folder gets no slash, since that would turn a relative name into an absolute path.
    if (!folder.empty() && folder.back() != '/') out += '/';
    out += name;
    return out;
}

namespace {

// The path without trailing slashes (the root keeps its one).
std::string_view trim_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

} // namespace

std::string_view path_parent(std::string_view path) {
    std::string_view trimmed = trim_trailing_slashes(path);
    size_t slash = trimmed.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (trimmed == "/") return trimmed;
    // For "/a//b" the cut at the last slash leaves "/a/", trimmed to "/a". For "/a" it leaves
    // nothing, so the root slash is returned instead.
    std::string_view parent = trim_trailing_slashes(trimmed.substr(0, slash));
    return parent.empty() ? trimmed.substr(0, 1) : parent;
}

std::string_view path_file_name(std::string_view path) {
    std::string_view trimmed = trim_trailing_slashes(path);
    // Each pass may uncover another "/." or slash: "/a/b/./." shrinks to "/a/b/." and then "/a/b".
    while (trimmed.size() > 2 && trimmed.ends_with("/.")) {
        trimmed.remove_suffix(2);
        trimmed = trim_trailing_slashes(trimmed);
    }
    size_t slash = trimmed.rfind('/');
    std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    if (name == "." || name == ".." || name == "/") return {};
    return name;
}

} // namespace zand::platform
