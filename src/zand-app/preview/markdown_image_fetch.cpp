#include "zand-app/preview/markdown_image_fetch.h"

#include "zand-app/preview/image_cache.h"
#include "zand-editor/preview_paths.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/ascii.h"
#include "zand-platform/child_process.h"
#include "zand-platform/utf8.h"
#include "zand-preview/image/image_preview.h"
#include "zand-preview/preview_file.h"
#include "zand-preview/svg/svg_document.h"
#include "zand-render/glyph_outliner.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zand::app {

using platform::Error;
using platform::ErrorOr;
using platform::UniqueFd;

namespace {

// Where one partial name is taken (a stale file of an earlier process with
// our pid, or anything planted), the next number is tried this many times.
constexpr int PARTIAL_NAME_ATTEMPTS = 16;
// Bytes searched for "<svg": a remote image's cache file says nothing of
// its format.
constexpr size_t SVG_SNIFF_BYTES = 1024;

std::atomic<uint64_t> partial_counter{0};

MarkdownImageResult shared(preview::PreviewImage image) {
    return std::make_shared<const preview::PreviewImage>(std::move(image));
}

std::string download_failed() {
    return std::string(ZAND_CACHED_MESSAGE("preview-markdown-download-failed"));
}

std::string refusal_text(preview::PreviewFileRefusal refusal) {
    return std::string(refusal == preview::PreviewFileRefusal::TooLarge
                           ? ZAND_CACHED_MESSAGE("preview-image-too-large")
                           : ZAND_CACHED_MESSAGE("preview-image-not-regular-file"));
}

// Only these reach curl: anything else (file:, an option-like "-o…") is
// refused before a process or a file is made.
bool has_http_scheme(std::string_view url) {
    auto starts = [&](std::string_view prefix) {
        return url.size() >= prefix.size() &&
               platform::equals_ignoring_ascii_case(url.substr(0, prefix.size()), prefix);
    };
    return starts("http://") || starts("https://");
}

// Moves the modification time to now and keeps the access time; a failure
// only costs the image its place in the pruning order.
void touch(int folder_fd, const std::string& name) {
    UniqueFd fd(::openat(folder_fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::futimens(fd.get(), times);
}

// The whole file, when it is a regular file of at most `max_bytes`: nothing
// else is read, and a larger file is a refusal.
std::expected<std::string, preview::PreviewFileError>
read_cache_file(int folder_fd, const std::string& name, const std::string& path, uint64_t max_bytes) {
    UniqueFd fd(::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(Error::from_last_errno("openat", path));
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(Error::from_last_errno("fstat", path));
    if (!S_ISREG(st.st_mode)) return std::unexpected(preview::PreviewFileRefusal::NotRegularFile);
    if (uint64_t(st.st_size) > max_bytes) return std::unexpected(preview::PreviewFileRefusal::TooLarge);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(Error::from_last_errno("read", path));
        if (got == 0) return bytes;
        if (bytes.size() + size_t(got) > max_bytes)
            return std::unexpected(preview::PreviewFileRefusal::TooLarge);
        bytes.append(buffer, size_t(got));
    }
}

// A cached image: SVG when "<svg" shows in its first bytes, else whatever
// the image loader recognises in its content.
MarkdownImageResult load_cached(int folder_fd, const std::string& name, const std::string& path) {
    auto bytes = read_cache_file(folder_fd, name, path, preview::MAX_IMAGE_FILE_BYTES);
    if (!bytes) {
        if (auto* refusal = std::get_if<preview::PreviewFileRefusal>(&bytes.error())) {
            // The image loader says so in its own words.
            if (*refusal == preview::PreviewFileRefusal::TooLarge)
                return shared(preview::load_image_preview(path));
            return refusal_text(*refusal);
        }
        return os_error_text(std::get<Error>(bytes.error()));
    }
    if (bytes->size() >= 4 &&
        std::string_view(*bytes).substr(0, SVG_SNIFF_BYTES).find("<svg") != std::string::npos)
        return shared(preview::load_svg_preview(platform::utf8_lossy(*bytes), std::nullopt,
                                                render::svg_glyph_outliner()));
    bytes->clear();
    bytes->shrink_to_fit();
    return shared(preview::load_image_preview(path));
}

// Makes the partial file `<stem>.part<pid>-<n>` new, so that curl writes
// into a file of ours and never through a link someone left there.
ErrorOr<std::string> create_partial(int folder_fd, std::string_view stem, const std::string& folder) {
    for (int attempt = 1;; ++attempt) {
        std::string name = fmt::format("{}.part{}-{}", stem, ::getpid(), partial_counter.fetch_add(1));
        int fd =
            ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST || attempt == PARTIAL_NAME_ATTEMPTS)
            return std::unexpected(Error::from_last_errno("openat", folder + "/" + name));
    }
}

// curl's exit status, or why it could not run.
ErrorOr<int> run_curl(const std::string& partial_path, const std::string& url) {
    platform::ProcessCommand command;
    command.program = "curl";
    // --globoff: [] and {} in an address are its own chars, never a range
    // that fans one image out into many requests. --proto holds redirects
    // to the web too. After --, no address reads as an option.
    command.args = {"-fsSL",
                    "--globoff",
                    "--proto",
                    "=http,https",
                    "--max-time",
                    std::to_string(REMOTE_IMAGE_MAX_SECONDS),
                    "--max-filesize",
                    std::to_string(REMOTE_IMAGE_MAX_BYTES),
                    "-o",
                    partial_path,
                    "--",
                    url};
    command.stdin_mode = platform::StdioMode::Inherit;
    command.stdout_mode = platform::StdioMode::Null;
    command.stderr_mode = platform::StdioMode::Null;
    auto child = platform::ChildProcess::spawn(command);
    if (!child) return std::unexpected(std::move(child).error());
    return child->wait();
}

} // namespace

MarkdownImageResult load_markdown_image(const std::string& path) {
    std::filesystem::path file(path);
    if (!editor::is_svg_path(file)) return shared(preview::load_image_preview(file));
    auto bytes = preview::read_preview_file(file, preview::MAX_IMAGE_FILE_BYTES);
    if (!bytes) {
        if (auto* refusal = std::get_if<preview::PreviewFileRefusal>(&bytes.error()))
            return refusal_text(*refusal);
        return os_error_text(std::get<Error>(bytes.error()));
    }
    if (!platform::utf8_is_valid(*bytes)) return os_error_text(Error::from_errno(EILSEQ));
    // References inside the SVG resolve against its own folder.
    std::string parent = file.parent_path().native();
    std::optional<std::string_view> base;
    if (!parent.empty()) base = parent;
    return shared(preview::load_svg_preview(*bytes, base, render::svg_glyph_outliner()));
}

MarkdownImageResult fetch_remote_markdown_image(const std::string& cache_path, const std::string& url) {
    std::filesystem::path cache_file(cache_path);
    std::string folder = cache_file.parent_path().native();
    std::string name = cache_file.filename().native();
    if (folder.empty() || name.empty() || name == "." || name == "..")
        return std::string(ZAND_CACHED_MESSAGE("preview-markdown-cache-folder-invalid"));
    if (!has_http_scheme(url)) return download_failed();

    auto opened = open_image_cache_folder(folder);
    if (!opened) return std::move(opened).error();
    int folder_fd = opened->get();
    // Before the first fetch of the process, even one that finds its image.
    prune_image_cache_once(folder_fd);

    struct stat st;
    if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        touch(folder_fd, name);
        return load_cached(folder_fd, name, cache_path);
    }

    auto partial = create_partial(folder_fd, cache_file.stem().native(), folder);
    if (!partial) return os_error_text(partial.error());
    auto remove_partial = [&] { ::unlinkat(folder_fd, partial->c_str(), 0); };
    auto status = run_curl(folder + "/" + *partial, url);
    if (!status) {
        remove_partial();
        return os_error_text(status.error());
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        remove_partial();
        return download_failed();
    }
    // --max-filesize cannot stop a download whose size was not announced;
    // what went past the limit is not kept.
    if (::fstatat(folder_fd, partial->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        uint64_t(st.st_size) > REMOTE_IMAGE_MAX_BYTES) {
        remove_partial();
        return download_failed();
    }
    if (::renameat(folder_fd, partial->c_str(), folder_fd, name.c_str()) != 0) {
        Error error = Error::from_last_errno("renameat", cache_path);
        remove_partial();
        return os_error_text(error);
    }
    return load_cached(folder_fd, name, cache_path);
}

void markdown_image_fetch_job(MarkdownImageFetchJob job) {
    report_markdown_image(job, job.url ? fetch_remote_markdown_image(job.source, *job.url)
                                       : load_markdown_image(job.source));
}

void report_markdown_image(const MarkdownImageFetchJob& job, MarkdownImageResult result) {
    MarkdownPreviewMessage message{MarkdownPreviewMessage::ImageLoaded{job.source, std::move(result)}};
    // A window that is gone gets nothing, not even the wake-up.
    if (job.sender.send(std::move(message)) && job.proxy)
        post(*job.proxy, job.target, UserEvent::PreviewReady{});
}

} // namespace zand::app
