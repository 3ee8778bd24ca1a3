/*
 * Opens regular files and moves bytes through descriptors, turning failed system calls into errors
 * that carry the call and path. The write, read and sync loops borrow a raw descriptor and leave
 * closing it to the caller. BufferedWriter hands its bytes to write_all and has no flushing
 * destructor, so flush() must be the last call.
 */
#include "zand-platform/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::platform {

ErrorOr<UniqueFd> open_regular_file(const std::filesystem::path& path, FileAccess access) {
    int mode = access == FileAccess::Write ? O_WRONLY : O_RDONLY;
    UniqueFd fd = TRY(UniqueFd::open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    // Asks the descriptor, not the path, so the answer holds for the opened file even if the name
    // is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(Error::from_last_errno("fstat", path.native()));
    if (S_ISDIR(st.st_mode)) return std::unexpected(Error::from_errno(EISDIR, "open", path.native()));
    if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular_file_error("open", path.native()));
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return std::unexpected(Error::from_last_errno("fcntl", path.native()));
    return fd;
}

Error not_regular_file_error(std::string_view call, std::string_view path) {
    return Error::from_string(std::string(NOT_REGULAR_FILE_TEXT)).with_context(call, path);
}

bool is_not_regular_file(const Error& error) {
    return !error.is_errno() && error.message() == NOT_REGULAR_FILE_TEXT;
}

bool names_regular_file(const std::filesystem::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ErrorOr<void> write_all(int fd, std::string_view bytes, std::string_view path) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::from_last_errno("write", path));
        }
        if (n == 0)
            return std::unexpected(
                Error::from_string("failed to write whole buffer").with_context("write", path));
        // After a short write only the rest is sent: 4 of 10 bytes taken leaves 6.
        bytes.remove_prefix(size_t(n));
    }
    return {};
}

ErrorOr<size_t> pread_exact(int fd, uint64_t offset, std::span<char> into, std::string_view path) {
    size_t done = 0;
    while (done < into.size()) {
        ssize_t got = ::pread(fd, into.data() + done, into.size() - done, off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::from_last_errno("pread", path));
        }
        // End of file is a success with a smaller count, so callers needing all bytes must compare
        // it with the span's size.
        if (got == 0) break;
        done += size_t(got);
    }
    return done;
}

ErrorOr<void> fsync_retrying(int fd, std::string_view path) {
    while (::fsync(fd) != 0)
        if (errno != EINTR) return std::unexpected(Error::from_last_errno("fsync", path));
    return {};
}

BufferedWriter::BufferedWriter(int fd, std::string path, size_t capacity)
    : m_fd(fd), m_path(std::move(path)), m_capacity(capacity),
      m_buffer(std::make_unique_for_overwrite<char[]>(capacity)) {}

ErrorOr<void> BufferedWriter::write(std::string_view bytes) {
    m_written += bytes.size();
    if (bytes.size() >= m_capacity) {
        // Buffered bytes were handed over earlier, so they must reach the file before this large
        // block.
        TRY(flush());
        return write_all(m_fd, bytes, m_path);
    }
    // With capacity 8 and 6 used, 3 more bytes flush first, while 2 fit exactly and stay buffered.
    if (m_used + bytes.size() > m_capacity) TRY(flush());
    std::copy(bytes.begin(), bytes.end(), m_buffer.get() + m_used);
    m_used += bytes.size();
    return {};
}

ErrorOr<void> BufferedWriter::flush() {
    if (m_used == 0) return {};
    // Emptied before writing, so after a failure a second flush cannot repeat bytes already
    // written; the unwritten ones are dropped.
    size_t used = std::exchange(m_used, 0);
    return write_all(m_fd, std::string_view(m_buffer.get(), used), m_path);
}

} // namespace zand::platform
