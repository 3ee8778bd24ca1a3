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

struct FormatterPreset {
    PresetTier tier = PresetTier::Manual;
    // The display name.
    std::string_view name;
    // The command template, with placeholders such as "{file}".
    std::string_view command;
    // Ids of the languages it serves.
    std::span<const std::string_view> languages;
    FormatTask task = FormatTask::Format;

    bool serves(std::string_view language_id) const;
};

inline constexpr size_t FORMATTER_PRESET_COUNT = 17;

extern const std::array<FormatterPreset, FORMATTER_PRESET_COUNT> FORMATTER_PRESETS;

// The program word of a preset's command ("rustfmt" of "rustfmt --edition …").
std::string_view preset_program(const FormatterPreset& preset);

} // namespace zand::tools
