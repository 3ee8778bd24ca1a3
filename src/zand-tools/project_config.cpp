/*
 * Reads a project's format settings and turns every problem into a printable warning line. The
 * bytes are loaded under a size limit and parsed, then each top-level key is either validated into
 * a local settings object or reported, and only the format part moves into the result. The reader
 * prints nothing itself; the loading wrapper writes the collected lines to standard error. A
 * result without a config means there was no folder or no file, while a default one also covers a
 * file that could not be used.
 */
#include "zand-tools/project_config.h"

#include "zand-config/json.h"
#include "zand-config/whole_file.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace zand::tools {

namespace fs = std::filesystem;
using i18n::format_message_current;
using i18n::MessageArgs;

namespace {

// The colon is U+FF1A FULLWIDTH COLON.
constexpr std::string_view WARNING_PREFIX = "zand: .zand/config.json\xEF\xBC\x9A";

// A warning line that names keys and values of the file: its control
// characters (C0, DEL, C1) become U+FFFD, so a hostile key cannot drive the
// terminal the editor was started from.
std::string warning_line(std::string_view warning) {
    std::string line(WARNING_PREFIX);
    for (size_t at = 0; at < warning.size();) {
        platform::Utf8Step step = platform::utf8_decode(warning, at);
        char32_t cp = step.cp;
        // An ESC (0x1B) in a key comes out as U+FFFD. Line feeds and tabs are below 0x20 too, so
        // each warning stays on one line.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) cp = platform::REPLACEMENT_CHAR;
        platform::utf8_append(line, cp);
        at += step.len;
    }
    return line;
}

const config::SettingsSection& format_section() {
    auto section = std::ranges::find(config::SETTINGS_SCHEMA, std::string_view("format"),
                                     &config::SettingsSection::name);
    ZAND_INVARIANT(section != config::SETTINGS_SCHEMA.end(), "the settings schema has a format section");
    return *section;
}

// The file's bytes, none when there is no file, or the read-failure warning.
std::expected<std::optional<std::string>, std::string> read_config_bytes(const fs::path& path) {
    auto failed = [](const platform::Error& error) {
        return std::unexpected(
            format_message_current("config-project-read-failed", MessageArgs().set("error", error.text())));
    };
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    // Checked before reading, so an oversized file is refused without loading it. When the size
    // cannot be had, `ec` is set and the read below decides, since its error code tells a missing
    // file from a real failure.
    if (!ec && size > PROJECT_CONFIG_LIMIT) return failed(platform::Error::from_errno(EFBIG));
    auto bytes = config::read_whole_file(path);
    if (bytes) return std::move(*bytes);
    // A missing file, or a `.zand` that is no folder: no project settings.
    if (bytes.error().code() == ENOENT || bytes.error().code() == ENOTDIR) return std::nullopt;
    return failed(bytes.error());
}

} // namespace

ProjectConfigRead read_project_config(const std::optional<fs::path>& folder) {
    ProjectConfigRead read;
    if (!folder) return read;
    auto bytes = read_config_bytes(*folder / ".zand" / "config.json");
    // There are three outcomes: an error, a value without bytes, and a value with bytes. Only the
    // middle one leaves `config` unset, so this test must come before the next line sets it.
    if (bytes && !*bytes) return read;
    read.config = ProjectConfig{};
    if (!bytes) {
        read.warnings.push_back(warning_line(bytes.error()));
        return read;
    }
    auto document = config::json_parse(**bytes);
    if (!document || !document->value.is_object()) {
        read.warnings.push_back(warning_line(format_message_current("config-project-invalid-json")));
        return read;
    }
    config::Settings settings;
    config::SettingsProblems problems;
    const config::SettingsSection& format = format_section();
    // With the keys "format" and "theme", the first goes to validation and the second adds a
    // problem; neither ends the loop, so one read reports all unsupported keys.
    for (const auto& [key, value] : document->value.as_object()) {
        if (key == format.name)
            config::validate_settings_section(settings, format.name, format.keys, value, problems);
        else
            problems.push_back(
                format_message_current("config-project-unsupported-key", MessageArgs().set("key", key)));
    }
    // Problems can quote text from the file, so they pass through the same control-character
    // filter as the other warnings.
    for (const std::string& problem : problems)
        read.warnings.push_back(warning_line(problem));
    // Done even when problems were found: a warning does not throw away the settings that were
    // filled in.
    read.config->format = std::move(settings.format);
    return read;
}

std::optional<ProjectConfig> load_project_config(const std::optional<fs::path>& folder) {
    ProjectConfigRead read = read_project_config(folder);
    std::string out;
    for (const std::string& line : read.warnings)
        out.append(line).append("\n");
    // The lines are joined first and go out in a single fwrite call; without warnings nothing is
    // written.
    if (!out.empty()) {
        std::fwrite(out.data(), 1, out.size(), stderr);
        std::fflush(stderr);
    }
    return std::move(read.config);
}

} // namespace zand::tools
