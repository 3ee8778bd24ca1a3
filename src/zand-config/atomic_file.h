#pragma once
// Replacing a file so that no reader and no crash ever sees it half-written:
// the bytes go into a fresh temporary sibling, are flushed, and take the
// target's place by rename; then the folder is flushed so the rename lasts.

#include "zand-platform/error.h"
#include "zand-platform/unique_fd.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

namespace zand::config {

using platform::Error;
using platform::ErrorOr;

using platform::UniqueFd;

// Who may read a new temporary file: Private (0600) when it will replace an
// existing file whose own permission bits are copied onto it later, Default
// (0666) for a new file; both before the umask.
enum class TempFileAccess : uint8_t { Default, Private };

struct TempFile {
    std::filesystem::path path;
    UniqueFd file; // open for writing, close-on-exec
};

// Replaces `target` with exactly `bytes`. A target reached through symbolic
// links is resolved first, so the linked file is replaced and the links stay.
// Missing parent folders are created. An existing target keeps its permission
// bits. On failure the target is untouched and no temporary file is left.
ErrorOr<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Creates ".<name>.zand-<16 hex digits>.tmp" in `folder` exclusively, the name
// cut to at most 228 bytes on a character boundary. Up to eight names are
// tried, the next only when the previous exists; after eight clashes the last
// already-exists error is returned, any other error at once.
ErrorOr<TempFile> create_temp_file(const std::filesystem::path& folder, std::string_view name,
                                   TempFileAccess access);

// Flushes a file or folder to the disk; failures are ignored, since the data
// is in place and only its durability is unconfirmed.
void sync_path(const std::filesystem::path& path);

// The file name create_temp_file tries for `name` with the 64-bit value `x`.
std::string temp_file_name(std::string_view name, uint64_t x);
// Sets the calling thread's hash keys of the temporary names, which are
// otherwise drawn from the system's random source on first use; makes the
// names of the following calls predictable (for tests).
void seed_temp_file_keys(uint64_t k0, uint64_t k1);
// The value of attempt `attempt` under the keys (k0, k1): SipHash-1-3 of the
// process id and the attempt, each a 32-bit little-endian number.
uint64_t temp_file_value(uint64_t k0, uint64_t k1, uint32_t attempt);

} // namespace zand::config
