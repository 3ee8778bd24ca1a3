/*
 * Resolves a program name against a PATH string by building one candidate per absolute entry, in
 * order, and running stat on each until one passes.
 */
#include "zand-platform/executable_lookup.h"

#include <sys/stat.h>

namespace zand::platform {

bool is_executable_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::optional<std::string> find_executable_in_path(std::string_view path_value, std::string_view name) {
    if (name.empty()) return std::nullopt;
    size_t start = 0;
    // An empty tail is still visited, and stepping past the end stops the loop: for "/bin", end is
    // 4 and start becomes 5.
    while (start <= path_value.size()) {
        size_t end = path_value.find(':', start);
        if (end == std::string_view::npos) end = path_value.size();
        std::string_view entry = path_value.substr(start, end - start);
        start = end + 1;
        if (entry.empty() || entry.front() != '/') continue;
        std::string candidate(entry);
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        if (is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

} // namespace zand::platform
