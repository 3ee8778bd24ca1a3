/*
 * Converts between path bytes and the percent-encoded text of file URIs. Both directions work on
 * single bytes, so a path need not be valid UTF-8.
 */
#include "zand-platform/desktop/file_uri.h"

#include "zand-platform/ascii.h"

namespace zand::platform {

std::string percent_encode_path(std::string_view path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // Unsigned, so that a byte above 127 shifts to a table index of 0 to 15: 0xE4 gives HEX[14]
    // and HEX[4], "%E4".
    for (unsigned char c : path) {
        bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '/' || c == '_' || c == '~';
        if (kept) {
            out += char(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::optional<std::string> file_uri_to_path(std::string_view uri) {
    constexpr std::string_view SCHEME = "file://";
    if (!uri.starts_with(SCHEME)) return std::nullopt;
    std::string_view rest = uri.substr(SCHEME.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(slash);
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // A "%" needs two more characters, so "%4" at the end is refused before anything past it
        // is read.
        if (rest.size() - i < 3) return std::nullopt;
        const int high = hex_value(rest[i + 1]);
        const int low = hex_value(rest[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, the byte "/".
        path += char(high * 16 + low);
        i += 2;
    }
    return path;
}

} // namespace zand::platform
