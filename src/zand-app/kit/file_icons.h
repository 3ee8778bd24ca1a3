#pragma once
// Which small icon marks a file in every list that shows files, chosen by
// the file's name alone: a fixed table of exact names, a few name stems and
// extensions, matched without regard to ASCII case.

#include <cstdint>
#include <string_view>

namespace zand::app {

enum class FileIconKind : uint8_t {
    Code = 0,
    Document = 1,
    List = 2,
    Shell = 3,
    Image = 4,
    Archive = 5,
    Audio = 6,
    Video = 7,
    Font = 8,
    Data = 9,
    Lock = 10,
    Json = 11,
    Config = 12,
    Markdown = 13,
    Container = 14,
    Git = 15,
    License = 16,
    Readme = 17,
    Env = 18,
    Package = 19,
    Table = 20,
    Database = 21,
    Badge = 22,
    Java = 23,
    File = 24,
};

struct FileIcon {
    FileIconKind kind = FileIconKind::File;
    // The letters a Badge icon draws; empty for every other kind. Static.
    std::string_view badge;
    // 0x00RRGGBB, used opaque: one for dark themes, one for light ones.
    uint32_t dark_color = 0;
    uint32_t light_color = 0;

    friend bool operator==(const FileIcon&, const FileIcon&) = default;
};

// The icon of a file name (the last path component, UTF-8). Runs for every
// visible file row of every frame: no file system access, and no allocation
// unless a long name holds capitals.
FileIcon file_icon_for_name(std::string_view name);

} // namespace zand::app
