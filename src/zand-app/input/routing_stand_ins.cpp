// What window input routing calls of subsystems still to come: the
// tree's and the tab strip's drags, and the context menu. Each records its
// call; menu answers come from `stand_ins`.

#include "zand-app/app/app.h"

namespace zand::app {

void App::end_tree_drag() {
    stand_ins.record("end_tree_drag");
    input_state.tree_press.reset();
}

void App::tab_drag_end() {
    stand_ins.record("tab_drag_end");
}

MenuChoice App::menu_key(const shell::KeyEvent&) {
    stand_ins.record("menu_key");
    return stand_ins.menu_key_choice;
}

MenuChoice App::menu_click(float x, float y) {
    stand_ins.record("menu_click", {int64_t(x), int64_t(y)});
    return stand_ins.menu_click_choice;
}

bool App::menu_contains(float, float) const {
    return stand_ins.menu_contains_point;
}

void App::on_menu_choice(MenuChoice choice) {
    stand_ins.record("on_menu_choice", {int64_t(choice.kind), int64_t(choice.action)});
    switch (choice.kind) {
    case MenuChoice::Kind::None:
        needs_redraw = true;
        break;
    case MenuChoice::Kind::Open:
        close_context_menu();
        open_path(choice.path);
        break;
    case MenuChoice::Kind::Close:
    case MenuChoice::Kind::Run:
        close_context_menu();
        break;
    }
}

void App::close_context_menu() {
    stand_ins.record("close_context_menu");
    frame.context_menu_open = false;
    needs_redraw = true;
}

} // namespace zand::app
