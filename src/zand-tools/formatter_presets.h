#pragma once
// The external formatters and fixers the editor knows by name: one fixed
// table, in the order that decides ties when several fit a language.
// Read-only; any thread.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zand::tools {

// What a tool is run for; a preset serves exactly one.
enum class FormatTask : uint8_t { Format = 0, Fix = 1 };

// How a preset may be chosen without the user naming it.
enum class PresetTier : uint8_t {
    // The language's standard tool, chosen without looking at the project.
    Standard = 0,
    // Chosen when the project visibly uses it.
    WhenProjectUses = 1,
    // Only tried when nothing else is known, if installed.
    Fallback = 2,
    // Never chosen automatically.
    Manual = 3,
};

// What shows that a project uses a preset, tested in one folder.
struct PresetTrigger {
    enum class Kind : uint8_t {
        // A regular file of that name.
        ConfigFile,
        // "package.json" is a JSON object with the text as a top-level key or
        // as a key of its "dependencies" or "devDependencies".
        PackageJsonKey,
        // A trimmed line of "pyproject.toml" is "[text]" or starts with "[text.".
        PyprojectTable,
        // An executable regular file of that name in ".venv/bin", else "venv/bin".
        VenvTool,
    };
    Kind kind = Kind::ConfigFile;
    std::string_view text;
};

struct FormatterPreset {
    PresetTier tier = PresetTier::Manual;
    // The display name.
    std::string_view name;
    // The command template, with placeholders such as "{file}".
    std::string_view command;
    // Ids of the languages it serves.
    std::span<const std::string_view> languages;
    FormatTask task = FormatTask::Format;
    // In the order they are tested; only WhenProjectUses presets have any.
    std::span<const PresetTrigger> triggers;

    bool serves(std::string_view language_id) const;
};

inline constexpr size_t FORMATTER_PRESET_COUNT = 17;

extern const std::array<FormatterPreset, FORMATTER_PRESET_COUNT> FORMATTER_PRESETS;

// The program word of a preset's command ("rustfmt" of "rustfmt --edition …").
std::string_view preset_program(const FormatterPreset& preset);

} // namespace zand::tools
