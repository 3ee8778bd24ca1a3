#pragma once
// The decoders and encoders of the WHATWG Encoding Standard's multi-byte
// encodings, written as its algorithms over its indexes. A decoder takes the
// whole input (an error that gives back an ASCII byte reads it again) and
// says whether any error became U+FFFD; an encoder gives none when some char
// has no encoding there.

#include "zand-platform/text_codecs.h"

#include <optional>
#include <string>
#include <string_view>

namespace zand::platform::multi_byte {

enum class Gb18030Flavour : uint8_t { Gb18030, Gbk };

bool decode_big5(std::string_view bytes, Utf8Sink sink);
std::optional<std::string> encode_big5(std::string_view utf8);

// GBK decodes as gb18030; it encodes U+20AC as 80 and has no four-byte forms.
bool decode_gb18030(std::string_view bytes, Utf8Sink sink);
std::optional<std::string> encode_gb18030(std::string_view utf8, Gb18030Flavour flavour);

bool decode_euc_jp(std::string_view bytes, Utf8Sink sink);
std::optional<std::string> encode_euc_jp(std::string_view utf8);

bool decode_iso_2022_jp(std::string_view bytes, Utf8Sink sink);
std::optional<std::string> encode_iso_2022_jp(std::string_view utf8);

bool decode_shift_jis(std::string_view bytes, Utf8Sink sink);
std::optional<std::string> encode_shift_jis(std::string_view utf8);

bool decode_euc_kr(std::string_view bytes, Utf8Sink sink);
std::optional<std::string> encode_euc_kr(std::string_view utf8);

} // namespace zand::platform::multi_byte
