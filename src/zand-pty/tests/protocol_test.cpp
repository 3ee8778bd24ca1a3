/*
 * Checks the wire format between editor and helper in both directions, from single encoded bytes
 * up to streams of frames. Two lists of sample messages feed the round-trip test, the seeded
 * mutation tests and the stream tests, so a message added there is covered by them at once.
 * Encoders write a four-byte length and then the body. The body decoders take the body alone,
 * which is why tests either go through a WireFrameReader or cut off the first four bytes. The
 * remaining tests pin exact bytes, error codes with their texts, the bounds on list counts, and
 * how the reader treats split, oversized and broken frames.
 */
#include "zand-pty/protocol.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::pty;

namespace {

// Iterates as unsigned char because a plain char may be signed: a byte such as 0xFF would then
// shift to a negative index into digits.
std::string hex(std::string_view s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes ints so that values above 127 can be listed without a narrowing error, and zero bytes stay
// in the string, where a C string literal would end at the first one.
std::string bytes(std::initializer_list<int> xs) {
    std::string s;
    for (int x : xs)
        s.push_back(char(x));
    return s;
}

// Builds the length prefix by hand, lowest byte first, instead of using the encoder, so tests can
// frame bodies that no encoder would write. A three-byte body gets 03 00 00 00 in front.
std::string frame_of(std::string_view body) {
    std::string f;
    uint32_t n = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        f.push_back(char(n >> (8 * i)));
    f.append(body);
    return f;
}

// The two runs use RGB, palette and default colours between them, and the text mixes one-byte
// characters with a three-byte one. The exit code is the largest 32-bit value, so a signed or
// narrower field would show up in the round trip.
WireRow styled_row() {
    WireRow r;
    r.text = "ab\xE4\xB8\xAD";
    r.runs = {{0, WireColor::rgb(1, 2, 3), WireColor::palette(200), {}, attr::BOLD | 0x3000, 0},
              {2, {}, {}, WireColor::palette(9), attr::WRAP_GAP, 7}};
    r.wrapped = true;
    r.marks = mark::A | mark::D;
    r.exit_code = 4294967295u;
    r.block_id = 12;
    return r;
}

// The samples sit on the edges of the format: Open with its optional fields set and absent, input
// holding a zero byte and 0xFF, empty input, and the largest 16-bit id and 64-bit number.
std::vector<EditorMessage> every_editor_message() {
    using M = EditorMessage;
    M::Open open;
    open.id = 3;
    open.program = "/bin/\xFFsh"; // bytes, not text
    open.arguments = {"-l", "", "a b"};
    open.login = true;
    open.working_folder = "/home/\xC3";
    open.environment = {{"PATH", "/bin"}, {"EMPTY", ""}};
    open.scrollback = 10000;
    open.size = {80, 24, 800, 600};
    open.integration_folder = "/tmp/int";
    M::Open bare; // absent program and folder
    bare.id = 65535;
    M::Palette pal;
    for (size_t i = 0; i < pal.colors.size(); ++i)
        pal.colors[i] = {uint8_t(i), uint8_t(2 * i), uint8_t(255 - i)};
    return {{open},
            {bare},
            {M::Input{1, std::string("\0x\xFF", 3), 42}},
            {M::Input{1, "", 0}},
            {M::Resize{2, {120, 40, 1, 2}}},
            {M::FrameShown{5}},
            {M::RowsRequest{9, 77, 100, 18446744073709551615ull}},
            {M::Clear{4}},
            {M::Close{4}},
            {pal}};
}

// Lists appear both filled and empty, and optional values both present and absent, because each
// form is encoded differently. The command block with no output or exit code stands for one that
// is still open.
std::vector<HelperMessage> every_helper_message() {
    using M = HelperMessage;
    M::ScreenUpdate up;
    up.id = 1;
    up.columns = 80;
    up.rows = 24;
    up.history_reset = true;
    up.scroll_count = 3;
    up.changed_rows = {{0, WireRow{}}, {23, styled_row()}};
    up.cursor_row = 23;
    up.cursor_column = 79;
    // 2 is accepted as a cursor shape; the error table below shows 3 being refused.
    up.cursor_shape = 2;
    up.cursor_blinks = true;
    up.cursor_visible = false;
    up.modes = mode::ALTERNATE_SCREEN | mode::NEW_LINE;
    up.keyboard_flags = 1;
    up.first_held_line = 5;
    up.screen_line = 1005;
    WireCommandBlock full{7, 10, 11, 12, 13, 1, 250, "ls -l", "/home/\xFF"}; // a folder need not be UTF-8
    WireCommandBlock open_block{8, 14, 14, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", ""};
    return {{M::Hello{HELLO_MAGIC, PROTOCOL_VERSION, std::string(HELPER_VERSION)}},
            {up},
            {M::ScreenUpdate{}},
            {M::Rows{2, 9, 100, {styled_row(), WireRow{}}, true}},
            {M::Rows{2, 9, 100, {}, false}},
            {M::Event{1, {TerminalEvent::Title{"标题"}}}},
            {M::Event{1, {TerminalEvent::Cwd{"/srv/\xFF"}}}},
            {M::Event{1, {TerminalEvent::Bell{}}}},
            {M::Event{1, {TerminalEvent::Notification{"t", "body"}}}},
            {M::Event{1, {TerminalEvent::Clipboard{"copied"}}}},
            {M::Event{1, {TerminalEvent::Hyperlink{65534, "https://example.org/"}}}},
            {M::Event{1, {TerminalEvent::ShellMark{TerminalEvent::ShellMark::A, std::nullopt}}}},
            {M::Event{1, {TerminalEvent::ShellMark{TerminalEvent::ShellMark::D, 4294967295u}}}},
            {M::Event{1, {TerminalEvent::ShellMark{TerminalEvent::ShellMark::D, std::nullopt}}}},
            {M::ForegroundProcess{1, "vim"}},
            {M::Exited{1, 130}},
            {M::Error{1, "未找到程序「x」"}},
            {M::CommandBlocks{1, {full, open_block}, true}},
            {M::CommandBlocks{1, {}, false}}};
}

// Decodes one complete frame of the editor's direction.
// Whether the reader waits for more bytes (no body, no error).
bool waiting(WireFrameReader& r) {
    // next_body has three outcomes: an error, an empty optional while the frame is incomplete, or
    // a body. Only the middle one counts as waiting, so a reader that has failed gives false here.
    auto b = r.next_body();
    return b.has_value() && !b->has_value();
}

// Decodes one complete frame with the given body decoder.
template <class Decode> auto decode_frame(std::string_view frame, Decode decode) -> decltype(decode({})) {
    // The frame has to be exactly one whole frame, as the encoders write it. The return type is
    // that of the decoder, so an error from the reader comes back in the same form as one from
    // decoding.
    WireFrameReader r;
    r.append(frame);
    auto body = r.next_body();
    if (!body) return std::unexpected(body.error());
    EXPECT_TRUE(body->has_value());
    return decode(**body);
}

} // namespace

// Equality is checked on the decoded message, so a field lost by the encoder and left at its
// default by the decoder fails here only if its sample value differs from that default.
TEST(WireProtocol, EveryMessageRoundTrips) {
    for (const EditorMessage& m : every_editor_message()) {
        std::string out;
        encode_editor_message(out, m);
        auto back = decode_frame(out, decode_editor_message);
        ASSERT_TRUE(back.has_value()) << hex(out);
        EXPECT_EQ(*back, m) << hex(out);
    }
    for (const HelperMessage& m : every_helper_message()) {
        std::string out;
        encode_helper_message(out, m);
        auto back = decode_frame(out, decode_helper_message);
        ASSERT_TRUE(back.has_value()) << hex(out) << " " << wire_error_text(back.error());
        EXPECT_EQ(*back, m) << hex(out);
    }
}

TEST(WireProtocol, GoldenBytes) {
    std::string hello;
    encode_helper_message(hello, {HelperMessage::Hello{HELLO_MAGIC, PROTOCOL_VERSION, std::string(HELPER_VERSION)}});
    // The length 0x18 is 24: one type byte, 8 for the magic, 4 for the protocol version, 4 for the
    // text length and 7 for the version text. The input uses the constants and the expectation is
    // spelled out, so changing either version means changing this line too.
    EXPECT_EQ(hex(hello), "18 00 00 00 40 7a 61 6e 64 2d 70 74 79 03 00 00 00 07 00 00 00 30 2e 31 2e 34 35 32");

    std::string shown;
    encode_editor_message(shown, {EditorMessage::FrameShown{5}});
    // Three body bytes: the type 4, then the terminal id 5 as 16 bits, low byte first.
    EXPECT_EQ(hex(shown), "03 00 00 00 04 05 00");

    std::string row;
    encode_wire_row(row, WireRow{});
    EXPECT_EQ(row.size(), 18u);
    EXPECT_EQ(wire_row_encoded_size(WireRow{}), 18u);

    // A run of three default colours is 9 bytes; a true-colour foreground and
    // a palette background make it 13.
    WireRow one;
    one.runs = {StyleRun{}};
    EXPECT_EQ(wire_row_encoded_size(one), 18u + 9u);
    // Each colour starts with a tag byte. RGB adds three bytes and a palette index adds one, so 9
    // + 3 + 1 = 13.
    one.runs[0].foreground = WireColor::rgb(1, 2, 3);
    one.runs[0].background = WireColor::palette(4);
    EXPECT_EQ(wire_row_encoded_size(one), 18u + 13u);
    // The size function and the encoder compute the length separately and have to agree, also for
    // a row with text and several runs.
    for (const WireRow& r : {one, styled_row()}) {
        std::string enc;
        encode_wire_row(enc, r);
        EXPECT_EQ(enc.size(), wire_row_encoded_size(r));
    }

    // The palette has no terminal id: type byte plus 57 colour bytes.
    std::string pal;
    encode_editor_message(pal, {EditorMessage::Palette{}});
    // The 57 bytes are 19 colours of three bytes each; the other 4 are the length prefix.
    EXPECT_EQ(pal.size(), 4u + 58u);

    // Absent program and folder still carry a zero length.
    std::string open;
    EditorMessage::Open o;
    o.id = 1;
    encode_editor_message(open, {o});
    // After the prefix come the type, the two id bytes, the program's absent flag and its four
    // length bytes.
    EXPECT_EQ(hex(open.substr(4, 8)), "01 01 00 00 00 00 00 00");

    // An absent optional u64 is a 0 flag and eight zero bytes.
    std::string blocks;
    encode_helper_message(blocks, {HelperMessage::CommandBlocks{1, {WireCommandBlock{}}, false}});
    // The offset skips the length prefix (4), type (1), terminal id (2), block count (4), block id
    // (4) and the two line numbers that are always present (16). The nine bytes after that are the
    // output start.
    EXPECT_EQ(hex(blocks.substr(4 + 1 + 2 + 4 + 4 + 16, 9)), "00 00 00 00 00 00 00 00 00");
}

TEST(WireProtocol, DecodeErrorsCarryTheirTexts) {
    struct Case {
        std::string body;
        bool editor; // decoded by the editor (helper messages) or by the helper
        WireDecodeError error;
        std::string_view text;
    };
    // The header claims ten changed rows with five bytes left. Even an empty row needs 18, so the
    // count itself is the error rather than a truncation.
    std::string screen_update_short = bytes({0x41, 1, 0, 80, 0, 24, 0, 0, 0, 0, 10, 0, 0, 0, 1, 2, 3, 4, 5});
    std::string open_many_args = bytes({1, 1, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 'x'});
    // One row with one run whose foreground tag is 3, padded to a row's smallest size.
    std::string bad_color_row = bytes({0x42, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                       0,    0, 0, 0, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0});
    std::string hello_extra;
    encode_helper_message(hello_extra, {HelperMessage::Hello{HELLO_MAGIC, 3, "0.1.452"}});
    // Without its length prefix the body is a valid Hello; the extra character makes it one byte
    // too long.
    hello_extra = hello_extra.substr(4) + "!";
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. The next body differs only
    // in its event tag, 1 for a folder instead of 0 for a title.
    std::string title_bad = bytes({0x43, 1, 0, 0, 2, 0, 0, 0, 0xC3, 0x28});
    std::string cwd_bad = bytes({0x43, 1, 0, 1, 2, 0, 0, 0, 0xC3, 0x28});
    Case cases[] = {
        {bytes({0}), false, WireDecodeError::UnknownType, "未知的消息类型"},
        {bytes({9, 0, 0}), false, WireDecodeError::UnknownType, "未知的消息类型"},
        {bytes({0x40}), false, WireDecodeError::UnknownType, "未知的消息类型"},
        {bytes({4}), true, WireDecodeError::UnknownType, "未知的消息类型"},
        {bytes({0x48}), true, WireDecodeError::UnknownType, "未知的消息类型"},
        {bytes({4, 5, 0, 0}), false, WireDecodeError::TrailingBytes, "消息末尾有多余的字节"},
        {bytes({4, 5}), false, WireDecodeError::Truncated, "数据被截断"},
        {bytes({8, 1, 2, 3}), false, WireDecodeError::Truncated, "数据被截断"},
        {bytes({1, 1, 0, 2, 0, 0, 0, 0}), false, WireDecodeError::BadBool, "布尔值无效"},
        {open_many_args, false, WireDecodeError::BadCount, "元素数量无效"},
        {bytes({2, 1, 0, 9, 0, 0, 0, 'a'}), false, WireDecodeError::Truncated, "数据被截断"},
        {screen_update_short, true, WireDecodeError::BadCount, "元素数量无效"},
        {bad_color_row, true, WireDecodeError::BadColor, "颜色值无效"},
        {bytes({0x41, 1, 0, 80, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}), true, WireDecodeError::BadCursorShape,
         "光标形状无效"},
        {bytes({0x43, 1, 0, 7}), true, WireDecodeError::UnknownEvent, "未知的事件"},
        {bytes({0x43, 1, 0, 6, 4}), true, WireDecodeError::BadShellMark, "命令标记无效"},
        {bytes({0x43, 1, 0, 6, 3, 2, 0, 0, 0, 0}), true, WireDecodeError::BadBool, "布尔值无效"},
        {title_bad, true, WireDecodeError::BadUtf8, "文本不是有效的 UTF-8"},
        {hello_extra, true, WireDecodeError::TrailingBytes, "消息末尾有多余的字节"},
        {bytes({0x45, 1, 0, 0, 0, 0}), true, WireDecodeError::Truncated, "数据被截断"},
        {bytes({0x45, 1, 0, 0, 0, 0, 0, 0}), true, WireDecodeError::TrailingBytes, "消息末尾有多余的字节"},
    };
    // The flag picks the decoder because the two directions have separate type numbers: type 4 is
    // FrameShown for the helper and unknown to the editor.
    for (const Case& c : cases) {
        WireDecodeError got;
        if (c.editor) {
            auto m = decode_helper_message(c.body);
            ASSERT_FALSE(m.has_value()) << hex(c.body);
            got = m.error();
        } else {
            auto m = decode_editor_message(c.body);
            ASSERT_FALSE(m.has_value()) << hex(c.body);
            got = m.error();
        }
        EXPECT_EQ(got, c.error) << hex(c.body);
        EXPECT_EQ(wire_error_text(got), c.text);
    }
    // A working folder is a path: invalid UTF-8 passes where a title fails.
    auto cwd = decode_helper_message(cwd_bad);
    ASSERT_TRUE(cwd.has_value());
    EXPECT_EQ(std::get<HelperMessage::Event>(cwd->value).event,
              TerminalEvent{TerminalEvent::Cwd{"\xC3("}});
    // The table covers errors found inside a body. BadLength comes from the frame reader, so here
    // only its text is checked, once with the prefix that wire_error_message puts in front.
    EXPECT_EQ(wire_error_message(WireDecodeError::BadLength), "终端协议数据有误：消息长度无效");
    EXPECT_EQ(wire_error_text(WireDecodeError::Overflow), "长度溢出");
}

TEST(WireProtocol, ListCountsAreBoundedByWhatTheRestOfTheBodyHolds) {
    // Each list's count followed by as many zero bytes as it claims items:
    // enough for one byte an item, too few for any item's smallest form.
    // The count is refused as such, before the list is sized (not as a
    // truncation found after sizing it).
    auto with_count = [](std::string head, uint32_t n, size_t filler) {
        for (int i = 0; i < 4; ++i)
            head.push_back(char(n >> (8 * i)));
        return head + std::string(filler, '\0');
    };
    // These heads stop just before the list count under test. Their fields are otherwise valid, so
    // nothing earlier in the body can be refused first.
    const std::string open_args = bytes({1, 1, 0, 0, 0, 0, 0, 0});
    const std::string open_env = open_args + bytes({0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::string screen_rows = bytes({0x41, 1, 0, 80, 0, 24, 0, 0, 0, 0});
    const std::string history_rows = bytes({0x42, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // One row with empty text, up to its run count. The 72 bytes from there on satisfy the 18-byte
    // minimum of the row, so decoding gets as far as the runs.
    const std::string row_runs = history_rows + bytes({1, 0, 0, 0, 0, 0, 0, 0});
    const std::string blocks = bytes({0x47, 1, 0});
    struct Case {
        std::string_view name;
        std::string body;
        bool editor; // decoded by the editor (helper messages) or by the helper
    };
    const Case cases[] = {
        {"Open arguments", with_count(open_args, 64, 64), false},
        {"Open environment", with_count(open_env, 64, 64), false},
        {"ScreenUpdate rows", with_count(screen_rows, 64, 64), true},
        {"Rows rows", with_count(history_rows, 64, 64), true},
        {"a row's style runs", with_count(row_runs, 64, 64), true},
        {"CommandBlocks blocks", with_count(blocks, 64, 64), true},
        {"2^31 rows in a tiny frame", with_count(history_rows, 1u << 31, 3), true},
        {"2^32 - 1 blocks in a tiny frame", with_count(blocks, 0xFFFFFFFFu, 3), true},
    };
    // The 2^31 case also catches a bound multiplied out in 32 bits: 2^31 rows of 18 bytes are 9 *
    // 2^32, which would wrap to 0 and pass.
    for (const Case& c : cases) {
        std::optional<WireDecodeError> error;
        // Both decoders run on each body, but only the one chosen by the flag may set the error. A
        // body that is accepted leaves it empty and fails the comparison.
        if (auto m = decode_helper_message(c.body); c.editor && !m) error = m.error();
        if (auto m = decode_editor_message(c.body); !c.editor && !m) error = m.error();
        EXPECT_EQ(error, WireDecodeError::BadCount) << c.name;
    }

    // Lists of items in their smallest form still decode, with the fewest
    // bytes after them that a message has: the bound is not tighter than
    // the encoding.
    using H = HelperMessage;
    using E = EditorMessage;
    E::Open open;
    open.arguments.assign(32, "");
    open.environment.assign(32, {"", ""});
    WireRow runs_row;
    runs_row.runs.assign(32, StyleRun{});
    // A minimum set too high fails here. The 32 empty rows take 576 bytes, while a bound of 19
    // bytes a row would ask for 608 and refuse them.
    const std::vector<HelperMessage> smallest = {
        {H::ScreenUpdate{.changed_rows = std::vector<std::pair<uint16_t, WireRow>>(32)}},
        {H::Rows{.rows = std::vector<WireRow>(32)}},
        {H::Rows{.rows = {runs_row}}},
        {H::CommandBlocks{.blocks = std::vector<WireCommandBlock>(32)}},
    };
    for (const HelperMessage& m : smallest) {
        std::string frame;
        encode_helper_message(frame, m);
        auto back = decode_helper_message(std::string_view(frame).substr(4));
        ASSERT_TRUE(back.has_value()) << wire_error_text(back.error());
        EXPECT_EQ(*back, m);
    }
    std::string frame;
    encode_editor_message(frame, {open});
    auto back = decode_editor_message(std::string_view(frame).substr(4));
    ASSERT_TRUE(back.has_value()) << wire_error_text(back.error());
    EXPECT_EQ(*back, EditorMessage{open});
}

TEST(WireProtocol, DecodingAndEncodingAreInversesOnEveryAcceptedFrame) {
    // An absent field that still carries bytes is refused, not dropped.
    std::string bare;
    EditorMessage::Open open{};
    open.id = 1;
    encode_editor_message(bare, {open});
    std::string carrying = bare.substr(4);
    // Offset 3 follows the type and the id: one flag byte and four length bytes of the absent
    // program. The edit leaves the flag at 0 but claims one byte and supplies it.
    ASSERT_EQ(carrying.substr(3, 5), bytes({0, 0, 0, 0, 0}));
    carrying.replace(3, 5, bytes({0, 1, 0, 0, 0}) + "x");
    auto refused = decode_editor_message(carrying);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), WireDecodeError::BadOptional);
    EXPECT_EQ(wire_error_text(refused.error()), "无值的可选字段带有数据");
    WireCommandBlock open_block{8, 14, 14, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", ""};
    std::string blocks;
    encode_helper_message(blocks, {HelperMessage::CommandBlocks{1, {open_block}, false}});
    blocks = blocks.substr(4);
    // Without the length prefix the flag of the output start is at 27 and its eight value bytes
    // are at 28 to 35. Setting byte 35 gives a value to a field marked absent.
    blocks[1 + 2 + 4 + 4 + 8 + 8 + 1 + 7] = 1; // the last byte of the absent output start
    EXPECT_EQ(decode_helper_message(blocks).error(), WireDecodeError::BadOptional);

    // Fixed-seed mutations of every message's body: whatever is accepted
    // encodes back to the very same bytes.
    std::vector<std::pair<std::string, bool>> bodies; // body, decoded by the editor
    for (const auto& m : every_editor_message()) {
        std::string f;
        encode_editor_message(f, m);
        bodies.emplace_back(f.substr(4), false);
    }
    for (const auto& m : every_helper_message()) {
        std::string f;
        encode_helper_message(f, m);
        bodies.emplace_back(f.substr(4), true);
    }
    std::mt19937 rng(2417);
    size_t accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        // This copies the body, so edits do not pile up in the list from round to round.
        auto [body, editor] = bodies[rng() % bodies.size()];
        int edits = 1 + int(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            // Position 0 is left alone so the type byte survives and the body reaches its own
            // decoder. This needs at least two bytes, which the padding after each edit restores.
            size_t at = 1 + rng() % (body.size() - 1);
            switch (rng() % 3) {
            // Three quarters of the replacements are 0, 1 or 2. Such small values often make valid
            // flags and counts, so enough mutated bodies are still accepted.
            case 0: body[at] = char(rng() % 4 == 0 ? rng() : rng() % 3); break;
            case 1: body.erase(at, 1); break;
            default: body.insert(at, 1, char(rng() % 3)); break;
            }
            if (body.size() < 2) body.push_back('\0');
        }
        std::string again;
        if (editor) {
            auto m = decode_helper_message(body);
            if (!m) continue;
            encode_helper_message(again, *m);
        } else {
            auto m = decode_editor_message(body);
            if (!m) continue;
            encode_editor_message(again, *m);
        }
        ++accepted;
        // The encoder's output carries a length prefix, so the mutated body is framed before the
        // two are compared.
        ASSERT_EQ(hex(again), hex(frame_of(body))) << "round " << round;
    }
    // Guards against an empty pass: if nearly all mutations were refused, the comparison above
    // would hardly run.
    EXPECT_GT(accepted, 1000u);
}

TEST(WireFrameReader, LengthLimitsSplitsAndBursts) {
    // Length 0 and 64 MiB + 1 fail as soon as the four length bytes are in.
    for (uint32_t bad : {0u, MAX_FRAME_LEN + 1}) {
        WireFrameReader r;
        std::string len;
        for (int i = 0; i < 4; ++i)
            len.push_back(char(bad >> (8 * i)));
        // Half a length is not an error yet. The second half completes it, and the reader refuses
        // it without seeing a single body byte.
        r.append(len.substr(0, 2));
        EXPECT_TRUE(waiting(r));
        r.append(len.substr(2));
        auto body = r.next_body();
        ASSERT_FALSE(body.has_value());
        EXPECT_EQ(body.error(), WireDecodeError::BadLength);
    }
    // A frame of exactly 64 MiB is accepted.
    {
        std::string body(MAX_FRAME_LEN, 'x');
        body[0] = 2;
        WireFrameReader r;
        r.append(frame_of(body));
        auto got = r.next_body();
        ASSERT_TRUE(got.has_value() && got->has_value());
        EXPECT_EQ((*got)->size(), MAX_FRAME_LEN);
        EXPECT_TRUE(waiting(r));
        // Checked after the reader has been asked again and has nothing left: at most 2 MiB of the
        // 64 MiB may stay allocated.
        EXPECT_LE(r.capacity(), 2u << 20); // shrunk back after the burst
    }
    // Three frames in one read, then one frame a byte at a time, with the
    // start of a fourth left waiting.
    std::string stream;
    std::vector<EditorMessage> sent = every_editor_message();
    for (const auto& m : sent)
        encode_editor_message(stream, m);
    std::vector<EditorMessage> got;
    WireFrameReader r;
    // All sample messages arrive in a single append, and one drain has to deliver them in the
    // order sent.
    r.append(stream);
    EXPECT_EQ(drain_editor_messages(r, [&](EditorMessage m) { got.push_back(std::move(m)); }), std::nullopt);
    EXPECT_EQ(got, sent);
    got.clear();
    WireFrameReader slow;
    for (char c : stream) {
        slow.append(std::string_view(&c, 1));
        // Most of these calls end in the middle of a frame, which has to count as waiting and not
        // as an error.
        EXPECT_EQ(drain_editor_messages(slow, [&](EditorMessage m) { got.push_back(std::move(m)); }), std::nullopt);
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(slow.buffered(), 0u);
    // Messages before a broken frame are delivered; the error stops the rest.
    std::string broken;
    encode_helper_message(broken, {HelperMessage::Exited{1, 0}});
    // An Exited body is complete after seven bytes, so the 9 is left over. The frame after it is
    // valid, yet it must not be delivered.
    broken += frame_of(bytes({0x45, 1, 0, 0, 0, 0, 0, 9}));
    encode_helper_message(broken, {HelperMessage::Exited{2, 0}});
    std::vector<HelperMessage> delivered;
    WireFrameReader hr;
    hr.append(broken);
    EXPECT_EQ(drain_helper_messages(hr, [&](HelperMessage m) { delivered.push_back(std::move(m)); }),
              WireDecodeError::TrailingBytes);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST(WireFrameReader, MangledFramesNeverCrash) {
    // Fixed-seed mutations of valid frames: each read ends in messages or an
    // error, never anything else.
    std::string editor_stream, helper_stream;
    for (const auto& m : every_editor_message())
        encode_editor_message(editor_stream, m);
    for (const auto& m : every_helper_message())
        encode_helper_message(helper_stream, m);
    std::mt19937 rng(1801);
    size_t errors = 0, messages = 0;
    for (int round = 0; round < 4000; ++round) {
        // Odd rounds use the editor's stream and even ones the helper's; the drain below picks its
        // decoder by the same test. Edits fall anywhere in the stream, so length prefixes are
        // damaged as well as bodies.
        std::string s = round % 2 ? editor_stream : helper_stream;
        int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t at = rng() % s.size();
            switch (rng() % 4) {
            case 0: s[at] = char(rng()); break;
            case 1: s.erase(at, 1 + rng() % 8); break;
            case 2: s.insert(at, 1, char(rng())); break;
            default: s.resize(at); break;
            }
            // A cut at 0 or an erase can empty the string, and the next edit takes a remainder by
            // its size.
            if (s.empty()) s = "x";
        }
        WireFrameReader r;
        size_t at = 0;
        std::optional<WireDecodeError> err;
        while (at < s.size() && !err) {
            // Pieces of 1 to 64 bytes put the read boundaries at arbitrary points in the frames.
            // substr shortens the last piece, and at may then pass the end, which stops the loop.
            size_t n = 1 + rng() % 64;
            r.append(std::string_view(s).substr(at, n));
            at += n;
            if (round % 2)
                err = drain_editor_messages(r, [&](EditorMessage) { ++messages; });
            else
                err = drain_helper_messages(r, [&](HelperMessage) { ++messages; });
        }
        if (err) ++errors;
    }
    // A stream that merely ends inside a frame counts as neither error nor message, so both totals
    // are checked to show that each outcome really occurred.
    EXPECT_GT(errors, 100u);
    EXPECT_GT(messages, 1000u);
}
