#pragma once
// What a window's key, input-method and pointer handling keeps between
// events. Main thread only.

#include "zand-app/input/key_chord.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// The drag a press started, driven by pointer moves until the release.
struct PointerDrag {
    enum class Kind : uint8_t {
        None = 0,
        // A press in a text field: moves set only the caret.
        FieldSelect = 15,
    };
    Kind kind = Kind::None;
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
    // A plain key a two-key chord took: the text its press types next is
    // dropped.
    bool drop_next_commit = false;
    TreeTypeAhead tree_type_ahead;
    ClickMemory click_memory;
    PointerDrag pointer_drag;
    std::optional<TreePress> tree_press;
    // The tab whose close box or middle button was pressed; its release
    // over the same tab closes it.
    std::optional<uint64_t> pending_tab_close;
    std::optional<TabWidthFreeze> tab_width_freeze;
    // The drag in `App::drag_kind`: the scrollbar part of a thumb drag, the
    // pointer coordinate at its start and the dragged value then.
    uint8_t drag_detail = 0;
    float drag_start = 0;
    float drag_start_value = 0;
    // The editor row a selection drag remembered; every release clears it.
    std::optional<uint32_t> editor_drag_row;
};

} // namespace zand::app
