#pragma once
// The encodings of the WHATWG Encoding Standard: their canonical names, the
// table of their labels, and decoders and encoders that give the standard's
// results. Single-byte encodings decode through a 256-entry table built once
// from the system's converters (ICU) and corrected where the standard
// differs; multi-byte ones are the standard's own algorithms over its
// indexes (multi_byte/), since no converter of the system matches them.
//
// Threads: everything here may run on any thread; the tables are built once,
// under a run-once guard.

#include "zand-platform/function_ref.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::platform {

enum class WhatwgEncodingId : uint8_t {
    Utf8,
    Ibm866,
    Iso8859_2,
    Iso8859_3,
    Iso8859_4,
    Iso8859_5,
    Iso8859_6,
    Iso8859_7,
    Iso8859_8,
    Iso8859_8I,
    Iso8859_10,
    Iso8859_13,
    Iso8859_14,
    Iso8859_15,
    Iso8859_16,
    Koi8R,
    Koi8U,
    Macintosh,
    Windows874,
    Windows1250,
    Windows1251,
    Windows1252,
    Windows1253,
    Windows1254,
    Windows1255,
    Windows1256,
    Windows1257,
    Windows1258,
    XMacCyrillic,
    Gbk,
    Gb18030,
    Big5,
    EucJp,
    Iso2022Jp,
    ShiftJis,
    EucKr,
    Replacement,
    Utf16Be,
    Utf16Le,
    XUserDefined,
};
inline constexpr size_t WHATWG_ENCODING_COUNT = size_t(WhatwgEncodingId::XUserDefined) + 1;

struct WhatwgEncoding {
    WhatwgEncodingId id;
    std::string_view name; // canonical, as the standard writes it ("Shift_JIS", "windows-1252")
};

// Every encoding, in the standard's order (the order of WhatwgEncodingId).
std::span<const WhatwgEncoding> whatwg_encodings();
const WhatwgEncoding& whatwg_encoding(WhatwgEncodingId id);
// The encoding a label names: ASCII white space around it ignored, ASCII
// letters compared without case; none for an unknown label.
const WhatwgEncoding* whatwg_encoding_for_label(std::string_view label);
// Every label of the standard with its encoding, for tests.
struct WhatwgLabel {
    std::string_view label;
    WhatwgEncodingId id;
};
std::span<const WhatwgLabel> whatwg_labels();

struct DecodedText {
    std::string text;      // UTF-8
    bool replaced = false; // some sequence was malformed and became U+FFFD
};

enum class ByteOrder : uint8_t { LittleEndian, BigEndian };

// Bytes in an encoding to UTF-8; every malformed sequence becomes U+FFFD.
DecodedText decode_legacy(const WhatwgEncoding& encoding, std::string_view bytes);
// The same in blocks of at most 64 KiB, each handed to `sink` as it is made
// (no copy of the whole text); whether anything was replaced.
using Utf8Sink = FunctionRef<void(std::string_view)>;
bool decode_legacy_to(const WhatwgEncoding& encoding, std::string_view bytes, Utf8Sink sink);
// Whether the bytes have no malformed sequence in the encoding (nothing is kept).
bool legacy_decodes_cleanly(const WhatwgEncoding& encoding, std::string_view bytes);
// UTF-8 text in a legacy encoding; none when some char has no encoding there.
std::optional<std::string> encode_legacy(const WhatwgEncoding& encoding, std::string_view utf8);

// UTF-16 code units (no byte-order mark looked for); an unpaired surrogate
// and an odd last byte become U+FFFD.
DecodedText decode_utf16(std::string_view bytes, ByteOrder order);
// Valid UTF-8 as UTF-16 code units, surrogate pairs above U+FFFF.
std::string encode_utf16(std::string_view utf8, ByteOrder order);

} // namespace zand::platform
