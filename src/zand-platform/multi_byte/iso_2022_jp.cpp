// ISO-2022-JP as the WHATWG Encoding Standard decodes and encodes it: escape
// sequences switch between ASCII, JIS X 0201 Roman, half-width katakana
// (decoded only) and JIS X 0208.
#include "zand-platform/multi_byte/decoder_output.h"
#include "zand-platform/multi_byte/encode_each.h"
#include "zand-platform/multi_byte/encoding_indexes.h"
#include "zand-platform/multi_byte/multi_byte_codecs.h"

namespace zand::platform::multi_byte {

namespace {

constexpr uint8_t ESC = 0x1B;

enum class DecoderState : uint8_t { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };
enum class EncoderState : uint8_t { Ascii, Roman, Jis0208 };

// The escape sequence that starts each encoder state.
constexpr std::string_view ESCAPE_ASCII = "\x1B(B";
constexpr std::string_view ESCAPE_ROMAN = "\x1B(J";
constexpr std::string_view ESCAPE_JIS0208 = "\x1B$B";

} // namespace

bool decode_iso_2022_jp(std::string_view bytes, Utf8Sink sink) {
    using enum DecoderState;
    DecoderOutput out(sink);
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    DecoderState state = Ascii;
    DecoderState output_state = Ascii;
    uint8_t lead = 0;
    // Set by an escape sequence, unset by any output: two escape sequences
    // in a row are an error.
    bool output_flag = false;
    for (size_t i = 0;;) {
        bool end = i == n;
        uint8_t byte = end ? 0 : p[i];
        switch (state) {
        case Ascii:
        case Roman:
            if (end) return out.finish();
            ++i;
            if (byte == ESC) {
                state = EscapeStart;
                break;
            }
            output_flag = false;
            if (byte > 0x7F || byte == 0x0E || byte == 0x0F)
                out.error();
            else if (state == Roman && byte == 0x5C)
                out.put(0x00A5);
            else if (state == Roman && byte == 0x7E)
                out.put(0x203E);
            else
                out.put(byte);
            break;
        case Katakana:
            if (end) return out.finish();
            ++i;
            if (byte == ESC) {
                state = EscapeStart;
                break;
            }
            output_flag = false;
            if (byte >= 0x21 && byte <= 0x5F)
                out.put(0xFF61 - 0x21 + byte);
            else
                out.error();
            break;
        case LeadByte:
            if (end) return out.finish();
            ++i;
            if (byte == ESC) {
                state = EscapeStart;
                break;
            }
            output_flag = false;
            if (byte >= 0x21 && byte <= 0x7E) {
                lead = byte;
                state = TrailByte;
            } else {
                out.error();
            }
            break;
        case TrailByte:
            state = LeadByte;
            if (end) {
                out.error();
                break;
            }
            ++i;
            if (byte == ESC) {
                state = EscapeStart;
                out.error();
            } else if (byte >= 0x21 && byte <= 0x7E) {
                if (auto cp = index_code_point(index_jis0208(), (lead - 0x21) * 94 + byte - 0x21))
                    out.put(*cp);
                else
                    out.error();
            } else {
                out.error();
            }
            break;
        case EscapeStart:
            if (!end && (byte == 0x24 || byte == 0x28)) { // "$" or "("
                ++i;
                lead = byte;
                state = Escape;
                break;
            }
            // Not an escape sequence: the byte after ESC is read again.
            output_flag = false;
            state = output_state;
            out.error();
            break;
        case Escape: {
            uint8_t escape_lead = lead;
            lead = 0;
            std::optional<DecoderState> next;
            if (!end && escape_lead == 0x28 && byte == 0x42) next = Ascii;    // ESC ( B
            if (!end && escape_lead == 0x28 && byte == 0x4A) next = Roman;    // ESC ( J
            if (!end && escape_lead == 0x28 && byte == 0x49) next = Katakana; // ESC ( I
            if (!end && escape_lead == 0x24 && (byte == 0x40 || byte == 0x42))
                next = LeadByte; // ESC $ @, ESC $ B
            if (next) {
                ++i;
                state = output_state = *next;
                bool had_output_flag = output_flag;
                output_flag = true;
                if (had_output_flag) out.error();
                break;
            }
            // Not a known sequence: "$" or "(" and the byte after it are read
            // again; the "$" or "(" is the byte just before.
            --i;
            output_flag = false;
            state = output_state;
            out.error();
            break;
        }
        }
    }
}

std::optional<std::string> encode_iso_2022_jp(std::string_view utf8) {
    EncoderState state = EncoderState::Ascii;
    auto step = [&state](char32_t cp, std::string& out) {
        using enum EncoderState;
        // Shift and escape bytes would change the decoder's state (from
        // JIS X 0208 the Standard switches to ASCII first, then refuses them).
        if (cp == 0x0E || cp == 0x0F || cp == ESC) return false;
        if (state == Ascii && cp < 0x80) {
            out.push_back(char(cp));
            return true;
        }
        if (state == Roman && ((cp < 0x80 && cp != 0x5C && cp != 0x7E) || cp == 0x00A5 || cp == 0x203E)) {
            out.push_back(cp == 0x00A5 ? 0x5C : cp == 0x203E ? 0x7E : char(cp));
            return true;
        }
        if (cp < 0x80) {
            out += ESCAPE_ASCII;
            out.push_back(char(cp));
            state = Ascii;
            return true;
        }
        if (cp == 0x00A5 || cp == 0x203E) {
            out += ESCAPE_ROMAN;
            out.push_back(cp == 0x00A5 ? 0x5C : 0x7E);
            state = Roman;
            return true;
        }
        if (cp == 0x2212) cp = 0xFF0D;
        // Half-width katakana are written as their full-width forms.
        if (cp >= 0xFF61 && cp <= 0xFF9F) cp = index_iso_2022_jp_katakana()[cp - 0xFF61];
        std::optional<uint32_t> pointer = jis0208_pointer(cp);
        if (!pointer) return false;
        if (state != Jis0208) {
            out += ESCAPE_JIS0208;
            state = Jis0208;
        }
        put_bytes(out, *pointer / 94 + 0x21, *pointer % 94 + 0x21);
        return true;
    };
    std::optional<std::string> out = encode_each(utf8, step);
    // The text ends in ASCII.
    if (out && state != EncoderState::Ascii) *out += ESCAPE_ASCII;
    return out;
}

} // namespace zand::platform::multi_byte
