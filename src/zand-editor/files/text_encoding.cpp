#include "zand-editor/files/text_encoding.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/ascii.h"
#include "zand-platform/charset_detector.h"
#include "zand-platform/utf8.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace zand::editor {

namespace {

using enum WhatwgEncodingId;
using T = TextEncodingTag;

constexpr std::array ROWS = {
    EncodingRow{T::Utf8, Utf8, "UTF-8", false},
    EncodingRow{T::Utf8Bom, Utf8, "UTF-8 BOM", false},
    EncodingRow{T::Utf16Le, Utf16Le, "UTF-16 LE", false},
    EncodingRow{T::Utf16Be, Utf16Be, "UTF-16 BE", false},
    EncodingRow{T::Legacy, Gb18030, "editor-encoding-gb18030", true},
    EncodingRow{T::Legacy, Gbk, "editor-encoding-gbk", true},
    EncodingRow{T::Legacy, Big5, "editor-encoding-big5", true},
    EncodingRow{T::Legacy, ShiftJis, "editor-encoding-shift-jis", true},
    EncodingRow{T::Legacy, EucJp, "editor-encoding-euc-jp", true},
    EncodingRow{T::Legacy, EucKr, "editor-encoding-euc-kr", true},
    EncodingRow{T::Legacy, Windows1252, "editor-encoding-windows-1252", true},
    EncodingRow{T::Legacy, Macintosh, "editor-encoding-mac-roman", true},
    EncodingRow{T::Legacy, Windows1250, "editor-encoding-windows-1250", true},
    EncodingRow{T::Legacy, Windows1251, "editor-encoding-windows-1251", true},
    EncodingRow{T::Legacy, Koi8R, "editor-encoding-koi8-r", true},
    EncodingRow{T::Legacy, Windows1253, "editor-encoding-windows-1253", true},
    EncodingRow{T::Legacy, Windows1254, "editor-encoding-windows-1254", true},
    EncodingRow{T::Legacy, Windows1255, "editor-encoding-windows-1255", true},
    EncodingRow{T::Legacy, Windows1256, "editor-encoding-windows-1256", true},
    EncodingRow{T::Legacy, Windows1257, "editor-encoding-windows-1257", true},
    EncodingRow{T::Legacy, Windows1258, "editor-encoding-windows-1258", true},
    EncodingRow{T::Legacy, Windows874, "editor-encoding-windows-874", true},
};

std::array<i18n::MessageSlots, ROWS.size()> g_row_slots;

// The hint, written once.
std::once_flag g_hint_once;
std::array<char, 2> g_hint{};
std::atomic<bool> g_hint_set{false};

const char UTF8_BOM[] = "\xEF\xBB\xBF";

DecodedBytes utf8_lossy_decoded(std::string_view bytes) {
    if (platform::utf8_is_valid(bytes)) return {std::string(bytes), false};
    return {platform::utf8_lossy(bytes), true};
}

// The legacy encoding that a region's text is most often in.
const WhatwgEncoding* region_encoding(std::string_view region) {
    if (region == "cn") return &platform::whatwg_encoding(Gb18030);
    if (region == "tw" || region == "hk") return &platform::whatwg_encoding(Big5);
    if (region == "jp") return &platform::whatwg_encoding(ShiftJis);
    if (region == "kr") return &platform::whatwg_encoding(EucKr);
    return nullptr;
}

// The detector's guess for a sample, with two rules of ours around it, since
// it takes no hint and may answer UTF-8:
// - an answer that names no usable legacy encoding (UTF-8, another Unicode
//   form, none, or an encoding the WHATWG set lacks) gives the hint's
//   region encoding, else windows-1252, which decodes every byte;
// - an answer under which the sample has malformed sequences gives way to
//   the hint's region encoding when that decodes the sample cleanly.
const WhatwgEncoding& guess_encoding(std::string_view sample) {
    const WhatwgEncoding* guess =
        platform::whatwg_encoding_for_detector_name(platform::detect_charset_name(sample));
    const WhatwgEncoding* hinted = region_encoding(encoding_hint());
    if (!guess) {
        guess = hinted ? hinted : &platform::whatwg_encoding(Windows1252);
    } else if (hinted && guess != hinted && !platform::legacy_decodes_cleanly(*guess, sample) &&
               platform::legacy_decodes_cleanly(*hinted, sample)) {
        guess = hinted;
    }
    if (guess->id == Gbk) guess = &platform::whatwg_encoding(Gb18030);
    return *guess;
}

// Whether bytes that are not valid UTF-8 are mostly UTF-8: at least 8 valid
// non-ASCII chars for each invalid sequence.
bool mostly_utf8(std::string_view bytes) {
    uint64_t invalid = 0, non_ascii = 0;
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        platform::Utf8Step step = platform::utf8_decode(p + i, n - i);
        if (step.valid)
            ++non_ascii;
        else
            ++invalid;
        i += step.len;
        // Stop once the rest could not make up the count: every valid
        // non-ASCII char takes at least two bytes.
        if (non_ascii + (n - i) / 2 < 8 * invalid) return false;
    }
    return invalid > 0 && non_ascii >= 8 * invalid;
}

} // namespace

std::span<const EncodingRow> encoding_rows() {
    return ROWS;
}

std::string_view encoding_row_text(size_t row) {
    const EncodingRow& r = ROWS.at(row);
    return r.is_message ? i18n::cached_message(g_row_slots[row], r.text) : r.text;
}

std::string TextEncoding::label() const {
    switch (tag) {
    case T::Utf8:
        return "UTF-8";
    case T::Utf8Bom:
        return "UTF-8 BOM";
    case T::Utf16Le:
        return "UTF-16 LE";
    case T::Utf16Be:
        return "UTF-16 BE";
    case T::Lossy:
        return std::string(ZAND_CACHED_MESSAGE("editor-encoding-lossy"));
    case T::Binary:
        return std::string(ZAND_CACHED_MESSAGE("editor-encoding-binary"));
    case T::Legacy:
        break;
    }
    if (!legacy) return {};
    for (size_t i = 0; i < ROWS.size(); ++i) {
        if (ROWS[i].tag != T::Legacy || ROWS[i].encoding != legacy->id) continue;
        std::string_view text = encoding_row_text(i);
        // "Japanese (Shift JIS)" is labelled "Shift JIS".
        size_t open = text.rfind(" (");
        if (open != std::string_view::npos && text.ends_with(')'))
            return std::string(text.substr(open + 2, text.size() - open - 3));
        return std::string(text);
    }
    return std::string(legacy->name);
}

std::optional<TextEncoding> TextEncoding::from_label(std::string_view text) {
    if (text == "UTF-8") return TextEncoding::of(T::Utf8);
    if (text == "UTF-8 BOM") return TextEncoding::of(T::Utf8Bom);
    if (text == "UTF-16LE") return TextEncoding::of(T::Utf16Le);
    if (text == "UTF-16BE") return TextEncoding::of(T::Utf16Be);
    if (text.empty()) return std::nullopt;
    const WhatwgEncoding* e = platform::whatwg_encoding_for_label(text);
    if (!e || e->id == Replacement || e->name != text) return std::nullopt;
    return TextEncoding::legacy_of(*e);
}

DecodedBytes decode_with_encoding(std::string_view bytes, const TextEncoding& encoding) {
    switch (encoding.tag) {
    case T::Utf8Bom:
        if (bytes.starts_with(UTF8_BOM)) bytes.remove_prefix(3);
        return utf8_lossy_decoded(bytes);
    case T::Utf16Le:
    case T::Utf16Be: {
        bool le = encoding.tag == T::Utf16Le;
        if (bytes.starts_with(le ? std::string_view("\xFF\xFE") : std::string_view("\xFE\xFF")))
            bytes.remove_prefix(2);
        platform::DecodedText d = platform::decode_utf16(bytes, le ? platform::ByteOrder::LittleEndian
                                                                   : platform::ByteOrder::BigEndian);
        return {std::move(d.text), d.replaced};
    }
    case T::Legacy:
        if (encoding.legacy) {
            platform::DecodedText d = platform::decode_legacy(*encoding.legacy, bytes);
            return {std::move(d.text), d.replaced};
        }
        [[fallthrough]];
    default:
        return utf8_lossy_decoded(bytes);
    }
}

bool has_utf16_bom(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// In this order: a UTF-8 byte-order mark; a UTF-16 one; valid UTF-8; mostly
// UTF-8 (Lossy); else the detector over the lines from the first non-ASCII
// byte on (at most DETECTOR_SAMPLE_BYTES), and the whole input decoded with
// its guess, which is Lossy UTF-8 when some sequence is malformed there.
TextEncoding detect_and_decode_to(std::string_view bytes, platform::Utf8Sink sink) {
    auto lossy = [&] {
        sink(platform::utf8_lossy(bytes));
        return TextEncoding::of(T::Lossy);
    };
    if (bytes.starts_with(UTF8_BOM)) {
        std::string_view rest = bytes.substr(3);
        if (platform::utf8_is_valid(rest)) {
            sink(rest);
            return TextEncoding::of(T::Utf8Bom);
        }
        sink(platform::utf8_lossy(rest));
        return TextEncoding::of(T::Lossy);
    }
    if (has_utf16_bom(bytes)) {
        TextEncoding e = TextEncoding::of(bytes[0] == '\xFF' ? T::Utf16Le : T::Utf16Be);
        DecodedBytes d = decode_with_encoding(bytes, e);
        sink(d.text);
        return d.replaced ? TextEncoding::of(T::Lossy) : e;
    }
    if (platform::utf8_is_valid(bytes)) {
        sink(bytes);
        return TextEncoding::utf8();
    }
    if (mostly_utf8(bytes)) return lossy();

    size_t first = 0;
    while (first < bytes.size() && static_cast<unsigned char>(bytes[first]) < 0x80)
        ++first;
    size_t line_start = bytes.rfind('\n', first);
    line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
    std::string_view sample = bytes.substr(line_start, DETECTOR_SAMPLE_BYTES);
    const WhatwgEncoding& guess = guess_encoding(sample);
    // A malformed sequence anywhere makes the whole text lossy UTF-8 instead,
    // so the decoded text is held until the end shows none (one decoding
    // pass, not a checking pass and then another).
    std::string decoded;
    decoded.reserve(bytes.size() + bytes.size() / 2);
    if (platform::decode_legacy_to(guess, bytes, [&](std::string_view block) { decoded += block; }))
        return lossy();
    sink(decoded);
    return TextEncoding::legacy_of(guess);
}

DetectedText detect_and_decode(std::string_view bytes) {
    DetectedText out;
    out.text.reserve(bytes.size());
    out.encoding = detect_and_decode_to(bytes, [&](std::string_view block) { out.text += block; });
    return out;
}

void set_encoding_hint_from_locale(std::string_view hint) {
    std::call_once(g_hint_once, [&] {
        if (hint.size() != 2) return;
        g_hint = {platform::ascii_lower(hint[0]), platform::ascii_lower(hint[1])};
        g_hint_set.store(true, std::memory_order_release);
    });
}

std::string_view encoding_hint() {
    if (!g_hint_set.load(std::memory_order_acquire)) return {};
    return std::string_view(g_hint.data(), 2);
}

std::optional<std::string> derive_locale_region(platform::FunctionRef<const char*(const char*)> get_env) {
    std::string_view value;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = get_env(name);
        if (v && *v && platform::utf8_is_valid(v)) {
            value = v;
            break;
        }
    }
    if (value.empty()) return std::nullopt;
    value = value.substr(0, value.find_first_of(".@"));
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t cut = value.find_first_of("_-", start);
        parts.push_back(
            value.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            c = platform::ascii_lower(c);
        return out;
    };
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i].size() == 2 && letter(parts[i][0]) && letter(parts[i][1])) return lower(parts[i]);
    std::string language = lower(parts[0]);
    if (language == "zh") return parts.size() > 1 && lower(parts[1]) == "hant" ? "tw" : "cn";
    if (language == "ja") return "jp";
    if (language == "ko") return "kr";
    return std::nullopt;
}

std::optional<std::string> derive_locale_region() {
    return derive_locale_region([](const char* name) -> const char* { return ::getenv(name); });
}

} // namespace zand::editor
