// Stand-ins of the workspace's event handlers: each records its call with
// what it was handed and releases the rest.

#include "zand-app/app/app.h"
#include "zand-app/app/stand_in_text.h"

namespace zand::app {

// Leaves the window's state as it is: besides adding an entry to `stand_ins`, no handler here
// changes a member or calls another handler. Arguments taken by value are freed on return, so only
// the recorded text or numbers outlive a call.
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
    // Copies are listed by path, failures only counted: one failure ends the text in " 1".
    stand_ins.record("finish_tree_copy",
                     joined_paths(result.copies) + " " + std::to_string(result.failures.size()));
}

void App::run_replace_all(uint64_t total) {
    stand_ins.record("run_replace_all", {int64_t(total)});
}

bool App::apply_tree_listing(workspace::TreeListingResult result) {
    stand_ins.record("apply_tree_listing", result.root);
    // False whatever the listing holds.
    return false;
}

void App::apply_replace_result(ReplaceJobResult result) {
    stand_ins.record("apply_replace_result", result.path.string());
}

} // namespace zand::app
