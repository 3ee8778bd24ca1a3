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

} // namespace zand::platform
