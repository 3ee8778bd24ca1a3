#pragma once
// What a window's key, input-method and pointer handling keeps between
// events. Main thread only.

#include "zand-app/input/key_chord.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <optional>
#include <string>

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
};

} // namespace zand::app
