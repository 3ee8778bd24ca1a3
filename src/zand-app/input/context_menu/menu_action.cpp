// The action vocabulary's fixed tables: labels and commands.

#include "zand-app/input/context_menu/menu_action.h"

namespace zand::app {

bool MenuAction::eq(const MenuAction& other) const {
    return tag == other.tag;
}

std::string menu_action_label(const MenuAction&) {
    return {};
}

std::optional<CommandId> menu_item_command(MenuActionTag) {
    return std::nullopt;
}

std::string branch_menu_label(uint8_t) {
    return {};
}

} // namespace zand::app
