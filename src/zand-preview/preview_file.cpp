/*
 * Reads a regular file whole into a string, up to a byte limit. The metadata check runs on the
 * open descriptor before the first read, and the limit is checked again on the bytes that arrive,
 * since the size in the metadata may be out of date by then.
 */
#include "zand-preview/preview_file.h"

#include "zand-platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zand::preview {

using platform::Error;

namespace {

std::expected<void, PreviewFileError> check_metadata(const struct stat& st, uint64_t max_bytes) {
    if (!S_ISREG(st.st_mode)) return std::unexpected(PreviewFileRefusal::NotRegularFile);
    if (uint64_t(st.st_size) > max_bytes) return std::unexpected(PreviewFileRefusal::TooLarge);
    return {};
}

} // namespace

std::expected<std::string, PreviewFileError> read_preview_file(const std::filesystem::path& path,
                                                               uint64_t max_bytes) {
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; fstat below then refuses
    // it.
    auto opened = platform::UniqueFd::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    struct stat st;
    if (!opened) {
        if (::stat(path.c_str(), &st) != 0) return std::unexpected(Error::from_last_errno("stat", path.native()));
        auto checked = check_metadata(st, max_bytes);
        if (!checked) return std::unexpected(checked.error());
        return std::unexpected(std::move(opened).error());
    }
    int fd = opened->get();
    if (::fstat(fd, &st) != 0) return std::unexpected(Error::from_last_errno("fstat", path.native()));
    auto checked = check_metadata(st, max_bytes);
    if (!checked) return std::unexpected(checked.error());

    // The size may change while the file is read: read to its end, but
    // never past the limit.
    std::string bytes;
    // The spare byte lets the end of the file show without growing the buffer: a 10-byte file
    // fills 10 of 11, and the next read asks for 1 and gets 0.
    size_t capacity = size_t(st.st_size) + 1;
    for (;;) {
        size_t filled = bytes.size();
        // Growth stops at max_bytes + 1, enough to prove the file too large. A full buffer always
        // grows here, so a read never asks for 0 bytes and a result of 0 means the end.
        if (filled == capacity) capacity = size_t(std::min<uint64_t>(uint64_t(capacity) * 2, max_bytes + 1));
        ssize_t got = 0;
        int read_errno = 0;
        bytes.resize_and_overwrite(capacity, [&](char* data, size_t) {
            do
                got = ::read(fd, data + filled, capacity - filled);
            while (got < 0 && errno == EINTR);
            // Kept at once, before later calls can change errno.
            if (got < 0) read_errno = errno;
            return filled + size_t(std::max<ssize_t>(got, 0));
        });
        if (got < 0) return std::unexpected(Error::from_errno(read_errno, "read", path.native()));
        if (bytes.size() > max_bytes) return std::unexpected(PreviewFileRefusal::TooLarge);
        if (got == 0) return bytes;
    }
}

} // namespace zand::preview
