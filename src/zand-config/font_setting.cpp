#include "zand-config/font_setting.h"

#include "zand-config/settings.h"

namespace zand::config {

namespace {

bool has_font_file_ending(std::string_view text) {
    if (text.size() < 4) return false;
    std::string ending(text.substr(text.size() - 4));
    for (char& c : ending)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ending == ".ttf" || ending == ".ttc" || ending == ".otf";
}

} // namespace

FontSetting FontSetting::parse(std::string_view setting) {
    std::string_view trimmed = trim_white_space(setting);
    bool is_file = trimmed.find_first_of("/\\") != std::string_view::npos || has_font_file_ending(trimmed);
    return FontSetting{is_file ? Kind::FontFile : Kind::FamilyName, std::string(trimmed)};
}

} // namespace zand::config
