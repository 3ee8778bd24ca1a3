#include "zand-config/config_file.h"

#include "zand-config/xdg_paths.h"
#include "zand-i18n/detect_system_language.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/error.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <unistd.h>

namespace zand::config {

namespace {

using platform::Error;
using platform::ErrorOr;

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

// The file's bytes; nothing when it does not exist.
ErrorOr<std::optional<std::string>> read_whole_file(const std::filesystem::path& path) {
    int raw;
    do
        raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return std::unexpected(Error::from_last_errno());
    }
    FileDescriptor fd(raw);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::from_last_errno());
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return std::optional<std::string>(std::move(bytes));
}

} // namespace

std::optional<std::filesystem::path> config_file_path() {
    auto base = xdg_config_home();
    if (!base) return std::nullopt;
    return *base / "zand" / "config.json";
}

LoadedSettings read_settings_file(const std::filesystem::path& path) {
    auto read_failed = [](const Error& error) {
        LoadedSettings failed;
        failed.problems.push_back(i18n::format_message_current(
            "config-read-failed", i18n::MessageArgs().set("error", error.text())));
        return failed;
    };
    auto bytes = read_whole_file(path);
    if (!bytes) return read_failed(bytes.error());
    if (!*bytes) return {};
    // The file is text: bytes that are not UTF-8 are a failure to read it,
    // worded as the system words an encoding error.
    if (!platform::utf8_is_valid(**bytes)) return read_failed(Error::from_errno(EILSEQ));
    return load_settings(**bytes);
}

void report_settings_problems(const SettingsProblems& problems, std::ostream& out) {
    for (const std::string& problem : problems)
        out << "zand: " << problem << '\n';
    out.flush();
}

i18n::UiLanguage ui_language_for_setting(std::optional<LanguageSetting> setting) {
    if (setting == LanguageSetting::ZhCN) return i18n::UiLanguage::ZhCN;
    if (setting == LanguageSetting::EnUS) return i18n::UiLanguage::EnUS;
    return i18n::detect_system_language();
}

Settings read_settings_at_start(const std::optional<std::filesystem::path>& path, std::ostream& diagnostics) {
    LoadedSettings loaded;
    if (path) loaded = read_settings_file(*path);
    report_settings_problems(loaded.problems, diagnostics);
    i18n::set_current_ui_language(ui_language_for_setting(loaded.settings.language));
    return std::move(loaded.settings);
}

} // namespace zand::config
