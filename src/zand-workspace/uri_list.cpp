/*
 * Converts between file paths and the text of a URI list, in both directions. Writing resolves
 * each path on disk and escapes its bytes; reading splits the text into lines, filters them by
 * scheme and host, and decodes what is left without touching the disk. An entry that fails at any
 * step is dropped without an error, so a result can be shorter than its input.
 */
#include "zand-workspace/uri_list.h"

#include <climits>
#include <cstdlib>
#include <optional>

namespace zand::workspace {

namespace {

bool is_unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// None for a "%" not followed by two hex digits.
std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so i + 2 reaches it and the text
        // is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter "A".
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// Only `text` is folded, so `prefix` must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

std::string write_uri_list(std::span<const std::string> paths) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const std::string& path : paths) {
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved)) continue;
        // The break goes before an entry, and only once something was written, so a skipped path
        // leaves no blank line.
        if (!out.empty()) out += '\n';
        out += "file://";
        for (const char* p = resolved; *p; ++p) {
            // Unsigned, so that bytes from 0x80 up give table indexes 0 to 15: "é" in UTF-8
            // becomes "%C3%A9".
            unsigned char c = static_cast<unsigned char>(*p);
            if (is_unreserved(c) || c == '/') {
                out += char(c);
            } else {
                out += '%';
                out += HEX[c >> 4];
                out += HEX[c & 15];
            }
        }
    }
    return out;
}

std::vector<std::string> read_uri_list(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (!starts_with_ignoring_case(line, "file://")) continue;
        line.remove_prefix(7);
        // The host runs to the path's first "/"; a URI without one has no path.
        size_t slash = line.find('/');
        if (slash == std::string_view::npos) continue;
        std::string_view host = line.substr(0, slash);
        // The size test keeps a longer host that merely begins with "localhost" from matching.
        if (!host.empty() && !(host.size() == 9 && starts_with_ignoring_case(host, "localhost"))) continue;
        // Decoding comes after the split at "/", so an escaped slash or line break cannot change
        // where the host or the line ends.
        std::optional<std::string> path = percent_decode(line.substr(slash));
        if (!path || path->find('\0') != std::string::npos) continue;
        out.push_back(std::move(*path));
    }
    return out;
}

} // namespace zand::workspace
