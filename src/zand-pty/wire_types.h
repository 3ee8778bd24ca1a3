#pragma once
// The records of the wire protocol (see protocol.h for the codec).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zand::pty {

// A colour of a cell layer: the layer's default, a palette index (0–255) or a
// true colour. Unused value bytes are always 0, so equality is plain.
struct WireColor {
    enum Tag : uint8_t { DEFAULT = 0, PALETTE = 1, RGB = 2 };
    uint8_t tag = DEFAULT;
    uint8_t v0 = 0, v1 = 0, v2 = 0; // index in v0, or R, G, B

    static constexpr WireColor default_color() { return {}; }
    static constexpr WireColor palette(uint8_t index) { return {PALETTE, index, 0, 0}; }
    static constexpr WireColor rgb(uint8_t r, uint8_t g, uint8_t b) { return {RGB, r, g, b}; }
    constexpr bool is_default() const { return tag == DEFAULT; }
    constexpr uint8_t index() const { return v0; }
    bool operator==(const WireColor&) const = default;
};

// Attribute bits of a style run (and of a cell, which adds wide and spacer).
namespace attr {
inline constexpr uint16_t BOLD = 0x0001;
inline constexpr uint16_t FAINT = 0x0002;
inline constexpr uint16_t ITALIC = 0x0004;
inline constexpr uint16_t BLINK = 0x0008;
inline constexpr uint16_t INVERSE = 0x0010;
inline constexpr uint16_t HIDDEN = 0x0020;
inline constexpr uint16_t STRIKE = 0x0040;
inline constexpr uint16_t WRAP_GAP = 0x0080;
inline constexpr uint16_t WIDE = 0x0100;
inline constexpr uint16_t SPACER = 0x0200;
inline constexpr uint16_t UNDERLINE_MASK = 0x7000;
inline constexpr int UNDERLINE_SHIFT = 12;
} // namespace attr

// Shell-integration mark bits of a row.
namespace mark {
inline constexpr uint8_t A = 1; // prompt start
inline constexpr uint8_t B = 2; // command start
inline constexpr uint8_t C = 4; // output start
inline constexpr uint8_t D = 8; // command end
} // namespace mark

// Bits of the modes word of a screen update.
namespace mode {
inline constexpr uint32_t CURSOR_KEYS = 0x0001;      // DECCKM
inline constexpr uint32_t KEYPAD = 0x0002;           // DECNKM
inline constexpr uint32_t BRACKETED_PASTE = 0x0004;  // 2004
inline constexpr uint32_t FOCUS_REPORTS = 0x0008;    // 1004
inline constexpr uint32_t MOUSE_BUTTONS = 0x0010;    // 9, 1000
inline constexpr uint32_t MOUSE_DRAG = 0x0020;       // 1002
inline constexpr uint32_t MOUSE_ANY = 0x0040;        // 1003
inline constexpr uint32_t MOUSE_SGR = 0x0080;        // 1006
inline constexpr uint32_t ALTERNATE_SCROLL = 0x0100; // 1007
inline constexpr uint32_t ALTERNATE_SCREEN = 0x0200; // filled in on the wire only
inline constexpr uint32_t REVERSE_VIDEO = 0x0400;    // DECSCNM
inline constexpr uint32_t NEW_LINE = 0x0800;         // LNM
} // namespace mode

struct TerminalSize {
    uint16_t columns = 0, rows = 0, pixel_width = 0, pixel_height = 0;
    bool operator==(const TerminalSize&) const = default;
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// One run of cells with one style; it reaches up to the next run's start.
struct StyleRun {
    uint16_t start_column = 0;
    WireColor foreground, background, underline;
    uint16_t flags = 0; // attr bits; 8–11 and 15 are 0 on the wire
    uint16_t hyperlink = 0;
    bool operator==(const StyleRun&) const = default;
};

// A terminal row on the wire (a screen row, or a history row as stored).
struct WireRow {
    std::string text; // UTF-8; spacers left out, combining chars after their base
    std::vector<StyleRun> runs;
    bool wrapped = false;
    uint8_t marks = 0;
    uint32_t exit_code = 0;
    uint32_t block_id = 0;
    bool operator==(const WireRow&) const = default;
};

struct WireCommandBlock {
    uint32_t block_id = 0;
    uint64_t prompt_line = 0;
    uint64_t command_line = 0;
    std::optional<uint64_t> output_start{}, output_end{};
    std::optional<uint32_t> exit_code{}, duration{};
    std::string command{}; // UTF-8
    std::string folder{};  // a path: bytes
    bool operator==(const WireCommandBlock&) const = default;
};

struct TerminalEvent {
    struct Title {
        std::string text;
        bool operator==(const Title&) const = default;
    };
    struct Cwd {
        std::string path; // bytes, not necessarily UTF-8
        bool operator==(const Cwd&) const = default;
    };
    struct Bell {
        bool operator==(const Bell&) const = default;
    };
    struct Notification {
        std::string title, body;
        bool operator==(const Notification&) const = default;
    };
    struct Clipboard {
        std::string text;
        bool operator==(const Clipboard&) const = default;
    };
    struct Hyperlink {
        uint16_t id = 0;
        std::string uri;
        bool operator==(const Hyperlink&) const = default;
    };
    struct ShellMark {
        enum Kind : uint8_t { A = 0, B = 1, C = 2, D = 3 };
        uint8_t kind = A;
        std::optional<uint32_t> exit_code; // D only
        bool operator==(const ShellMark&) const = default;
    };
    using Value = std::variant<Title, Cwd, Bell, Notification, Clipboard, Hyperlink, ShellMark>;
    Value value;
    bool operator==(const TerminalEvent&) const = default;
};

struct EditorMessage {
    struct Open {
        uint16_t id = 0;
        std::optional<std::string> program;
        std::vector<std::string> arguments;
        bool login = false;
        std::string working_folder;
        std::vector<std::pair<std::string, std::string>> environment;
        uint32_t scrollback = 0;
        TerminalSize size;
        std::optional<std::string> integration_folder;
        bool operator==(const Open&) const = default;
    };
    struct Input {
        uint16_t id = 0;
        std::string data;
        uint64_t remaining = 0; // bytes of the same input still to come
        bool operator==(const Input&) const = default;
    };
    struct Resize {
        uint16_t id = 0;
        TerminalSize size;
        bool operator==(const Resize&) const = default;
    };
    struct FrameShown {
        uint16_t id = 0;
        bool operator==(const FrameShown&) const = default;
    };
    struct RowsRequest {
        uint16_t id = 0;
        uint32_t token = 0;
        uint64_t first_line = 0, end_line = 0; // absolute, end exclusive
        bool operator==(const RowsRequest&) const = default;
    };
    struct Clear {
        uint16_t id = 0;
        bool operator==(const Clear&) const = default;
    };
    struct Close {
        uint16_t id = 0;
        bool operator==(const Close&) const = default;
    };
    struct Palette {
        // Foreground, background, cursor, then ANSI colours 0–15.
        std::array<Rgb, 19> colors{};
        bool operator==(const Palette&) const = default;
    };
    using Value = std::variant<Open, Input, Resize, FrameShown, RowsRequest, Clear, Close, Palette>;
    Value value;
    bool operator==(const EditorMessage&) const = default;
};

struct HelperMessage {
    struct Hello {
        uint64_t magic = 0;
        uint32_t version = 0;
        std::string helper_version;
        bool operator==(const Hello&) const = default;
    };
    struct ScreenUpdate {
        uint16_t id = 0;
        uint16_t columns = 0, rows = 0;
        bool history_reset = false;
        uint16_t scroll_count = 0;
        std::vector<std::pair<uint16_t, WireRow>> changed_rows;
        uint16_t cursor_row = 0, cursor_column = 0;
        uint8_t cursor_shape = 0; // 0 block, 1 underline, 2 bar
        bool cursor_blinks = false, cursor_visible = true;
        uint32_t modes = 0;
        uint8_t keyboard_flags = 0;
        uint64_t first_held_line = 0, screen_line = 0;
        bool operator==(const ScreenUpdate&) const = default;
    };
    struct Rows {
        uint16_t id = 0;
        uint32_t token = 0;
        uint64_t first_line = 0;
        std::vector<WireRow> rows;
        bool more = false;
        bool operator==(const Rows&) const = default;
    };
    struct Event {
        uint16_t id = 0;
        TerminalEvent event;
        bool operator==(const Event&) const = default;
    };
    struct ForegroundProcess {
        uint16_t id = 0;
        std::string name;
        bool operator==(const ForegroundProcess&) const = default;
    };
    struct Exited {
        uint16_t id = 0;
        uint32_t status = 0;
        bool operator==(const Exited&) const = default;
    };
    struct Error {
        uint16_t id = 0;
        std::string message;
        bool operator==(const Error&) const = default;
    };
    struct CommandBlocks {
        uint16_t id = 0;
        std::vector<WireCommandBlock> blocks;
        bool history_reset = false;
        bool operator==(const CommandBlocks&) const = default;
    };
    using Value = std::variant<Hello, ScreenUpdate, Rows, Event, ForegroundProcess, Exited, Error, CommandBlocks>;
    Value value;
    bool operator==(const HelperMessage&) const = default;
};

} // namespace zand::pty
