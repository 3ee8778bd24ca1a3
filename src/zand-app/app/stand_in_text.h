#pragma once
// How the stand-ins of events write what they were handed: paths joined
// with ",".

#include <filesystem>
#include <string>
#include <vector>

namespace zand::app {

inline std::string joined_paths(const std::vector<std::filesystem::path>& paths) {
    std::string text;
    for (const auto& path : paths)
        text += (text.empty() ? "" : ",") + path.string();
    return text;
}

} // namespace zand::app
