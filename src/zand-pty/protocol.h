#pragma once
// The wire protocol between the editor and zand-pty: one codec for both
// programs. Frames are a u32 little-endian body length (1 to 64 MiB) and a
// body whose first byte is the message type; fields follow with no padding.
// Editor → helper: EditorMessage (types 1–8); helper → editor: HelperMessage
// (types 0x40–0x47). Every field is checked as it is read; the first failed
// check is the frame's WireDecodeError and ends the stream (no resync).
//
// Byte strings: in editor → helper messages names, arguments and folders are
// taken as the bytes they are; in helper → editor messages text must be UTF-8,
// except working folders (a Cwd event, a command block's folder), which are
// paths and need not be.

#include "zand-platform/build_version.h"
#include "zand-pty/wire_types.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zand::pty {

inline constexpr uint32_t MAX_FRAME_LEN = 67'108'864;
// "zand-pty" read as a little-endian u64.
inline constexpr uint64_t HELLO_MAGIC = 0x7974702d646e617aULL;
inline constexpr uint32_t PROTOCOL_VERSION = 3;
inline constexpr std::string_view HELPER_VERSION = platform::BUILD_VERSION;

// Why a frame could not be decoded. The texts are fixed (both programs print
// them after "终端协议数据有误：").
enum class WireDecodeError : uint8_t {
    BadLength,      // frame length 0 or above 64 MiB
    UnknownType,    // type byte outside the direction's range
    Truncated,      // a field reaches past the end of the body
    Overflow,       // a length added to the read position overflows
    BadBool,        // a bool or an optional's flag other than 0 or 1
    BadCount,       // a list count above what the bytes that follow can hold
    TrailingBytes,  // body bytes left after the last field
    BadColor,       // a WireColor tag above 2 (editor side)
    BadCursorShape, // a cursor shape above 2 (editor side)
    UnknownEvent,   // a TerminalEvent kind above 6 (editor side)
    BadShellMark,   // a ShellMark mark above 3 (editor side)
    BadUtf8,        // a text field that is not UTF-8 (editor side)
    BadOptional,    // an absent optional whose value bytes are not all zero
};
std::string_view wire_error_text(WireDecodeError e);
// "终端协议数据有误：" + the text, as both sides show a broken stream.
std::string wire_error_message(WireDecodeError e);

template <class T> using WireResult = std::expected<T, WireDecodeError>;

// ---- encoding: each appends to a growing byte buffer and never fails ----
void encode_editor_message(std::string& out, const EditorMessage& m);
void encode_helper_message(std::string& out, const HelperMessage& m);
void encode_wire_row(std::string& out, const WireRow& row);
void encode_wire_color(std::string& out, WireColor c);
void write_terminal_size(std::string& out, TerminalSize s);
// Exact encoded size of a row: 18 + text + per run 6 + its three colours.
size_t wire_row_encoded_size(const WireRow& row);
inline size_t wire_color_encoded_size(WireColor c) {
    return c.tag == WireColor::DEFAULT ? 1 : c.tag == WireColor::PALETTE ? 2 : 4;
}

// ---- decoding one body (type byte first) ----
WireResult<EditorMessage> decode_editor_message(std::string_view body);
WireResult<HelperMessage> decode_helper_message(std::string_view body);

// Splits a byte stream into frame bodies: frames split across reads wait for
// their rest, several frames in one read come out one by one. One growing
// buffer with a consumed offset, compacted once more than half is consumed
// and shrunk back to 1 MiB after a burst.
class WireFrameReader {
  public:
    void append(std::string_view bytes);
    // The next complete body (valid until the next call), nothing while the
    // frame is incomplete, or BadLength as soon as a bad length is seen.
    WireResult<std::optional<std::string_view>> next_body();
    size_t buffered() const { return m_buf.size() - m_start; }
    size_t capacity() const { return m_buf.capacity(); }

  private:
    void release_consumed();
    std::string m_buf;
    size_t m_start = 0;
    size_t m_consumed_pending = 0; // the last body handed out, released on the next call
};

// Decodes every complete frame buffered with `decode` (decode_editor_message
// or decode_helper_message), calling on_message for each in order; returns
// the error that stopped the stream, if any (messages before it have been
// delivered).
template <class Decode, class F>
std::optional<WireDecodeError> drain_messages(WireFrameReader& r, Decode&& decode, F&& on_message) {
    for (;;) {
        auto body = r.next_body();
        if (!body) return body.error();
        if (!*body) return std::nullopt;
        auto m = decode(**body);
        if (!m) return m.error();
        on_message(std::move(*m));
    }
}
// The helper's side: editor messages.
template <class F> std::optional<WireDecodeError> drain_editor_messages(WireFrameReader& r, F&& on_message) {
    return drain_messages(r, decode_editor_message, std::forward<F>(on_message));
}
// The editor's side: helper messages.
template <class F> std::optional<WireDecodeError> drain_helper_messages(WireFrameReader& r, F&& on_message) {
    return drain_messages(r, decode_helper_message, std::forward<F>(on_message));
}

} // namespace zand::pty
