/*
 * Sorts a font setting into file or family name by its spelling alone; the disk is not consulted.
 */
#include "zand-config/font_setting.h"

#include "zand-config/settings.h"
#include "zand-platform/ascii.h"

namespace zand::config {

namespace {

bool has_font_file_ending(std::string_view text) {
    // Without this, size() - 4 would wrap around and substr would throw. A bare ".ttf" is just
    // long enough to count.
    if (text.size() < 4) return false;
    std::string_view ending = text.substr(text.size() - 4);
    return platform::equals_ignoring_ascii_case(ending, ".ttf") ||
           platform::equals_ignoring_ascii_case(ending, ".ttc") ||
           platform::equals_ignoring_ascii_case(ending, ".otf");
}

} // namespace

FontSetting FontSetting::parse(std::string_view setting) {
    std::string_view trimmed = trim_white_space(setting);
    bool is_file = trimmed.find_first_of("/\\") != std::string_view::npos || has_font_file_ending(trimmed);
    return FontSetting{is_file ? Kind::FontFile : Kind::FamilyName, std::string(trimmed)};
}

} // namespace zand::config
