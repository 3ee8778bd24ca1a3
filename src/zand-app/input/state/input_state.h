#pragma once
// What a window's key, input-method and pointer handling keeps between
// events. Main thread only.

#include "zand-app/input/state/key_chord.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// The drag a press started, driven by pointer moves until the release.
// One flat record: each kind reads the fields its comment names.
struct PointerDrag {
    enum class Kind : uint8_t {
        None = 0,
        TextUnits = 1,     // unit (0 chars, 1 words), start and end: the anchor range
        TextLines = 2,     // start: the anchor line
        Box = 3,           // start: anchor line, end: anchor display column
        AddedCaret = 4,    // start: the added caret's offset
        SidebarResize = 5, // press: x, value: the sidebar width at the press
        LogDetails = 6,
        PreviewText = 7,
        MergeView = 8,
        TerminalSelect = 9,
        TerminalMouseReport = 10, // unit: the held button's report code
        TerminalResize = 11,      // press: x or y, value: the panel's size at the press
        PreviewSplit = 12,        // press: x, value: the editor area's width at the press
        LogDivider = 13,          // press: x, value: the details width at the press
        ScrollbarThumb = 14,      // unit: ScrollbarId, value: the grab offset
        // A press in a text field: moves set only the caret.
        FieldSelect = 15,
        DiffCaret = 16,   // unit (0 chars, 1 words, 2 lines), alt, start and end
        DiffPointer = 17, // start, end
        DiffText = 18,    // unit (0 chars, 1 words, 2 lines), start and end
    };
    Kind kind = Kind::None;
    uint8_t unit = 0;
    uint8_t alt = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    float press = 0;
    float value = 0;
    // Exact equality, for tests.
    bool operator==(const PointerDrag&) const = default;
    // Equal as a drag: only the fields its kind uses count.
    static bool eq(const PointerDrag& x, const PointerDrag& y);
};

// The last counted press, for double and triple clicks.
struct ClickMemory {
    std::optional<shell::Instant> at;
    float x = 0, y = 0;
    uint8_t count = 0;
};

// The file tree's type-ahead: the lower-cased text typed so far.
struct TreeTypeAhead {
    std::optional<std::string> typed;
    shell::Instant typed_at{};
};

// The file tree's press, from a left press on a row to the next left
// release: the pressed row, the rows it drags, whether the drag started
// (after 4 px of travel), the folder it would drop into, and whether the
// release selects the pressed row.
struct TreePress {
    std::filesystem::path pressed;
    std::vector<std::filesystem::path> dragged;
    bool drag_started = false;
    std::optional<std::filesystem::path> drop_target;
    bool select_on_release = false;
    // The entry's name, whether it is a folder, and where the press was.
    std::string name;
    bool is_folder = false;
    float x = 0, y = 0;
};

// After a tab was closed with the pointer the tab strip keeps its widths
// until the pointer leaves the top bar: the closed tab's index and its
// drawn width, when known.
struct TabWidthFreeze {
    size_t index = 0;
    std::optional<float> width;
    bool operator==(const TabWidthFreeze&) const = default;
};

struct InputState {
    // The modifiers as the shell last reported them.
    shell::Modifiers modifiers;
    // Input-method text being composed: at the caret of the views without a
    // field of their own, else in the focused field.
    std::string preedit_editor;
    std::string preedit_field;
    // The first key of a two-key chord in progress; none when there is none.
    KeyChord pending_chord;
    // The key being handled is a held key's repeat.
    bool key_repeat = false;
    // The text of a key a command or an open question took: the next commit
    // is dropped when it is that text (X hands on a character without a
    // control form, Ctrl+Alt+- say, as text), kept otherwise.
    std::optional<std::string> drop_next_commit;
    TreeTypeAhead tree_type_ahead;
    ClickMemory click_memory;
    PointerDrag pointer_drag;
    std::optional<TreePress> tree_press;
    // The tab whose close box or middle button was pressed; its release
    // over the same tab closes it.
    std::optional<uint64_t> pending_tab_close;
    std::optional<TabWidthFreeze> tab_width_freeze;
    // The editor row a selection drag remembered; every release clears it.
    std::optional<uint32_t> editor_drag_row;
};

} // namespace zand::app
