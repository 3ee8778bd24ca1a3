// Shift_JIS as the WHATWG Encoding Standard decodes and encodes it: JIS X
// 0208 with the Windows extensions, and the user-defined area decoded to
// private use.
#include "zand-platform/multi_byte/decoder_output.h"
#include "zand-platform/multi_byte/encode_each.h"
#include "zand-platform/multi_byte/encoding_indexes.h"
#include "zand-platform/multi_byte/multi_byte_codecs.h"

namespace zand::platform::multi_byte {

bool decode_shift_jis(std::string_view bytes, Utf8Sink sink) {
    DecoderOutput out(sink);
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        uint8_t lead = p[i++];
        if (lead <= 0x80) {
            out.put(lead);
            continue;
        }
        if (lead >= 0xA1 && lead <= 0xDF) { // half-width katakana
            out.put(0xFF61 - 0xA1 + lead);
            continue;
        }
        if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) {
            out.error();
            continue;
        }
        if (i == n) {
            out.error();
            break;
        }
        uint8_t byte = p[i];
        if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC)) {
            uint32_t offset = byte < 0x7F ? 0x40 : 0x41;
            uint32_t lead_offset = lead < 0xA0 ? 0x81 : 0xC1;
            uint32_t pointer = (lead - lead_offset) * 188 + byte - offset;
            std::optional<char32_t> cp;
            if (pointer >= 8836 && pointer <= 10715)
                cp = char32_t(0xE000 - 8836 + pointer); // the user-defined area
            else
                cp = index_code_point(index_jis0208(), pointer);
            if (cp) {
                out.put(*cp);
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

std::optional<std::string> encode_shift_jis(std::string_view utf8) {
    return encode_each(utf8, [](char32_t cp, std::string& out) {
        if (cp <= 0x80) {
            out.push_back(char(cp));
            return true;
        }
        if (cp == 0x00A5 || cp == 0x203E) { // yen sign and overline: JIS X 0201 Roman
            out.push_back(cp == 0x00A5 ? 0x5C : 0x7E);
            return true;
        }
        if (cp >= 0xFF61 && cp <= 0xFF9F) {
            out.push_back(char(cp - 0xFF61 + 0xA1));
            return true;
        }
        if (cp == 0x2212) cp = 0xFF0D; // minus sign: the full-width hyphen-minus's code
        std::optional<uint32_t> pointer = shift_jis_pointer(cp);
        if (!pointer) return false;
        uint32_t lead = *pointer / 188;
        uint32_t trail = *pointer % 188;
        put_bytes(out, lead + (lead < 0x1F ? 0x81 : 0xC1), trail + (trail < 0x3F ? 0x40 : 0x41));
        return true;
    });
}

} // namespace zand::platform::multi_byte
