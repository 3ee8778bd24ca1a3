#pragma once
// What a left press hits, and what a context menu makes of a key or a
// press. Main thread only.

#include <cstdint>
#include <filesystem>

namespace zand::app {

// The element under a press: a kind from 0 to 46 and a payload whose
// meaning depends on the kind (a byte, a 32-bit value, or one or two 64-bit
// values). Kind 46 is anything else and takes no action.
struct PressTarget {
    uint8_t kind = 46;
    uint64_t a = 0;
    uint64_t b = 0;
    bool operator==(const PressTarget&) const = default;
};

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
