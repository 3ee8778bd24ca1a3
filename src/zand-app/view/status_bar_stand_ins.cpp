// What the status bar asks of Git until it comes: each answers its
// `stand_ins` field.

#include "zand-app/app/app.h"
#include "zand-app/view/status_bar.h"

namespace zand::app {

namespace {

// The bar asks every frame; one record of each call is enough and keeps a
// frame from allocating.
enum : uint8_t {
    ASKED_BRANCH = 4,
};

void record_once(App& app, uint8_t bit, std::string_view name) {
    if (app.status_bar.stand_ins_recorded & bit) return;
    app.status_bar.stand_ins_recorded |= bit;
    app.stand_ins.record(name);
}

} // namespace

const StandIns::GitBranch* git_branch_status(App& app) {
    record_once(app, ASKED_BRANCH, "git_branch_status");
    return app.stand_ins.git_branch ? &*app.stand_ins.git_branch : nullptr;
}

std::optional<uint8_t> open_status_item_menu(const App& app) {
    return app.stand_ins.status_item_menu;
}

} // namespace zand::app
