// What the status bar asks of the editor's key paths, Git and the terminal
// panel until they come: each answers its `stand_ins` field.

#include "zand-app/app/app.h"
#include "zand-app/view/status_bar.h"

namespace zand::app {

namespace {

// The bar asks every frame; one record of each call is enough and keeps a
// frame from allocating.
enum : uint8_t {
    ASKED_KEY_PATH = 1,
    ASKED_TOML_KEY_PATH = 2,
    ASKED_BRANCH = 4,
    ASKED_MARKS = 8,
};

void record_once(App& app, uint8_t bit, std::string_view name) {
    if (app.status_bar.stand_ins_recorded & bit) return;
    app.status_bar.stand_ins_recorded |= bit;
    app.stand_ins.record(name);
}

} // namespace

std::span<const StandIns::KeyPathSegment> key_path_segments(App& app, const editor::Document&) {
    record_once(app, ASKED_KEY_PATH, "key_path_at_caret");
    return app.stand_ins.key_path;
}

std::optional<std::string_view> toml_key_path_at(App& app, const editor::Document&) {
    record_once(app, ASKED_TOML_KEY_PATH, "toml_key_path_at");
    if (!app.stand_ins.toml_key_path) return std::nullopt;
    return std::string_view(*app.stand_ins.toml_key_path);
}

const StandIns::GitBranch* git_branch_status(App& app) {
    record_once(app, ASKED_BRANCH, "git_branch_status");
    return app.stand_ins.git_branch ? &*app.stand_ins.git_branch : nullptr;
}

std::span<const std::optional<bool>> terminal_status_marks(App& app) {
    record_once(app, ASKED_MARKS, "terminal_status_marks");
    return app.stand_ins.terminal_marks;
}

std::optional<uint8_t> open_status_item_menu(const App& app) {
    return app.stand_ins.status_item_menu;
}

std::optional<size_t> open_key_path_menu(const App& app) {
    return app.stand_ins.key_path_menu;
}

} // namespace zand::app
