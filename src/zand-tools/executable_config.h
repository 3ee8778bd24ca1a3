#pragma once
// Whether a configuration file a formatter reads from the project makes the
// tool load code: a plugin, a parser or a shared configuration is a module
// the tool requires, and a module from a cloned project is that project's
// code. Such a file needs the same approval as a configuration that is a
// program. Options that are only data need none.
//
// The files are read as the tools read them where that is cheap (JSON);
// where it is not (YAML, JSON5, TOML), a key that can name code counts
// unless its value is plainly harmless on its own line, and a key that
// could be spelled with escapes counts whatever it is. A wrong guess asks
// one question too many, never one too few.
//
// Pure; any thread.

#include <cstdint>
#include <span>
#include <string_view>

namespace zand::tools {

// A file a preset's tool reads from the project that can make it load code.
struct ExecutableConfig {
    enum class Kind : uint8_t {
        // A program the tool runs whatever it holds (".prettierrc.js").
        Program,
        // Prettier's options as JSON, JSON5, YAML or TOML: "plugins", a
        // "parser" it does not know itself, or a whole file that is a string
        // (a shared configuration's module name).
        PrettierOptions,
        // The "prettier" key of "package.json" / "package.yaml", read as
        // PrettierOptions.
        PrettierPackageJson,
        PrettierPackageYaml,
        // The older ESLint options as JSON or YAML: "parser", "plugins", or
        // "extends" of anything but the tool's own "eslint:" sets.
        EslintOptions,
        // The "eslintConfig" key of "package.json", read as EslintOptions.
        EslintPackageJson,
        // A Rust toolchain file whose "path" names a toolchain folder: the
        // proxy that "rustfmt" usually is then runs the program found there.
        RustToolchain,
    };
    std::string_view file;
    Kind kind = Kind::Program;
};

// The files the tool of the preset of that display name reads that can name
// code, in the order tested in one folder; none for a tool whose
// configuration is only ever data (gofmt, Biome, Black, Ruff, ClangFormat,
// swift-format, SwiftFormat, Taplo, shfmt, google-java-format, jq, xmllint).
std::span<const ExecutableConfig> executable_configs(std::string_view preset_name);

// Whether `content`, the bytes of the file named `file_name` read as `kind`,
// can make the tool load code. A Program always does.
bool config_loads_code(ExecutableConfig::Kind kind, std::string_view file_name, std::string_view content);

} // namespace zand::tools
