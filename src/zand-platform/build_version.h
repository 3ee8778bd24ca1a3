#pragma once
// The version of this build, shown by the editor and announced by its
// terminal helper; both programs of one build carry the same one.

#include <string_view>

namespace zand::platform {

inline constexpr std::string_view BUILD_VERSION = "0.1.452";

} // namespace zand::platform
