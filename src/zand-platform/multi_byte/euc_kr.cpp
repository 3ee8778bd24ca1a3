// EUC-KR as the WHATWG Encoding Standard decodes and encodes it: KS X 1001
// with the Windows extension of every Hangul syllable.
#include "zand-platform/multi_byte/decoder_output.h"
#include "zand-platform/multi_byte/encode_each.h"
#include "zand-platform/multi_byte/encoding_indexes.h"
#include "zand-platform/multi_byte/multi_byte_codecs.h"

namespace zand::platform::multi_byte {

// The trail byte is only peeked at: it is consumed with a mapped character, or in an error when it
// is not ASCII, so a broken pair never swallows an ASCII character.
bool decode_euc_kr(std::string_view bytes, Utf8Sink sink) {
    DecoderOutput out(sink);
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        uint8_t lead = p[i++];
        if (lead < 0x80) {
            out.put(lead);
            continue;
        }
        if (lead == 0x80 || lead == 0xFF) {
            out.error();
            continue;
        }
        if (i == n) {
            out.error();
            break;
        }
        uint8_t byte = p[i];
        if (byte >= 0x41 && byte <= 0xFE) {
            // Each lead has 190 pointers, for trails 0x41 to 0xFE: bytes B0 A1 give 47 * 190 + 96
            // = 9026.
            if (auto cp = index_code_point(index_euc_kr(), (lead - 0x81) * 190 + (byte - 0x41))) {
                out.put(*cp);
                ++i;
                continue;
            }
        }
        // An ASCII trail byte is read again as itself.
        if (byte >= 0x80) ++i;
        // Bytes 81 20 put U+FFFD and then a space; 81 FF puts a single U+FFFD.
        out.error();
    }
    return out.finish();
}

std::optional<std::string> encode_euc_kr(std::string_view utf8) {
    return encode_each(utf8, [](char32_t cp, std::string& out) {
        if (cp < 0x80) {
            out.push_back(char(cp));
            return true;
        }
        std::optional<uint32_t> pointer = euc_kr_pointer(cp);
        // One character without a code makes encode_each return nullopt for the whole text.
        if (!pointer) return false;
        // Pointer 9026 splits into 47 and 96, which gives back B0 A1.
        put_bytes(out, *pointer / 190 + 0x81, *pointer % 190 + 0x41);
        return true;
    });
}

} // namespace zand::platform::multi_byte
