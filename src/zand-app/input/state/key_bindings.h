#pragma once
// The built-in key bindings: one fixed table shared by every window, the
// scopes its rows apply in, the lookup of a pressed chord, and the texts
// that show a command's shortcut.

#include "zand-app/input/state/commands.h"
#include "zand-app/kit/focus.h"
#include "zand-app/input/state/key_chord.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

// Where a binding applies.
enum class BindingWhen : uint8_t {
    Anywhere = 0,
    Editor = 1,
    EditorOrFind = 2,
    ReplaceField = 3,
    SearchPanel = 4,
    Tree = 5,
    KeysPage = 6,
    OutsideEditor = 7,
    Terminal = 8,
    Everywhere = 9,
};

// Where a key was pressed.
enum class BindingContext : uint8_t {
    Editor = 0,
    FindBar = 1,
    ReplaceField = 2,
    SearchPanel = 3,
    Tree = 4,
    Other = 5,
    KeysPage = 6,
    Terminal = 7,
};

struct KeyBinding {
    // The second key of a two-key binding; none for a one-key binding.
    KeyChord then;
    KeyChord key;
    Command command = Command::None;
    BindingWhen when = BindingWhen::Anywhere;
    constexpr bool is_two_key() const { return !then.is_none(); }
};

// The number of rows of the built-in table.
inline constexpr size_t KEY_BINDING_COUNT = 149;

// The table in its order, which decides which command a shared key tries
// first and which shortcut a command shows.
std::vector<KeyBinding> default_key_bindings();
// The table, built on first use (once, whichever thread comes first) and
// read-only for the life of the process.
std::span<const KeyBinding> key_bindings();
// How many times `key_bindings` built the table in this process (for tests).
size_t key_bindings_build_count();

// The label of the key, and of the second key after a space.
std::string binding_text(const KeyBinding& binding);
// The first binding of the command in table order, whatever its scope.
const KeyBinding* first_binding(Command command);
// `text`, a tab and the command's first binding; `text` alone without one.
std::string command_tooltip(std::string_view text, Command command);

BindingContext binding_context(Focus focus);
// Whether a binding of scope `when` whose first key is `first` and whose
// command is `command` applies in `context`.
bool binding_admitted(BindingWhen when, const KeyChord& first, Command command, BindingContext context);

struct KeyLookup {
    enum class Kind : uint8_t { Commands, Pending, NoMatch };
    Kind kind = Kind::NoMatch;
    // In table order; at most a handful. Kind Commands only.
    std::array<Command, 8> commands{};
    uint8_t count = 0;
    std::span<const Command> list() const { return {commands.data(), count}; }
};

// What `chord` means in `context`, after the first key `pending` of a
// two-key chord (none when no chord is in progress). Reads only the table.
KeyLookup lookup_key_binding(std::span<const KeyBinding> table, const KeyChord& chord,
                             const KeyChord& pending, BindingContext context);

} // namespace zand::app
