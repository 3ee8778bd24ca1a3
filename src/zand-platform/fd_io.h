#pragma once
// The one way files are opened, read and written: a file named from outside
// is opened only when it is a regular file, so a FIFO, a terminal or a device
// never blocks a reader; writes and positioned reads run to the end or fail;
// fsync survives signals. Every error names the call and the path.
//
// Threads: any thread; every call blocks only on the regular file itself.

#include "zand-platform/error.h"
#include "zand-platform/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zand::platform {

enum class FileAccess : uint8_t { Read, Write };

// Opens `path` (links followed) with O_NONBLOCK, O_NOCTTY and O_CLOEXEC, so
// the open itself cannot wait for a FIFO's writer or take a terminal; then
// looks at what it opened. A folder is the error EISDIR; anything else that
// is not a regular file is refused with not_regular_file_error; a regular
// file's descriptor is put back into blocking mode. Write access neither
// creates nor truncates: callers truncate once the file is known regular.
ErrorOr<UniqueFd> open_regular_file(const std::filesystem::path& path, FileAccess access = FileAccess::Read);

// The refusal of a FIFO, socket or device; its text is NOT_REGULAR_FILE_TEXT
// (callers that show it to the user put their message in its place).
inline constexpr std::string_view NOT_REGULAR_FILE_TEXT = "not a regular file";
Error not_regular_file_error(std::string_view call, std::string_view path);
bool is_not_regular_file(const Error& error);

// Whether `path`, links followed, names a regular file now.
bool names_regular_file(const std::filesystem::path& path);

// Writes every byte (interrupted and short writes repeated). A write that
// takes nothing fails rather than being tried for ever.
ErrorOr<void> write_all(int fd, std::string_view bytes, std::string_view path);

// Reads into all of `into` from `offset` on (interrupted and short reads
// repeated), stopping early only at the end of the file; the count read.
// Never uses or moves the file position.
ErrorOr<size_t> pread_exact(int fd, uint64_t offset, std::span<char> into, std::string_view path);

// fsync, repeated when a signal interrupts it.
ErrorOr<void> fsync_retrying(int fd, std::string_view path);

// Collects writes in one fixed buffer, so a large text is never copied whole;
// bytes of at least the buffer's size go to the file directly. Errors name
// the path it was given.
class BufferedWriter {
  public:
    BufferedWriter(int fd, std::string path, size_t capacity);
    ErrorOr<void> write(std::string_view bytes);
    ErrorOr<void> flush();
    // Bytes handed to write() so far.
    uint64_t written() const { return m_written; }

  private:
    int m_fd;
    std::string m_path;
    size_t m_capacity;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    uint64_t m_written = 0;
};

} // namespace zand::platform
