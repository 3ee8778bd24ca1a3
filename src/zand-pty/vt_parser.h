#pragma once
// The VT parser: bytes of a program's output → actions on a handler.
//
// A DEC/ECMA-48 state machine (one enum value per state of the DEC diagram,
// one function per state returning the next) over UTF-8: in the ground state
// text is decoded with the platform's Utf8StreamDecoder, so a char split
// across reads is decoded once and invalid bytes become U+FFFD by maximal
// subparts. Bytes 0x80–0x9F are UTF-8 continuation bytes, never C1 controls.
//
// The handler receives:
//   print(char32_t)                      a decoded char outside any sequence
//   execute(uint8_t)                     a C0 control, also inside sequences
//   csi_dispatch(params, intermediates, overflow, final)
//   esc_dispatch(intermediates, final)
//   dcs_hook(params, intermediates, overflow, final), dcs_put(uint8_t),
//   dcs_unhook()                         unhook comes with ST, ESC, CAN or SUB
//   osc_dispatch(std::span<const std::string_view> params, bool ended_by_bel)
// A handler may also take whole runs of text (both calls or neither), which
// must have the effect of print for each char the run decodes to:
//   print_text(std::string_view)         bytes 0x20–0x7E and 0x80–0xFF that
//                                        decode to whole chars (a cut or
//                                        invalid sequence to U+FFFD by
//                                        maximal subparts, as utf8_decode)
//   print_ascii(std::string_view)        a run of bytes 0x20–0x7E only (a
//                                        run of one char goes to print)
// Our choices where the protocol of the terminal leaves them open: CSI and
// DCS parameters hold 32 values (then the overflow flag), each saturating at
// 65,535, an empty value reads 0; up to two intermediates, the private markers
// < = > ? included; an OSC is split at ";" into at most 16 parameters (the
// 16th takes the rest, its ";" dropped) and collects at most 2 MiB; CAN and
// SUB end a string and hand on what was collected; SOS, PM and APC strings
// are swallowed; DEL is ignored everywhere.
//
// Not thread-safe: one parser per terminal.

#include "zand-platform/utf8.h"
#include "zand-platform/utf8_stream.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zand::pty {

// CSI or DCS parameters: values in groups, each group a value followed by its
// colon-separated sub-parameters.
class CsiParams {
  public:
    static constexpr size_t MAX_VALUES = 32;

    size_t value_count() const { return m_count; }
    size_t group_count() const { return m_groups; }
    bool empty() const { return m_count == 0; }
    // The first value of group g, or `fallback` when there is no such group.
    uint16_t group_value(size_t g, uint16_t fallback = 0) const {
        return g < m_groups ? m_values[m_group_start[g]] : fallback;
    }
    // The values of group g: its value and its sub-parameters.
    std::span<const uint16_t> group(size_t g) const {
        if (g >= m_groups) return {};
        size_t from = m_group_start[g];
        size_t to = g + 1 < m_groups ? m_group_start[g + 1] : m_count;
        return {m_values.data() + from, to - from};
    }
    bool has_sub_params(size_t g) const { return group(g).size() > 1; }

    // Building (the parser's side). Returns false when the value was dropped.
    bool push(uint16_t value, bool sub) {
        if (m_count == MAX_VALUES) return false;
        if (!sub || m_groups == 0) m_group_start[m_groups++] = uint8_t(m_count);
        m_values[m_count++] = value;
        return true;
    }
    void clear() { m_count = m_groups = 0; }
    // Groups of one value each, written in place: the values go to
    // plain_values(), then plain_groups(n) makes the first n the list.
    uint16_t* plain_values() { return m_values.data(); }
    void plain_groups(size_t n) {
        static constexpr auto ORDER = [] {
            std::array<uint8_t, MAX_VALUES> a{};
            for (size_t i = 0; i < MAX_VALUES; ++i)
                a[i] = uint8_t(i);
            return a;
        }();
        m_group_start = ORDER;
        m_count = m_groups = uint8_t(n);
    }

  private:
    std::array<uint16_t, MAX_VALUES> m_values{};
    std::array<uint8_t, MAX_VALUES> m_group_start{};
    uint8_t m_count = 0;
    uint8_t m_groups = 0;
};

class VtParser {
  public:
    static constexpr size_t MAX_INTERMEDIATES = 2;
    static constexpr size_t MAX_OSC_PARAMS = 16;
    static constexpr size_t MAX_OSC_BYTES = 2'097'152;

    enum class State : uint8_t {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        DcsEntry,
        DcsParam,
        DcsIntermediate,
        DcsPassthrough,
        DcsIgnore,
        OscString,
        SosPmApcString,
    };

    template <class H> void advance(H& h, std::string_view data);
    // Back to the ground state with empty parameters; gives the memory of a
    // large OSC string back.
    void reset();

    State state() const { return m_state; }
    size_t osc_capacity() const { return m_osc.capacity(); }

  private:
    // Ground: prints a run of text, executes controls; returns where it stopped.
    template <class H> const unsigned char* ground(H& h, const unsigned char* p, const unsigned char* end);
    template <class H> State escape(H& h, uint8_t b);
    template <class H> State escape_intermediate(H& h, uint8_t b);
    template <class H> State csi_entry(H& h, uint8_t b);
    template <class H> State csi_param(H& h, uint8_t b);
    template <class H> State csi_intermediate(H& h, uint8_t b);
    template <class H> State csi_ignore(H& h, uint8_t b);
    template <class H> State dcs_entry(H& h, uint8_t b);
    template <class H> State dcs_param(H& h, uint8_t b);
    template <class H> State dcs_intermediate(H& h, uint8_t b);
    template <class H> State dcs_passthrough(H& h, uint8_t b);
    State dcs_ignore(uint8_t b);
    template <class H> State osc_string(H& h, uint8_t b);
    State sos_pm_apc_string(uint8_t b);
    template <class H> State step(H& h, uint8_t b);
    // The end of the text that starts at p: the first control (below 0x20)
    // or DEL, or the end; `ascii` tells whether the text is all below 0x80.
    static const unsigned char* text_run_end(const unsigned char* p, const unsigned char* end, bool& ascii);
    // The common CSI, digits and ";" then a final byte, read and dispatched
    // in one loop when it lies whole in [p, end) (p after "ESC ["); nullptr
    // for any other form, which the state machine then reads from the start.
    template <class H> const unsigned char* csi_plain(H& h, const unsigned char* p, const unsigned char* end);
    // CsiEntry and CsiParam over a run of bytes.
    template <class H> const unsigned char* csi_param_run(H& h, const unsigned char* p, const unsigned char* end);

    // Entering a sequence clears what the last one collected.
    void clear_sequence() {
        m_params.clear();
        m_value = 0;
        m_value_is_sub = false;
        m_param_started = false;
        m_intermediate_count = 0;
        m_overflow = false;
    }
    void collect(uint8_t b) {
        if (m_intermediate_count < MAX_INTERMEDIATES)
            m_intermediates[m_intermediate_count++] = char(b);
        else
            m_overflow = true;
    }
    std::string_view intermediates() const { return {m_intermediates.data(), m_intermediate_count}; }
    // A digit, ":" or ";" of a parameter list.
    void param_byte(uint8_t b) {
        m_param_started = true;
        if (b >= '0' && b <= '9') {
            uint32_t v = m_value * 10u + (b - '0');
            m_value = v > 65535 ? 65535 : uint16_t(v);
            return;
        }
        finish_value();
        m_value_is_sub = b == ':';
    }
    void finish_value() {
        if (!m_params.push(m_value, m_value_is_sub)) m_overflow = true;
        m_value = 0;
    }
    // Completes the parameter list before a dispatch.
    void finish_params() {
        if (m_param_started) finish_value();
    }
    template <class H> void dispatch_osc(H& h, bool bel);
    void osc_byte(uint8_t b);

    State m_state = State::Ground;
    platform::Utf8StreamDecoder m_utf8;
    CsiParams m_params;
    uint16_t m_value = 0;
    bool m_value_is_sub = false;
    bool m_param_started = false;
    std::array<char, MAX_INTERMEDIATES> m_intermediates{};
    uint8_t m_intermediate_count = 0;
    bool m_overflow = false;
    std::string m_osc;
    std::array<uint32_t, MAX_OSC_PARAMS> m_osc_ends{}; // end offsets of the finished parameters
    uint8_t m_osc_params = 0;                          // finished parameters
};

// ------------------------------------------------------------ implementation

namespace vt_detail {
inline constexpr uint8_t BEL = 0x07, CAN = 0x18, SUB = 0x1A, ESC = 0x1B, DEL = 0x7F;
// C0 bytes that a sequence state executes (all but CAN, SUB and ESC).
inline bool executes(uint8_t b) {
    return b < 0x20 && b != CAN && b != SUB && b != ESC;
}
} // namespace vt_detail

inline const unsigned char* VtParser::text_run_end(const unsigned char* p, const unsigned char* end, bool& ascii) {
    unsigned high = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte ends the run when it is at most 0x1F or is 0x7F.
    const __m128i c1f = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F);
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, c1f), v), _mm_cmpeq_epi8(v, del));
        unsigned bits = unsigned(_mm_movemask_epi8(v));
        if (unsigned mask = unsigned(_mm_movemask_epi8(stop))) {
            unsigned at = unsigned(__builtin_ctz(mask));
            ascii = (high | (bits & ((1u << at) - 1))) == 0;
            return p + at;
        }
        high |= bits;
        p += 16;
    }
#endif
    while (p < end && *p >= 0x20 && *p != vt_detail::DEL)
        high |= *p++ & 0x80;
    ascii = high == 0;
    return p;
}

template <class H> void VtParser::advance(H& h, std::string_view data) {
    auto* p = reinterpret_cast<const unsigned char*>(data.data());
    auto* end = p + data.size();
    while (p < end) {
        if (m_state == State::Ground) {
            p = ground(h, p, end);
        } else if (m_state == State::CsiParam || m_state == State::CsiEntry) {
            p = csi_param_run(h, p, end);
        } else {
            m_state = step(h, *p++);
        }
    }
}

template <class H>
const unsigned char* VtParser::csi_plain(H& h, const unsigned char* p, const unsigned char* end) {
    // A value's digits in a loop of their own, then its ";" or the final
    // byte: each byte is tested once for what it can be at that place.
    uint16_t* values = m_params.plain_values();
    size_t count = 0;
    if (p == end) return nullptr;
    uint8_t b = *p;
    if (b == ';' || uint8_t(b - '0') <= 9) {
        for (;;) {
            uint32_t value = 0;
            while (uint8_t(b - '0') <= 9) {
                value = std::min<uint32_t>(value * 10 + uint32_t(b - '0'), 65535);
                if (++p == end) return nullptr;
                b = *p;
            }
            if (count == CsiParams::MAX_VALUES) return nullptr; // the 33rd value: overflow
            values[count++] = uint16_t(value);
            if (b != ';') break;
            if (++p == end) return nullptr;
            b = *p;
        }
    }
    if (b < 0x40 || b > 0x7E) return nullptr;
    m_params.plain_groups(count);
    h.csi_dispatch(m_params, std::string_view(), false, b);
    return p + 1;
}

template <class H>
const unsigned char* VtParser::csi_param_run(H& h, const unsigned char* p, const unsigned char* end) {
    // The parameters and final byte of a CSI, read in one loop with the
    // value being read in a register; any other byte goes through the
    // state's function.
    uint32_t value = m_value;
    State state = m_state;
    auto push_value = [&] {
        if (!m_params.push(uint16_t(value), m_value_is_sub)) m_overflow = true;
        value = 0;
    };
    while (p < end) {
        uint8_t b = *p;
        if (uint8_t(b - '0') <= 9) {
            value = std::min<uint32_t>(value * 10 + uint32_t(b - '0'), 65535);
            m_param_started = true;
            state = State::CsiParam;
            ++p;
        } else if (b == ';' || b == ':') {
            m_param_started = true;
            push_value();
            m_value_is_sub = b == ':';
            state = State::CsiParam;
            ++p;
        } else if (b >= 0x40 && b <= 0x7E) {
            if (m_param_started) push_value();
            m_value = 0;
            m_state = State::Ground;
            h.csi_dispatch(m_params, intermediates(), m_overflow, b);
            return p + 1;
        } else if (b >= 0x3C && b <= 0x3F && state == State::CsiEntry) {
            collect(b); // a private marker
            state = State::CsiParam;
            ++p;
        } else {
            m_value = uint16_t(value);
            m_state = state;
            m_state = step(h, b);
            ++p;
            if (m_state != State::CsiParam && m_state != State::CsiEntry) return p;
            value = m_value;
            state = m_state;
        }
    }
    m_value = uint16_t(value);
    m_state = state;
    return p;
}

template <class H>
const unsigned char* VtParser::ground(H& h, const unsigned char* p, const unsigned char* end) {
    using namespace vt_detail;
    auto print = [&](char32_t c) { h.print(c); };
    while (p < end) {
        uint8_t b = *p;
        if constexpr (requires { h.print_text(std::string_view()), h.print_ascii(std::string_view()); }) {
            if (b >= 0x20 && b != DEL && !m_utf8.has_pending()) {
                // A run of text up to the next control or DEL, handed over
                // whole. A char cut by the end of the read stays for the
                // decoder; a run that a control ends is complete (a cut char
                // in it decodes to U+FFFD, as the decoder would make it).
                bool ascii;
                const unsigned char* a = text_run_end(p, end, ascii);
                if (ascii) {
                    // A lone char (a space or a letter between two colour
                    // changes) costs less through print than as a run.
                    if (a - p == 1)
                        h.print(*p);
                    else
                        h.print_ascii(std::string_view(reinterpret_cast<const char*>(p), size_t(a - p)));
                    p = a;
                    continue;
                }
                const unsigned char* whole = a;
                if (a == end && a[-1] >= 0x80)
                    whole = p + platform::utf8_complete_len(
                                    std::string_view(reinterpret_cast<const char*>(p), size_t(a - p)));
                if (whole > p) {
                    h.print_text(std::string_view(reinterpret_cast<const char*>(p), size_t(whole - p)));
                    p = whole;
                    continue;
                }
            }
        } else if (b >= 0x20 && b < DEL && !m_utf8.has_pending()) {
            h.print(b); // printable ASCII, a char at a time
            ++p;
            continue;
        }
        if (b >= 0x20 && b != DEL) {
            // UTF-8 up to the next byte below 0x80 (which completes or cuts a
            // held char): the decoder holds a char cut by the end of the read.
            const unsigned char* u = p + 1;
            while (u < end && *u >= 0x80)
                ++u;
            if (b < 0x80) u = p + 1; // an ASCII byte after a held prefix
            m_utf8.decode(std::string_view(reinterpret_cast<const char*>(p), size_t(u - p)), print);
            p = u;
            continue;
        }
        // A control or DEL ends any cut char (one U+FFFD), as it would in one buffer.
        m_utf8.finish(print);
        ++p;
        if (b == DEL) continue;
        if (b == ESC) {
            if (p < end && *p == '[') {
                // CSI, the most common sequence: its parameters are read here
                // without a trip through the state functions.
                if (const unsigned char* after = csi_plain(h, p + 1, end)) {
                    p = after;
                    continue;
                }
                clear_sequence();
                m_state = State::CsiEntry;
                p = csi_param_run(h, p + 1, end);
                if (m_state != State::Ground) return p;
                continue;
            }
            clear_sequence();
            m_state = State::Escape;
            return p;
        }
        h.execute(b);
    }
    return p;
}

template <class H> VtParser::State VtParser::step(H& h, uint8_t b) {
    using namespace vt_detail;
    // Anywhere: CAN and SUB cancel, ESC starts over; strings end first.
    if (b == CAN || b == SUB || b == ESC) {
        if (m_state == State::OscString) dispatch_osc(h, false);
        if (m_state == State::DcsPassthrough) h.dcs_unhook();
        if (b == ESC) {
            clear_sequence();
            return State::Escape;
        }
        h.execute(b);
        return State::Ground;
    }
    switch (m_state) {
    case State::Ground: return State::Ground; // not reached: ground() handles it
    case State::Escape: return escape(h, b);
    case State::EscapeIntermediate: return escape_intermediate(h, b);
    case State::CsiEntry: return csi_entry(h, b);
    case State::CsiParam: return csi_param(h, b);
    case State::CsiIntermediate: return csi_intermediate(h, b);
    case State::CsiIgnore: return csi_ignore(h, b);
    case State::DcsEntry: return dcs_entry(h, b);
    case State::DcsParam: return dcs_param(h, b);
    case State::DcsIntermediate: return dcs_intermediate(h, b);
    case State::DcsPassthrough: return dcs_passthrough(h, b);
    case State::DcsIgnore: return dcs_ignore(b);
    case State::OscString: return osc_string(h, b);
    case State::SosPmApcString: return sos_pm_apc_string(b);
    }
    return State::Ground;
}

template <class H> VtParser::State VtParser::escape(H& h, uint8_t b) {
    if (vt_detail::executes(b)) {
        h.execute(b);
        return State::Escape;
    }
    if (b >= 0x20 && b <= 0x2F) {
        collect(b);
        return State::EscapeIntermediate;
    }
    switch (b) {
    case '[': clear_sequence(); return State::CsiEntry;
    case ']':
        m_osc.clear();
        m_osc_params = 0;
        return State::OscString;
    case 'P': clear_sequence(); return State::DcsEntry;
    case 'X':
    case '^':
    case '_': return State::SosPmApcString;
    default: break;
    }
    if (b >= 0x30 && b <= 0x7E) {
        h.esc_dispatch(std::string_view(), b);
        return State::Ground;
    }
    return State::Escape; // DEL and bytes 0x80 and above: ignored
}

template <class H> VtParser::State VtParser::escape_intermediate(H& h, uint8_t b) {
    if (vt_detail::executes(b)) {
        h.execute(b);
        return State::EscapeIntermediate;
    }
    if (b >= 0x20 && b <= 0x2F) {
        collect(b);
        return State::EscapeIntermediate;
    }
    if (b >= 0x30 && b <= 0x7E) {
        if (!m_overflow) h.esc_dispatch(intermediates(), b);
        return State::Ground;
    }
    return State::EscapeIntermediate;
}

template <class H> VtParser::State VtParser::csi_entry(H& h, uint8_t b) {
    if (vt_detail::executes(b)) {
        h.execute(b);
        return State::CsiEntry;
    }
    if ((b >= '0' && b <= '9') || b == ':' || b == ';') {
        param_byte(b);
        return State::CsiParam;
    }
    if (b >= 0x3C && b <= 0x3F) { // private marker
        collect(b);
        return State::CsiParam;
    }
    if (b >= 0x20 && b <= 0x2F) {
        collect(b);
        return State::CsiIntermediate;
    }
    if (b >= 0x40 && b <= 0x7E) {
        h.csi_dispatch(m_params, intermediates(), m_overflow, b);
        return State::Ground;
    }
    return State::CsiEntry;
}

template <class H> VtParser::State VtParser::csi_param(H& h, uint8_t b) {
    if (vt_detail::executes(b)) {
        h.execute(b);
        return State::CsiParam;
    }
    if ((b >= '0' && b <= '9') || b == ':' || b == ';') {
        param_byte(b);
        return State::CsiParam;
    }
    if (b >= 0x3C && b <= 0x3F) return State::CsiIgnore; // a marker after parameters
    if (b >= 0x20 && b <= 0x2F) {
        finish_params();
        m_param_started = false;
        collect(b);
        return State::CsiIntermediate;
    }
    if (b >= 0x40 && b <= 0x7E) {
        finish_params();
        h.csi_dispatch(m_params, intermediates(), m_overflow, b);
        return State::Ground;
    }
    return State::CsiParam;
}

template <class H> VtParser::State VtParser::csi_intermediate(H& h, uint8_t b) {
    if (vt_detail::executes(b)) {
        h.execute(b);
        return State::CsiIntermediate;
    }
    if (b >= 0x20 && b <= 0x2F) {
        collect(b);
        return State::CsiIntermediate;
    }
    if (b >= 0x30 && b <= 0x3F) return State::CsiIgnore;
    if (b >= 0x40 && b <= 0x7E) {
        h.csi_dispatch(m_params, intermediates(), m_overflow, b);
        return State::Ground;
    }
    return State::CsiIntermediate;
}

template <class H> VtParser::State VtParser::csi_ignore(H& h, uint8_t b) {
    if (vt_detail::executes(b)) {
        h.execute(b);
        return State::CsiIgnore;
    }
    if (b >= 0x40 && b <= 0x7E) return State::Ground;
    return State::CsiIgnore;
}

template <class H> VtParser::State VtParser::dcs_entry(H& h, uint8_t b) {
    if (vt_detail::executes(b)) {
        h.execute(b);
        return State::DcsEntry;
    }
    if ((b >= '0' && b <= '9') || b == ':' || b == ';') {
        param_byte(b);
        return State::DcsParam;
    }
    if (b >= 0x3C && b <= 0x3F) {
        collect(b);
        return State::DcsParam;
    }
    if (b >= 0x20 && b <= 0x2F) {
        collect(b);
        return State::DcsIntermediate;
    }
    if (b >= 0x40 && b <= 0x7E) {
        h.dcs_hook(m_params, intermediates(), m_overflow, b);
        return State::DcsPassthrough;
    }
    return State::DcsEntry;
}

template <class H> VtParser::State VtParser::dcs_param(H& h, uint8_t b) {
    if (vt_detail::executes(b)) {
        h.execute(b);
        return State::DcsParam;
    }
    if ((b >= '0' && b <= '9') || b == ':' || b == ';') {
        param_byte(b);
        return State::DcsParam;
    }
    if (b >= 0x3C && b <= 0x3F) return State::DcsIgnore;
    if (b >= 0x20 && b <= 0x2F) {
        finish_params();
        m_param_started = false;
        collect(b);
        return State::DcsIntermediate;
    }
    if (b >= 0x40 && b <= 0x7E) {
        finish_params();
        h.dcs_hook(m_params, intermediates(), m_overflow, b);
        return State::DcsPassthrough;
    }
    return State::DcsParam;
}

template <class H> VtParser::State VtParser::dcs_intermediate(H& h, uint8_t b) {
    if (vt_detail::executes(b)) {
        h.execute(b);
        return State::DcsIntermediate;
    }
    if (b >= 0x20 && b <= 0x2F) {
        collect(b);
        return State::DcsIntermediate;
    }
    if (b >= 0x30 && b <= 0x3F) return State::DcsIgnore;
    if (b >= 0x40 && b <= 0x7E) {
        h.dcs_hook(m_params, intermediates(), m_overflow, b);
        return State::DcsPassthrough;
    }
    return State::DcsIntermediate;
}

template <class H> VtParser::State VtParser::dcs_passthrough(H& h, uint8_t b) {
    if (b != vt_detail::DEL) h.dcs_put(b);
    return State::DcsPassthrough;
}

inline VtParser::State VtParser::dcs_ignore(uint8_t) {
    return State::DcsIgnore;
}

inline VtParser::State VtParser::sos_pm_apc_string(uint8_t) {
    return State::SosPmApcString;
}

template <class H> VtParser::State VtParser::osc_string(H& h, uint8_t b) {
    if (b == vt_detail::BEL) {
        dispatch_osc(h, true);
        return State::Ground;
    }
    if (b < 0x20 || b == vt_detail::DEL) return State::OscString; // other controls are ignored
    osc_byte(b);
    return State::OscString;
}

inline void VtParser::osc_byte(uint8_t b) {
    if (b == ';') {
        if (size_t(m_osc_params) + 1 < MAX_OSC_PARAMS) {
            m_osc_ends[m_osc_params++] = uint32_t(m_osc.size());
            return;
        }
        return; // the 16th parameter takes the rest; its ";" are dropped
    }
    if (m_osc.size() < MAX_OSC_BYTES) m_osc.push_back(char(b));
}

template <class H> void VtParser::dispatch_osc(H& h, bool bel) {
    std::array<std::string_view, MAX_OSC_PARAMS> params;
    std::string_view all(m_osc);
    size_t from = 0;
    for (size_t i = 0; i < m_osc_params; ++i) {
        params[i] = all.substr(from, m_osc_ends[i] - from);
        from = m_osc_ends[i];
    }
    params[m_osc_params] = all.substr(from);
    h.osc_dispatch(std::span<const std::string_view>(params.data(), size_t(m_osc_params) + 1), bel);
    m_osc.clear();
    m_osc_params = 0;
}

} // namespace zand::pty
