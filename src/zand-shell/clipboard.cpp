// Clipboard text as the window reads it.

#include "zand-shell/clipboard.h"

#include "zand-platform/utf8.h"

namespace zand::shell {

std::optional<std::string> decode_clipboard_bytes(const ClipboardBytes& raw) {
    if (raw.latin1) {
        // Every Latin-1 byte is the code point of the same number.
        std::string out;
        out.reserve(raw.bytes.size());
        for (unsigned char b : raw.bytes)
            platform::utf8_append(out, char32_t(b));
        return out;
    }
    if (!platform::utf8_is_valid(raw.bytes)) return std::nullopt;
    return raw.bytes;
}

std::optional<std::string> Clipboard::text() {
    std::optional<ClipboardBytes> raw = get_text();
    if (!raw) return std::nullopt;
    return decode_clipboard_bytes(*raw);
}

} // namespace zand::shell
