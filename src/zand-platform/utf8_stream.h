#pragma once
// Utf8StreamDecoder: UTF-8 arriving in chunks of any size (pipe reads, file
// blocks, pty output) decoded exactly as utf8_decode decodes the whole stream.
//
// A char cut by the end of a chunk is held (at most three bytes) until the
// next chunk completes it or shows it cannot be completed; a sequence still
// cut when the stream ends is one U+FFFD, as it is for utf8_decode at the end
// of its input. So a char split across reads is decoded once, and the chars
// never depend on where the reads fell.
//
// Not thread-safe: one decoder belongs to one stream.

#include "zand-platform/utf8.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zand::platform {

class Utf8StreamDecoder {
  public:
    // What one chunk makes decodable: `held` is the sequence held from earlier
    // chunks once completed or cut (empty when none), decoding on its own to
    // one char (a valid one or U+FFFD); `body` is the rest of the chunk up to
    // its last complete char, a view into the chunk. Decode held, then body.
    struct Ready {
        std::string_view held;
        std::string_view body;
    };

    // Takes a chunk; what follows the returned body stays held.
    Ready feed(std::string_view chunk);
    // Ends the stream (or the run of text, when a byte that cannot continue a
    // sequence comes next): the held bytes, a cut sequence that decodes to one
    // U+FFFD, or empty. The decoder is then empty.
    std::string_view finish();

    // Decodes a chunk, calling on_char(char32_t) for each char that is
    // complete; a trailing cut char is held for the next chunk.
    template <class F> void decode(std::string_view chunk, F&& on_char) {
        Ready r = feed(chunk);
        if (!r.held.empty()) on_char(utf8_decode(r.held, 0).cp);
        decode_complete(r.body, on_char);
    }
    // Ends the stream: one U+FFFD when a cut char is held.
    template <class F> void finish(F&& on_char) {
        if (m_len != 0) {
            (void)finish();
            on_char(REPLACEMENT_CHAR);
        }
    }

    // Bytes held: 0 to 3.
    size_t pending() const { return m_len; }
    bool has_pending() const { return m_len != 0; }
    void reset() { m_len = 0; }

  private:
    template <class F> static void decode_complete(std::string_view s, F& on_char) {
        auto* p = reinterpret_cast<const unsigned char*>(s.data());
        size_t n = s.size(), i = 0;
        while (i < n) {
            if (p[i] < 0x80) {
                on_char(char32_t(p[i]));
                ++i;
                continue;
            }
            Utf8Step st = utf8_decode(p + i, n - i);
            on_char(st.cp);
            i += st.len;
        }
    }

    // The held sequence, and room to complete it.
    unsigned char m_buf[4] = {};
    // The sequence handed out as `held` (stays valid until the next call).
    unsigned char m_out[4] = {};
    uint8_t m_len = 0;
};

} // namespace zand::platform
