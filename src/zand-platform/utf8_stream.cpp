// Utf8StreamDecoder: the held sequence across chunk edges.
#include "zand-platform/utf8_stream.h"

#include <cstring>

namespace zand::platform {

namespace {

// Length of the sequence a valid lead byte (C2–F4) starts.
size_t sequence_len(unsigned char lead) {
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Whether `b` continues the valid prefix seq[0, len): the second byte's range
// depends on the lead (no overlongs, surrogates or values past U+10FFFF), the
// others are plain continuation bytes. Mirrors utf8_decode.
bool continues(const unsigned char* seq, size_t len, unsigned char b) {
    if (len != 1) return utf8_is_continuation(b);
    unsigned lo = 0x80, hi = 0xBF;
    if (seq[0] == 0xE0)
        lo = 0xA0;
    else if (seq[0] == 0xED)
        hi = 0x9F;
    else if (seq[0] == 0xF0)
        lo = 0x90;
    else if (seq[0] == 0xF4)
        hi = 0x8F;
    return b >= lo && b <= hi;
}

} // namespace

Utf8StreamDecoder::Ready Utf8StreamDecoder::feed(std::string_view chunk) {
    Ready r;
    auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    size_t used = 0;
    if (m_len != 0) {
        size_t need = sequence_len(m_buf[0]);
        while (m_len < need && used < chunk.size() && continues(m_buf, m_len, p[used]))
            m_buf[m_len++] = p[used++];
        if (m_len < need && used == chunk.size()) return r; // still cut: wait for more
        // Complete, or cut by a byte that cannot continue it (one U+FFFD; that
        // byte starts the body).
        std::memcpy(m_out, m_buf, m_len);
        r.held = std::string_view(reinterpret_cast<const char*>(m_out), m_len);
        m_len = 0;
    }
    std::string_view rest = chunk.substr(used);
    size_t whole = utf8_complete_len(rest);
    r.body = rest.substr(0, whole);
    m_len = uint8_t(rest.size() - whole);
    std::memcpy(m_buf, rest.data() + whole, m_len);
    return r;
}

std::string_view Utf8StreamDecoder::finish() {
    std::memcpy(m_out, m_buf, m_len);
    std::string_view held(reinterpret_cast<const char*>(m_out), m_len);
    m_len = 0;
    return held;
}

} // namespace zand::platform
