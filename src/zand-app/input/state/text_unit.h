#pragma once
// What a text drag in the editor selects by.

#include <cstdint>

namespace zand::app {

enum class TextUnit : uint8_t { Chars = 0, Words = 1 };

} // namespace zand::app
