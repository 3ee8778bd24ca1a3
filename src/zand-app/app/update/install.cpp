// Installing the pending release: download it into a private folder beside
// the running AppImage, check its size and signature, give it the running
// file's permissions and rename it over the AppImage. The running program
// goes on; the new one starts with the next start (or the restart).

#include "zand-app/app/update/updater.h"

#include "zand-platform/desktop/ed25519.h"
#include "zand-platform/invariant.h"
#include "zand-platform/path_display.h"
#include "zand-platform/process_runner.h"
#include "zand-platform/thread.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <expected>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zand::app {

namespace {

std::string trimmed(std::string_view text) {
    constexpr std::string_view SPACE = " \t\r\n\f\v";
    size_t start = text.find_first_not_of(SPACE);
    if (start == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(SPACE);
    // Both positions are inclusive, hence the plus one: in "  ab\n" start is 2 and end is 3, which
    // gives two characters.
    return std::string(text.substr(start, end - start + 1));
}

// The wait status as the system describes it.
std::string describe_wait_status(int status) {
    if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        // The system's abbreviation comes without the "SIG", and is null for a number it does not
        // know: 9 reads "signal: 9 (SIGKILL)".
        const char* abbreviation = ::sigabbrev_np(signal);
        return "signal: " + std::to_string(signal) +
               (abbreviation ? std::string(" (SIG") + abbreviation + ")" : std::string());
    }
    return "wait status: " + std::to_string(status);
}

std::string system_error_text(int code) {
    return platform::Error::from_errno(code).text();
}

// curl, or wget where curl is not installed, writing `url` to `target`.
std::expected<void, std::string> download_to(const std::string& url, const std::filesystem::path& target) {
    // Both programs run through this, with error output piped because its text becomes the failure
    // message shown to the user.
    auto run = [&](std::string program, std::vector<std::string> args) {
        platform::ProcessRequest request;
        request.command.program = std::move(program);
        request.command.args = std::move(args);
        request.command.stderr_mode = platform::StdioMode::Pipe;
        // curl ends itself after 1800 s; wget's limit is per read, so a slow
        // but steady download may take longer: no deadline of our own.
        request.timeout = std::chrono::nanoseconds::max();
        return platform::run_process(std::move(request));
    };
    // --silent hides the progress display and --show-error brings the error text back, which is
    // what ends up in the message below.
    platform::ProcessResult ran =
        run("curl", {"--fail", "--silent", "--show-error", "--location", "--max-time", "1800", "--output",
                     target.string(), url});
    // Only a curl that could not be started is handled here. One that started and failed goes on
    // to the common checks, without a try with wget.
    if (!ran && ran.error().kind == platform::ProcessErrorKind::Spawn) {
        if (ran.error().error.code() != ENOENT)
            return std::unexpected("无法运行 curl：" + ran.error().error.text());
        ran = run("wget", {"--quiet", "--timeout", "1800", "--output-document", target.string(), url});
        if (!ran && ran.error().kind == platform::ProcessErrorKind::Spawn)
            return std::unexpected("curl、wget 都无法运行：" + ran.error().error.text());
    }
    // What is left are errors of the runner itself, from whichever program ran last.
    if (!ran) return std::unexpected(ran.error().error.text());
    // This is the raw wait status: zero means a normal exit with code 0, while an error code and a
    // fatal signal both make it non-zero.
    if (ran->status != 0) {
        std::string message = trimmed(platform::utf8_lossy(ran->stderr));
        if (message.empty()) message = "下载失败（" + describe_wait_status(ran->status) + "）";
        return std::unexpected(message);
    }
    return {};
}

// Steps 4 to 8 on the downloaded file.
std::expected<void, std::string> check_and_replace(const UpdateDownload& download, const Updater& updater,
                                                   const std::filesystem::path& temporary) {
    struct stat st;
    if (::stat(temporary.c_str(), &st) != 0) return std::unexpected(system_error_text(errno));
    // The size comes first because it costs one stat call, while the signature check has to go
    // through the file, and it gives a message with both numbers.
    if (uint64_t(st.st_size) != download.length)
        return std::unexpected("大小不对：应为 " + std::to_string(download.length) + " 字节，下载到 " +
                               std::to_string(uint64_t(st.st_size)) + " 字节");
    platform::ErrorOr<bool> verified = platform::ed25519_verify_file(temporary, download.signature, updater.key);
    if (!verified) return std::unexpected(verified.error().text());
    // Two outcomes are kept apart: the check could not be carried out (above), or it ran and the
    // signature does not match.
    if (!*verified) return std::unexpected(std::string("签名不对"));

    // The running file's permissions, executable for everyone; set-id bits
    // never pass to a file nobody chose to make set-id.
    mode_t mode = 0755;
    // The running file's 0664 becomes 0775, 0640 becomes 0755, and 04755 loses its set-id bit and
    // becomes 0755. If the running file cannot be read, plain 0755 stands.
    if (struct stat running; ::stat(updater.appimage.c_str(), &running) == 0)
        mode = (running.st_mode | 0755) & 0777;
    // Must come before the rename, so that the file is already executable when it appears under
    // the AppImage's name.
    if (::chmod(temporary.c_str(), mode) != 0) return std::unexpected(system_error_text(errno));
    // The rename replaces the name in one step: a start at this moment finds either the old file
    // or the complete new one.
    if (::rename(temporary.c_str(), updater.appimage.c_str()) != 0)
        return std::unexpected(system_error_text(errno));
    return {};
}

} // namespace

void UpdaterSlot::start_update_download() {
    // 1.
    std::shared_ptr<const Updater> updater = this->updater();
    if (!updater) return;
    // 2, 3.
    std::optional<UpdateItem> pending = with_state([](UpdateState& state) -> std::optional<UpdateItem> {
        // Testing and claiming happen in one with_state call, and a check claims the same flag, so
        // a check and an install do not overlap. The pending release is copied, not taken, so a
        // failed install can be tried again.
        if (!state.pending || state.busy) return std::nullopt;
        state.busy = true;
        return state.pending;
    });
    if (!pending) return;
    // 4, 5.
    updater->status(UpdateStatus{UpdateStatus::Downloading, pending->version});
    // The download carries its own copy of the release and a shared pointer to the slot, which
    // keeps the slot alive while the detached thread runs.
    UpdateDownload download{
        .version = std::move(pending->version),
        .url = std::move(pending->url),
        .length = pending->length,
        .signature = pending->signature,
        .updater = shared_from_this(),
    };
    auto started = platform::spawn_detached_thread(
        "zand-update-dl", 0,
        [download = std::move(download)]() mutable { download_and_replace_appimage(std::move(download)); });
    // The flag is already claimed and only the thread would release it, so a thread that did not
    // start cannot be passed over.
    ZAND_INVARIANT(started.has_value(), "the update download thread could not be started");
}

void download_and_replace_appimage(UpdateDownload download) {
    UpdaterSlot& slot = *download.updater;
    std::shared_ptr<const Updater> updater = slot.updater();
    ZAND_INVARIANT(updater != nullptr, "an update download without an updater");

    // A lambda, so that each early return still reaches the code below that clears the busy flag
    // and reports.
    auto install = [&]() -> std::expected<void, std::string> {
        // 1.
        const std::filesystem::path& appimage = updater->appimage;
        std::filesystem::path folder = appimage.parent_path();
        if (folder.empty()) return std::unexpected(std::string("AppImage 没有所在目录"));
        std::filesystem::path name = appimage.filename();
        if (name.empty() || name == "." || name == "..")
            return std::unexpected(std::string("AppImage 没有文件名"));
        const std::string name_text = platform::path_file_name_lossy(name);

        // 2. A folder of our own beside the AppImage (one file system for
        // the rename), so that nobody can plant a link where curl writes.
        std::string private_folder = (folder / ("." + name_text + ".update-XXXXXX")).string();
        // mkdtemp writes the final name over the X characters, which is why the string must be
        // writable, and creates the folder with access for its owner only.
        if (!::mkdtemp(private_folder.data())) {
            // Saved at once, since building the message may change errno.
            int code = errno;
            return std::unexpected("无法写入「" + platform::utf8_lossy(private_folder) + "」：" +
                                   system_error_text(code));
        }
        const std::filesystem::path temporary = std::filesystem::path(private_folder) / ("." + name_text + ".update");
        std::expected<void, std::string> outcome;
        // O_EXCL makes this fail if anything already has the name, a link included. Creating the
        // file first also gives a write problem its own message before any download starts.
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            int code = errno;
            outcome = std::unexpected("无法写入「" + platform::utf8_lossy(temporary.string()) + "」：" +
                                      system_error_text(code));
        } else {
            ::close(fd);
            // 3 to 8.
            outcome = download_to(download.url, temporary);
            if (outcome) outcome = check_and_replace(download, *updater, temporary);
        }
        // 9. The folder goes whatever happened.
        std::error_code ignored;
        // After a successful rename the folder is empty, otherwise it may hold a partial download.
        // The error is ignored so that a failed clean-up does not turn an install into a failure.
        std::filesystem::remove_all(private_folder, ignored);
        return outcome;
    };
    std::expected<void, std::string> outcome = install();

    // 10.
    slot.with_state([&](UpdateState& state) {
        // Cleared on success and failure alike, and before the status goes out, so that whoever
        // reacts to the status can start the next check or download.
        state.busy = false;
        // From here on start_update_check does nothing until take_installed_update has collected
        // this path.
        if (outcome) state.installed = updater->appimage;
    });
    if (outcome) {
        updater->status(UpdateStatus{UpdateStatus::Ready, download.version});
    } else {
        // Built as one string, so the line is handed to stderr in a single call.
        std::string line = "zand: 无法安装更新 " + download.version + "：" + outcome.error() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        updater->status(UpdateStatus{UpdateStatus::InstallFailed, outcome.error()});
    }
}

} // namespace zand::app
