#pragma once
// The OSC guard between a pty master and its VT parser: a program's output
// cannot make the helper hold more than 2 MiB for one OSC string, and after a
// string over 64 KiB the parser is reset so that its buffer is given back.
// A payload that would pass 2 MiB is cut there and ended with a CAN (the
// parser dispatches what it has); the rest up to the string's terminator is
// dropped. The guard keeps its state between chunks.

#include "zand-pty/vt_parser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zand::pty {

class OscGuard {
  public:
    static constexpr size_t MAX_PAYLOAD = 2'097'152;
    static constexpr size_t RESET_ABOVE = 65'536;

    // Feeds one chunk of output through the guard into the parser and its handler.
    template <class H> void feed(VtParser& parser, H& handler, std::string_view chunk);

  private:
    enum class State : uint8_t {
        Ground,             // up to the next ESC
        AfterEsc,           // is it "]"?
        EscAfterLongOsc,    // a long OSC ended with ESC: is it ST?
        Payload,            // inside an OSC string
        Discarding,         // the rest of a cut OSC string
        EscWhileDiscarding, // is it ST?
    };
    static constexpr char CAN = 0x18, ESC = 0x1B;
    static size_t find_terminator(std::string_view s) { return s.find_first_of(TERMINATORS); }
    static constexpr std::string_view TERMINATORS{"\x07\x18\x1a\x1b", 4}; // BEL, CAN, SUB, ESC

    State m_state = State::Ground;
    size_t m_payload = 0;
};

template <class H> void OscGuard::feed(VtParser& parser, H& h, std::string_view chunk) {
    auto pass = [&](std::string_view bytes) {
        if (!bytes.empty()) parser.advance(h, bytes);
    };
    while (!chunk.empty()) {
        switch (m_state) {
        case State::Ground: {
            size_t esc = chunk.find(ESC);
            if (esc == std::string_view::npos) {
                pass(chunk);
                return;
            }
            pass(chunk.substr(0, esc + 1));
            chunk.remove_prefix(esc + 1);
            m_state = State::AfterEsc;
            break;
        }
        case State::AfterEsc:
            if (chunk[0] == ']') {
                pass(chunk.substr(0, 1));
                chunk.remove_prefix(1);
                m_payload = 0;
                m_state = State::Payload;
            } else {
                m_state = State::Ground;
            }
            break;
        case State::EscAfterLongOsc:
            if (chunk[0] == '\\') {
                pass(chunk.substr(0, 1));
                chunk.remove_prefix(1);
                parser.reset();
                m_state = State::Ground;
            } else {
                m_state = State::AfterEsc;
            }
            break;
        case State::Payload: {
            size_t t = find_terminator(chunk);
            size_t n = t == std::string_view::npos ? chunk.size() : t;
            if (m_payload + n > MAX_PAYLOAD) {
                size_t fits = MAX_PAYLOAD - m_payload;
                pass(chunk.substr(0, fits));
                chunk.remove_prefix(fits);
                pass(std::string_view(&CAN, 1));
                parser.reset();
                m_state = State::Discarding;
                break;
            }
            pass(chunk.substr(0, n));
            m_payload += n;
            chunk.remove_prefix(n);
            if (t == std::string_view::npos) break;
            if (m_payload > RESET_ABOVE) {
                char terminator = chunk[0];
                pass(chunk.substr(0, 1));
                chunk.remove_prefix(1);
                if (terminator == ESC) {
                    m_state = State::EscAfterLongOsc;
                } else {
                    parser.reset();
                    m_state = State::Ground;
                }
            } else {
                m_state = State::Ground; // the parser ends the string itself
            }
            break;
        }
        case State::Discarding: {
            size_t t = find_terminator(chunk);
            if (t == std::string_view::npos) return;
            m_state = chunk[t] == ESC ? State::EscWhileDiscarding : State::Ground;
            chunk.remove_prefix(t + 1);
            break;
        }
        case State::EscWhileDiscarding:
            if (chunk[0] == '\\') {
                chunk.remove_prefix(1);
                m_state = State::Ground;
            } else {
                pass(std::string_view(&ESC, 1));
                m_state = State::AfterEsc;
            }
            break;
        }
    }
}

} // namespace zand::pty
