// What the status bar asks of subsystems still to come: each answers its
// `stand_ins` field.

#include "zand-app/app/app.h"
#include "zand-app/view/status_bar.h"

namespace zand::app {

std::optional<uint8_t> open_status_item_menu(const App& app) {
    return app.stand_ins.status_item_menu;
}

} // namespace zand::app
