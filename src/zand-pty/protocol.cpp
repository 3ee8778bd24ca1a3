// The wire codec: encoders, the checked body reader and the frame splitter.
#include "zand-pty/protocol.h"

#include "zand-platform/utf8.h"

#include <cstring>

namespace zand::pty {

// The views point at string literals and stay valid after the call. The return after the switch
// serves a value that none of the cases names.
std::string_view wire_error_text(WireDecodeError e) {
    switch (e) {
    case WireDecodeError::BadLength: return "消息长度无效";
    case WireDecodeError::UnknownType: return "未知的消息类型";
    case WireDecodeError::Truncated: return "数据被截断";
    case WireDecodeError::Overflow: return "长度溢出";
    case WireDecodeError::BadBool: return "布尔值无效";
    case WireDecodeError::BadCount: return "元素数量无效";
    case WireDecodeError::TrailingBytes: return "消息末尾有多余的字节";
    case WireDecodeError::BadColor: return "颜色值无效";
    case WireDecodeError::BadCursorShape: return "光标形状无效";
    case WireDecodeError::UnknownEvent: return "未知的事件";
    case WireDecodeError::BadShellMark: return "命令标记无效";
    case WireDecodeError::BadUtf8: return "文本不是有效的 UTF-8";
    case WireDecodeError::BadOptional: return "无值的可选字段带有数据";
    }
    return "未知的消息类型";
}

std::string wire_error_message(WireDecodeError e) {
    std::string s = "终端协议数据有误：";
    s += wire_error_text(e);
    return s;
}

// ---------------------------------------------------------------- encoding

namespace {

// Appends fixed-width integers low byte first, by shifting, so the bytes do not depend on the
// machine's own order. It holds only a reference to the string, so a Writer and the free encode
// functions can take turns on the same `out` and their bytes stay in call order.
struct Writer {
    std::string& out;
    void u8(uint8_t v) { out.push_back(char(v)); }
    void u16(uint16_t v) {
        // 0x1234 is written as 34 12.
        char b[2] = {char(v), char(v >> 8)};
        out.append(b, 2);
    }
    void u32(uint32_t v) {
        char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.append(b, 4);
    }
    void u64(uint64_t v) {
        char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = char(v >> (8 * i));
        out.append(b, 8);
    }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void bytes(std::string_view s) {
        // The length counts bytes, not characters: "写" is written as 3 and then E5 86 99.
        u32(uint32_t(s.size()));
        out.append(s);
    }
    // The value follows the flag even when there is none, as an empty string, so an absent string
    // is five zero bytes. Only the flag tells it from a present but empty one.
    void opt_bytes(const std::optional<std::string>& s) {
        boolean(s.has_value());
        bytes(s ? std::string_view(*s) : std::string_view());
    }
    // Takes five bytes in either case; an absent value is written as zero, which `optional_of`
    // insists on when reading.
    void opt_u32(std::optional<uint32_t> v) {
        boolean(v.has_value());
        u32(v.value_or(0));
    }
    void opt_u64(std::optional<uint64_t> v) {
        boolean(v.has_value());
        u64(v.value_or(0));
    }
    void count(size_t n) { u32(uint32_t(n)); }
};

// Appends the length placeholder and the type; the guard fills the length in.
class FrameGuard {
  public:
    // Remembers the frame's start as an offset, because the string may move in memory while the
    // body grows. The frame starts wherever `out` ends, so several can be queued in one string.
    FrameGuard(std::string& out, uint8_t type) : m_out(out), m_at(out.size()) {
        m_out.append(4, '\0');
        m_out.push_back(char(type));
    }
    // Runs when the encoder returns, after the last body byte, and overwrites the placeholder. The
    // length counts the type byte but not its own four bytes: a message with only an id takes 4 +
    // 1 + 2 = 7 bytes and has length 3.
    ~FrameGuard() {
        uint32_t len = uint32_t(m_out.size() - m_at - 4);
        for (int i = 0; i < 4; ++i)
            m_out[m_at + i] = char(len >> (8 * i));
    }
    // A copy would write the length a second time, counting whatever had been appended by then.
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;

  private:
    std::string& m_out;
    size_t m_at;
};

void write_event(Writer& w, const TerminalEvent& e) {
    // The variant's index is the event's number on the wire, so the order of its alternatives must
    // agree with the cases in `read_event`, from 0 for a title to 6 for a shell mark. Reordering
    // them changes the protocol.
    w.u8(uint8_t(e.value.index()));
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, TerminalEvent::Title>) {
                w.bytes(v.text);
            } else if constexpr (std::is_same_v<T, TerminalEvent::Cwd>) {
                w.bytes(v.path);
            } else if constexpr (std::is_same_v<T, TerminalEvent::Bell>) {
            } else if constexpr (std::is_same_v<T, TerminalEvent::Notification>) {
                w.bytes(v.title);
                w.bytes(v.body);
            } else if constexpr (std::is_same_v<T, TerminalEvent::Clipboard>) {
                w.bytes(v.text);
            } else if constexpr (std::is_same_v<T, TerminalEvent::Hyperlink>) {
                w.u16(v.id);
                w.bytes(v.uri);
            } else {
                w.u8(v.kind);
                // Only a D mark is followed by an exit code; the others end after their kind.
                // `read_event` makes the same test, and the two must change together.
                if (v.kind == TerminalEvent::ShellMark::D) w.opt_u32(v.exit_code);
            }
        },
        e.value);
}

// The field order is the one `read_block` expects. A field added here also has to be added there
// and to LEAST_COMMAND_BLOCK.
void write_block(Writer& w, const WireCommandBlock& b) {
    w.u32(b.block_id);
    w.u64(b.prompt_line);
    w.u64(b.command_line);
    w.opt_u64(b.output_start);
    w.opt_u64(b.output_end);
    w.opt_u32(b.exit_code);
    w.opt_u32(b.duration);
    w.bytes(b.command);
    w.bytes(b.folder);
}

} // namespace

void write_terminal_size(std::string& out, TerminalSize s) {
    Writer w{out};
    w.u16(s.columns);
    w.u16(s.rows);
    w.u16(s.pixel_width);
    w.u16(s.pixel_height);
}

// The tag decides how many bytes follow: a default colour takes one byte in all, a palette colour
// two and an RGB colour four.
void encode_wire_color(std::string& out, WireColor c) {
    Writer w{out};
    w.u8(c.tag);
    if (c.tag == WireColor::PALETTE) {
        w.u8(c.v0);
    } else if (c.tag == WireColor::RGB) {
        w.u8(c.v0);
        w.u8(c.v1);
        w.u8(c.v2);
    }
}

// The layout is known in four places: here, in `wire_row_encoded_size`, in `read_row` and in
// LEAST_ROW. A change to one has to reach the others.
void encode_wire_row(std::string& out, const WireRow& row) {
    Writer w{out};
    w.bytes(row.text);
    w.count(row.runs.size());
    for (const StyleRun& r : row.runs) {
        w.u16(r.start_column);
        encode_wire_color(out, r.foreground);
        encode_wire_color(out, r.background);
        encode_wire_color(out, r.underline);
        w.u16(r.flags);
        w.u16(r.hyperlink);
    }
    w.boolean(row.wrapped);
    w.u8(row.marks);
    w.u32(row.exit_code);
    w.u32(row.block_id);
}

size_t wire_row_encoded_size(const WireRow& row) {
    // The 18 fixed bytes are text length 4, run count 4, wrapped 1, marks 1, exit code 4 and block
    // id 4. Each run adds 6 for its three u16 fields, besides its colours. A row with the text
    // "ls" and one run of three default colours takes 18 + 2 + 6 + 3 = 29 bytes.
    size_t n = 18 + row.text.size();
    for (const StyleRun& r : row.runs)
        n += 6 + wire_color_encoded_size(r.foreground) + wire_color_encoded_size(r.background) +
             wire_color_encoded_size(r.underline);
    return n;
}

void encode_editor_message(std::string& out, const EditorMessage& m) {
    // The type is the variant's index plus one, so the alternatives must stay in the order that
    // `read_editor_body` numbers them, from Open at 1 to Palette at 8.
    FrameGuard frame(out, uint8_t(1 + m.value.index()));
    Writer w{out};
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            using M = EditorMessage;
            // The palette belongs to no single terminal and so has no id. No count is written
            // either: the reader fills as many colours as its own Palette holds, so both sides
            // must agree on that number. The frame's length is still filled in after this early
            // return.
            if constexpr (std::is_same_v<T, M::Palette>) {
                for (const Rgb& c : v.colors) {
                    w.u8(c.r);
                    w.u8(c.g);
                    w.u8(c.b);
                }
                return;
            } else {
                // For FrameShown, Clear and Close the id is the whole body, and none of the
                // branches below applies to them.
                w.u16(v.id);
            }
            if constexpr (std::is_same_v<T, M::Open>) {
                w.opt_bytes(v.program);
                w.count(v.arguments.size());
                for (const auto& a : v.arguments)
                    w.bytes(a);
                w.boolean(v.login);
                w.bytes(v.working_folder);
                w.count(v.environment.size());
                for (const auto& [name, value] : v.environment) {
                    w.bytes(name);
                    w.bytes(value);
                }
                w.u32(v.scrollback);
                write_terminal_size(out, v.size);
                w.opt_bytes(v.integration_folder);
            } else if constexpr (std::is_same_v<T, M::Input>) {
                w.bytes(v.data);
                w.u64(v.remaining);
            } else if constexpr (std::is_same_v<T, M::Resize>) {
                write_terminal_size(out, v.size);
            } else if constexpr (std::is_same_v<T, M::RowsRequest>) {
                w.u32(v.token);
                w.u64(v.first_line);
                w.u64(v.end_line);
            }
        },
        m.value);
}

void encode_helper_message(std::string& out, const HelperMessage& m) {
    // Helper types start at 0x40, apart from the editor's 1 to 8, so a body given to the wrong
    // decoder is refused by its type. Here too the variant's order is the numbering.
    FrameGuard frame(out, uint8_t(0x40 + m.value.index()));
    Writer w{out};
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            using M = HelperMessage;
            // Hello speaks for the helper as a whole, so it is the one message here without a
            // terminal id.
            if constexpr (std::is_same_v<T, M::Hello>) {
                w.u64(v.magic);
                w.u32(v.version);
                w.bytes(v.helper_version);
            } else if constexpr (std::is_same_v<T, M::ScreenUpdate>) {
                w.u16(v.id);
                w.u16(v.columns);
                w.u16(v.rows);
                w.boolean(v.history_reset);
                w.u16(v.scroll_count);
                w.count(v.changed_rows.size());
                // Each row travels with its index because the list holds only the changed rows,
                // and its place in the list says nothing of its place on the screen.
                for (const auto& [index, row] : v.changed_rows) {
                    w.u16(index);
                    encode_wire_row(out, row);
                }
                w.u16(v.cursor_row);
                w.u16(v.cursor_column);
                w.u8(v.cursor_shape);
                w.boolean(v.cursor_blinks);
                w.boolean(v.cursor_visible);
                w.u32(v.modes);
                w.u8(v.keyboard_flags);
                w.u64(v.first_held_line);
                w.u64(v.screen_line);
            } else if constexpr (std::is_same_v<T, M::Rows>) {
                w.u16(v.id);
                w.u32(v.token);
                w.u64(v.first_line);
                w.count(v.rows.size());
                for (const WireRow& r : v.rows)
                    encode_wire_row(out, r);
                w.boolean(v.more);
            } else if constexpr (std::is_same_v<T, M::Event>) {
                w.u16(v.id);
                write_event(w, v.event);
            } else if constexpr (std::is_same_v<T, M::ForegroundProcess>) {
                w.u16(v.id);
                w.bytes(v.name);
            } else if constexpr (std::is_same_v<T, M::Exited>) {
                w.u16(v.id);
                w.u32(v.status);
            } else if constexpr (std::is_same_v<T, M::Error>) {
                w.u16(v.id);
                w.bytes(v.message);
            } else {
                // CommandBlocks, reached without a test of its type; a new alternative needs a
                // branch of its own above this one.
                w.u16(v.id);
                w.count(v.blocks.size());
                for (const auto& b : v.blocks)
                    write_block(w, b);
                w.boolean(v.history_reset);
            }
        },
        m.value);
}

// ---------------------------------------------------------------- decoding

namespace {

// The fewest bytes one item of each list takes on the wire: a count that
// claims more items than the rest of the body can hold is refused before the
// list is sized (a 64 MiB frame could otherwise ask for gigabytes).

// An empty byte string: its u32 length.
constexpr size_t LEAST_BYTE_STRING = 4;
// A name and a value, either of which may be empty: 8 bytes, so with 80 bytes left a count above
// 10 is refused.
constexpr size_t LEAST_ENVIRONMENT_ENTRY = 2 * LEAST_BYTE_STRING;
// Start column, three default colours of one byte each, flags, hyperlink.
constexpr size_t LEAST_STYLE_RUN = 2 + 3 * 1 + 2 + 2;
// Empty text, run count, wrapped, marks, exit code, block id.
constexpr size_t LEAST_ROW = LEAST_BYTE_STRING + 4 + 1 + 1 + 4 + 4;
// The row's index, then the row.
constexpr size_t LEAST_CHANGED_ROW = 2 + LEAST_ROW;
// Id, two lines, two optional u64 and two optional u32 (flag and value
// always), command and folder.
constexpr size_t LEAST_COMMAND_BLOCK = 4 + 8 + 8 + 2 * (1 + 8) + 2 * (1 + 4) + 2 * LEAST_BYTE_STRING;

// Reads one body; every read checks that its bytes are there. `checked`
// (the editor's side) also validates texts, colours, shapes, events and marks.
class Reader {
  public:
    // Keeps a view, not a copy, so the body must outlive the reader and the pointers that `take`
    // returns.
    Reader(std::string_view body, bool checked) : m_body(body), m_checked(checked) {}

    size_t left() const { return m_body.size() - m_pos; }
    bool at_end() const { return m_pos == m_body.size(); }

    // The one place where the position moves; the other reads all go through it. On failure the
    // position stays put: at 8 in a body of 10, asking for 4 gives Truncated and leaves it at 8.
    WireResult<const unsigned char*> take(size_t n) {
        size_t end = m_pos + n;
        // The sum is unsigned and can wrap round to a small number, which would then pass the test
        // against the body's size.
        if (end < m_pos) return std::unexpected(WireDecodeError::Overflow);
        if (end > m_body.size()) return std::unexpected(WireDecodeError::Truncated);
        auto* p = reinterpret_cast<const unsigned char*>(m_body.data()) + m_pos;
        m_pos = end;
        return p;
    }
    WireResult<uint8_t> u8() {
        auto p = take(1);
        if (!p) return std::unexpected(p.error());
        return (*p)[0];
    }
    WireResult<uint16_t> u16() {
        auto p = take(2);
        if (!p) return std::unexpected(p.error());
        return uint16_t((*p)[0] | ((*p)[1] << 8));
    }
    WireResult<uint32_t> u32() {
        auto p = take(4);
        if (!p) return std::unexpected(p.error());
        uint32_t v = 0;
        // Goes from the last byte to the first, as the low byte comes first on the wire: 78 56 34
        // 12 is read as 0x12345678.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | (*p)[i];
        return v;
    }
    WireResult<uint64_t> u64() {
        auto p = take(8);
        if (!p) return std::unexpected(p.error());
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | (*p)[i];
        return v;
    }
    WireResult<bool> boolean() {
        auto b = u8();
        if (!b) return std::unexpected(b.error());
        // Accepting only 0 and 1 keeps one encoding for each value and shows up a reader that has
        // lost its place.
        if (*b > 1) return std::unexpected(WireDecodeError::BadBool);
        return *b == 1;
    }
    // A byte string: u32 length, then the bytes.
    WireResult<std::string> bytes() {
        auto n = u32();
        if (!n) return std::unexpected(n.error());
        // The claimed length is held against the body before the string is built, so an overlong
        // claim allocates nothing.
        auto p = take(*n);
        if (!p) return std::unexpected(p.error());
        return std::string(reinterpret_cast<const char*>(*p), *n);
    }
    // Text: a byte string that the editor's side requires to be UTF-8.
    WireResult<std::string> text() {
        auto s = bytes();
        // A failed read skips the check and is returned with its own error.
        if (s && m_checked && !platform::utf8_is_valid(*s)) return std::unexpected(WireDecodeError::BadUtf8);
        return s;
    }
    // A list count: no more items than the bytes that follow it can hold at
    // `least_item_size` each, so a short frame never sizes a large list.
    WireResult<uint32_t> count(size_t least_item_size) {
        auto n = u32();
        if (!n) return std::unexpected(n.error());
        // Widened before multiplying: in 32 bits, 0x20000000 items of 8 bytes would wrap to 0 and
        // pass. Passing does not mean the items will all fit, since each may be longer than the
        // least; the later reads still check.
        if (uint64_t(*n) * least_item_size > left()) return std::unexpected(WireDecodeError::BadCount);
        return *n;
    }
    WireResult<WireColor> color() {
        auto tag = u8();
        if (!tag) return std::unexpected(tag.error());
        if (*tag == WireColor::DEFAULT) return WireColor{};
        if (*tag == WireColor::PALETTE) {
            auto i = u8();
            if (!i) return std::unexpected(i.error());
            return WireColor::palette(*i);
        }
        if (*tag == WireColor::RGB) {
            auto p = take(3);
            if (!p) return std::unexpected(p.error());
            return WireColor::rgb((*p)[0], (*p)[1], (*p)[2]);
        }
        // The helper never decodes colours; a bad tag is always an editor-side error.
        return std::unexpected(WireDecodeError::BadColor);
    }
    WireResult<TerminalSize> size() {
        auto p = take(8);
        if (!p) return std::unexpected(p.error());
        // Field i lies at bytes 2i and 2i + 1, so the rows, field 1, come from bytes 2 and 3. The
        // order has to match `write_terminal_size`.
        auto at = [&](int i) { return uint16_t((*p)[2 * i] | ((*p)[2 * i + 1] << 8)); };
        return TerminalSize{at(0), at(1), at(2), at(3)};
    }
    bool checked() const { return m_checked; }

  private:
    std::string_view m_body;
    size_t m_pos = 0;
    bool m_checked;
};

// Statement helper: assigns the value or returns the error.
#define WIRE_READ(target, expr)                                                                              \
    do {                                                                                                     \
        auto wire_read_result_ = (expr);                                                                     \
        if (!wire_read_result_) return std::unexpected(wire_read_result_.error());                           \
        target = std::move(*wire_read_result_);                                                              \
    } while (0)

// GCC 12 under TSan takes the read value for uninitialized once it is moved into the result.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
template <class T> WireResult<std::optional<T>> optional_of(Reader& r, WireResult<T> (Reader::*read)()) {
    auto present = r.boolean();
    if (!present) return std::unexpected(present.error());
    // Read whatever the flag says, because the writer puts a value there in both cases; skipping
    // it would make the next field start in the middle of this one.
    auto value = (r.*read)();
    if (!value) return std::unexpected(value.error());
    // An absent value is written as zero bytes; anything else in its place
    // would be dropped here and change the frame on its way back.
    if (!*present) {
        // A flag of 0 followed by 7 is refused. A flag of 1 followed by 0 is a value that is
        // present, such as exit code 0.
        if (*value != T{}) return std::unexpected(WireDecodeError::BadOptional);
        return std::optional<T>();
    }
    return std::optional<T>(std::move(*value));
}
#pragma GCC diagnostic pop

// Reads the fields in the order `encode_wire_row` writes them. WIRE_READ returns at the first
// error, so a half-filled row never reaches the caller.
WireResult<WireRow> read_row(Reader& r) {
    WireRow row;
    WIRE_READ(row.text, r.text());
    uint32_t n;
    WIRE_READ(n, r.count(LEAST_STYLE_RUN));
    // Sized only once `count` has accepted n: with 90 bytes left, at most 10 runs of 9 bytes. The
    // elements then exist and are filled in place.
    row.runs.resize(n);
    for (StyleRun& s : row.runs) {
        WIRE_READ(s.start_column, r.u16());
        WIRE_READ(s.foreground, r.color());
        WIRE_READ(s.background, r.color());
        WIRE_READ(s.underline, r.color());
        WIRE_READ(s.flags, r.u16());
        WIRE_READ(s.hyperlink, r.u16());
    }
    WIRE_READ(row.wrapped, r.boolean());
    WIRE_READ(row.marks, r.u8());
    WIRE_READ(row.exit_code, r.u32());
    WIRE_READ(row.block_id, r.u32());
    return row;
}

WireResult<TerminalEvent> read_event(Reader& r) {
    uint8_t kind;
    WIRE_READ(kind, r.u8());
    TerminalEvent e;
    switch (kind) {
    case 0: {
        TerminalEvent::Title t;
        WIRE_READ(t.text, r.text());
        e.value = std::move(t);
        break;
    }
    case 1: {
        TerminalEvent::Cwd c;
        WIRE_READ(c.path, r.bytes()); // a path: not checked as UTF-8
        e.value = std::move(c);
        break;
    }
    case 2: e.value = TerminalEvent::Bell{}; break;
    case 3: {
        TerminalEvent::Notification n;
        WIRE_READ(n.title, r.text());
        WIRE_READ(n.body, r.text());
        e.value = std::move(n);
        break;
    }
    case 4: {
        TerminalEvent::Clipboard c;
        WIRE_READ(c.text, r.text());
        e.value = std::move(c);
        break;
    }
    case 5: {
        TerminalEvent::Hyperlink h;
        WIRE_READ(h.id, r.u16());
        WIRE_READ(h.uri, r.text());
        e.value = std::move(h);
        break;
    }
    case 6: {
        TerminalEvent::ShellMark m;
        WIRE_READ(m.kind, r.u8());
        // Checked before the exit code is read, since the kind decides whether one follows.
        if (m.kind > TerminalEvent::ShellMark::D) return std::unexpected(WireDecodeError::BadShellMark);
        if (m.kind == TerminalEvent::ShellMark::D) WIRE_READ(m.exit_code, optional_of(r, &Reader::u32));
        e.value = std::move(m);
        break;
    }
    default: return std::unexpected(WireDecodeError::UnknownEvent);
    }
    return e;
}

// The optional fields take their full width even when absent, so a block is 56 bytes plus its two
// strings.
WireResult<WireCommandBlock> read_block(Reader& r) {
    WireCommandBlock b;
    WIRE_READ(b.block_id, r.u32());
    WIRE_READ(b.prompt_line, r.u64());
    WIRE_READ(b.command_line, r.u64());
    WIRE_READ(b.output_start, optional_of(r, &Reader::u64));
    WIRE_READ(b.output_end, optional_of(r, &Reader::u64));
    WIRE_READ(b.exit_code, optional_of(r, &Reader::u32));
    WIRE_READ(b.duration, optional_of(r, &Reader::u32));
    WIRE_READ(b.command, r.text());
    WIRE_READ(b.folder, r.bytes()); // a path: not checked as UTF-8
    return b;
}

// `type` must already be within 1 to 8: the switch ends in a default that takes what is left, 7,
// as Close. The caller also checks that the body has been used up.
WireResult<EditorMessage::Value> read_editor_body(Reader& r, uint8_t type) {
    using M = EditorMessage;
    // Handled before the id is read, because a palette has none and its first two colour bytes
    // would be taken for one.
    if (type == 8) {
        M::Palette p;
        for (Rgb& c : p.colors) {
            const unsigned char* b;
            WIRE_READ(b, r.take(3));
            c = {b[0], b[1], b[2]};
        }
        return p;
    }
    uint16_t id;
    WIRE_READ(id, r.u16());
    switch (type) {
    case 1: {
        M::Open o;
        o.id = id;
        WIRE_READ(o.program, optional_of(r, &Reader::bytes));
        uint32_t n;
        WIRE_READ(n, r.count(LEAST_BYTE_STRING));
        o.arguments.resize(n);
        for (auto& a : o.arguments)
            WIRE_READ(a, r.bytes());
        WIRE_READ(o.login, r.boolean());
        WIRE_READ(o.working_folder, r.bytes());
        WIRE_READ(n, r.count(LEAST_ENVIRONMENT_ENTRY));
        o.environment.resize(n);
        for (auto& [name, value] : o.environment) {
            WIRE_READ(name, r.bytes());
            WIRE_READ(value, r.bytes());
        }
        WIRE_READ(o.scrollback, r.u32());
        WIRE_READ(o.size, r.size());
        WIRE_READ(o.integration_folder, optional_of(r, &Reader::bytes));
        return o;
    }
    case 2: {
        M::Input in;
        in.id = id;
        WIRE_READ(in.data, r.bytes());
        WIRE_READ(in.remaining, r.u64());
        return in;
    }
    case 3: {
        M::Resize rs;
        rs.id = id;
        WIRE_READ(rs.size, r.size());
        return rs;
    }
    case 4: return M::FrameShown{id};
    case 5: {
        M::RowsRequest q;
        q.id = id;
        WIRE_READ(q.token, r.u32());
        WIRE_READ(q.first_line, r.u64());
        WIRE_READ(q.end_line, r.u64());
        return q;
    }
    case 6: return M::Clear{id};
    default: return M::Close{id};
    }
}

// Relies on the caller for a type within 0x40 to 0x47. Hello is dealt with first, as its body
// starts with the magic number and not with an id.
WireResult<HelperMessage::Value> read_helper_body(Reader& r, uint8_t type) {
    using M = HelperMessage;
    if (type == 0x40) {
        M::Hello h;
        WIRE_READ(h.magic, r.u64());
        WIRE_READ(h.version, r.u32());
        WIRE_READ(h.helper_version, r.text());
        return h;
    }
    uint16_t id;
    WIRE_READ(id, r.u16());
    switch (type) {
    case 0x41: {
        M::ScreenUpdate u;
        u.id = id;
        WIRE_READ(u.columns, r.u16());
        WIRE_READ(u.rows, r.u16());
        WIRE_READ(u.history_reset, r.boolean());
        WIRE_READ(u.scroll_count, r.u16());
        uint32_t n;
        WIRE_READ(n, r.count(LEAST_CHANGED_ROW));
        u.changed_rows.resize(n);
        for (auto& [index, row] : u.changed_rows) {
            WIRE_READ(index, r.u16());
            WIRE_READ(row, read_row(r));
        }
        WIRE_READ(u.cursor_row, r.u16());
        WIRE_READ(u.cursor_column, r.u16());
        WIRE_READ(u.cursor_shape, r.u8());
        // Shapes 0, 1 and 2 exist. The test does not depend on `checked`, because helper messages
        // are decoded with checking on in any case.
        if (u.cursor_shape > 2) return std::unexpected(WireDecodeError::BadCursorShape);
        WIRE_READ(u.cursor_blinks, r.boolean());
        WIRE_READ(u.cursor_visible, r.boolean());
        WIRE_READ(u.modes, r.u32());
        WIRE_READ(u.keyboard_flags, r.u8());
        WIRE_READ(u.first_held_line, r.u64());
        WIRE_READ(u.screen_line, r.u64());
        return u;
    }
    case 0x42: {
        M::Rows rows;
        rows.id = id;
        WIRE_READ(rows.token, r.u32());
        WIRE_READ(rows.first_line, r.u64());
        uint32_t n;
        WIRE_READ(n, r.count(LEAST_ROW));
        rows.rows.resize(n);
        for (auto& row : rows.rows)
            WIRE_READ(row, read_row(r));
        WIRE_READ(rows.more, r.boolean());
        return rows;
    }
    case 0x43: {
        M::Event e;
        e.id = id;
        WIRE_READ(e.event, read_event(r));
        return e;
    }
    case 0x44: {
        M::ForegroundProcess f;
        f.id = id;
        WIRE_READ(f.name, r.text());
        return f;
    }
    case 0x45: {
        M::Exited x;
        x.id = id;
        WIRE_READ(x.status, r.u32());
        return x;
    }
    case 0x46: {
        M::Error e;
        e.id = id;
        WIRE_READ(e.message, r.text());
        return e;
    }
    // Only 0x47 can arrive here, the caller having refused higher types.
    default: {
        M::CommandBlocks c;
        c.id = id;
        uint32_t n;
        WIRE_READ(n, r.count(LEAST_COMMAND_BLOCK));
        c.blocks.resize(n);
        for (auto& b : c.blocks)
            WIRE_READ(b, read_block(r));
        WIRE_READ(c.history_reset, r.boolean());
        return c;
    }
    }
}

} // namespace

WireResult<EditorMessage> decode_editor_message(std::string_view body) {
    // The body is a frame without its length, as `next_body` returns it. Unchecked means that
    // strings are taken as raw bytes; counts, booleans and lengths are still verified. An empty
    // body fails at the type with Truncated.
    Reader r(body, /*checked=*/false);
    uint8_t type;
    WIRE_READ(type, r.u8());
    if (type < 1 || type > 8) return std::unexpected(WireDecodeError::UnknownType);
    auto value = read_editor_body(r, type);
    if (!value) return std::unexpected(value.error());
    // A body must be used up exactly: bytes left over mean that the two sides disagree on the
    // layout, even though each field could be read.
    if (!r.at_end()) return std::unexpected(WireDecodeError::TrailingBytes);
    return EditorMessage{std::move(*value)};
}

// Turns one frame body into a message for the editor, with texts checked as UTF-8. Strings are
// copied out of `body`, so it need not outlive the call.
WireResult<HelperMessage> decode_helper_message(std::string_view body) {
    Reader r(body, /*checked=*/true);
    uint8_t type;
    WIRE_READ(type, r.u8());
    if (type < 0x40 || type > 0x47) return std::unexpected(WireDecodeError::UnknownType);
    auto value = read_helper_body(r, type);
    if (!value) return std::unexpected(value.error());
    if (!r.at_end()) return std::unexpected(WireDecodeError::TrailingBytes);
    return HelperMessage{std::move(*value)};
}

#undef WIRE_READ

// ---------------------------------------------------------------- frames

namespace {
// The capacity an emptied frame buffer may keep; one that grew larger for a big frame is cut back
// to this.
constexpr size_t SHRINK_TO = 1'048'576;
}

// Drops the frame that `next_body` last handed out. This waits until the next call because the
// caller's view points into `m_buf`. `m_start` is where the unread bytes begin.
void WireFrameReader::release_consumed() {
    if (m_consumed_pending == 0) return;
    m_start += m_consumed_pending;
    m_consumed_pending = 0;
    // Bytes are moved only when more than half of the buffer is used up, so a move copies fewer
    // bytes than it frees. In a buffer of 100 a start of 40 is left alone, while a start of 60
    // moves the last 40 to the front.
    if (m_start * 2 <= m_buf.size()) return;
    if (m_start == m_buf.size()) {
        m_buf.clear();
        if (m_buf.capacity() > SHRINK_TO) {
            m_buf.shrink_to_fit();
            // Reserved again after the shrink, so that the next reads do not have to grow the
            // buffer from nothing.
            m_buf.reserve(SHRINK_TO);
        }
    } else {
        m_buf.erase(0, m_start);
    }
    m_start = 0;
}

void WireFrameReader::append(std::string_view bytes) {
    // Ends the life of the last returned body, as would the append itself if it reallocates. A
    // caller must be done with that view before adding more bytes.
    release_consumed();
    if (m_start != 0 && m_start == m_buf.size()) {
        m_buf.clear();
        m_start = 0;
    }
    m_buf.append(bytes);
}

// Has three outcomes: a body, an empty optional when more bytes are needed, or an error. Call it
// until it returns no body, since one append can bring several frames. Each call invalidates the
// view from the one before.
WireResult<std::optional<std::string_view>> WireFrameReader::next_body() {
    release_consumed();
    size_t avail = m_buf.size() - m_start;
    if (avail < 4) return std::nullopt;
    auto* p = reinterpret_cast<const unsigned char*>(m_buf.data()) + m_start;
    uint32_t len = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    // Zero is refused because a body has at least its type byte. Testing the upper limit before
    // waiting keeps the buffer from filling up for an impossible frame. Nothing is consumed, so
    // further calls return the same error.
    if (len == 0 || len > MAX_FRAME_LEN) return std::unexpected(WireDecodeError::BadLength);
    // Written as a subtraction, which cannot wrap because at least 4 bytes are there.
    if (avail - 4 < len) return std::nullopt;
    // Only noted here. With frames of 7 and 5 bytes in the buffer, the first call returns 3 bytes
    // from offset 4 and notes 7. The next moves the start to 7, over half of 12, so the last 5
    // bytes go to the front and are read from 0.
    m_consumed_pending = size_t(len) + 4;
    return std::string_view(m_buf).substr(m_start + 4, len);
}

} // namespace zand::pty
