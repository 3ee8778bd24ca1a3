#include "zand-config/atomic_file.h"

#include "zand-platform/fd_io.h"
#include "zand-platform/hash.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::config {

namespace fs = std::filesystem;

namespace {

// Longest name part of a temporary name, so the whole name fits in 255 bytes.
constexpr size_t TEMP_NAME_PART_MAX = 228;
constexpr uint32_t TEMP_FILE_ATTEMPTS = 8;

struct HashKeys {
    bool ready = false;
    uint64_t k0 = 0, k1 = 0;
};

thread_local HashKeys t_keys;

void fill_random(void* buf, size_t len) {
    auto* p = static_cast<unsigned char*>(buf);
    while (len > 0) {
        ssize_t n = getrandom(p, len, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // No random source at all: names still differ by process id and
            // by the per-call increment below.
            return;
        }
        p += n;
        len -= size_t(n);
    }
}

// The keys of this call: drawn once per thread, then the first key moves on
// by one per call so that every call tries new names.
std::pair<uint64_t, uint64_t> next_keys() {
    if (!t_keys.ready) {
        uint64_t k[2] = {0, 0};
        fill_random(k, sizeof k);
        t_keys = {true, k[0], k[1]};
    } else {
        ++t_keys.k0;
    }
    return {t_keys.k0, t_keys.k1};
}

std::unexpected<Error> last_error() {
    return std::unexpected(Error::from_last_errno());
}

ErrorOr<void> fchmod_retrying(int fd, mode_t mode) {
    while (::fchmod(fd, mode) != 0) {
        if (errno != EINTR) return last_error();
    }
    return {};
}

// The canonical path with every link resolved, or the target as given when it
// cannot be resolved (it does not exist yet, or it is a dangling link).
fs::path resolve_target(const fs::path& target) {
    char* resolved = ::realpath(target.c_str(), nullptr);
    if (!resolved) return target;
    fs::path p(resolved);
    std::free(resolved);
    return p;
}

} // namespace

uint64_t temp_file_value(uint64_t k0, uint64_t k1, uint32_t attempt) {
    platform::SipHasher13 h(k0, k1);
    h.write_u32_le(uint32_t(::getpid()));
    h.write_u32_le(attempt);
    return h.finish();
}

void seed_temp_file_keys(uint64_t k0, uint64_t k1) {
    // The next call advances k0 before use; step back so it uses k0 itself.
    t_keys = {true, k0 - 1, k1};
}

std::string temp_file_name(std::string_view name, uint64_t x) {
    size_t cut = platform::utf8_floor_char_boundary(name, TEMP_NAME_PART_MAX);
    return fmt::format(".{}.zand-{:016x}.tmp", name.substr(0, cut), x);
}

ErrorOr<TempFile> create_temp_file(const fs::path& folder, std::string_view name, TempFileAccess access) {
    auto [k0, k1] = next_keys();
    mode_t mode = access == TempFileAccess::Private ? 0600 : 0666;
    Error last;
    for (uint32_t attempt = 0; attempt < TEMP_FILE_ATTEMPTS; ++attempt) {
        fs::path path = folder / temp_file_name(name, temp_file_value(k0, k1, attempt));
        auto fd = UniqueFd::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd) return TempFile{std::move(path), std::move(*fd)};
        if (fd.error().code() != EEXIST) return std::unexpected(fd.error());
        last = fd.error();
    }
    return std::unexpected(last);
}

void sync_path(const fs::path& path) {
    auto fd = UniqueFd::open(path.c_str(), O_RDONLY);
    if (!fd) return;
    (void)platform::fsync_retrying(fd->get(), path.native());
}

ErrorOr<void> write_file_atomically(const fs::path& given_target, std::string_view bytes) {
    fs::path target = resolve_target(given_target);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(Error::from_errno(ec.value(), "create_directories", folder.native()));

    // "." and ".." are not names of a file either.
    fs::path last = target.filename();
    std::string name =
        last.empty() || last == "." || last == ".." ? "file" : platform::utf8_lossy(last.native());

    std::optional<mode_t> existing_mode;
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        // A FIFO or a device is never replaced by a regular file.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            return std::unexpected(platform::not_regular_file_error("rename", target.native()));
        existing_mode = st.st_mode & 07777;
    }

    TempFile temp = TRY(
        create_temp_file(folder, name, existing_mode ? TempFileAccess::Private : TempFileAccess::Default));

    auto replace = [&]() -> ErrorOr<void> {
        TRY(platform::write_all(temp.file.get(), bytes, temp.path.native()));
        TRY(platform::fsync_retrying(temp.file.get(), temp.path.native()));
        if (existing_mode) TRY(fchmod_retrying(temp.file.get(), *existing_mode));
        if (::rename(temp.path.c_str(), target.c_str()) != 0) return last_error();
        return {};
    };
    if (auto result = replace(); !result) {
        ::unlink(temp.path.c_str());
        return result;
    }
    sync_path(folder);
    return {};
}

} // namespace zand::config
