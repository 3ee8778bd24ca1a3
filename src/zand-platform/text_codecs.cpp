/*
 * Converts between UTF-8 and the encodings of the WHATWG Encoding Standard. Decoding and encoding
 * choose a path by the encoding's id in the same order: a table for single-byte encodings, then
 * the multi-byte codecs, then UTF-16, the replacement encoding and plain UTF-8. Decoded text goes
 * to a sink, and the result tells whether anything was replaced by U+FFFD; encoding gives nothing
 * when the text cannot be represented. The single-byte tables start mostly from ICU converters,
 * are corrected to the standard, and are built once per encoding on first use, then shared between
 * threads.
 */
#include "zand-platform/text_codecs.h"

#include "zand-platform/invariant.h"
#include "zand-platform/multi_byte/multi_byte_codecs.h"
#include "zand-platform/utf8.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace zand::platform {

namespace {

using enum WhatwgEncodingId;

// ---- single-byte encodings: a table of the 128 upper bytes

// Where a converter of the system and the standard differ on a byte.
struct BytePatch {
    // Must be 0x80 or above, since the table index is this byte minus 0x80.
    uint8_t byte;
    char32_t cp; // 0: the byte is an error
};

// The standard's upper half of ISO-8859-16 (the system's converters lack it).
constexpr std::array<char16_t, 96> ISO_8859_16_A0 = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// These bytes become errors whatever the converter gives for them.
constexpr BytePatch WINDOWS_874_PATCHES[] = {{0xDB, 0}, {0xDC, 0}, {0xDD, 0}, {0xDE, 0},
                                             {0xFC, 0}, {0xFD, 0}, {0xFE, 0}, {0xFF, 0}};
constexpr BytePatch WINDOWS_1253_PATCHES[] = {{0xAA, 0}, {0xD2, 0}, {0xFF, 0}};
constexpr BytePatch WINDOWS_1255_PATCHES[] = {{0xCA, 0x05BA}};
constexpr BytePatch KOI8_U_PATCHES[] = {{0xAE, 0x045E}, {0xBE, 0x040E}};

// The recipe from which build_single_byte_table makes the table of one encoding.
struct SingleByteSource {
    const char* converter; // the system converter the table starts from; null: built here
    // Does not own its patches; the arrays above last for the whole program, so copies of this
    // struct stay valid.
    std::span<const BytePatch> patches;
    // The standard maps the bytes 80–9F that Windows leaves undefined to the
    // C1 controls of the same number.
    bool c1_for_undefined;
};

// Nothing means that the encoding is not single-byte, and the callers go on to their next path. An
// id given a null converter needs its own branch in build_single_byte_table, because ICU takes a
// null name as a request for its default converter.
std::optional<SingleByteSource> single_byte_source(WhatwgEncodingId id) {
    switch (id) {
    case Ibm866:
        return SingleByteSource{"ibm-866_P100-1995", {}, false};
    case Iso8859_2:
        return SingleByteSource{"ISO-8859-2", {}, false};
    case Iso8859_3:
        return SingleByteSource{"ISO-8859-3", {}, false};
    case Iso8859_4:
        return SingleByteSource{"ISO-8859-4", {}, false};
    case Iso8859_5:
        return SingleByteSource{"ISO-8859-5", {}, false};
    case Iso8859_6:
        return SingleByteSource{"ISO-8859-6", {}, false};
    case Iso8859_7:
        return SingleByteSource{"ISO-8859-7", {}, false};
    case Iso8859_8:
    // Both ids have the same byte mapping and differ in the direction of the text only.
    case Iso8859_8I:
        return SingleByteSource{"ISO-8859-8", {}, false};
    case Iso8859_10:
        return SingleByteSource{"ISO-8859-10", {}, false};
    case Iso8859_13:
        return SingleByteSource{"ISO-8859-13", {}, false};
    case Iso8859_14:
        return SingleByteSource{"ISO-8859-14", {}, false};
    case Iso8859_15:
        return SingleByteSource{"ISO-8859-15", {}, false};
    case Iso8859_16:
        return SingleByteSource{nullptr, {}, false};
    case Koi8R:
        return SingleByteSource{"KOI8-R", {}, false};
    case Koi8U:
        return SingleByteSource{"KOI8-U", KOI8_U_PATCHES, false};
    case Macintosh:
        return SingleByteSource{"macintosh", {}, false};
    case Windows874:
        return SingleByteSource{"windows-874-2000", WINDOWS_874_PATCHES, true};
    case Windows1250:
        return SingleByteSource{"windows-1250", {}, true};
    case Windows1251:
        return SingleByteSource{"windows-1251", {}, true};
    case Windows1252:
        return SingleByteSource{"windows-1252", {}, true};
    case Windows1253:
        return SingleByteSource{"windows-1253", WINDOWS_1253_PATCHES, true};
    case Windows1254:
        return SingleByteSource{"windows-1254", {}, true};
    case Windows1255:
        return SingleByteSource{"windows-1255", WINDOWS_1255_PATCHES, true};
    case Windows1256:
        return SingleByteSource{"windows-1256", {}, true};
    case Windows1257:
        return SingleByteSource{"windows-1257", {}, true};
    case Windows1258:
        return SingleByteSource{"windows-1258", {}, true};
    case XMacCyrillic:
        return SingleByteSource{"x-mac-cyrillic", {}, false};
    case XUserDefined:
        return SingleByteSource{nullptr, {}, false};
    default:
        return std::nullopt;
    }
}

// Decoding indexes upper with the byte minus 0x80; encoding searches reverse. Bytes below 0x80 are
// ASCII in both directions and are not stored.
struct SingleByteTable {
    std::array<char32_t, 128> upper{};                 // bytes 80–FF; 0 for an error
    std::vector<std::pair<char32_t, uint8_t>> reverse; // sorted by code point
};

// The char of one byte through a system converter, or 0 when it has none.
char32_t convert_one_byte(UConverter* cnv, uint8_t byte) {
    UErrorCode err = U_ZERO_ERROR;
    // Clears what the previous byte left in the converter, so that each byte is converted on its
    // own.
    ucnv_reset(cnv);
    char src = char(byte);
    const char* s = &src;
    UChar out[4];
    UChar* t = out;
    ucnv_toUnicode(cnv, &t, out + 4, &s, &src + 1, nullptr, true, &err);
    // An unmapped byte shows up as a failure, because the caller has set the callback that stops
    // on errors.
    if (U_FAILURE(err) || t == out) return 0;
    char32_t cp = out[0];
    // A character above U+FFFF arrives as two UTF-16 units and is joined here.
    if (t - out == 2 && U16_IS_LEAD(out[0])) cp = U16_GET_SUPPLEMENTARY(out[0], out[1]);
    return cp;
}

// The order of the steps matters: base mapping, C1 controls, patches, and last the reverse list,
// which must see the final values.
SingleByteTable build_single_byte_table(WhatwgEncodingId id, const SingleByteSource& source) {
    SingleByteTable table;
    if (id == XUserDefined) {
        // Maps 0x80 to U+F780 and so on up to 0xFF to U+F7FF, in the private use area.
        for (size_t i = 0; i < 128; ++i)
            table.upper[i] = char32_t(0xF780 + i);
    } else if (id == Iso8859_16) {
        // Bytes 80–9F are the C1 controls. The array covers A0–FF and therefore starts at index
        // 32, which is 0xA0 - 0x80.
        for (size_t i = 0; i < 32; ++i)
            table.upper[i] = char32_t(0x80 + i);
        for (size_t i = 0; i < 96; ++i)
            table.upper[32 + i] = ISO_8859_16_A0[i];
    } else {
        UErrorCode err = U_ZERO_ERROR;
        UConverter* cnv = ucnv_open(source.converter, &err);
        ZAND_INVARIANT(U_SUCCESS(err), "a single-byte converter of the system is missing");
        // By default ICU writes a substitution character for an unmapped byte, which would enter
        // the table as if it were a real mapping.
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        for (size_t i = 0; i < 128; ++i)
            table.upper[i] = convert_one_byte(cnv, uint8_t(0x80 + i));
        ucnv_close(cnv);
    }
    // Fills only the places still empty, so the characters that Windows defines in 80–9F are kept.
    if (source.c1_for_undefined)
        for (size_t i = 0; i < 32; ++i)
            if (table.upper[i] == 0) table.upper[i] = char32_t(0x80 + i);
    // Comes after the C1 step so that a patch has the last word: a byte set to 0 here stays an
    // error.
    for (const BytePatch& patch : source.patches)
        table.upper[patch.byte - 0x80] = patch.cp;
    // Bytes that are errors are left out, so the encoder can never produce one.
    for (size_t i = 0; i < 128; ++i)
        if (table.upper[i] != 0) table.reverse.emplace_back(table.upper[i], uint8_t(0x80 + i));
    // Sorts by code point and then by byte, as the binary search in encode_single_byte needs.
    std::sort(table.reverse.begin(), table.reverse.end());
    return table;
}

const SingleByteTable& single_byte_table(WhatwgEncodingId id, const SingleByteSource& source) {
    // One flag per encoding: threads that ask for the same table wait for its first build, while
    // other tables are not held up. The tables are not changed afterwards, so the returned
    // reference can be read without a lock.
    static std::array<std::once_flag, WHATWG_ENCODING_COUNT> once;
    static std::array<std::unique_ptr<SingleByteTable>, WHATWG_ENCODING_COUNT> tables;
    std::call_once(once[size_t(id)], [&] {
        tables[size_t(id)] = std::make_unique<SingleByteTable>(build_single_byte_table(id, source));
    });
    return *tables[size_t(id)];
}

// Output blocks of the streaming decoders.
constexpr size_t DECODE_BLOCK = 65536;

bool decode_single_byte(const SingleByteTable& table, std::string_view bytes, Utf8Sink sink) {
    bool replaced = false;
    // The four extra bytes take the last character: with 65535 bytes written the block is not yet
    // flushed, and a character of up to four bytes brings it to at most 65539.
    char block[DECODE_BLOCK + 4];
    char* w = block;
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            *w++ = char(b);
        } else {
            char32_t cp = table.upper[b - 0x80];
            if (cp == 0) {
                cp = REPLACEMENT_CHAR;
                replaced = true;
            }
            w += utf8_write(w, cp);
        }
        // Checked only after a whole character, so no block handed to the sink ends inside a UTF-8
        // sequence.
        if (w - block >= ptrdiff_t(DECODE_BLOCK)) {
            sink(std::string_view(block, size_t(w - block)));
            w = block;
        }
    }
    if (w != block) sink(std::string_view(block, size_t(w - block)));
    return replaced;
}

std::optional<std::string> encode_single_byte(const SingleByteTable& table, std::string_view utf8) {
    std::string out;
    // Enough for any input, as each character takes at least one byte of UTF-8 and gives one byte
    // here.
    out.reserve(utf8.size());
    bool ok = true;
    utf8_for_each(utf8, [&](char32_t cp, size_t, size_t) {
        // The walk cannot be stopped from inside, so after the first character without a byte the
        // rest is skipped.
        if (!ok) return;
        if (cp < 0x80) {
            out.push_back(char(cp));
            return;
        }
        // Byte 0 sorts before all stored bytes, which are 0x80 or above, so this finds the first
        // entry for cp; if two bytes map to one character, the lower byte is used.
        auto it =
            std::lower_bound(table.reverse.begin(), table.reverse.end(), std::make_pair(cp, uint8_t(0)));
        if (it == table.reverse.end() || it->first != cp) {
            ok = false;
            return;
        }
        out.push_back(char(it->second));
    });
    if (!ok) return std::nullopt;
    return out;
}

// ---- multi-byte encodings: the Standard's algorithms over its indexes

// None for an encoding that is not multi-byte; else whether anything was
// replaced.
std::optional<bool> decode_multi_byte(WhatwgEncodingId id, std::string_view bytes, Utf8Sink sink) {
    switch (id) {
    // One decoder serves both ids; only the encoders differ, by their flavour.
    case Gbk:
    case Gb18030:
        return multi_byte::decode_gb18030(bytes, sink);
    case Big5:
        return multi_byte::decode_big5(bytes, sink);
    case EucJp:
        return multi_byte::decode_euc_jp(bytes, sink);
    case Iso2022Jp:
        return multi_byte::decode_iso_2022_jp(bytes, sink);
    case ShiftJis:
        return multi_byte::decode_shift_jis(bytes, sink);
    case EucKr:
        return multi_byte::decode_euc_kr(bytes, sink);
    default:
        return std::nullopt;
    }
}

// None for an encoding that is not multi-byte; else the encoder's result.
std::optional<std::optional<std::string>> encode_multi_byte(WhatwgEncodingId id, std::string_view utf8) {
    switch (id) {
    case Gbk:
        return multi_byte::encode_gb18030(utf8, multi_byte::Gb18030Flavour::Gbk);
    case Gb18030:
        return multi_byte::encode_gb18030(utf8, multi_byte::Gb18030Flavour::Gb18030);
    case Big5:
        return multi_byte::encode_big5(utf8);
    case EucJp:
        return multi_byte::encode_euc_jp(utf8);
    case Iso2022Jp:
        return multi_byte::encode_iso_2022_jp(utf8);
    case ShiftJis:
        return multi_byte::encode_shift_jis(utf8);
    case EucKr:
        return multi_byte::encode_euc_kr(utf8);
    default:
        // Leaves the outer optional empty, meaning "not multi-byte". A text that the encoder
        // refuses gives a filled outer optional with an empty inner one, so the caller can tell
        // the two apart.
        return std::nullopt;
    }
}

} // namespace

// The view given to the sink is good only during the call, since the block behind it is reused or
// freed; a sink must copy what it keeps.
bool decode_legacy_to(const WhatwgEncoding& encoding, std::string_view bytes, Utf8Sink sink) {
    if (auto source = single_byte_source(encoding.id))
        return decode_single_byte(single_byte_table(encoding.id, *source), bytes, sink);
    // Tests whether there is a result at all, not its value: a decode without replacements holds
    // false and must still return here.
    if (std::optional<bool> replaced = decode_multi_byte(encoding.id, bytes, sink)) return *replaced;
    DecodedText whole;
    switch (encoding.id) {
    case Utf16Be:
        whole = decode_utf16(bytes, ByteOrder::BigEndian);
        break;
    case Utf16Le:
        whole = decode_utf16(bytes, ByteOrder::LittleEndian);
        break;
    case Replacement:
        // The standard's replacement decoder: one U+FFFD for any input.
        if (!bytes.empty()) whole = {utf8_encode(REPLACEMENT_CHAR), true};
        break;
    // Any other id is read as UTF-8, with invalid sequences replaced.
    default:
        whole = {utf8_lossy(bytes), !utf8_is_valid(bytes)};
        break;
    }
    // These paths build the whole text first and pass it on in one piece; empty text does not
    // reach the sink.
    if (!whole.text.empty()) sink(whole.text);
    return whole.replaced;
}

DecodedText decode_legacy(const WhatwgEncoding& encoding, std::string_view bytes) {
    DecodedText out;
    // A guess at the size, such as 1564 for 1000 bytes; longer output only makes the string grow
    // again.
    out.text.reserve(bytes.size() + bytes.size() / 2 + 64);
    out.replaced = decode_legacy_to(encoding, bytes, [&](std::string_view block) { out.text += block; });
    return out;
}

// Decodes everything and throws the text away, so it costs about as much as a real decode. A
// U+FFFD that is properly encoded in UTF-16 input does not count as a replacement, because only
// errors set the flag.
bool legacy_decodes_cleanly(const WhatwgEncoding& encoding, std::string_view bytes) {
    return !decode_legacy_to(encoding, bytes, [](std::string_view) {});
}

std::optional<std::string> encode_legacy(const WhatwgEncoding& encoding, std::string_view utf8) {
    if (auto source = single_byte_source(encoding.id))
        return encode_single_byte(single_byte_table(encoding.id, *source), utf8);
    // An empty inner result is returned as a failure and does not fall through to the switch,
    // whose default would hand back the text as UTF-8.
    if (auto encoded = encode_multi_byte(encoding.id, utf8)) return std::move(*encoded);
    switch (encoding.id) {
    case Utf16Be:
        return encode_utf16(utf8, ByteOrder::BigEndian);
    case Utf16Le:
        return encode_utf16(utf8, ByteOrder::LittleEndian);
    // The standard has no encoder for this encoding.
    case Replacement:
        return std::nullopt;
    default:
        return std::string(utf8);
    }
}

// A byte order mark gets no special treatment: it is decoded as U+FEFF like any other character,
// and the order comes from the caller alone.
DecodedText decode_utf16(std::string_view bytes, ByteOrder order) {
    DecodedText out;
    out.text.reserve(bytes.size());
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Counts whole units only; an odd last byte is dealt with after the loop.
    size_t n = bytes.size() / 2;
    auto unit = [&](size_t i) -> char32_t {
        return order == ByteOrder::LittleEndian ? char32_t(p[2 * i] | (p[2 * i + 1] << 8))
                                                : char32_t((p[2 * i] << 8) | p[2 * i + 1]);
    };
    for (size_t i = 0; i < n; ++i) {
        char32_t u = unit(i);
        if (u < 0x80) {
            out.text.push_back(char(u));
        } else if (U16_IS_LEAD(u) && i + 1 < n && U16_IS_TRAIL(unit(i + 1))) {
            // For example, the units D83D DE00 give U+1F600.
            utf8_append(out.text, U16_GET_SUPPLEMENTARY(u, unit(i + 1)));
            // Skips the trail unit just used, which would otherwise be read again as a lone
            // surrogate.
            ++i;
        } else if (U16_IS_SURROGATE(u)) {
            // Uses up one unit only, so the unit after a lone surrogate is still decoded on its
            // own.
            utf8_append(out.text, REPLACEMENT_CHAR);
            out.replaced = true;
        } else {
            utf8_append(out.text, u);
        }
    }
    // Half a unit at the end becomes one U+FFFD, so input of a single byte gives just that.
    if (bytes.size() % 2 != 0) {
        utf8_append(out.text, REPLACEMENT_CHAR);
        out.replaced = true;
    }
    return out;
}

std::string encode_utf16(std::string_view utf8, ByteOrder order) {
    std::string out;
    // An upper bound: ASCII doubles from one byte to two, while longer sequences grow less or not
    // at all. No byte order mark is written.
    out.reserve(utf8.size() * 2);
    auto put = [&](char32_t u) {
        if (order == ByteOrder::LittleEndian) {
            out.push_back(char(u & 0xFF));
            out.push_back(char(u >> 8));
        } else {
            out.push_back(char(u >> 8));
            out.push_back(char(u & 0xFF));
        }
    };
    utf8_for_each(utf8, [&](char32_t cp, size_t, size_t) {
        // Characters above U+FFFF need two units: U+1F600 becomes D83D DE00, which is 3D D8 00 DE
        // in little-endian order.
        if (cp > 0xFFFF) {
            put(U16_LEAD(cp));
            put(U16_TRAIL(cp));
        } else {
            put(cp);
        }
    });
    return out;
}

} // namespace zand::platform
