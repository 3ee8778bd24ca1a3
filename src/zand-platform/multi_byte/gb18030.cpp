// gb18030 and GBK as the WHATWG Encoding Standard decodes and encodes them:
// two-byte codes through index gb18030, four-byte ones through its ranges.
#include "zand-platform/multi_byte/decoder_output.h"
#include "zand-platform/multi_byte/encode_each.h"
#include "zand-platform/multi_byte/encoding_indexes.h"
#include "zand-platform/multi_byte/multi_byte_codecs.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace zand::platform::multi_byte {

namespace {

bool is_digit_byte(uint8_t b) {
    return b >= 0x30 && b <= 0x39;
}
bool is_lead_byte(uint8_t b) {
    return b >= 0x81 && b <= 0xFE;
}

// Private-use chars whose codes GB18030-2022 gave to standard chars: they
// still encode as those codes, which now decode to the standard chars.
struct PrivateUseCode {
    char16_t cp;
    uint8_t lead, trail;
};
constexpr std::array<PrivateUseCode, 18> PRIVATE_USE_CODES = {{
    {0xE78D, 0xA6, 0xD9},
    {0xE78E, 0xA6, 0xDA},
    {0xE78F, 0xA6, 0xDB},
    {0xE790, 0xA6, 0xDC},
    {0xE791, 0xA6, 0xDD},
    {0xE792, 0xA6, 0xDE},
    {0xE793, 0xA6, 0xDF},
    {0xE794, 0xA6, 0xEC},
    {0xE795, 0xA6, 0xED},
    {0xE796, 0xA6, 0xF3},
    {0xE81E, 0xFE, 0x59},
    {0xE826, 0xFE, 0x61},
    {0xE82B, 0xFE, 0x66},
    {0xE82C, 0xFE, 0x67},
    {0xE832, 0xFE, 0x6D},
    {0xE843, 0xFE, 0x7E},
    {0xE854, 0xFE, 0x90},
    {0xE864, 0xFE, 0xA0},
}};

// A two-byte code in UTF-8: every entry of the index is in the BMP, so
// three bytes at most; no bytes where the index has no entry.
struct TwoByteCode {
    char utf8[3];
    uint8_t len;
};

// The two-byte codes by pointer. A text of Chinese is mostly these codes:
// one load each instead of a lookup and an encoding.
const std::vector<TwoByteCode>& two_byte_codes() {
    static const std::vector<TwoByteCode> table = [] {
        const std::span<const char16_t> index = index_gb18030();
        std::vector<TwoByteCode> t(index.size());
        for (size_t pointer = 0; pointer < index.size(); ++pointer) {
            if (index[pointer] == 0) continue;
            char utf8[4];
            t[pointer].len = uint8_t(utf8_write(utf8, index[pointer]));
            std::memcpy(t[pointer].utf8, utf8, 3);
        }
        return t;
    }();
    return table;
}

} // namespace

bool decode_gb18030(std::string_view bytes, Utf8Sink sink) {
    DecoderOutput out(sink);
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    const std::vector<TwoByteCode>& two_byte = two_byte_codes();
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            // ASCII runs between the Chinese are short and of every length:
            // eight bytes a step, so that a run costs a branch or two.
            size_t end = i + 1;
            for (uint64_t w; end + 8 <= n; end += 8) {
                std::memcpy(&w, p + end, 8);
                if (uint64_t high = w & 0x8080808080808080ull) {
                    end += size_t(std::countr_zero(high)) / 8;
                    break;
                }
            }
            while (end < n && p[end] < 0x80)
                ++end;
            out.put_ascii(bytes.substr(i, end - i));
            i = end;
            continue;
        }
        uint8_t first = p[i++];
        if (first == 0x80) {
            out.put(0x20AC);
            continue;
        }
        if (!is_lead_byte(first)) {
            out.error();
            continue;
        }
        if (i == n) {
            out.error();
            break;
        }
        uint8_t byte = p[i];
        if (is_digit_byte(byte)) {
            // A four-byte code: first, second, third, fourth. Where it breaks
            // off, the bytes after the first are read again.
            size_t second_at = i++;
            if (i == n) {
                out.error();
                break;
            }
            uint8_t third = p[i];
            if (!is_lead_byte(third)) {
                i = second_at;
                out.error();
                continue;
            }
            ++i;
            if (i == n) {
                out.error();
                break;
            }
            uint8_t fourth = p[i];
            if (!is_digit_byte(fourth)) {
                i = second_at;
                out.error();
                continue;
            }
            ++i;
            uint32_t pointer =
                (((uint32_t(first - 0x81) * 10 + (p[second_at] - 0x30)) * 126 + (third - 0x81)) * 10) +
                (fourth - 0x30);
            if (auto cp = gb18030_ranges_code_point(pointer))
                out.put(*cp);
            else
                out.error();
            continue;
        }
        if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE)) {
            uint32_t offset = byte < 0x7F ? 0x40 : 0x41;
            uint32_t pointer = (first - 0x81) * 190 + (byte - offset);
            if (pointer < two_byte.size() && two_byte[pointer].len != 0) {
                out.put_utf8(two_byte[pointer].utf8, two_byte[pointer].len);
                ++i;
                continue;
            }
        }
        // An ASCII trail byte is read again as itself.
        if (byte >= 0x80) ++i;
        out.error();
    }
    return out.finish();
}

std::optional<std::string> encode_gb18030(std::string_view utf8, Gb18030Flavour flavour) {
    return encode_each(utf8, [flavour](char32_t cp, std::string& out) {
        if (cp < 0x80) {
            out.push_back(char(cp));
            return true;
        }
        if (cp == 0xE5E5) return false; // its code, A3 A0, decodes as U+3000
        if (flavour == Gb18030Flavour::Gbk && cp == 0x20AC) {
            out.push_back(char(0x80));
            return true;
        }
        if (cp >= PRIVATE_USE_CODES.front().cp && cp <= PRIVATE_USE_CODES.back().cp) {
            for (const PrivateUseCode& code : PRIVATE_USE_CODES)
                if (code.cp == cp) {
                    put_bytes(out, code.lead, code.trail);
                    return true;
                }
        }
        if (std::optional<uint32_t> pointer = gb18030_pointer(cp)) {
            uint32_t trail = *pointer % 190;
            put_bytes(out, *pointer / 190 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x41));
            return true;
        }
        if (flavour == Gb18030Flavour::Gbk) return false;
        uint32_t pointer = gb18030_ranges_pointer(cp);
        uint32_t byte1 = pointer / (10 * 126 * 10);
        pointer %= 10 * 126 * 10;
        uint32_t byte2 = pointer / (10 * 126);
        pointer %= 10 * 126;
        put_bytes(out, byte1 + 0x81, byte2 + 0x30);
        put_bytes(out, pointer / 10 + 0x81, pointer % 10 + 0x30);
        return true;
    });
}

} // namespace zand::platform::multi_byte
