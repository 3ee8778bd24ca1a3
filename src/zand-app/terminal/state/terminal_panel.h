#pragma once
// The terminal part of a window: its tabs with their rows, fetched history,
// cursor, modes and command blocks, the link to the window's helper, and the
// panel's visibility, dock side, size and animations. Main thread only; the
// helper's own threads keep to the connection's shared parts.

#include "zand-app/kit/animation.h"
#include "zand-app/kit/text_field.h"
#include "zand-app/terminal/state/terminal_tab.h"
#include "zand-pty/host_connection.h"
#include "zand-pty/wire_types.h"
#include "zand-render/geometry.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

// The find, the error scan and the strip's animations as far as the message
// handling and the close steps fill them. (The editor's tab strip has its
// own ClosingTab and TabSlide.)
// The terminal's scrollbar: the grid's rectangle, the rows of content and
// the scroll from the top, in pixels.
struct TerminalScrollbar {
    render::Rect view;
    float content = 0, scroll = 0;
};

struct TerminalFindMatch {
    uint64_t start_line = 0, start_column = 0, end_line = 0, end_column = 0;
    bool operator==(const TerminalFindMatch&) const = default;
};
struct TerminalFind {
    TextField query;
    std::optional<size_t> current;
    bool scanning = false;
    uint64_t scan_line = 0;
    std::vector<std::pair<uint64_t, std::vector<std::string>>> fetched;
    std::vector<TerminalFindMatch> matches;
    uint16_t terminal_id = 0;
    bool history_complete = false;
};
struct ErrorLocation {
    std::string path;
    uint64_t start_line = 0, start_column = 0, end_line = 0, end_column = 0;
    uint64_t line = 0, column = 0;
};
struct ErrorLocationScan {
    uint8_t state = 0; // 0 scanning, 1 has locations
    size_t current = 0;
    std::vector<ErrorLocation> locations;
    uint32_t block_id = 0;
    uint16_t terminal_id = 0;
    bool done = false;
    bool direction = false;
    std::vector<std::pair<uint64_t, std::vector<TerminalRow>>> fetched;
    // While the candidates' files are looked for on disk: the check's
    // number (a late answer for a dropped scan is ignored) and each
    // candidate's index into the distinct paths checked.
    uint64_t check = 0;
    std::vector<uint32_t> path_index;
};
// The hover's answer whether a path exists, kept for a while so that
// pointer moves over one reference do not ask the file system each time.
inline constexpr std::chrono::seconds PATH_CHECK_LIFETIME{2};
struct TerminalPathCheck {
    std::string path;
    Instant at{};
    bool exists = false;
};
// A closed tab leaving the strip: 70 ms fading, then 150 ms closing its gap.
inline constexpr std::chrono::milliseconds CLOSING_TAB_FADE{70};
inline constexpr std::chrono::milliseconds CLOSING_TAB_COLLAPSE{150};
struct TerminalClosingTab {
    std::string label;
    Instant closed_at{};
    size_t index = 0;
    float width = 0;
    bool was_active = false;
};
struct TerminalTabSlide {
    float offset = 0;
    uint16_t terminal = 0;
    Animation animation;
};
struct TerminalTabDrag {
    float grab_offset = 0;
    float press_x = 0;
    uint16_t terminal = 0;
    uint8_t state = 2; // 0 pressed, 1 dragging, 2 none
    float origin_x = 0;
};

// The link or file reference under the pointer while Ctrl is held.
struct TerminalLinkTarget {
    enum class Kind : uint8_t { File = 0, FileLine = 1, Url = 2 };
    Kind kind = Kind::File;
    uint64_t line = 0;                 // FileLine: 1-based as written
    std::optional<uint64_t> column;    // FileLine: 1-based as written
    std::string text;                  // the absolute path (bytes) or the URL
    uint64_t row_line = 0;             // the absolute line holding it
    uint64_t start_column = 0, end_column = 0;
    uint16_t terminal_id = 0;
};

// A rectangle of the panel's header that the pointer hit-tests.
struct TerminalPanelHit {
    render::Rect rect; // already clipped
    uint64_t kind = 0; // a TerminalStripKind
    uint64_t index = 0; // the tab, for a tab and its close button
};

struct TerminalPanel {
    std::vector<TerminalTab> tabs;
    size_t active = 0;
    std::optional<pty::HelperConnection> connection;
    bool helper_ready = false;
    bool helper_exited = false;
    std::optional<std::string> helper_error;
    std::vector<std::string> pending_opens; // folders as bytes; empty = default
    std::vector<std::string> pending_names;
    std::optional<size_t> restore_active;
    std::optional<std::string> pending_input;
    uint16_t next_terminal_id = 0;
    uint32_t next_request_token = 0;
    std::vector<RowRequest> row_requests;
    std::optional<TerminalFind> find;
    std::optional<ErrorLocationScan> error_scan;
    std::optional<std::pair<uint16_t, TextField>> rename;
    std::optional<TerminalLinkTarget> hovered_link;
    std::vector<TerminalPathCheck> path_checks;
    uint64_t error_checks = 0; // the last error scan's check number
    std::vector<TerminalPanelHit> hits; // emptied at the start of every frame
    std::vector<float> tab_widths;
    float strip_origin = 0;
    std::vector<TerminalClosingTab> closing_tabs;
    std::vector<TerminalTabSlide> tab_slides;
    TerminalTabDrag tab_drag;
    std::vector<std::pair<uint16_t, Animation>> opening_tabs;
    std::optional<std::vector<uint16_t>> painted_tab_ids;
    bool visible = false;
    bool maximized = false;
    float height = 0; // docked at the bottom; 240 at show time when unset
    float width = 0;  // docked right; 0: the layout's default
    Animation show_animation;
    float show_from = 0;
    bool dock_switch = false;
    Animation maximize_animation;
    float maximize_from = 0;
    bool focus_reported = false;
    struct MouseCell {
        bool valid = false;
        uint16_t row = 0, column = 0;
    } last_mouse_cell;
    std::optional<Instant> resize_deadline;
    std::optional<std::string> pending_alert;
    // A started helper that has not greeted by then is ended.
    std::optional<Instant> hello_deadline;
    // The active terminal's cursor is not painted from this instant on for
    // a moment, while its screen changes.
    std::optional<Instant> cursor_hold;

    TerminalTab* active_tab() { return active < tabs.size() ? &tabs[active] : nullptr; }
    const TerminalTab* active_tab() const { return active < tabs.size() ? &tabs[active] : nullptr; }
    TerminalTab* tab_by_id(uint16_t id);
};

// The label a tab shows: its own name, the program's title, the foreground
// process, else "Terminal".
std::string terminal_tab_label(const TerminalTab& tab);
// The same without a copy, for painting: valid while the tab is unchanged.
std::string_view terminal_tab_label_view(const TerminalTab& tab);
// The label the strip shows for the tab at `index`: tabs without a name of
// their own that would read alike are told apart by their order, the
// second "bash" reading "bash (2)".
std::string terminal_tab_shown_label(const TerminalPanel& panel, size_t index);

} // namespace zand::app
