/*
 * Guesses the legacy encoding of a text with uchardet and translates the answer into a WHATWG
 * encoding. detect_charset_name yields only a name, and whatwg_encoding_for_detector_name looks
 * such a name up in the table behind detector_names, so a caller chains the two. That table is the
 * one piece of state kept between calls and does not change once built, while each detection makes
 * and frees a detector.
 */
#include "zand-platform/charset_detector.h"

#include "zand-platform/ascii.h"

#include <uchardet/uchardet.h>

#include <vector>

namespace zand::platform {

namespace {

using enum WhatwgEncodingId;

const WhatwgEncoding* to(WhatwgEncodingId id) {
    return &whatwg_encoding(id);
}

} // namespace

// Every name uchardet 0.0.7 answers with.
std::span<const DetectorName> detector_names() {
    // Built on the first call and kept until the program ends, so the returned span stays valid.
    // Threads that arrive during the first call wait for the initialization to finish.
    static const std::vector<DetectorName> table = {
        {"ASCII", to(Windows1252)},
        {"UTF-8", nullptr},
        {"UTF-16", nullptr},
        {"UTF-16LE", nullptr},
        {"UTF-16BE", nullptr},
        {"UTF-32", nullptr},
        {"UTF-32LE", nullptr},
        {"UTF-32BE", nullptr},
        {"BIG5", to(Big5)},
        {"EUC-JP", to(EucJp)},
        {"EUC-KR", to(EucKr)},
        // Windows' code page 949, which the standard's EUC-KR is.
        {"UHC", to(EucKr)},
        {"EUC-TW", nullptr},
        {"GB18030", to(Gb18030)},
        {"GBK", to(Gb18030)},
        {"GB2312", to(Gb18030)},
        {"HZ-GB-2312", nullptr},
        {"ISO-2022-CN", nullptr},
        {"ISO-2022-JP", to(Iso2022Jp)},
        {"ISO-2022-KR", nullptr},
        {"SHIFT_JIS", to(ShiftJis)},
        {"IBM852", nullptr},
        {"IBM855", nullptr},
        {"IBM866", to(Ibm866)},
        {"ISO-8859-1", to(Windows1252)},
        {"ISO-8859-2", to(Iso8859_2)},
        {"ISO-8859-3", to(Iso8859_3)},
        {"ISO-8859-4", to(Iso8859_4)},
        {"ISO-8859-5", to(Iso8859_5)},
        {"ISO-8859-6", to(Iso8859_6)},
        {"ISO-8859-7", to(Iso8859_7)},
        {"ISO-8859-8", to(Iso8859_8)},
        {"ISO-8859-9", to(Windows1254)},
        {"ISO-8859-10", to(Iso8859_10)},
        {"ISO-8859-11", to(Windows874)},
        {"ISO-8859-13", to(Iso8859_13)},
        {"ISO-8859-15", to(Iso8859_15)},
        {"ISO-8859-16", to(Iso8859_16)},
        {"KOI8-R", to(Koi8R)},
        {"MAC-CENTRALEUROPE", nullptr},
        {"MAC-CYRILLIC", to(XMacCyrillic)},
        {"TIS-620", to(Windows874)},
        {"VISCII", nullptr},
        {"WINDOWS-1250", to(Windows1250)},
        {"WINDOWS-1251", to(Windows1251)},
        {"WINDOWS-1252", to(Windows1252)},
        {"WINDOWS-1253", to(Windows1253)},
        {"WINDOWS-1254", to(Windows1254)},
        {"WINDOWS-1255", to(Windows1255)},
        {"WINDOWS-1256", to(Windows1256)},
        {"WINDOWS-1257", to(Windows1257)},
        {"WINDOWS-1258", to(Windows1258)},
    };
    return table;
}

const WhatwgEncoding* whatwg_encoding_for_detector_name(std::string_view name) {
    // Two cases give nullptr: a listed name without an encoding, such as "UTF-8", and a name the
    // table lacks. "uhc" matches the entry "UHC" and yields EUC-KR.
    for (const DetectorName& entry : detector_names())
        if (equals_ignoring_ascii_case(entry.name, name)) return entry.encoding;
    return nullptr;
}

std::string detect_charset_name(std::string_view sample) {
    uchardet_t detector = uchardet_new();
    if (!detector) return {};
    std::string name;
    // A nonzero result means failure and leaves the name empty. uchardet_data_end has to come
    // before the name is asked for, because it closes the input and settles the answer.
    if (uchardet_handle_data(detector, sample.data(), sample.size()) == 0) {
        uchardet_data_end(detector);
        // The string belongs to the detector, so it is copied before uchardet_delete.
        if (const char* answer = uchardet_get_charset(detector)) name = answer;
    }
    uchardet_delete(detector);
    return name;
}

} // namespace zand::platform
