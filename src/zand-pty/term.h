#pragma once
// Term: the complete emulator state of one terminal — two screens of cell
// rows, the scrollback history in wire form, the pen, modes, charsets, change
// tracking for the editor, events and reply bytes, and the shell-integration
// command table. The session's VtParser feeds it through the handler methods
// (print, execute, csi_dispatch, esc_dispatch, dcs_*, osc_dispatch).
//
// Emulation never fails: unknown sequences and modes are ignored, parameters
// clamp, positions stay on the screen, and the limits on extras per row,
// combining text, hyperlinks and history drop data silently.
//
// Invariants kept by every operation: each row of both screens has one cell
// per column and each screen one row per terminal row; the dirty vector has
// one entry per row and the tab stops one per column; the cursor lies on the
// screen; scroll_top < scroll_bottom <= rows; a wide cell is followed by its
// spacer and a spacer follows a wide cell.
//
// Not thread-safe: a Term belongs to the helper's one thread.

#include "zand-pty/term_row.h"
#include "zand-pty/wire_types.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zand::pty {

class CsiParams;

// Scrollback of the primary screen, held in the compact wire form: a ring
// whose slots, once the limit is reached, are rewritten in place, oldest first.
class HistoryRing {
  public:
    explicit HistoryRing(size_t limit = 0) : m_limit(limit) {}

    // Appends the wire form of a row; a full ring drops its oldest row (whose
    // buffers the new row reuses) and advances the first held line.
    void push(const CellRow& row);
    // Appends a row already in wire form (reflow), under the same limit.
    void push_wire(WireRow&& row);
    // Drops every row; the first held line advances so that screen row 0 keeps its number.
    void clear();
    // Takes the newest row back out (a taller screen pulls rows back).
    WireRow pop_newest();
    // Takes every row out, oldest first; the first held line stays.
    std::vector<WireRow> take_rows();

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    size_t limit() const { return m_limit; }
    uint64_t first_line() const { return m_first_line; }
    const WireRow& operator[](size_t i) const { return m_rows[slot(i)]; }
    // Bytes the held rows keep on the heap (texts and runs), for measuring.
    size_t heap_bytes() const;

  private:
    size_t slot(size_t i) const {
        i += m_oldest;
        return i >= m_rows.size() ? i - m_rows.size() : i;
    }
    // The slot for a new row: a new one below the limit, else the oldest
    // row's (the ring turns and the first held line advances).
    WireRow& next_slot();

    std::vector<WireRow> m_rows;
    size_t m_oldest = 0; // slot of the oldest row
    size_t m_limit;
    uint64_t m_first_line = 0;
};

// What DECSC, CSI s and modes 1048/1049 save.
struct SavedCursor {
    TermPen pen;
    size_t row = 0, column = 0;
    bool pending_wrap = false;
    uint8_t g0 = 0, g1 = 0;
    bool origin = false;
    bool shift = false;
    bool operator==(const SavedCursor&) const = default;
};

struct TermScreen {
    ScreenRows rows;
    std::vector<uint8_t> keyboard_flags; // at most 16; the top is the current value
    size_t cursor_row = 0, cursor_column = 0;
    bool pending_wrap = false;
    std::optional<SavedCursor> saved;

    uint8_t keyboard_top() const { return keyboard_flags.empty() ? 0 : keyboard_flags.back(); }
};

// One command of the shell integration, keyed by its id. Lines and exit code
// live in the row marks; this holds what rows cannot.
struct CommandBlock {
    uint32_t id = 0;
    std::string command; // at most 65,536 bytes
    std::optional<uint32_t> duration;
    std::optional<std::chrono::steady_clock::time_point> started;
    std::shared_ptr<const std::string> folder;
};

// The cursor and mode state last sent to the editor (kept for the main loop).
struct SentScreenState {
    uint16_t cursor_row = 0, cursor_column = 0;
    uint8_t cursor_shape = 0;
    bool cursor_blinks = false, cursor_visible = true;
    uint32_t modes = 0;
    uint8_t keyboard_flags = 0;
    uint64_t first_held_line = 0, screen_line = 0;
    bool operator==(const SentScreenState&) const = default;
};

class Term {
  public:
    enum class DcsRequest : uint8_t { None, XtGetTcap, DecRqss };
    static constexpr size_t MAX_KEYBOARD_FLAGS = 16;
    static constexpr size_t MAX_TITLE_CHARS = 1024;
    static constexpr size_t MAX_DCS_DATA = 1024;
    static constexpr size_t MAX_URI_BYTES = 2048;
    static constexpr size_t MAX_HYPERLINKS = 65534;
    static constexpr size_t MAX_HYPERLINK_BYTES = 4'194'304;
    static constexpr size_t MAX_CLIPBOARD_BASE64 = 1'048'576;
    static constexpr size_t MAX_COMMAND_BYTES = 65'536;

    // A terminal of the given size (0 counts as 1) keeping `scrollback` history rows.
    static Term new_term(size_t columns, size_t rows, size_t scrollback);

    // ---- the parser's handler ----
    void print(char32_t c);
    // Text as the parser hands it over (bytes 0x20–0x7E and 0x80–0xFF, UTF-8
    // decoded by maximal subparts): the same as print for each char, with
    // runs of chars that need no wrapping or extras written in bulk.
    void print_text(std::string_view text);
    // The same for text known to be printable ASCII (0x20–0x7E).
    void print_ascii(std::string_view text);
    void execute(uint8_t byte);
    void csi_dispatch(const CsiParams& params, std::string_view intermediates, bool overflow, uint8_t final);
    void esc_dispatch(std::string_view intermediates, uint8_t final);
    void dcs_hook(const CsiParams& params, std::string_view intermediates, bool overflow, uint8_t final);
    void dcs_put(uint8_t byte);
    void dcs_unhook() { dcs_dispatch(); }
    void dcs_dispatch();
    void osc_dispatch(std::span<const std::string_view> params, bool ended_by_bel);

    // ---- size ----
    void resize(TerminalSize size);

    // ---- screens ----
    TermScreen& active_screen() { return alternate_active ? alternate : primary; }
    const TermScreen& active_screen() const { return alternate_active ? alternate : primary; }
    void mark_dirty(size_t row) {
        if (row < dirty.size()) dirty[row] = 1;
    }
    void reset_tab_stops();
    // Absolute line number of primary screen row 0.
    uint64_t screen_line() const { return history.first_line() + history.size(); }
    // The modes word as sent: bit 9 from the alternate-screen flag.
    uint32_t wire_modes() const {
        return (modes & ~mode::ALTERNATE_SCREEN) | (alternate_active ? mode::ALTERNATE_SCREEN : 0);
    }
    // What the main loop does after sending an update.
    void clear_changes();
    // The editor's Clear: the cursor's row becomes row 0 of the active screen,
    // every other row blank, the history empty (line numbers keep counting);
    // the next update redraws everything and resets the history.
    void clear_to_cursor_row();

    // ---- editing (also used by the handlers) ----
    void scroll_up(size_t n);
    void scroll_down(size_t n);
    void insert_lines(size_t n);
    void delete_lines(size_t n);
    void erase_in_display(unsigned kind);
    void erase_in_line(unsigned kind);
    void erase_cells(size_t row, size_t start, size_t end);
    void line_feed();
    void cursor_up(size_t n);
    void cursor_down(size_t n);
    void goto_row(size_t row);
    void goto_pos(size_t row, size_t column);
    void tab_forward(size_t n);
    void tab_backward(size_t n);
    void save_cursor();
    void restore_cursor();
    void sgr(const CsiParams& params);

    // ---- shell integration ----
    void osc133(std::span<const std::string_view> params);
    void shell_mark(uint8_t kind, bool has_exit_code, int32_t exit_code, std::optional<std::string> command);

    // ---- state (read by the helper's main loop) ----
    size_t columns = 1, rows = 1;
    uint16_t pixel_width = 0, pixel_height = 0;
    TermScreen primary, alternate;
    bool alternate_active = false;
    HistoryRing history;
    size_t scroll_top = 0, scroll_bottom = 1;
    std::vector<uint8_t> tab_stops;
    TermPen pen;
    bool origin_mode = false, autowrap = true, insert_mode = false, cursor_visible = true;
    bool cursor_blink = false, synchronized_output = false, shift_out = false;
    uint8_t cursor_shape = 0; // 0 block, 1 underline, 2 bar
    uint32_t modes = mode::ALTERNATE_SCROLL;
    uint8_t g0 = 0, g1 = 0; // 0 ASCII, else DEC Special Graphics
    std::optional<char32_t> last_printed;
    // Change tracking.
    std::vector<uint8_t> dirty;
    size_t scroll_count = 0;
    bool full_redraw = true;
    bool history_reset = false;
    // Output.
    std::vector<TerminalEvent> events;
    std::string replies;
    std::optional<std::array<Rgb, 19>> palette; // fg, bg, cursor, ANSI 0–15
    // DCS and OSC state.
    DcsRequest dcs_request = DcsRequest::None;
    std::string dcs_data;
    std::unordered_map<std::string, uint16_t> hyperlinks;
    size_t hyperlink_bytes = 0;
    // Shell integration.
    std::unordered_map<uint32_t, CommandBlock> blocks;
    std::optional<uint32_t> current_block;
    uint32_t last_block_id = 0;
    bool blocks_changed = false;
    bool at_prompt = false;
    bool prompt_redraw = false;
    std::shared_ptr<const std::string> working_folder = std::make_shared<const std::string>();
    std::optional<std::string> nonce;
    // The main loop's bookkeeping.
    std::optional<SentScreenState> last_sent;
    std::vector<WireCommandBlock> last_sent_blocks;
    uint64_t marks_hash = 0;

  private:
    Term() = default;
    void print_slow(char32_t c);
    // The C0 controls but CR, which execute takes inline.
    void execute_control(uint8_t byte);
    // The CSI sequences that csi_dispatch does not handle itself.
    [[gnu::noinline]] void csi_dispatch_rest(const CsiParams& params, std::string_view intermediates, uint8_t final);
    // Writes the chars at the start of [p, end) that fit before the last
    // column with a plain pen; returns where it stopped.
    template <bool ascii_only> const unsigned char* print_run(const unsigned char* p, const unsigned char* end);
    // term_char_width through a small cache (text repeats its chars).
    size_t width_of(char32_t c) {
        uint32_t& e = m_widths[c & (m_widths.size() - 1)];
        if ((e >> 2) == uint32_t(c)) return e & 3;
        int w = term_char_width(c);
        e = uint32_t(c) << 2 | uint32_t(w);
        return size_t(w);
    }
    bool ascii_charset() const { return (shift_out ? g1 : g0) == 0; }
    void clamp_cursor();
    void reset_screen(TermScreen& s);
    void clear_alternate();
    void set_private_mode(unsigned mode, bool on);
    unsigned private_mode_status(unsigned mode) const;
    void soft_reset();
    void full_reset();
    void reply_cursor_position(bool dec);
    void queue_title(std::string title);
    void osc_color_reply(std::string_view first, Rgb c, bool bel);
    void reflow_resize(size_t new_columns, size_t new_rows, size_t kept, size_t cursor_row, size_t cursor_column,
                       bool pending_wrap);

    // Code point << 2 | width, at code point mod 1024 (a zero entry is U+0000, width 0).
    std::array<uint32_t, 1024> m_widths{};
};

// Percent-decoding of file URLs and command lines: "%" and two hex digits
// become that byte; any other "%" stays; nothing else changes ("+" stays).
std::string percent_decode_bytes(std::string_view bytes);

// ---- inline fast path ----

inline void Term::print(char32_t c) {
    TermScreen& s = active_screen();
    if (c >= 0x20 && c < 0x7F && !insert_mode && ascii_charset() && !s.pending_wrap && s.cursor_column + 1 < columns) {
        CellRow& row = s.rows[s.cursor_row];
        TermCell* cell = row.cells.data() + s.cursor_column;
        if (((cell[0].flags | cell[1].flags) & attr::SPACER) == 0 && pen.underline.is_default() && pen.hyperlink == 0) {
            *cell = TermCell{c, pen.foreground, pen.background, pen.flags, 0};
            row.wrote(s.cursor_column + 1);
        } else {
            row.put_char(s.cursor_column, c, pen, false);
        }
        ++s.cursor_column;
        dirty[s.cursor_row] = 1;
        last_printed = c;
        return;
    }
    print_slow(c);
}

inline void Term::execute(uint8_t byte) {
    // A carriage return ends nearly every line: no call for it.
    if (byte == 0x0D) {
        TermScreen& s = active_screen();
        s.cursor_column = 0;
        s.pending_wrap = false;
        return;
    }
    execute_control(byte);
}

} // namespace zand::pty
