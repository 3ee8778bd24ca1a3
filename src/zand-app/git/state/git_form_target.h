#pragma once
// The elements of the branch and worktree creation form, as the pointer,
// the keyboard focus and the painter name them.

#include <cstdint>

namespace zand::app {

enum class GitFormTarget : uint8_t {
    Close = 0,
    Cancel = 1,
    Create = 2,
    Name = 3,
    Base = 4,
    Location = 5,
    CopyIgnored = 6,
    OpenInNewWindow = 7,
    CheckoutAfterCreate = 8,
    Nothing = 255,
};

} // namespace zand::app
