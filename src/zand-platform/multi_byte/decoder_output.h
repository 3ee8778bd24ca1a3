#pragma once
// Where the multi-byte decoders put their code points: UTF-8 in blocks of at
// most 64 KiB handed to a sink, and whether any error became U+FFFD.

#include "zand-platform/text_codecs.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace zand::platform::multi_byte {

class DecoderOutput {
  public:
    static constexpr size_t BLOCK = 65536;

    explicit DecoderOutput(Utf8Sink sink) : m_sink(sink) {}
    DecoderOutput(const DecoderOutput&) = delete;
    DecoderOutput& operator=(const DecoderOutput&) = delete;

    void put(char32_t cp) {
        m_used += utf8_write(m_block.get() + m_used, cp);
        if (m_used >= BLOCK) flush();
    }
    // A char already in UTF-8, of at most three bytes: all three are copied
    // (the block has room past its end), `len` of them kept.
    void put_utf8(const char (&utf8)[3], size_t len) {
        std::memcpy(m_block.get() + m_used, utf8, 3);
        m_used += len;
        if (m_used >= BLOCK) flush();
    }
    // A run of ASCII bytes, copied whole rather than char by char.
    void put_ascii(std::string_view run) {
        while (!run.empty()) {
            size_t take = std::min(run.size(), BLOCK - m_used);
            std::memcpy(m_block.get() + m_used, run.data(), take);
            m_used += take;
            run.remove_prefix(take);
            if (m_used >= BLOCK) flush();
        }
    }
    // The Standard's decoder error: U+FFFD in the text.
    void error() {
        m_replaced = true;
        put(REPLACEMENT_CHAR);
    }
    // Hands over what is left; whether any error was put.
    bool finish() {
        flush();
        return m_replaced;
    }

  private:
    void flush() {
        if (m_used != 0) m_sink(std::string_view(m_block.get(), m_used));
        m_used = 0;
    }

    Utf8Sink m_sink;
    std::unique_ptr<char[]> m_block = std::make_unique_for_overwrite<char[]>(BLOCK + 4);
    size_t m_used = 0;
    bool m_replaced = false;
};

} // namespace zand::platform::multi_byte
