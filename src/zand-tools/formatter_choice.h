#pragma once
// Which formatter or fixer runs for a document: a configured command wins;
// else the language's standard tool; else a tool whose configuration the
// project visibly uses, nearest folder first; else, for formatting, the first
// preset that turns out to be installed. Only looks at files, never starts a
// program.

#include "zand-tools/command_template.h"
#include "zand-tools/formatter_presets.h"
#include "zand-tools/package_json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::tools {

// A document's language as the choice needs it.
struct DocumentLanguage {
    std::string id;
    // The display name (`$language` of messages).
    std::string name;
};

struct FormatterChoice {
    ResolvedCommand command;
    // Set by the window for Format Selection.
    std::optional<FormatRange> range;
    // The installed-tool fallback's presets in order; empty otherwise.
    std::vector<const FormatterPreset*> candidates;
    // The language's display name.
    std::string language;
    FormatTask task = FormatTask::Format;
};

// The `$task` of messages.
std::string_view task_word(FormatTask task);

// The choice for a document at `file_path` (for an untitled one, its made-up
// path). `custom_command` is the configured command for the language and task
// (the project's first, else the user's). Fails with "format-unknown-language"
// (Message), "format-no-auto-tool" or "format-no-fixer-configured"
// (NotConfigured), or the command's own failure. Each folder's package.json
// and pyproject.toml are read at most once; an empty reader makes no
// package.json trigger match.
FormatResult<FormatterChoice>
choose_formatter(FormatTask task, const DocumentLanguage& language, const std::string& file_path,
                 const std::optional<std::string>& project_folder,
                 const std::optional<std::string>& custom_command,
                 const PackageJsonReader& read_package_json = DEFAULT_PACKAGE_JSON_READER);

// The presets of the task that serve the language (any tier), in table order.
std::vector<const FormatterPreset*> presets_for(FormatTask task, std::string_view language_id);

// The display names joined with "format-tool-list-separator".
std::string join_preset_names(const std::vector<const FormatterPreset*>& presets);

} // namespace zand::tools
