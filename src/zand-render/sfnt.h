#pragma once
// The few tables of an OpenType file that choosing a face needs, read from its
// bytes: the file header and collection header, a face's table directory,
// name records as text, the `fvar` axes and named instances, and normalised
// variation coordinates through `avar`. Everything is bounds-checked: bad
// bytes give an absent result, never a read outside the data.
// All functions are pure; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zand::render::sfnt {

using Bytes = std::span<const uint8_t>;

constexpr uint32_t tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

// Name ids read by the editor.
inline constexpr uint16_t NAME_FAMILY = 1;
inline constexpr uint16_t NAME_POSTSCRIPT = 6;

// Whether the four bytes at `offset` start a single face: 00 01 00 00,
// "OTTO" or "true".
bool is_face_signature(Bytes data, uint64_t offset);

// The offsets of the faces of a file: one at 0 for a single face; every
// face's offset for a collection ("ttcf", at least 16 bytes, a non-zero count,
// offsets listed inside the data). None for anything else, and when the
// first face's offset does not lead to a face signature. Later faces are
// listed as the header says; each is checked where it is used.
std::optional<std::vector<uint32_t>> face_offsets(Bytes data);

struct TableRecord {
    uint32_t offset = 0;
    uint32_t length = 0;
};

// The table `tag` of the face at `face_offset`, when the directory lists it.
// Its offset and length are as written: `table_bytes` checks they lie inside.
std::optional<TableRecord> find_table(Bytes data, uint32_t face_offset, uint32_t table_tag);
// The table's bytes, when the face lists it and it lies inside the data.
std::optional<Bytes> table_bytes(Bytes data, uint32_t face_offset, uint32_t table_tag);

// The text of name record `name_id`, decoded from its own encoding: UTF-16BE
// (Unicode and Windows platforms) or Mac Roman. Windows English records
// come first, then other Windows, Unicode and Mac records. None when the
// face has no such record.
std::optional<std::string> name_text(Bytes data, uint32_t face_offset, uint16_t name_id);

struct Axis {
    uint32_t tag = 0;
    double min = 0;
    double def = 0;
    double max = 0;
};

struct NamedInstance {
    // User coordinates, one per axis.
    std::vector<double> coords;
    // The name id of its PostScript name, when the record carries one.
    std::optional<uint16_t> postscript_name_id;
};

struct Fvar {
    std::vector<Axis> axes;
    std::vector<NamedInstance> instances;
};

// The face's `fvar` axes (records that lie inside the table, in order) and
// named instances. None without a usable table.
std::optional<Fvar> read_fvar(Bytes data, uint32_t face_offset);

// Normalised coordinates in F2Dot14, one per axis of `fvar`: each user value
// clamped to its axis, mapped to -1..1 around the default, through the
// face's `avar` segment maps when it has them, then rounded to 1/16384.
std::vector<int16_t> normalize_coords(Bytes data, uint32_t face_offset, const Fvar& fvar,
                                      std::span<const double> user);

} // namespace zand::render::sfnt
