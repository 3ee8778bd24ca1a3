#pragma once
// How a document was read and is written back. The tags are fixed numbers
// (backups and the read-only rule use them): a document decoded with
// replacement chars (Lossy) or read as binary text (Binary) is read-only.

#include <cstdint>
#include <string>
#include <string_view>

namespace zand::editor {

enum class TextEncodingTag : uint8_t {
    Utf8 = 0,
    Utf8Bom = 1,
    Utf16Le = 2,
    Utf16Be = 3,
    Legacy = 4, // an encoding of the WHATWG set other than UTF-8 and UTF-16
    Lossy = 5,  // UTF-8 decoded with replacement chars
    Binary = 6, // binary content shown as lossy UTF-8
};

struct TextEncoding {
    TextEncodingTag tag = TextEncodingTag::Utf8;
    // Legacy only: the encoding's canonical WHATWG name ("Shift_JIS",
    // "windows-1252"); empty for every other tag.
    std::string legacy_name;

    static TextEncoding utf8() { return {}; }
    static TextEncoding of(TextEncodingTag tag) { return {tag, {}}; }
    static TextEncoding legacy(std::string_view canonical_name) {
        return {TextEncodingTag::Legacy, std::string(canonical_name)};
    }

    // Edits are refused while the document holds text decoded this way.
    bool makes_read_only() const { return tag >= TextEncodingTag::Lossy; }

    bool operator==(const TextEncoding&) const = default;
};

} // namespace zand::editor
