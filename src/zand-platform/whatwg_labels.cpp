// The label table of the WHATWG Encoding Standard, written out here.

#include "zand-platform/ascii.h"
#include "zand-platform/text_codecs.h"

#include <array>

namespace zand::platform {

namespace {

using enum WhatwgEncodingId;

// Keeps two compile-time tables, one of encodings and one of labels, and answers lookups in them.
// A label row carries an encoding id, and that id cast to a number is the position in the encoding
// table, so a label search ends in a plain index and not in a second search. Static assertions
// check the size and order of the first table and the letter case of the second during
// compilation, and the lookup functions rely on those facts without testing them at run time. Both
// tables are constant and live as long as the program, so the spans, references and pointers
// handed out into them do not expire.
constexpr std::array ENCODINGS = {
    WhatwgEncoding{Utf8, "UTF-8"},
    WhatwgEncoding{Ibm866, "IBM866"},
    WhatwgEncoding{Iso8859_2, "ISO-8859-2"},
    WhatwgEncoding{Iso8859_3, "ISO-8859-3"},
    WhatwgEncoding{Iso8859_4, "ISO-8859-4"},
    WhatwgEncoding{Iso8859_5, "ISO-8859-5"},
    WhatwgEncoding{Iso8859_6, "ISO-8859-6"},
    WhatwgEncoding{Iso8859_7, "ISO-8859-7"},
    WhatwgEncoding{Iso8859_8, "ISO-8859-8"},
    WhatwgEncoding{Iso8859_8I, "ISO-8859-8-I"},
    WhatwgEncoding{Iso8859_10, "ISO-8859-10"},
    WhatwgEncoding{Iso8859_13, "ISO-8859-13"},
    WhatwgEncoding{Iso8859_14, "ISO-8859-14"},
    WhatwgEncoding{Iso8859_15, "ISO-8859-15"},
    WhatwgEncoding{Iso8859_16, "ISO-8859-16"},
    WhatwgEncoding{Koi8R, "KOI8-R"},
    WhatwgEncoding{Koi8U, "KOI8-U"},
    WhatwgEncoding{Macintosh, "macintosh"},
    WhatwgEncoding{Windows874, "windows-874"},
    WhatwgEncoding{Windows1250, "windows-1250"},
    WhatwgEncoding{Windows1251, "windows-1251"},
    WhatwgEncoding{Windows1252, "windows-1252"},
    WhatwgEncoding{Windows1253, "windows-1253"},
    WhatwgEncoding{Windows1254, "windows-1254"},
    WhatwgEncoding{Windows1255, "windows-1255"},
    WhatwgEncoding{Windows1256, "windows-1256"},
    WhatwgEncoding{Windows1257, "windows-1257"},
    WhatwgEncoding{Windows1258, "windows-1258"},
    WhatwgEncoding{XMacCyrillic, "x-mac-cyrillic"},
    WhatwgEncoding{Gbk, "GBK"},
    WhatwgEncoding{Gb18030, "gb18030"},
    WhatwgEncoding{Big5, "Big5"},
    WhatwgEncoding{EucJp, "EUC-JP"},
    WhatwgEncoding{Iso2022Jp, "ISO-2022-JP"},
    WhatwgEncoding{ShiftJis, "Shift_JIS"},
    WhatwgEncoding{EucKr, "EUC-KR"},
    WhatwgEncoding{Replacement, "replacement"},
    WhatwgEncoding{Utf16Be, "UTF-16BE"},
    WhatwgEncoding{Utf16Le, "UTF-16LE"},
    WhatwgEncoding{XUserDefined, "x-user-defined"},
};
// The array takes its length from its rows, so a forgotten row would not be noticed by itself. The
// order check below cannot find a missing last row either: with the table one short, the rows that
// remain still match their positions, and a lookup of the last id would read past the end.
static_assert(ENCODINGS.size() == WHATWG_ENCODING_COUNT);

// Compares the position of each row with the number behind its id: Utf8 must be 0, Ibm866 1,
// Iso8859_2 2 and so on. This ties the table to the enum, whose values have to run from 0 without
// gaps in the same order as the rows. A swapped, repeated or misplaced row makes the result false.
constexpr bool encodings_in_id_order() {
    // The cast to size_t is the same one the lookups use to form their index, so this tests
    // exactly the position they will read.
    for (size_t i = 0; i < ENCODINGS.size(); ++i)
        if (size_t(ENCODINGS[i].id) != i) return false;
    // An empty or shortened table can get here too, which is why the row count is asserted
    // separately.
    return true;
}
// Without this, reordering rows would still compile and lookups would quietly return the wrong
// encoding. If the first two rows changed places, the id Utf8 would yield the name "IBM866". A new
// encoding therefore needs its row at the place its enum value gives it.
static_assert(encodings_in_id_order());

// Lower case, as the standard lists them.
constexpr std::array LABELS = {
    WhatwgLabel{"unicode-1-1-utf-8", Utf8}, WhatwgLabel{"unicode11utf8", Utf8}, WhatwgLabel{"unicode20utf8", Utf8},
    WhatwgLabel{"utf-8", Utf8}, WhatwgLabel{"utf8", Utf8}, WhatwgLabel{"x-unicode20utf8", Utf8},
    WhatwgLabel{"866", Ibm866}, WhatwgLabel{"cp866", Ibm866}, WhatwgLabel{"csibm866", Ibm866},
    WhatwgLabel{"ibm866", Ibm866},
    WhatwgLabel{"csisolatin2", Iso8859_2}, WhatwgLabel{"iso-8859-2", Iso8859_2}, WhatwgLabel{"iso-ir-101", Iso8859_2},
    WhatwgLabel{"iso8859-2", Iso8859_2}, WhatwgLabel{"iso88592", Iso8859_2}, WhatwgLabel{"iso_8859-2", Iso8859_2},
    WhatwgLabel{"iso_8859-2:1987", Iso8859_2}, WhatwgLabel{"l2", Iso8859_2}, WhatwgLabel{"latin2", Iso8859_2},
    WhatwgLabel{"csisolatin3", Iso8859_3}, WhatwgLabel{"iso-8859-3", Iso8859_3}, WhatwgLabel{"iso-ir-109", Iso8859_3},
    WhatwgLabel{"iso8859-3", Iso8859_3}, WhatwgLabel{"iso88593", Iso8859_3}, WhatwgLabel{"iso_8859-3", Iso8859_3},
    WhatwgLabel{"iso_8859-3:1988", Iso8859_3}, WhatwgLabel{"l3", Iso8859_3}, WhatwgLabel{"latin3", Iso8859_3},
    WhatwgLabel{"csisolatin4", Iso8859_4}, WhatwgLabel{"iso-8859-4", Iso8859_4}, WhatwgLabel{"iso-ir-110", Iso8859_4},
    WhatwgLabel{"iso8859-4", Iso8859_4}, WhatwgLabel{"iso88594", Iso8859_4}, WhatwgLabel{"iso_8859-4", Iso8859_4},
    WhatwgLabel{"iso_8859-4:1988", Iso8859_4}, WhatwgLabel{"l4", Iso8859_4}, WhatwgLabel{"latin4", Iso8859_4},
    WhatwgLabel{"csisolatincyrillic", Iso8859_5}, WhatwgLabel{"cyrillic", Iso8859_5},
    WhatwgLabel{"iso-8859-5", Iso8859_5}, WhatwgLabel{"iso-ir-144", Iso8859_5}, WhatwgLabel{"iso8859-5", Iso8859_5},
    WhatwgLabel{"iso88595", Iso8859_5}, WhatwgLabel{"iso_8859-5", Iso8859_5},
    WhatwgLabel{"iso_8859-5:1988", Iso8859_5},
    WhatwgLabel{"arabic", Iso8859_6}, WhatwgLabel{"asmo-708", Iso8859_6}, WhatwgLabel{"csiso88596e", Iso8859_6},
    WhatwgLabel{"csiso88596i", Iso8859_6}, WhatwgLabel{"csisolatinarabic", Iso8859_6},
    WhatwgLabel{"ecma-114", Iso8859_6}, WhatwgLabel{"iso-8859-6", Iso8859_6}, WhatwgLabel{"iso-8859-6-e", Iso8859_6},
    WhatwgLabel{"iso-8859-6-i", Iso8859_6}, WhatwgLabel{"iso-ir-127", Iso8859_6}, WhatwgLabel{"iso8859-6", Iso8859_6},
    WhatwgLabel{"iso88596", Iso8859_6}, WhatwgLabel{"iso_8859-6", Iso8859_6},
    WhatwgLabel{"iso_8859-6:1987", Iso8859_6},
    WhatwgLabel{"csisolatingreek", Iso8859_7}, WhatwgLabel{"ecma-118", Iso8859_7}, WhatwgLabel{"elot_928", Iso8859_7},
    WhatwgLabel{"greek", Iso8859_7}, WhatwgLabel{"greek8", Iso8859_7}, WhatwgLabel{"iso-8859-7", Iso8859_7},
    WhatwgLabel{"iso-ir-126", Iso8859_7}, WhatwgLabel{"iso8859-7", Iso8859_7}, WhatwgLabel{"iso88597", Iso8859_7},
    WhatwgLabel{"iso_8859-7", Iso8859_7}, WhatwgLabel{"iso_8859-7:1987", Iso8859_7},
    WhatwgLabel{"sun_eu_greek", Iso8859_7},
    WhatwgLabel{"csiso88598e", Iso8859_8}, WhatwgLabel{"csisolatinhebrew", Iso8859_8}, WhatwgLabel{"hebrew", Iso8859_8},
    WhatwgLabel{"iso-8859-8", Iso8859_8}, WhatwgLabel{"iso-8859-8-e", Iso8859_8}, WhatwgLabel{"iso-ir-138", Iso8859_8},
    WhatwgLabel{"iso8859-8", Iso8859_8}, WhatwgLabel{"iso88598", Iso8859_8}, WhatwgLabel{"iso_8859-8", Iso8859_8},
    WhatwgLabel{"iso_8859-8:1988", Iso8859_8}, WhatwgLabel{"visual", Iso8859_8},
    WhatwgLabel{"csiso88598i", Iso8859_8I}, WhatwgLabel{"iso-8859-8-i", Iso8859_8I}, WhatwgLabel{"logical", Iso8859_8I},
    WhatwgLabel{"csisolatin6", Iso8859_10}, WhatwgLabel{"iso-8859-10", Iso8859_10},
    WhatwgLabel{"iso-ir-157", Iso8859_10}, WhatwgLabel{"iso8859-10", Iso8859_10}, WhatwgLabel{"iso885910", Iso8859_10},
    WhatwgLabel{"l6", Iso8859_10}, WhatwgLabel{"latin6", Iso8859_10},
    WhatwgLabel{"iso-8859-13", Iso8859_13}, WhatwgLabel{"iso8859-13", Iso8859_13}, WhatwgLabel{"iso885913", Iso8859_13},
    WhatwgLabel{"iso-8859-14", Iso8859_14}, WhatwgLabel{"iso8859-14", Iso8859_14}, WhatwgLabel{"iso885914", Iso8859_14},
    WhatwgLabel{"csisolatin9", Iso8859_15}, WhatwgLabel{"iso-8859-15", Iso8859_15}, WhatwgLabel{"iso8859-15", Iso8859_15},
    WhatwgLabel{"iso885915", Iso8859_15}, WhatwgLabel{"iso_8859-15", Iso8859_15}, WhatwgLabel{"l9", Iso8859_15},
    WhatwgLabel{"iso-8859-16", Iso8859_16},
    WhatwgLabel{"cskoi8r", Koi8R}, WhatwgLabel{"koi", Koi8R}, WhatwgLabel{"koi8", Koi8R}, WhatwgLabel{"koi8-r", Koi8R},
    WhatwgLabel{"koi8_r", Koi8R},
    WhatwgLabel{"koi8-ru", Koi8U}, WhatwgLabel{"koi8-u", Koi8U},
    WhatwgLabel{"csmacintosh", Macintosh}, WhatwgLabel{"mac", Macintosh}, WhatwgLabel{"macintosh", Macintosh},
    WhatwgLabel{"x-mac-roman", Macintosh},
    WhatwgLabel{"dos-874", Windows874}, WhatwgLabel{"iso-8859-11", Windows874}, WhatwgLabel{"iso8859-11", Windows874},
    WhatwgLabel{"iso885911", Windows874}, WhatwgLabel{"tis-620", Windows874}, WhatwgLabel{"windows-874", Windows874},
    WhatwgLabel{"cp1250", Windows1250}, WhatwgLabel{"windows-1250", Windows1250}, WhatwgLabel{"x-cp1250", Windows1250},
    WhatwgLabel{"cp1251", Windows1251}, WhatwgLabel{"windows-1251", Windows1251}, WhatwgLabel{"x-cp1251", Windows1251},
    WhatwgLabel{"ansi_x3.4-1968", Windows1252}, WhatwgLabel{"ascii", Windows1252}, WhatwgLabel{"cp1252", Windows1252},
    WhatwgLabel{"cp819", Windows1252}, WhatwgLabel{"csisolatin1", Windows1252}, WhatwgLabel{"ibm819", Windows1252},
    WhatwgLabel{"iso-8859-1", Windows1252}, WhatwgLabel{"iso-ir-100", Windows1252},
    WhatwgLabel{"iso8859-1", Windows1252}, WhatwgLabel{"iso88591", Windows1252}, WhatwgLabel{"iso_8859-1", Windows1252},
    WhatwgLabel{"iso_8859-1:1987", Windows1252}, WhatwgLabel{"l1", Windows1252}, WhatwgLabel{"latin1", Windows1252},
    WhatwgLabel{"us-ascii", Windows1252}, WhatwgLabel{"windows-1252", Windows1252},
    WhatwgLabel{"x-cp1252", Windows1252},
    WhatwgLabel{"cp1253", Windows1253}, WhatwgLabel{"windows-1253", Windows1253}, WhatwgLabel{"x-cp1253", Windows1253},
    WhatwgLabel{"cp1254", Windows1254}, WhatwgLabel{"csisolatin5", Windows1254}, WhatwgLabel{"iso-8859-9", Windows1254},
    WhatwgLabel{"iso-ir-148", Windows1254}, WhatwgLabel{"iso8859-9", Windows1254}, WhatwgLabel{"iso88599", Windows1254},
    WhatwgLabel{"iso_8859-9", Windows1254}, WhatwgLabel{"iso_8859-9:1989", Windows1254}, WhatwgLabel{"l5", Windows1254},
    WhatwgLabel{"latin5", Windows1254}, WhatwgLabel{"windows-1254", Windows1254},
    WhatwgLabel{"x-cp1254", Windows1254},
    WhatwgLabel{"cp1255", Windows1255}, WhatwgLabel{"windows-1255", Windows1255}, WhatwgLabel{"x-cp1255", Windows1255},
    WhatwgLabel{"cp1256", Windows1256}, WhatwgLabel{"windows-1256", Windows1256}, WhatwgLabel{"x-cp1256", Windows1256},
    WhatwgLabel{"cp1257", Windows1257}, WhatwgLabel{"windows-1257", Windows1257}, WhatwgLabel{"x-cp1257", Windows1257},
    WhatwgLabel{"cp1258", Windows1258}, WhatwgLabel{"windows-1258", Windows1258}, WhatwgLabel{"x-cp1258", Windows1258},
    WhatwgLabel{"x-mac-cyrillic", XMacCyrillic}, WhatwgLabel{"x-mac-ukrainian", XMacCyrillic},
    WhatwgLabel{"chinese", Gbk}, WhatwgLabel{"csgb2312", Gbk}, WhatwgLabel{"csiso58gb231280", Gbk},
    WhatwgLabel{"gb2312", Gbk}, WhatwgLabel{"gb_2312", Gbk}, WhatwgLabel{"gb_2312-80", Gbk}, WhatwgLabel{"gbk", Gbk},
    WhatwgLabel{"iso-ir-58", Gbk}, WhatwgLabel{"x-gbk", Gbk},
    WhatwgLabel{"gb18030", Gb18030},
    WhatwgLabel{"big5", Big5}, WhatwgLabel{"big5-hkscs", Big5}, WhatwgLabel{"cn-big5", Big5}, WhatwgLabel{"csbig5", Big5},
    WhatwgLabel{"x-x-big5", Big5},
    WhatwgLabel{"cseucpkdfmtjapanese", EucJp}, WhatwgLabel{"euc-jp", EucJp}, WhatwgLabel{"x-euc-jp", EucJp},
    WhatwgLabel{"csiso2022jp", Iso2022Jp}, WhatwgLabel{"iso-2022-jp", Iso2022Jp},
    WhatwgLabel{"csshiftjis", ShiftJis}, WhatwgLabel{"ms932", ShiftJis}, WhatwgLabel{"ms_kanji", ShiftJis},
    WhatwgLabel{"shift-jis", ShiftJis}, WhatwgLabel{"shift_jis", ShiftJis}, WhatwgLabel{"sjis", ShiftJis},
    WhatwgLabel{"windows-31j", ShiftJis}, WhatwgLabel{"x-sjis", ShiftJis},
    WhatwgLabel{"cseuckr", EucKr}, WhatwgLabel{"csksc56011987", EucKr}, WhatwgLabel{"euc-kr", EucKr},
    WhatwgLabel{"iso-ir-149", EucKr}, WhatwgLabel{"korean", EucKr}, WhatwgLabel{"ks_c_5601-1987", EucKr},
    WhatwgLabel{"ks_c_5601-1989", EucKr}, WhatwgLabel{"ksc5601", EucKr}, WhatwgLabel{"ksc_5601", EucKr},
    WhatwgLabel{"windows-949", EucKr},
    WhatwgLabel{"csiso2022kr", Replacement}, WhatwgLabel{"hz-gb-2312", Replacement},
    WhatwgLabel{"iso-2022-cn", Replacement}, WhatwgLabel{"iso-2022-cn-ext", Replacement},
    WhatwgLabel{"iso-2022-kr", Replacement}, WhatwgLabel{"replacement", Replacement},
    WhatwgLabel{"unicodefffe", Utf16Be}, WhatwgLabel{"utf-16be", Utf16Be},
    WhatwgLabel{"csunicode", Utf16Le}, WhatwgLabel{"iso-10646-ucs-2", Utf16Le}, WhatwgLabel{"ucs-2", Utf16Le},
    WhatwgLabel{"unicode", Utf16Le}, WhatwgLabel{"unicodefeff", Utf16Le}, WhatwgLabel{"utf-16", Utf16Le},
    WhatwgLabel{"utf-16le", Utf16Le},
    WhatwgLabel{"x-user-defined", XUserDefined},
};

// Looks for capital ASCII letters in the label table, and is constexpr so that the assertion below
// can run it while compiling. Labels added later must be written in lower case even where the
// encoding's own name has capitals.
constexpr bool labels_lower_case() {
    // Only the range 'A' to 'Z' is rejected, so digits and signs pass: "iso_8859-2:1987" is
    // accepted, while "UTF-8" would fail at its first character.
    for (const WhatwgLabel& l : LABELS)
        for (char c : l.label)
            if (c >= 'A' && c <= 'Z') return false;
    // This result covers letter case and nothing else. A label tied to the wrong encoding,
    // misspelled or listed twice still passes, so such edits have to be checked by hand.
    return true;
}
// Stops the build when a capital slips in, for example by copying a name from the encoding table:
// "Shift_JIS" is right as a name there, but the label row has to read "shift_jis".
static_assert(labels_lower_case(), "labels are compared after lower-casing the input");

} // namespace

// The span views the table itself and copies nothing. Element i is the encoding whose id has the
// value i, so callers may index it by id as well as walk it.
std::span<const WhatwgEncoding> whatwg_encodings() { return ENCODINGS; }
// The id must be one of the enumerators that have a row, since the index is not checked here; a
// number from outside has to be checked before it is cast to the enum. The digits in an
// enumerator's name are not its index: Iso8859_13 sits at index 11, because there are no rows for
// 11 and 12.
const WhatwgEncoding& whatwg_encoding(WhatwgEncodingId id) { return ENCODINGS[size_t(id)]; }
// Rows are grouped by encoding, in the order of the encoding table, and an encoding may have one
// label or many. The table as a whole is not sorted by label ("utf-8" comes before "866"), so a
// binary search over this span would not work.
std::span<const WhatwgLabel> whatwg_labels() { return LABELS; }

// Trims blanks from both ends, then looks for a row with the same label, ignoring ASCII case. "
// Latin1\n" becomes "Latin1", matches "latin1" and yields the windows-1252 row. Blanks inside a
// label are kept, so "utf 8" finds nothing. The view is passed by value, so trimming moves only
// the local copy and leaves the caller's text alone. Each loop tests for an empty view first,
// because front() and back() must not be called on one; input made only of blanks ends up empty
// and matches no row.
const WhatwgEncoding* whatwg_encoding_for_label(std::string_view label) {
    // The standard's ASCII white space: tab, LF, FF, CR and space.
    auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
    while (!label.empty() && blank(label.front())) label.remove_prefix(1);
    while (!label.empty() && blank(label.back())) label.remove_suffix(1);
    // Whole labels are compared, not prefixes, so "utf-16" and "utf-16le" need separate rows. The
    // first match wins, and the order of rows has no effect on the result as long as no label is
    // repeated. The name in the returned row often differs from the label asked for: "ascii" leads
    // to "windows-1252".
    for (const WhatwgLabel& l : LABELS)
        if (equals_ignoring_ascii_case(l.label, label)) return &ENCODINGS[size_t(l.id)];
    // Null means that no row has this label, and callers must test for it before reading the
    // result. It is distinct from the replacement encoding, which is an ordinary row:
    // "iso-2022-kr" returns a pointer to that row, not null.
    return nullptr;
}

} // namespace zand::platform
