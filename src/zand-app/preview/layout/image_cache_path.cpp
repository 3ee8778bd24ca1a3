#include "zand-app/preview/layout/image_cache_path.h"

#include "zand-platform/hash.h"

#include <fmt/format.h>

#include <cstdlib>
#include <unistd.h>

namespace zand::app {

std::filesystem::path markdown_image_cache_folder() {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path folder = base && *base ? base : "/tmp";
    return folder / fmt::format("{}{}", IMAGE_CACHE_FOLDER_PREFIX, ::geteuid());
}

std::filesystem::path markdown_image_cache_path(std::string_view url) {
    return markdown_image_cache_folder() / fmt::format("{:016x}.png", platform::fnv1a64(url));
}

} // namespace zand::app
