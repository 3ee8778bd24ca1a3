#pragma once
// A terminal tab as the window keeps it: the screen rows the helper sent
// last, the history rows fetched for the view, the cursor, modes, selection
// and command blocks. Lines are absolute (counted by the helper over the
// terminal's whole life), columns display columns.

#include "zand-app/kit/animation.h"
#include "zand-pty/wire_types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zand::app {

// One row as kept: the wire row's fields.
struct TerminalRow {
    std::string text;
    std::vector<pty::StyleRun> runs;
    uint32_t exit_code = 0;
    uint32_t block_id = 0;
    uint8_t marks = 0;
    bool wrapped = false;
    bool operator==(const TerminalRow&) const = default;
};
TerminalRow terminal_row_from_wire(pty::WireRow&& row);

using CommandBlock = pty::WireCommandBlock;

enum class TerminalSelectionMode : uint8_t { Character = 0, Word = 1, Line = 2, None = 255 };

// Lines are absolute, columns display columns; the largest value of a column
// stands for the end of the line.
struct TerminalSelection {
    uint64_t anchor_line = 0, anchor_column = 0;
    uint64_t extent_line = 0, extent_column = 0;
    TerminalSelectionMode mode = TerminalSelectionMode::None;
    bool operator==(const TerminalSelection&) const = default;
};
inline constexpr uint64_t LINE_END_COLUMN = UINT64_MAX;

struct TerminalCursor {
    uint16_t row = 0, column = 0;
    uint8_t shape = 0; // 0 block, 1 underline, 2 bar
    bool blink = false;
    bool visible = true;
    bool operator==(const TerminalCursor&) const = default;
};

enum class RowRequestPurpose : uint8_t { View = 0, Copy = 1, Find = 2, ErrorScan = 3 };
struct RowRequest {
    uint32_t token = 0;
    uint16_t terminal = 0;
    RowRequestPurpose purpose = RowRequestPurpose::View;
    bool operator==(const RowRequest&) const = default;
};
// The longest run of history lines one RowsRequest asks for.
inline constexpr uint64_t ROW_REQUEST_LINES = 10'000;

struct TerminalTab {
    std::optional<std::pair<uint64_t, uint64_t>> requested_rows;
    std::vector<TerminalRow> rows;
    std::string custom_name;
    std::string title;
    std::string foreground;
    std::vector<CommandBlock> blocks;
    std::vector<uint32_t> folded_blocks;
    std::vector<std::string> links; // link id n at index n − 1
    std::string cwd;                // bytes, as the shell reported them
    std::string start_folder;       // bytes, the folder it was opened in
    std::optional<std::vector<CommandBlock>> pending_blocks;
    std::optional<std::pair<uint32_t, TerminalRow>> sticky_row;
    std::optional<uint32_t> exit_status;
    std::optional<uint32_t> focused_block;
    std::optional<Instant> last_resize;
    std::optional<Instant> cursor_moved_at;
    TerminalCursor cursor;
    TerminalSelection selection;
    pty::TerminalSize size;
    uint64_t history_start = 0;
    uint64_t screen_top = 0;
    uint64_t scroll_back = 0;
    std::map<uint64_t, TerminalRow> history_rows;
    uint64_t grid_rows = 0;
    uint32_t modes = 0;
    float wheel_remainder = 0;
    uint16_t id = 0;
    bool awaiting_ack = false;
    bool scrollbar_dragged = false;
    // The panel's size is being dragged (from the strip's press to its release).
    bool resizing = false;
    uint8_t activity = 2; // 2 seen, 0 unseen output, 1 an unseen command failed
    uint8_t keyboard_flags = 0;

    bool alternate_screen() const { return (modes & pty::mode::ALTERNATE_SCREEN) != 0; }
};

} // namespace zand::app
