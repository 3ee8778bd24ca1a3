/*
 * Words the message shown in place of a file that the editor does not open as text, with one
 * message per kind. Only the binary message uses file_size_text, which scales a byte count to a
 * short decimal size.
 */
#include "zand-editor/tab_states.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"

#include <fmt/format.h>

#include <array>

namespace zand::editor {

std::string file_size_text(uint64_t bytes) {
    if (bytes <= 999)
        return i18n::format_message_current("editor-size-bytes", i18n::MessageArgs().set("count", bytes));
    static constexpr std::array<const char*, 4> UNITS = {"KB", "MB", "GB", "TB"};
    double x = double(bytes) / 1000.0;
    // Each step divides by 1000 and moves one unit up: 1500000 bytes start as 1500.0 KB and end as
    // 1.5 MB. The bound on the unit stops at TB, so larger sizes just grow the number, as in
    // 5000.0 TB.
    size_t unit = 0;
    // 999.95 KB would print as 1000.0 KB: it is 1.0 MB.
    while (x >= 999.95 && unit + 1 < UNITS.size()) {
        x /= 1000.0;
        ++unit;
    }
    return fmt::format("{:.1f} {}", x, UNITS[unit]);
}

std::string UnsupportedFile::fmt() const {
    switch (kind) {
    case UnsupportedKind::Image:
        return std::string(ZAND_CACHED_MESSAGE("editor-unsupported-image"));
    case UnsupportedKind::Workbook:
        return std::string(ZAND_CACHED_MESSAGE("editor-unsupported-workbook"));
    case UnsupportedKind::Binary:
        return i18n::format_message_current("editor-unsupported-binary",
                                            i18n::MessageArgs().set("size", file_size_text(file_size)));
    case UnsupportedKind::TooLarge:
        // This size is in steps of 1024, unlike file_size_text: 5368709120 bytes give 5.0.
        return i18n::format_message_current(
            "editor-unsupported-too-large",
            i18n::MessageArgs()
                .set("size", fmt::format("{:.1f}", double(file_size) / 1073741824.0))
                .set("limit", 4));
    case UnsupportedKind::Unreadable:
        return i18n::format_message_current("editor-unsupported-unreadable",
                                            i18n::MessageArgs().set("reason", reason));
    }
    return {};
}

} // namespace zand::editor
