#pragma once
// The statistical detector of legacy encodings (uchardet), and what its
// answers mean in the WHATWG set.
//
// Threads: any thread; each call uses a detector of its own.

#include "zand-platform/text_codecs.h"

#include <span>
#include <string>
#include <string_view>

namespace zand::platform {

// The detector's name for the encoding of `sample`, fed as the whole input
// ("SHIFT_JIS", "UHC", "WINDOWS-1252"); empty when it has no answer.
std::string detect_charset_name(std::string_view sample);

// The WHATWG encoding a name of the detector stands for, compared without
// ASCII case; none for the Unicode forms (which the byte-order and UTF-8
// rules decide before the detector is asked), for encodings the standard
// leaves out (EUC-TW, VISCII, IBM852, IBM855, MAC-CENTRALEUROPE) and for the
// ones it maps to its replacement encoding (ISO-2022-CN, ISO-2022-KR,
// HZ-GB-2312).
const WhatwgEncoding* whatwg_encoding_for_detector_name(std::string_view name);

// Every name the detector can give with its encoding (none: nullptr), for tests.
struct DetectorName {
    std::string_view name;
    const WhatwgEncoding* encoding;
};
std::span<const DetectorName> detector_names();

} // namespace zand::platform
