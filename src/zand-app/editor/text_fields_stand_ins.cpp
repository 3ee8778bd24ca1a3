// The find bar's operations that the live reactions of its fields call.

#include "zand-app/app/app.h"

namespace zand::app {

void App::set_find_query(std::string_view text) {
    stand_ins.record("set_find_query", text);
}

void App::set_find_replacement(std::string_view text) {
    stand_ins.record("set_find_replacement", text);
}

void App::find_in_file_tab() {
    stand_ins.record("find_in_file_tab");
}

} // namespace zand::app
