/*
 * Reads a ZIP container that is held whole in memory. read_zip_directory finds the end record near
 * the tail and turns each central header into a ZipEntry; the two extraction functions then look a
 * name up in that list, follow its offset through the local header to the data, and copy, slice or
 * inflate it. The entries hold offsets, not data, so they must be used with the same bytes they
 * were read from. Directory failures come back as localized text, extraction failures as plain
 * Error strings.
 */
#include "zand-preview/table/zip_archive.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/ascii.h"
#include "zand-platform/codecs/inflate.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::preview {

using platform::Error;
using platform::ErrorOr;

namespace {

// Neither reader checks bounds, so the caller must first make sure that two or four bytes exist at
// the offset.
uint32_t le16(std::span<const uint8_t> b, uint64_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t le32(std::span<const uint8_t> b, uint64_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

constexpr uint32_t END_RECORD = 0x06054b50;
constexpr uint32_t DIRECTORY_HEADER = 0x02014b50;
constexpr uint32_t LOCAL_HEADER = 0x04034b50;
constexpr uint64_t END_RECORD_SIZE = 22;
constexpr uint64_t MAX_COMMENT = 65535;
constexpr size_t CHUNK_BYTES = 256 << 10;

std::string invalid() { return std::string(ZAND_CACHED_MESSAGE("preview-table-invalid")); }
std::string unsupported() { return std::string(ZAND_CACHED_MESSAGE("preview-table-unsupported")); }

Error extraction_error(const char* what) { return Error::from_string(what); }

// The entry's data in the file, or why it cannot be reached.
ErrorOr<std::span<const uint8_t>> entry_data(const ZipEntry& entry, std::span<const uint8_t> bytes) {
    uint64_t at = entry.local_header_offset;
    // The offset comes from the file, so the size is compared by subtraction, after the check that
    // the subtraction cannot wrap.
    if (at > bytes.size() || bytes.size() - at < 4) return std::unexpected(extraction_error("local header outside the file"));
    if (le32(bytes, at) != LOCAL_HEADER) return std::unexpected(extraction_error("bad local header"));
    if (bytes.size() - at < 30) return std::unexpected(extraction_error("local header outside the file"));
    // The name and extra lengths are read from the local header because they may differ from the
    // central ones. With the header at 0, a name of 8 bytes and no extra field, the data starts at
    // 38.
    uint64_t start = at + 30 + le16(bytes, at + 26) + le16(bytes, at + 28);
    if (start > bytes.size() || bytes.size() - start < entry.compressed_size)
        return std::unexpected(extraction_error("entry data outside the file"));
    return bytes.subspan(size_t(start), size_t(entry.compressed_size));
}

// A stored part is held to the limit a deflated one inflates under, so that
// leaving a part uncompressed is no way past it.
ErrorOr<void> check_stored_size(std::span<const uint8_t> data, uint64_t limit) {
    if (data.size() > limit) return std::unexpected(extraction_error("stored part passes its limit"));
    return {};
}

} // namespace

std::expected<std::vector<ZipEntry>, std::string> read_zip_directory(std::span<const uint8_t> bytes) {
    const uint64_t len = bytes.size();
    if (len < END_RECORD_SIZE) return std::unexpected(invalid());
    // The record is 22 bytes and a comment of at most 65535 may follow, so only that window is
    // searched: in a file of 100,000 bytes, from 99,978 down to 34,443.
    uint64_t lowest = len - END_RECORD_SIZE > MAX_COMMENT ? len - END_RECORD_SIZE - MAX_COMMENT : 0;
    std::optional<uint64_t> end;
    // Starting one too high and decrementing in the condition lets the unsigned counter test
    // offset 0 and still stop.
    for (uint64_t at = len - END_RECORD_SIZE + 1; at-- > lowest;) {
        if (le32(bytes, at) == END_RECORD) {
            end = at;
            break;
        }
    }
    if (!end) return std::unexpected(invalid());
    uint32_t count = le16(bytes, *end + 10);
    uint32_t directory = le32(bytes, *end + 16);
    // All bits set is the ZIP64 mark for a value kept elsewhere, not a real count or offset.
    if (count == 0xFFFF || directory == 0xFFFFFFFF) return std::unexpected(unsupported());

    std::vector<ZipEntry> entries;
    // The claimed count is capped by how many 46-byte headers fit: a file of 1,000 bytes reserves
    // at most 21 entries, whatever it claims.
    entries.reserve(std::min<uint32_t>(count, uint32_t(len / 46)));
    uint64_t at = directory;
    for (uint32_t i = 0; i < count; ++i) {
        // The step at the end of the loop may carry the offset past the file, which is caught here
        // before the next header is read.
        if (at > len || len - at < 4 || le32(bytes, at) != DIRECTORY_HEADER) return std::unexpected(invalid());
        if (len - at < 46) return std::unexpected(invalid());
        uint32_t compressed = le32(bytes, at + 20);
        uint32_t uncompressed = le32(bytes, at + 24);
        uint32_t local = le32(bytes, at + 42);
        if (compressed == 0xFFFFFFFF || uncompressed == 0xFFFFFFFF || local == 0xFFFFFFFF)
            return std::unexpected(unsupported());
        uint32_t name_len = le16(bytes, at + 28);
        if (len - at - 46 < name_len) return std::unexpected(invalid());
        // Bit 0 of the flags marks an encrypted entry; a single one refuses the whole workbook.
        if (le16(bytes, at + 8) & 1) return std::unexpected(unsupported());
        std::string_view name(reinterpret_cast<const char*>(bytes.data() + at + 46), name_len);
        entries.push_back({platform::utf8_lossy(name), compressed, uncompressed, local, uint16_t(le16(bytes, at + 10))});
        at += 46 + uint64_t(name_len) + le16(bytes, at + 30) + le16(bytes, at + 32);
    }
    return entries;
}

// The pointer leads into the caller's list and lasts only as long as that does.
const ZipEntry* find_zip_entry(std::span<const ZipEntry> entries, std::string_view name) {
    for (const ZipEntry& e : entries)
        if (platform::equals_ignoring_ascii_case(e.name, name)) return &e;
    return nullptr;
}

ErrorOr<bool> zip_read_entry_chunks(std::span<const ZipEntry> entries, std::span<const uint8_t> bytes,
                                    std::string_view name, uint64_t limit,
                                    const std::function<ErrorOr<void>(std::string_view)>& sink) {
    const ZipEntry* entry = find_zip_entry(entries, name);
    if (!entry) return false;
    std::span<const uint8_t> data = TRY(entry_data(*entry, bytes));
    if (entry->method == 0) {
        TRY(check_stored_size(data, limit));
        // An empty stored part never reaches the sink but still counts as found. An error from the
        // sink ends the loop, with the earlier pieces already handed over.
        for (size_t at = 0; at < data.size(); at += CHUNK_BYTES) {
            size_t n = std::min(CHUNK_BYTES, data.size() - at);
            TRY(sink(std::string_view(reinterpret_cast<const char*>(data.data() + at), n)));
        }
        return true;
    }
    if (entry->method != 8) return std::unexpected(extraction_error("unknown compression method"));
    TRY(platform::inflate_raw_chunks(data, std::min(entry->uncompressed_size, limit), CHUNK_BYTES, sink));
    return true;
}

ErrorOr<std::optional<std::string>> zip_read_entry(std::span<const ZipEntry> entries, std::span<const uint8_t> bytes,
                                                   std::string_view name, uint64_t limit) {
    const ZipEntry* entry = find_zip_entry(entries, name);
    // A missing part is an empty optional, distinct from a part that exists with no bytes, which
    // gives an empty string.
    if (!entry) return std::optional<std::string>();
    std::span<const uint8_t> data = TRY(entry_data(*entry, bytes));
    if (entry->method == 0) {
        TRY(check_stored_size(data, limit));
        return std::optional<std::string>(
            std::string(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    if (entry->method != 8) return std::unexpected(extraction_error("unknown compression method"));
    return std::optional<std::string>(TRY(platform::inflate_raw(data, std::min(entry->uncompressed_size, limit))));
}

} // namespace zand::preview
