/*
 * Answers questions about a font straight from its bytes and keeps no state between calls.
 * face_offsets says where each face starts, and the other readers take that offset, scan the
 * face's directory for a table and then work with positions relative to that table. The axes from
 * read_fvar feed normalize_coords, so both need the same data and face offset. A field that is
 * dereferenced without a test of its own relies on an earlier check of the record's size or of a
 * field further on.
 */
#include "zand-render/sfnt.h"

#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>

namespace zand::render::sfnt {

namespace {

// Big-endian reads that give none outside the data.
std::optional<uint16_t> u16(Bytes d, uint64_t at) {
    // The sum must not wrap. Offsets built here from 16-bit and 32-bit fields are widened to 64
    // bits first, so they stay far below that limit.
    if (at + 2 > d.size()) return std::nullopt;
    return uint16_t(d[at] << 8 | d[at + 1]);
}
std::optional<uint32_t> u32(Bytes d, uint64_t at) {
    if (at + 4 > d.size()) return std::nullopt;
    // Each byte is widened before its shift, because a byte promoted to int would reach the sign
    // bit at 24.
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | uint32_t(d[at + 3]);
}
double fixed_16_16(uint32_t v) {
    // The cast to a signed type comes first so that negative values survive: 0xFFFF8000 becomes
    // -32768, which gives -0.5.
    return double(int32_t(v)) / 65536.0;
}

// Mac Roman 0x80..0xFF.
constexpr char16_t MAC_ROMAN_HIGH[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

std::string decode_utf16be(Bytes s) {
    std::string out;
    // An odd last byte is dropped.
    size_t n = s.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        char32_t u = char32_t(s[2 * i] << 8 | s[2 * i + 1]);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
            char32_t lo = char32_t(s[2 * i + 2] << 8 | s[2 * i + 3]);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. If the second
                // unit is not a low surrogate, only the first is consumed and the second is
                // decoded in its own turn.
                platform::utf8_append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // A lone surrogate becomes U+FFFD through utf8_append.
        platform::utf8_append(out, u);
    }
    return out;
}

std::string decode_mac_roman(Bytes s) {
    std::string out;
    for (uint8_t b : s)
        platform::utf8_append(out, b < 0x80 ? char32_t(b) : char32_t(MAC_ROMAN_HIGH[b - 0x80]));
    return out;
}

enum class NameEncoding : uint8_t { Utf16Be, MacRoman, Unknown };

// Unknown makes name_text skip the record, so a name in an encoding that can't be decoded here
// never hides a readable one.
NameEncoding name_encoding(uint16_t platform_id, uint16_t encoding_id) {
    switch (platform_id) {
    case 0:
        return NameEncoding::Utf16Be;
    case 3:
        return (encoding_id == 0 || encoding_id == 1 || encoding_id == 10) ? NameEncoding::Utf16Be
                                                                           : NameEncoding::Unknown;
    case 1:
        return encoding_id == 0 ? NameEncoding::MacRoman : NameEncoding::Unknown;
    default:
        return NameEncoding::Unknown;
    }
}

// Lower ranks are preferred.
int name_rank(uint16_t platform_id, uint16_t language_id) {
    if (platform_id == 3) return language_id == 0x409 ? 0 : 1;
    if (platform_id == 0) return 2;
    // Only platform 1 gets here from name_text, which drops the remaining platforms as Unknown
    // before it ranks them.
    return language_id == 0 ? 3 : 4;
}

} // namespace

bool is_face_signature(Bytes data, uint64_t offset) {
    auto v = u32(data, offset);
    return v && (*v == 0x00010000u || *v == tag("OTTO") || *v == tag("true"));
}

std::optional<std::vector<uint32_t>> face_offsets(Bytes data) {
    auto head = u32(data, 0);
    if (!head) return std::nullopt;
    std::vector<uint32_t> offsets;
    if (*head == tag("ttcf")) {
        // Sixteen bytes are the 12-byte header and one offset. This makes the read of the count
        // succeed and leaves at least one listed offset, so front() below is valid.
        if (data.size() < 16) return std::nullopt;
        uint32_t count = *u32(data, 8);
        if (count == 0) return std::nullopt;
        // Only offsets that the data holds; a count past them is cut short.
        uint64_t listed = std::min<uint64_t>(count, (data.size() - 12) / 4);
        // The reservation is bounded by the file's size and not by its claim: 24 bytes that
        // announce 1000 faces list (24 - 12) / 4 = 3.
        offsets.reserve(size_t(listed));
        for (uint64_t i = 0; i < listed; ++i)
            offsets.push_back(*u32(data, 12 + 4 * i));
    } else if (is_face_signature(data, 0)) {
        offsets.push_back(0);
    } else {
        return std::nullopt;
    }
    if (!is_face_signature(data, offsets.front())) return std::nullopt;
    return offsets;
}

std::optional<TableRecord> find_table(Bytes data, uint32_t face_offset, uint32_t table_tag) {
    auto count = u16(data, uint64_t(face_offset) + 4);
    if (!count) return std::nullopt;
    // The scan is linear, so the directory need not be sorted, and the first of several records
    // with the same tag wins.
    for (uint32_t i = 0; i < *count; ++i) {
        uint64_t rec = uint64_t(face_offset) + 12 + 16 * uint64_t(i);
        auto t = u32(data, rec);
        auto off = u32(data, rec + 8);
        auto len = u32(data, rec + 12);
        // A directory cut short ends the search here, but a table listed before the cut has
        // already been returned.
        if (!t || !off || !len) return std::nullopt;
        if (*t == table_tag) return TableRecord{*off, *len};
    }
    return std::nullopt;
}

std::optional<Bytes> table_bytes(Bytes data, uint32_t face_offset, uint32_t table_tag) {
    auto rec = find_table(data, face_offset, table_tag);
    // The sum is made in 64 bits: in 32 bits, offset 0xFFFFFFF0 with length 0x20 would wrap to
    // 0x10 and pass.
    if (!rec || uint64_t(rec->offset) + rec->length > data.size()) return std::nullopt;
    // Table offsets count from the start of the file, not of the face, in collections too.
    return data.subspan(rec->offset, rec->length);
}

std::optional<std::string> name_text(Bytes data, uint32_t face_offset, uint16_t name_id) {
    auto table = table_bytes(data, face_offset, tag("name"));
    if (!table) return std::nullopt;
    Bytes t = *table;
    auto count = u16(t, 2);
    auto storage = u16(t, 4);
    if (!count || !storage) return std::nullopt;
    std::optional<Bytes> best;
    NameEncoding best_encoding = NameEncoding::Unknown;
    int best_rank = 1 << 30;
    for (uint32_t i = 0; i < *count; ++i) {
        uint64_t rec = 6 + 12 * uint64_t(i);
        auto platform_id = u16(t, rec);
        auto encoding_id = u16(t, rec + 2);
        auto language_id = u16(t, rec + 4);
        auto id = u16(t, rec + 6);
        auto length = u16(t, rec + 8);
        auto offset = u16(t, rec + 10);
        // The offset is the record's last field, so its presence proves the five before it. A
        // truncated list keeps the best record found so far.
        if (!offset) break;
        if (*id != name_id) continue;
        NameEncoding encoding = name_encoding(*platform_id, *encoding_id);
        if (encoding == NameEncoding::Unknown) continue;
        uint64_t start = uint64_t(*storage) + *offset;
        // Text that runs past the table rules out this record alone. A zero-length text passes and
        // can yield an empty string.
        if (start + *length > t.size()) continue;
        int rank = name_rank(*platform_id, *language_id);
        // The strict comparison keeps the first of several records with equal rank.
        if (rank < best_rank) {
            best_rank = rank;
            best = t.subspan(size_t(start), *length);
            best_encoding = encoding;
        }
    }
    if (!best) return std::nullopt;
    return best_encoding == NameEncoding::Utf16Be ? decode_utf16be(*best) : decode_mac_roman(*best);
}

std::optional<Fvar> read_fvar(Bytes data, uint32_t face_offset) {
    auto table = table_bytes(data, face_offset, tag("fvar"));
    if (!table) return std::nullopt;
    Bytes t = *table;
    auto axes_offset = u16(t, 4);
    auto axis_count = u16(t, 8);
    auto axis_size = u16(t, 10);
    auto instance_count = u16(t, 12);
    auto instance_size = u16(t, 14);
    // This is the furthest header field read, so the four others are present when it is.
    if (!instance_size) return std::nullopt;
    Fvar fvar;
    for (uint32_t i = 0; i < *axis_count; ++i) {
        uint64_t rec = *axes_offset + uint64_t(i) * *axis_size;
        // The step between axes comes from the header, so longer records work too. A record that
        // does not fit ends the list, and the axes before it are kept.
        if (rec + 20 > t.size()) break;
        fvar.axes.push_back(Axis{*u32(t, rec), fixed_16_16(*u32(t, rec + 4)), fixed_16_16(*u32(t, rec + 8)),
                                 fixed_16_16(*u32(t, rec + 12))});
    }
    // Instances follow the whole axis array as the header sizes it.
    uint64_t first = *axes_offset + uint64_t(*axis_count) * *axis_size;
    uint64_t coords_size = 4 * uint64_t(*axis_count);
    // Instances are read only when every announced axis was, so that coords always matches axes.
    // With two axes the coordinates take 8 bytes: a record needs at least 12, and from 14 on it
    // also holds the PostScript name id, at byte 12.
    if (*instance_size < coords_size + 4 || fvar.axes.size() != *axis_count) return fvar;
    bool has_ps_id = *instance_size >= coords_size + 6;
    for (uint32_t i = 0; i < *instance_count; ++i) {
        uint64_t rec = first + uint64_t(i) * *instance_size;
        if (rec + *instance_size > t.size()) break;
        NamedInstance instance;
        for (uint32_t a = 0; a < *axis_count; ++a)
            instance.coords.push_back(fixed_16_16(*u32(t, rec + 4 + 4 * uint64_t(a))));
        if (has_ps_id) instance.postscript_name_id = *u16(t, rec + 4 + coords_size);
        fvar.instances.push_back(std::move(instance));
    }
    return fvar;
}

std::vector<int16_t> normalize_coords(Bytes data, uint32_t face_offset, const Fvar& fvar,
                                      std::span<const double> user) {
    // Zero is the default position, which axes without a user value keep. Surplus user values are
    // ignored.
    std::vector<double> n(fvar.axes.size(), 0.0);
    for (size_t i = 0; i < fvar.axes.size() && i < user.size(); ++i) {
        const Axis& a = fvar.axes[i];
        // Including the default in both limits keeps the lower one from exceeding the upper, which
        // std::clamp requires, even when the file's min and max are out of order.
        double v = std::clamp(user[i], std::min(a.min, a.def), std::max(a.max, a.def));
        // On an axis 100, 400, 900 the value 250 gives -150 / 300 = -0.5 and 650 gives 250 / 500 =
        // 0.5. A value equal to the default stays 0.
        if (v < a.def && a.def > a.min)
            n[i] = (v - a.def) / (a.def - a.min);
        else if (v > a.def && a.max > a.def)
            n[i] = (v - a.def) / (a.max - a.def);
    }
    // avar: a piecewise-linear map per axis, in F2Dot14 pairs.
    if (auto avar = table_bytes(data, face_offset, tag("avar"))) {
        Bytes t = *avar;
        auto count = u16(t, 6);
        uint64_t at = 8;
        for (uint32_t i = 0; count && i < *count && i < n.size(); ++i) {
            auto pairs = u16(t, at);
            // The maps vary in length and lie end to end, so one that does not fit hides those
            // after it. This axis and the later ones keep their unmapped values.
            if (!pairs || at + 2 + 4 * uint64_t(*pairs) > t.size()) break;
            std::vector<std::pair<double, double>> map;
            for (uint32_t p = 0; p < *pairs; ++p) {
                uint64_t rec = at + 2 + 4 * uint64_t(p);
                map.emplace_back(double(int16_t(*u16(t, rec))) / 16384.0,
                                 double(int16_t(*u16(t, rec + 2))) / 16384.0);
            }
            // This must come before the test for an empty map, or the next axis would read from
            // the wrong place.
            at += 2 + 4 * uint64_t(*pairs);
            if (map.empty()) continue;
            double v = n[i];
            if (v <= map.front().first) {
                // Below the first pair, and likewise above the last, the value is shifted by that
                // end pair's difference.
                n[i] = v + map.front().second - map.front().first;
            } else if (v >= map.back().first) {
                n[i] = v + map.back().second - map.back().first;
            } else {
                // Here v lies strictly between the first and last inputs, so the last segment
                // matches at the latest.
                for (size_t k = 1; k < map.size(); ++k) {
                    auto [x0, y0] = map[k - 1];
                    auto [x1, y1] = map[k];
                    if (v > x1) continue;
                    // Between (0, 0) and (0.5, 0.75), v = 0.25 gives 0.375. Pairs with equal
                    // inputs would divide by zero, so they take the later output.
                    n[i] = x1 > x0 ? y0 + (y1 - y0) * (v - x0) / (x1 - x0) : y1;
                    break;
                }
            }
        }
    }
    std::vector<int16_t> out(n.size());
    // Halves round upwards, for negative values too: -2.5 becomes -2. The clamp holds results that
    // a map pushed beyond -1..1.
    for (size_t i = 0; i < n.size(); ++i)
        out[i] = int16_t(std::clamp(std::floor(n[i] * 16384.0 + 0.5), -16384.0, 16384.0));
    return out;
}

} // namespace zand::render::sfnt
