/*
 * Sorts paths into preview kinds by looking up the lowered extension in small fixed tables. The
 * yes-or-no checks share extension_in, while the image lookup returns the label paired with the
 * extension. Both build on path_extension_lowercase, which lowers what extension_of cuts from the
 * file name, so "A.PNG" and "a.png" get the same answer.
 */
#include "zand-editor/preview_paths.h"

#include "zand-platform/ascii.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zand::editor {
namespace {

std::optional<std::string_view> extension_of(const std::filesystem::path& path) {
    std::string_view name = platform::path_file_name(path.native());
    size_t dot = name.rfind('.');
    // Only the last dot is tested against the start of the name: ".config.md" has its last dot at
    // 7 and yields "md".
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string_view ext = name.substr(dot + 1);
    if (!platform::utf8_is_valid(ext)) return std::nullopt;
    return ext;
}

template <size_t N>
bool extension_in(const std::filesystem::path& path, const std::array<std::string_view, N>& names) {
    auto ext = path_extension_lowercase(path);
    return ext && std::find(names.begin(), names.end(), *ext) != names.end();
}

// Entries in these tables must be lowercase and without the dot, as they are compared byte for
// byte with the lowered extension.
constexpr std::array<std::string_view, 1> SVG_EXTENSIONS = {"svg"};
constexpr std::array<std::string_view, 5> MARKDOWN_EXTENSIONS = {"md", "markdown", "mdown", "mkd", "mkdn"};
constexpr std::array<std::string_view, 3> TABLE_EXTENSIONS = {"csv", "tsv", "tab"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> IMAGE_FORMATS = {{
    {"png", "PNG"},
    {"apng", "PNG"},
    {"jpg", "JPEG"},
    {"jpeg", "JPEG"},
    {"jpe", "JPEG"},
    {"jfif", "JPEG"},
    {"gif", "GIF"},
    {"bmp", "BMP"},
    {"dib", "BMP"},
    {"ico", "ICO"},
    {"cur", "CUR"},
    {"webp", "WebP"},
}};

} // namespace

std::optional<std::string> path_extension_lowercase(const std::filesystem::path& path) {
    auto ext = extension_of(path);
    if (!ext) return std::nullopt;
    std::string out(*ext);
    for (char& c : out)
        c = platform::ascii_lower(c);
    return out;
}

bool is_svg_path(const std::filesystem::path& path) {
    return extension_in(path, SVG_EXTENSIONS);
}

bool is_markdown_path(const std::filesystem::path& path) {
    return extension_in(path, MARKDOWN_EXTENSIONS);
}

bool is_table_path(const std::filesystem::path& path) {
    return extension_in(path, TABLE_EXTENSIONS);
}

// The label views a string literal, so it stays valid after `path` is gone.
std::optional<std::string_view> image_format_from_extension(const std::filesystem::path& path) {
    auto ext = path_extension_lowercase(path);
    if (!ext) return std::nullopt;
    for (auto& [name, label] : IMAGE_FORMATS)
        if (name == *ext) return label;
    return std::nullopt;
}

} // namespace zand::editor
