#pragma once
// The window's fixed commands: what a key, a palette row or a menu item can
// run, with their labels, English names, groups and the order lists show
// them in. The numbers are stored nowhere but are the keys of every table
// that names a command, so they never change.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zand::app {

using CommandId = uint8_t;
inline constexpr CommandId COMMAND_COUNT = 161;
// No command: what an operation that may yield none returns.
inline constexpr CommandId COMMAND_NONE = 255;

// The commands the window's own code names. The rest are known by number
// in the tables.
namespace cmd {
inline constexpr CommandId SHOW_COMMANDS = 0;
inline constexpr CommandId QUICK_OPEN = 1;
inline constexpr CommandId RECORD_KEYS = 10;
inline constexpr CommandId SAVE = 15;
inline constexpr CommandId COPY_PATH = 25;
inline constexpr CommandId REVEAL_IN_FOLDER = 29;
inline constexpr CommandId UNDO = 35;
inline constexpr CommandId REDO = 36;
inline constexpr CommandId CUT = 37;
inline constexpr CommandId COPY = 38;
inline constexpr CommandId PASTE = 39;
inline constexpr CommandId SELECT_ALL = 40;
inline constexpr CommandId TOGGLE_COMMENT = 41;
inline constexpr CommandId REMOVE_SECONDARY_CURSORS = 58;
inline constexpr CommandId FIND_NEXT = 104;
inline constexpr CommandId OPEN_IN_TERMINAL = 33;
inline constexpr CommandId FIND_IN_FILES = 113;
inline constexpr CommandId TOGGLE_TERMINAL = 145;
inline constexpr CommandId FIND_IN_TERMINAL = 151;
} // namespace cmd

// The Keyboard Shortcuts page's groups, by ranges of ids.
enum class CommandGroup : uint8_t { General = 0, File = 1, Edit = 2, Find = 3, Tree = 4, View = 5 };
// The module a command needs switched on; None for the window's own.
enum class CommandModule : uint8_t { None, Git, Terminal };

constexpr bool is_command(unsigned id) {
    return id < COMMAND_COUNT;
}
// Callers pass a command (ids 0 to 160).
constexpr CommandGroup command_group(CommandId id) {
    if (id <= 10) return CommandGroup::General;
    if (id <= 34) return CommandGroup::File;
    if (id <= 101) return CommandGroup::Edit;
    if (id <= 117) return CommandGroup::Find;
    if (id <= 122) return CommandGroup::Tree;
    return CommandGroup::View;
}
constexpr CommandModule command_module(CommandId id) {
    if (id >= 137 && id <= 144) return CommandModule::Git;
    if (id >= 145 && id <= 160) return CommandModule::Terminal;
    return CommandModule::None;
}

// The label's message id; empty for a number that is no command.
std::string_view command_message_id(CommandId id);
// The label in the current UI language, formatted once per language; empty
// for a number that is no command.
std::string_view command_label(CommandId id);
// The fixed English name the palette also matches; empty for no command.
std::string_view command_english_name(CommandId id);
// The group's label in the current UI language.
std::string_view command_group_label(CommandGroup group);

// Each command once, in the order the Keyboard Shortcuts page lists them.
extern const std::array<CommandId, COMMAND_COUNT> COMMAND_DISPLAY_ORDER;

} // namespace zand::app
