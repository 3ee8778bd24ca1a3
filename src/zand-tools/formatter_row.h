#pragma once
// What the settings page says about a language's formatter or fixer: which
// tool runs and why, the automatic choice in words, and what is wrong with it.

#include "zand-tools/formatter_choice.h"
#include "zand-tools/login_environment.h"

#include <optional>
#include <string>
#include <vector>

namespace zand::tools {

struct FormatterRowInfo {
    // Format: a formatter row; Fix: a fixer row.
    FormatTask row_kind = FormatTask::Format;
    // The language name the row was asked for.
    std::string language;
    std::string tool;
    // Where the choice comes from.
    std::string source;
    // The tools of the "How to Install…" link; empty hides it.
    std::vector<std::string> missing_tools;
    std::optional<std::string> automatic;
    // The command written in the project file.
    std::optional<std::string> project_command;
    std::optional<std::string> problem;
    // Nothing is configured and nothing is chosen automatically.
    bool needs_choice = false;
    bool no_automatic_tool = false;
};

// What the row is described from besides the language.
struct FormatterRowContext {
    // The commands for the language and task: the project file's and the user's.
    std::optional<std::string> project_command;
    std::optional<std::string> user_command;
    // The window's folder.
    std::optional<std::string> folder;
    // A path inside the folder that stands for a file of the language.
    std::string path;
    ToolEnvironment& tools;
    PackageJsonReader read_package_json = DEFAULT_PACKAGE_JSON_READER;
};

// The row of `language` (found by the caller from `language_name`, which a
// name naming no language gets no row for). Never waits for the login
// environment: while it is captured the automatic choice is still open.
FormatterRowInfo describe_formatter_choice(FormatTask task, std::string_view language_name,
                                           const DocumentLanguage& language,
                                           const FormatterRowContext& context);

} // namespace zand::tools
