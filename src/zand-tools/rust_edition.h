#pragma once
// The Rust edition a document is written in, for rustfmt's
// "--edition {rust-edition}": read from the nearest Cargo.toml with a package
// (through the workspace when the package inherits it), else from a rustfmt
// configuration file. A line scanner, not a TOML reader: these files state
// the edition on one line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zand::tools {

// What one table of a TOML file says about the edition.
struct TomlEdition {
    enum class Kind : uint8_t {
        // `edition` holds the text.
        Edition,
        // The edition comes from the workspace ("edition.workspace = true").
        Inherit,
        TableWithoutEdition,
        NoTable,
    };
    Kind kind = Kind::NoTable;
    std::string edition;
    bool operator==(const TomlEdition&) const = default;
};

// The edition of `table` ("" for the top level, which is always present) in
// the text of a TOML file.
TomlEdition rust_edition_for(std::string_view toml, std::string_view table);

// The edition of the document at `file_path`, from the folders above it
// (stopping at the private temporary folder); none when nothing says.
std::optional<std::string> document_rust_edition(std::string_view file_path);

} // namespace zand::tools
