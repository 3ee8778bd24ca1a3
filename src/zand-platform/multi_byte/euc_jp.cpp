// EUC-JP as the WHATWG Encoding Standard decodes and encodes it: JIS X 0212
// decodes (after 8F) but never encodes.
#include "zand-platform/multi_byte/decoder_output.h"
#include "zand-platform/multi_byte/encode_each.h"
#include "zand-platform/multi_byte/encoding_indexes.h"
#include "zand-platform/multi_byte/multi_byte_codecs.h"

namespace zand::platform::multi_byte {

namespace {

bool is_jis_byte(uint8_t b) {
    return b >= 0xA1 && b <= 0xFE;
}

} // namespace

bool decode_euc_jp(std::string_view bytes, Utf8Sink sink) {
    DecoderOutput out(sink);
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        uint8_t lead = p[i++];
        if (lead < 0x80) {
            out.put(lead);
            continue;
        }
        if (lead != 0x8E && lead != 0x8F && !is_jis_byte(lead)) {
            out.error();
            continue;
        }
        if (i == n) {
            out.error();
            break;
        }
        uint8_t byte = p[i];
        if (lead == 0x8E && byte >= 0xA1 && byte <= 0xDF) { // half-width katakana
            out.put(0xFF61 - 0xA1 + byte);
            ++i;
            continue;
        }
        std::span<const char16_t> index = index_jis0208();
        if (lead == 0x8F && is_jis_byte(byte)) { // JIS X 0212: 8F, then a pair
            index = index_jis0212();
            lead = byte;
            if (++i == n) {
                out.error();
                break;
            }
            byte = p[i];
        }
        if (is_jis_byte(lead) && is_jis_byte(byte)) {
            if (auto cp = index_code_point(index, (lead - 0xA1) * 94 + byte - 0xA1)) {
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

std::optional<std::string> encode_euc_jp(std::string_view utf8) {
    return encode_each(utf8, [](char32_t cp, std::string& out) {
        if (cp < 0x80) {
            out.push_back(char(cp));
            return true;
        }
        if (cp == 0x00A5 || cp == 0x203E) { // yen sign and overline: JIS X 0201 Roman
            out.push_back(cp == 0x00A5 ? 0x5C : 0x7E);
            return true;
        }
        if (cp >= 0xFF61 && cp <= 0xFF9F) {
            put_bytes(out, 0x8E, cp - 0xFF61 + 0xA1);
            return true;
        }
        if (cp == 0x2212) cp = 0xFF0D; // minus sign: the full-width hyphen-minus's code
        std::optional<uint32_t> pointer = jis0208_pointer(cp);
        if (!pointer) return false;
        put_bytes(out, *pointer / 94 + 0xA1, *pointer % 94 + 0xA1);
        return true;
    });
}

} // namespace zand::platform::multi_byte
