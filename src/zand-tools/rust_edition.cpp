/*
 * Finds a document's Rust edition by walking its folders from the nearest up. The first Cargo.toml
 * with a package table decides; if that package inherits its edition, the search goes on from the
 * same folder upwards for a workspace package table that states one. The rustfmt files are
 * consulted only when no package table turned up on the whole walk. All of these texts go through
 * one line scanner.
 */
#include "zand-tools/rust_edition.h"

#include "zand-tools/private_temp_folder.h"
#include "zand-tools/project_file.h"

#include <filesystem>
#include <map>
#include <span>
#include <vector>

namespace zand::tools {

namespace fs = std::filesystem;

namespace {

// Cargo.toml of each folder, read at most once.
class CargoFiles {
  public:
    // A missing file is remembered too, as an empty optional. The returned reference stays valid
    // while other folders are added, because std::map does not move its elements.
    const std::optional<std::string>& at(const fs::path& folder) {
        auto found = m_files.find(folder);
        if (found == m_files.end())
            found = m_files.emplace(folder, read_project_file(folder / "Cargo.toml")).first;
        return found->second;
    }

  private:
    std::map<fs::path, std::optional<std::string>> m_files;
};

std::string workspace_edition(CargoFiles& cargo, std::span<const fs::path> from_here_up) {
    for (const fs::path& folder : from_here_up) {
        const auto& text = cargo.at(folder);
        if (!text) continue;
        TomlEdition found = rust_edition_for(*text, "workspace.package");
        if (found.kind == TomlEdition::Kind::Edition) return found.edition;
    }
    return "2015";
}

} // namespace

TomlEdition rust_edition_for(std::string_view toml, std::string_view table) {
    // An empty table name means the top level, so the scan starts inside it and leaves it at the
    // first named header.
    bool in_table = table.empty();
    bool seen = table.empty();
    size_t at = 0;
    while (at <= toml.size()) {
        size_t end = toml.find('\n', at);
        std::string_view line =
            toml.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // Moving past the size ends the loop after a last line without a line feed.
        at = end == std::string_view::npos ? toml.size() + 1 : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim_blank(line.substr(0, line.find('#')));
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // "[ package ]" gives "package". "[[bin]]" gives "[bin]", which matches no table asked
            // for here and so closes the current one.
            in_table = trim_blank(line.substr(1, line.size() - 2)) == table;
            seen = seen || in_table;
            continue;
        }
        size_t equals = line.find('=');
        if (!in_table || equals == std::string_view::npos) continue;
        std::string_view key = trim_blank(line.substr(0, equals));
        std::string_view value = trim_blank(line.substr(equals + 1));
        if (key == "edition.workspace") {
            if (value == "true") return {TomlEdition::Kind::Inherit, {}};
            continue;
        }
        if (key != "edition") continue;
        std::string squeezed;
        // The inline form "{ workspace = true }" loses its braces and spaces and becomes
        // "workspace=true", so spacing does not matter.
        for (char c : trim_blank(value, " {}"))
            if (c != ' ') squeezed += c;
        if (squeezed == "workspace=true") return {TomlEdition::Kind::Inherit, {}};
        // Either kind of quote is stripped: "2021" in quotes gives 2021.
        return {TomlEdition::Kind::Edition, std::string(trim_blank(value, "'\""))};
    }
    return {seen ? TomlEdition::Kind::TableWithoutEdition : TomlEdition::Kind::NoTable, {}};
}

std::optional<std::string> document_rust_edition(std::string_view file_path) {
    std::vector<fs::path> folders = upward_folders(document_folder(file_path));
    CargoFiles cargo;
    for (size_t i = 0; i < folders.size(); ++i) {
        const auto& text = cargo.at(folders[i]);
        if (!text) continue;
        TomlEdition package = rust_edition_for(*text, "package");
        switch (package.kind) {
        case TomlEdition::Kind::NoTable:
            // Goes on to the parent folder: a Cargo.toml without a package table, such as a pure
            // workspace root, does not settle the edition.
            continue;
        case TomlEdition::Kind::Edition:
            return package.edition;
        case TomlEdition::Kind::Inherit:
            // The span starts at this folder, not its parent, because one Cargo.toml can hold both
            // the package and the workspace table.
            return workspace_edition(cargo, std::span(folders).subspan(i));
        case TomlEdition::Kind::TableWithoutEdition:
            return "2015";
        }
    }
    for (const fs::path& folder : folders) {
        // Within a folder the dotted name wins, and a file that states no edition does not stop
        // the search.
        for (const char* name : {".rustfmt.toml", "rustfmt.toml"}) {
            auto text = read_project_file(folder / name);
            if (!text) continue;
            TomlEdition top = rust_edition_for(*text, "");
            if (top.kind == TomlEdition::Kind::Edition) return top.edition;
        }
    }
    return std::nullopt;
}

} // namespace zand::tools
