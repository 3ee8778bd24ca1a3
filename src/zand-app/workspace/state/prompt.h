#pragma once
// The top-bar prompt: a one-line question floating at the top of the editor
// area, a title on its left, the field, a hint on its right.

#include <cstdint>
#include <filesystem>
#include <string>

namespace zand::app {

struct PromptKind {
    // The last three ask for a path where no file chooser is available.
    enum class Tag : uint8_t { GoToLine = 0, StashMessage = 1, NewTag = 2, SavePath = 3, OpenFile = 4, OpenFolder = 5 };
    Tag tag = Tag::GoToLine;
    // The commit a new tag is to point to.
    std::string commit;
    // The document a Save As path is for.
    uint64_t document = 0;
    // The folder a relative path starts in.
    std::filesystem::path base;
    bool asks_path() const { return tag == Tag::SavePath || tag == Tag::OpenFile || tag == Tag::OpenFolder; }
    bool operator==(const PromptKind&) const = default;
};

} // namespace zand::app
