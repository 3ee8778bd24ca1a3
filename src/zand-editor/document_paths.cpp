/*
 * Brings paths to one comparable form through realpath, first on the whole path and then on its
 * parent alone, and judges a path's language kinship from its file name only.
 */
#include "zand-editor/document_paths.h"

#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <cstdlib>
#include <optional>

namespace zand::editor {

namespace {

std::optional<std::filesystem::path> real_path(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::filesystem::path p(resolved);
    // With a null buffer realpath allocates the result itself, so it is released here once copied.
    std::free(resolved);
    return p;
}

} // namespace

std::filesystem::path canonicalize_lenient(const std::filesystem::path& path) {
    if (auto resolved = real_path(path)) return *resolved;
    std::filesystem::path name = path.filename();
    // `dir/` has an empty name and a bare `notes.txt` no parent, so neither can be rebuilt from a
    // resolved parent.
    if (name.empty() || name == "." || name == ".." || !path.has_parent_path()) return path;
    if (auto parent = real_path(path.parent_path())) return *parent / name;
    return path;
}

bool path_language_related(const syntax::Language& language, const std::filesystem::path& path) {
    std::string name = platform::utf8_lossy(platform::path_file_name(path.native()));
    return syntax::languages_related(language.id, syntax::language_for_file_name(name).id);
}

} // namespace zand::editor
