#pragma once
// The value of the editor.font or ui.font setting, classified.

#include <cstdint>
#include <string>
#include <string_view>

namespace zand::config {

struct FontSetting {
    enum class Kind : uint8_t { FamilyName, FontFile };
    Kind kind = Kind::FamilyName;
    std::string text; // trimmed, in its own case

    // A path (a "/" or "\" in it, or a name ending in .ttf, .ttc or .otf in
    // any ASCII case) is a font file; anything else a family name. White
    // space at both ends is dropped first.
    static FontSetting parse(std::string_view setting);

    bool operator==(const FontSetting&) const = default;
};

} // namespace zand::config
