// Big5 as the WHATWG Encoding Standard decodes and encodes it: the Hong Kong
// additions decode but never encode.
#include "zand-platform/multi_byte/decoder_output.h"
#include "zand-platform/multi_byte/encode_each.h"
#include "zand-platform/multi_byte/encoding_indexes.h"
#include "zand-platform/multi_byte/multi_byte_codecs.h"

namespace zand::platform::multi_byte {

bool decode_big5(std::string_view bytes, Utf8Sink sink) {
    DecoderOutput out(sink);
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        uint8_t byte = p[i++];
        if (byte < 0x80) {
            out.put(byte);
            continue;
        }
        if (byte < 0x81 || byte == 0xFF) {
            out.error();
            continue;
        }
        uint8_t lead = byte;
        if (i == n) { // a lead byte at the end
            out.error();
            break;
        }
        byte = p[i];
        if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE)) {
            uint32_t offset = byte < 0x7F ? 0x40 : 0x62;
            uint32_t pointer = (lead - 0x81) * 157 + (byte - offset);
            // Four codes are a letter and a combining mark, Unicode having
            // no precomposed char for them.
            char32_t pair = pointer == 1133 || pointer == 1135   ? 0x00CA
                            : pointer == 1164 || pointer == 1166 ? 0x00EA
                                                                 : 0;
            if (pair != 0) {
                out.put(pair);
                out.put(pointer == 1133 || pointer == 1164 ? 0x0304 : 0x030C);
                ++i;
                continue;
            }
            if (auto cp = index_code_point(index_big5(), pointer)) {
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

std::optional<std::string> encode_big5(std::string_view utf8) {
    return encode_each(utf8, [](char32_t cp, std::string& out) {
        if (cp < 0x80) {
            out.push_back(char(cp));
            return true;
        }
        std::optional<uint32_t> pointer = big5_pointer(cp);
        if (!pointer) return false;
        uint32_t trail = *pointer % 157;
        put_bytes(out, *pointer / 157 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x62));
        return true;
    });
}

} // namespace zand::platform::multi_byte
