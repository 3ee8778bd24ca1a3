/*
 * Picks the command line that formats or fixes a document by trying its sources in a fixed order
 * and stopping at the first that applies. presets_for supplies the table rows for the task and
 * language, and choose_formatter narrows them by tier and by walking folders upward, testing
 * triggers through one FolderFiles per folder. Each chosen command passes through the finish
 * lambda, so a command that fails to resolve ends the choice with its error instead of moving on
 * to the next source.
 */
#include "zand-tools/formatter_choice.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/executable_lookup.h"
#include "zand-tools/private_temp_folder.h"
#include "zand-tools/project_file.h"

#include <algorithm>
#include <filesystem>

namespace zand::tools {

namespace fs = std::filesystem;

namespace {

// The files of one folder that the triggers read, each read at most once.
class FolderFiles {
  public:
    FolderFiles(fs::path folder, const PackageJsonReader& reader)
        : m_folder(std::move(folder)), m_reader(reader) {}

    // The flag is set before the read, so a missing file or a failed parse is remembered too and
    // later triggers for this folder don't try again.
    bool package_json_has(std::string_view name) {
        if (!m_package_read) {
            m_package_read = true;
            auto bytes = read_project_file(m_folder / "package.json");
            if (bytes && m_reader) m_package = m_reader(*bytes);
        }
        return m_package && std::ranges::find(*m_package, name) != m_package->end();
    }

    // For "tool.ruff" the lines "[tool.ruff]" and "[tool.ruff.lint]" match, while "[tool.ruffian]"
    // does not, because the nested form must continue with a dot.
    bool pyproject_has_table(std::string_view table) {
        if (!m_pyproject_read) {
            m_pyproject_read = true;
            m_pyproject = read_project_file(m_folder / "pyproject.toml");
        }
        if (!m_pyproject) return false;
        std::string exact = "[" + std::string(table) + "]";
        std::string nested = "[" + std::string(table) + ".";
        std::string_view text = *m_pyproject;
        // A last line without a line break is still tested before the loop ends. Text ending in a
        // line break gives one more, empty line at `at == text.size()`, which substr accepts.
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find('\n', at);
            std::string_view line = trim_blank(
                text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
            if (line == exact || line.starts_with(nested)) return true;
            if (end == std::string_view::npos) break;
            at = end + 1;
        }
        return false;
    }

    const fs::path& folder() const { return m_folder; }

  private:
    fs::path m_folder;
    // Held by reference, so the reader must outlive this object; choose_formatter passes its own
    // parameter, which does.
    const PackageJsonReader& m_reader;
    bool m_package_read = false;
    std::optional<PackageJsonNames> m_package;
    bool m_pyproject_read = false;
    std::optional<std::string> m_pyproject;
};

// The reason a matching trigger gives, or none when it does not match.
std::optional<std::string> test_trigger(const PresetTrigger& trigger, FolderFiles& files) {
    switch (trigger.kind) {
    case PresetTrigger::Kind::ConfigFile:
        if (is_regular_file_at(files.folder() / trigger.text)) return std::string(trigger.text);
        return std::nullopt;
    case PresetTrigger::Kind::PackageJsonKey:
        if (files.package_json_has(trigger.text)) return std::string("package.json");
        return std::nullopt;
    case PresetTrigger::Kind::PyprojectTable:
        if (files.pyproject_has_table(trigger.text)) return std::string("pyproject.toml");
        return std::nullopt;
    case PresetTrigger::Kind::VenvTool:
        // The reason is the folder's name, not the tool's: for "black", an executable
        // .venv/bin/black gives ".venv", and venv/bin/black is tried only after that.
        for (const char* venv : {".venv", "venv"})
            if (platform::is_executable_file((files.folder() / venv / "bin" / trigger.text).string()))
                return std::string(venv);
        return std::nullopt;
    }
    return std::nullopt;
}

FormatError not_configured(std::string message) {
    return FormatError::with_message(FormatErrorKind::NotConfigured, std::move(message));
}

} // namespace

std::string_view task_word(FormatTask task) {
    return task == FormatTask::Fix ? "fix" : "format";
}

// The pointers lead into the static FORMATTER_PRESETS table, so they stay valid after the call.
// Table order is kept because choose_formatter uses it as priority.
std::vector<const FormatterPreset*> presets_for(FormatTask task, std::string_view language_id) {
    std::vector<const FormatterPreset*> out;
    for (const FormatterPreset& preset : FORMATTER_PRESETS)
        if (preset.task == task && preset.serves(language_id)) out.push_back(&preset);
    return out;
}

std::string join_preset_names(const std::vector<const FormatterPreset*>& presets) {
    std::string_view separator = ZAND_CACHED_MESSAGE("format-tool-list-separator");
    std::string out;
    for (size_t i = 0; i < presets.size(); ++i) {
        if (i > 0) out += separator;
        out += presets[i]->name;
    }
    return out;
}

FormatResult<FormatterChoice> choose_formatter(FormatTask task, const DocumentLanguage& language,
                                               const std::string& file_path,
                                               const std::optional<std::string>& project_folder,
                                               const std::optional<std::string>& custom_command,
                                               const PackageJsonReader& read_package_json) {
    // Tested before the custom command, so a document with this id fails even when a command is
    // configured.
    if (language.id == "text")
        return std::unexpected(FormatError::with_message(
            FormatErrorKind::Message, std::string(ZAND_CACHED_MESSAGE("format-unknown-language"))));

    auto finish = [&](std::string_view command_text, CommandSource source) -> FormatResult<FormatterChoice> {
        auto command = resolve_command(command_text, std::move(source), file_path, project_folder);
        if (!command) return std::unexpected(std::move(command).error());
        FormatterChoice choice;
        choice.command = std::move(*command);
        choice.language = language.name;
        choice.task = task;
        return choice;
    };
    if (custom_command) return finish(*custom_command, CommandSource{});

    std::vector<const FormatterPreset*> candidates = presets_for(task, language.id);
    // Manual presets are never chosen automatically. JSON formatting keeps Prettier and Biome but
    // loses jq; XML has only xmllint, so its list becomes empty and the call fails just below.
    std::erase_if(candidates, [](const FormatterPreset* p) { return p->tier == PresetTier::Manual; });
    if (candidates.empty())
        return std::unexpected(not_configured(i18n::format_message_current(
            "format-no-auto-tool",
            i18n::MessageArgs().set("language", language.name).set("task", task_word(task)))));

    auto preset_source = [](const FormatterPreset& preset, std::optional<std::string> reason) {
        return CommandSource{CommandSource::Kind::Preset, std::string(preset.name), std::move(reason)};
    };
    for (const FormatterPreset* preset : candidates)
        if (preset->tier == PresetTier::Standard) return finish(preset->command, preset_source(*preset, {}));

    // Folders are the outer loop, so a nearer folder beats an earlier table row: [tool.ruff]
    // beside the document wins over [tool.black] one folder up. Within the same folder the table
    // order decides, and Black comes before Ruff.
    for (const fs::path& folder : upward_folders(document_folder(file_path))) {
        FolderFiles files(folder, read_package_json);
        for (const FormatterPreset* preset : candidates)
            for (const PresetTrigger& trigger : preset->triggers)
                if (auto reason = test_trigger(trigger, files))
                    return finish(preset->command, preset_source(*preset, std::move(reason)));
    }

    if (task == FormatTask::Fix)
        return std::unexpected(not_configured(i18n::format_message_current(
            "format-no-fixer-configured",
            i18n::MessageArgs().set("language", language.name).set("names", join_preset_names(candidates)))));
    // The installed-tool fallback: the runner switches to the first candidate
    // found on PATH, so the program is the bare name whatever the project holds.
    auto choice = finish(candidates.front()->command, preset_source(*candidates.front(), {}));
    if (!choice) return choice;
    // Replaces whatever program was resolved, keeping the resolved arguments: "shfmt -filename
    // {file}" leaves the bare name "shfmt".
    choice->command.program = ToolSpec::name(std::string(preset_program(*candidates.front())));
    // Moved last, since the lines above still read candidates.front().
    choice->candidates = std::move(candidates);
    return choice;
}

} // namespace zand::tools
