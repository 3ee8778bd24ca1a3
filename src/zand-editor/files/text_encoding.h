#pragma once
// How a document was read and is written back, the encodings the editor
// offers, and reading bytes whose encoding is not known: byte-order marks,
// then a mostly-UTF-8 rule, then the statistical detector steered by a hint
// taken once from the locale.
//
// The tags are fixed numbers (backups and the read-only rule use them): a
// document decoded with replacement chars (Lossy) or read as binary text
// (Binary) is read-only.
//
// Threads: decode_with_encoding and detect_and_decode run on any thread; the
// hint is written once (run-once) and only read afterwards.

#include "zand-platform/function_ref.h"
#include "zand-platform/text_codecs.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::editor {

using platform::WhatwgEncoding;
using platform::WhatwgEncodingId;

enum class TextEncodingTag : uint8_t {
    Utf8 = 0,
    Utf8Bom = 1,
    Utf16Le = 2,
    Utf16Be = 3,
    Legacy = 4, // an encoding of the WHATWG set other than UTF-8 and UTF-16
    Lossy = 5,  // decoded with replacement chars
    Binary = 6, // binary content shown as lossy UTF-8
};

struct TextEncoding {
    TextEncodingTag tag = TextEncodingTag::Utf8;
    // Legacy only: the encoding; null for every other tag.
    const WhatwgEncoding* legacy = nullptr;

    static TextEncoding utf8() { return {}; }
    static TextEncoding of(TextEncodingTag tag) { return {tag, nullptr}; }
    static TextEncoding legacy_of(const WhatwgEncoding& encoding) {
        return {TextEncodingTag::Legacy, &encoding};
    }
    static TextEncoding legacy_of(WhatwgEncodingId id) { return legacy_of(platform::whatwg_encoding(id)); }

    // Edits are refused while the document holds text decoded this way.
    bool makes_read_only() const { return tag >= TextEncodingTag::Lossy; }

    // The text shown in the status bar, notices and save messages: "UTF-8",
    // "UTF-8 BOM", "UTF-16 LE", "UTF-16 BE", a legacy row's short name
    // ("GB18030", "Shift JIS"; the WHATWG name for an encoding without a
    // row), or the Lossy and Binary messages.
    std::string label() const;

    // As backups store an encoding: "UTF-8", "UTF-8 BOM", "UTF-16LE",
    // "UTF-16BE" exactly, or a WHATWG label that is its encoding's canonical
    // name ("windows-1252", "Shift_JIS"; not "latin1" or "shift_jis").
    static std::optional<TextEncoding> from_label(std::string_view text);

    bool operator==(const TextEncoding&) const = default;
};

// One row of the encoding menu.
struct EncodingRow {
    TextEncodingTag tag;
    WhatwgEncodingId encoding;
    // A fixed text, or the id of the catalogue message that names the row.
    std::string_view text;
    bool is_message;

    TextEncoding text_encoding() const {
        return tag == TextEncodingTag::Legacy ? TextEncoding::legacy_of(encoding) : TextEncoding::of(tag);
    }
};
// The rows in menu order.
std::span<const EncodingRow> encoding_rows();
// A row's menu text in the current language.
std::string_view encoding_row_text(size_t row);

struct DecodedBytes {
    std::string text;
    bool replaced = false; // some sequence was malformed and became U+FFFD
};

// Bytes read with a known encoding. Utf8Bom, Utf16Le and Utf16Be drop their
// own byte-order mark when present; Utf8, Lossy and Binary decode UTF-8.
DecodedBytes decode_with_encoding(std::string_view bytes, const TextEncoding& encoding);

struct DetectedText {
    TextEncoding encoding;
    std::string text;
};
// Bytes whose encoding is not known (see text_encoding.cpp for the order of
// the rules).
DetectedText detect_and_decode(std::string_view bytes);
// The same with the text handed to `sink` in blocks as it is decoded.
TextEncoding detect_and_decode_to(std::string_view bytes, platform::Utf8Sink sink);

// At least 2 bytes, beginning FF FE or FE FF.
bool has_utf16_bom(std::string_view bytes);

// Bytes of a file that the detector sees at most.
inline constexpr size_t DETECTOR_SAMPLE_BYTES = 65536;

// Stores the two-letter region (a top-level domain: "tw", "cn", "jp") the
// detector is steered by; only the first call of the process counts.
void set_encoding_hint_from_locale(std::string_view hint);
// The stored hint, or empty.
std::string_view encoding_hint();

// The region of the user's locale: the first of LC_ALL, LC_CTYPE and LANG
// that is set, valid UTF-8 and not empty, cut at its first "." or "@" and
// split at "_" and "-"; the first later part of two ASCII letters, lower
// case; else "zh" gives "tw" (with a second part "hant") or "cn", "ja" "jp",
// "ko" "kr"; else none.
std::optional<std::string> derive_locale_region(platform::FunctionRef<const char*(const char*)> get_env);
// The same over the process's environment.
std::optional<std::string> derive_locale_region();

} // namespace zand::editor
