#pragma once
// The top-bar prompt: a one-line question floating at the top of the editor
// area, a title on its left, the field, a hint on its right.

#include <cstdint>
#include <string>

namespace zand::app {

struct PromptKind {
    enum class Tag : uint8_t { GoToLine = 0, StashMessage = 1, NewTag = 2 };
    Tag tag = Tag::GoToLine;
    // The commit a new tag is to point to.
    std::string commit;
    bool operator==(const PromptKind&) const = default;
};

} // namespace zand::app
