/*
 * Checks and reads small project files, reporting filesystem errors as false or no value instead
 * of throwing, and trims blanks by returning a view into the caller's text.
 */
#include "zand-tools/project_file.h"

#include <fstream>
#include <sstream>

namespace zand::tools {

namespace fs = std::filesystem;

bool is_regular_file_at(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::string> read_project_file(const fs::path& path) {
    std::error_code ec;
    // Testing this before the open matters: opening a FIFO could block until a writer appears.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    uintmax_t size = fs::file_size(path, ec);
    if (ec || size > PROJECT_FILE_LIMIT) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets failbit on `text`, not badbit on `in`, so it still gives an empty string.
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

std::string_view trim_blank(std::string_view text, std::string_view blanks) {
    size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

} // namespace zand::tools
