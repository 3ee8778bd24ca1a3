#include "zand-render/fc_match.h"

#include "zand-platform/utf8.h"

#include <filesystem>

namespace zand::render {

std::optional<FontCandidate> parse_fc_match_output(std::string_view output) {
    if (!platform::utf8_is_valid(output)) return std::nullopt;
    std::string_view path = output;
    std::optional<std::string> name;
    if (size_t lf = output.find('\n'); lf != std::string_view::npos) {
        path = output.substr(0, lf);
        if (lf + 1 < output.size()) name = std::string(output.substr(lf + 1));
    }
    std::string path_text(path);
    // A NUL would make the path checked differ from the path opened.
    std::error_code ec;
    if (path_text.empty() || path_text.find('\0') != std::string::npos ||
        !std::filesystem::is_regular_file(path_text, ec))
        return std::nullopt;
    return FontCandidate{std::move(path_text), std::move(name)};
}

std::optional<FontCandidate> fc_match(std::string_view pattern, std::chrono::milliseconds limit) {
    // Runs through the process runner once it is in the platform.
    (void)pattern;
    (void)limit;
    return std::nullopt;
}

} // namespace zand::render
