#pragma once
// What a context menu makes of a key or a press. Main thread only.

#include <cstdint>
#include <filesystem>

namespace zand::app {

// What an open context menu answers a key or a press with.
struct MenuChoice {
    enum class Kind : uint8_t { None, Run, Open, Close };
    Kind kind = Kind::None;
    // The action to run.
    uint32_t action = 0;
    // The path to open.
    std::filesystem::path path;
    bool operator==(const MenuChoice&) const = default;
};

} // namespace zand::app
