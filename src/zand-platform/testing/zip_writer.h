/*
 * Builds an archive in one pass over the entries: each one's header, name and packed bytes go to
 * the output, while its central directory record gathers in a second string that is appended after
 * the last entry, followed by the end record. Sizes and offsets are written in 32 bits, counts and
 * name lengths in 16, with no ZIP64 records, so inputs must fit those widths.
 */
#pragma once
// For tests and benchmarks of ZIP readers: an archive written in memory, its
// entries stored or deflated through zlib, with knobs for the fields readers
// must not trust.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zand::test_support {

struct ZipFileEntry {
    std::string name;
    std::string data;
    bool deflate = true;
    // Written in place of the real values when set.
    int64_t declared_uncompressed = -1;
    uint16_t flags = 0;
};

inline std::string zip_deflate_raw(const std::string& data, int level = 6) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, which is
    // what ZIP method 8 holds.
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single Z_FINISH call below can end the stream; the rest
    // is cut off after it.
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The archive's bytes; `comment` goes after the end record.
inline std::string write_zip(const std::vector<ZipFileEntry>& entries, const std::string& comment = "",
                             int level = 6) {
    std::string out, directory;
    // Low byte first, as ZIP wants: 0x04034b50 comes out as 50 4b 03 04, "PK" and then 3, 4.
    auto put16 = [](std::string& s, uint32_t v) { s.push_back(char(v & 0xFF)), s.push_back(char((v >> 8) & 0xFF)); };
    auto put32 = [&](std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); };
    for (const ZipFileEntry& e : entries) {
        std::string packed = e.deflate ? zip_deflate_raw(e.data, level) : e.data;
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        // Zero counts as set and is written as a false size; the checksum and packed size stay
        // true to the data.
        uint32_t size = e.declared_uncompressed >= 0 ? uint32_t(e.declared_uncompressed) : uint32_t(e.data.size());
        // Taken before the local header is written, since the directory record must point at that
        // header's first byte.
        uint32_t offset = uint32_t(out.size());
        put32(out, 0x04034b50), put16(out, 20), put16(out, e.flags), put16(out, e.deflate ? 8 : 0);
        put32(out, 0), put32(out, crc), put32(out, uint32_t(packed.size())), put32(out, size);
        put16(out, uint32_t(e.name.size())), put16(out, 0);
        out += e.name + packed;
        put32(directory, 0x02014b50), put16(directory, 20), put16(directory, 20), put16(directory, e.flags);
        put16(directory, e.deflate ? 8 : 0), put32(directory, 0), put32(directory, crc);
        put32(directory, uint32_t(packed.size())), put32(directory, size);
        put16(directory, uint32_t(e.name.size())), put16(directory, 0), put16(directory, 0);
        put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, offset);
        directory += e.name;
    }
    uint32_t directory_offset = uint32_t(out.size());
    out += directory;
    put32(out, 0x06054b50), put16(out, 0), put16(out, 0), put16(out, uint32_t(entries.size()));
    put16(out, uint32_t(entries.size())), put32(out, uint32_t(directory.size())), put32(out, directory_offset);
    put16(out, uint32_t(comment.size()));
    return out + comment;
}

} // namespace zand::test_support
