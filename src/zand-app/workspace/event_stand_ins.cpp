// Stand-ins of the workspace's event handlers: each records its call with
// what it was handed and releases the rest.

#include "zand-app/app/app.h"
#include "zand-app/app/stand_in_text.h"

namespace zand::app {

void App::on_file_dialog_result(uint64_t purpose, uint64_t document,
                                std::optional<std::filesystem::path> path) {
    stand_ins.record("on_file_dialog_result", std::to_string(purpose) + " " + std::to_string(document) + " " +
                                                  (path ? path->string() : "-"));
}

void App::on_file_dialog_failed(uint64_t purpose, uint64_t document, std::optional<std::string> error) {
    stand_ins.record("on_file_dialog_failed",
                     std::to_string(purpose) + " " + std::to_string(document) + " " + error.value_or("-"));
}

void App::poll_file_index() {
    stand_ins.record("poll_file_index");
}

void App::trash_entries(std::vector<std::filesystem::path> paths) {
    stand_ins.record("trash_entries", joined_paths(paths));
}

void App::tree_drop(std::vector<std::filesystem::path> paths, std::filesystem::path destination) {
    stand_ins.record("tree_drop", joined_paths(paths) + " " + destination.string());
}

void App::arm_watch_debounce() {
    stand_ins.record("arm_watch_debounce");
}

void App::finish_tree_copy(TreeCopyResult result) {
    stand_ins.record("finish_tree_copy",
                     joined_paths(result.copies) + " " + std::to_string(result.failures.size()));
}

void App::run_replace_all(uint64_t total) {
    stand_ins.record("run_replace_all", {int64_t(total)});
}

bool App::apply_tree_listing(workspace::TreeListingResult result) {
    stand_ins.record("apply_tree_listing", result.root);
    return false;
}

void App::apply_save_result(SaveJobResult result) {
    stand_ins.record("apply_save_result", {int64_t(result.document), int64_t(result.generation)});
}

void App::apply_replace_result(ReplaceJobResult result) {
    stand_ins.record("apply_replace_result", result.path.string());
}

} // namespace zand::app
