#pragma once
// The ZIP container of a workbook, read from the whole file in memory: one
// disk, methods 0 (stored) and 8 (deflate), no ZIP64, no encryption. The
// CRC-32 is never checked; sizes come from the central directory.

#include "zand-platform/error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::preview {

struct ZipEntry {
    std::string name; // invalid UTF-8 replaced by U+FFFD
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
    uint64_t local_header_offset = 0;
    uint16_t method = 0;
};

// The most bytes a part may hold, stored or inflated.
inline constexpr uint64_t MAX_ZIP_PART_BYTES = 1073741824;

// The entries in directory order, or the text of preview-table-invalid or
// preview-table-unsupported.
std::expected<std::vector<ZipEntry>, std::string> read_zip_directory(std::span<const uint8_t> bytes);

// The entry named `name` (ASCII letters compared without case), the first in
// directory order; nothing when there is none.
const ZipEntry* find_zip_entry(std::span<const ZipEntry> entries, std::string_view name);

// The part's bytes, inflated under min(its uncompressed size, `limit`) or,
// stored, no longer than `limit`; nothing when there is no such entry; an
// error when it cannot be extracted.
platform::ErrorOr<std::optional<std::string>> zip_read_entry(std::span<const ZipEntry> entries,
                                                             std::span<const uint8_t> bytes, std::string_view name,
                                                             uint64_t limit = MAX_ZIP_PART_BYTES);

// The same, handing the bytes to `sink` in pieces; false when there is no
// such entry.
platform::ErrorOr<bool> zip_read_entry_chunks(std::span<const ZipEntry> entries, std::span<const uint8_t> bytes,
                                              std::string_view name, uint64_t limit,
                                              const std::function<platform::ErrorOr<void>(std::string_view)>& sink);

} // namespace zand::preview
