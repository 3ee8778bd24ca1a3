// A window's folder: opened, loaded with its session, closed.

#include "zand-app/app/app.h"

namespace zand::app {

void App::open_folder(const std::filesystem::path& path) {
    stand_ins.record("open_folder", path.string());
}

void App::load_folder(const std::filesystem::path& path) {
    stand_ins.record("load_folder", path.string());
    auto tree = workspace::FileTree::create(path.string());
    if (!tree) return;
    file_tree.emplace(std::move(*tree));
    folder = path;
}

void App::close_folder() {
    stand_ins.record("close_folder");
}

void App::clear_folder_state() {
    stand_ins.record("clear_folder_state");
}

} // namespace zand::app
