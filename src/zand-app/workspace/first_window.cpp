#include "zand-app/workspace/first_window.h"
#include "zand-app/preview/state/preview_panes.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/command_line.h"
#include "zand-app/app/state/window_documents.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace zand::app {

namespace {

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

std::optional<workspace::FileTree> folder_tree(const std::filesystem::path& folder) {
    auto tree = workspace::FileTree::create(folder.native());
    if (!tree) return std::nullopt;
    return std::move(*tree);
}

} // namespace

void place_caret(editor::Document& doc, uint64_t line, std::optional<uint64_t> column) {
    // Both clamped: the line to the last one, the column to the line's text.
    uint64_t offset = doc.text().offset_of(line, column.value_or(0));
    doc.keep_only_primary_selection();
    doc.set_selection(offset, offset);
}

std::optional<WindowDocuments> build_first_window_documents(const CommandLine& command_line,
                                                            const config::AppState& state, std::ostream& err,
                                                            const std::optional<std::filesystem::path>& backups_dir) {
    WindowDocuments window;
    editor::DocumentList& list = window.list;
    // Files named here are read before the window exists: they take the
    // mode last chosen as they load.
    list.default_preview_mode = preview_mode_named(state.previewMode);
    bool one_off = command_line.wait || command_line.read_stdin;
    std::vector<std::string> errors;
    std::optional<size_t> last_opened;

    // 1. Folders and files in argument order; files are read at once.
    for (const OpenRequestEntry& entry : command_line.files) {
        std::filesystem::path path = entry.path;
        std::string shown = platform::utf8_lossy(entry.path);
        if (is_folder(path)) {
            if (one_off) {
                errors.push_back(i18n::format_message_current("cmd-cli-wait-folder",
                                                              i18n::MessageArgs().set("path", shown)));
                continue;
            }
            auto tree = workspace::FileTree::create(path.native());
            if (tree)
                window.folder = std::move(*tree); // a later folder replaces an earlier one
            else
                errors.push_back(i18n::format_message_current(
                    "cmd-cli-open-failed", i18n::MessageArgs().set("path", shown).set("error", tree.error().text())));
            continue;
        }
        size_t index = list.open_path(path);
        list.active = index;
        last_opened = index;
        (void)list.load_pending(index);
        if (entry.line) place_caret(list.documents[index], *entry.line, entry.column);
    }

    // 2. A plain start with files and no folder takes the last file's folder,
    // the file revealed in its tree.
    if (!one_off && !window.folder && last_opened) {
        const editor::Document& doc = list.documents[*last_opened];
        if (doc.path && doc.path->has_parent_path()) {
            window.folder = folder_tree(doc.path->parent_path());
            if (window.folder) workspace::tree_reveal(*window.folder, doc.path->native());
        }
    }
    if (last_opened) list.active = last_opened;

    // 3. Argument errors.
    for (const std::string& message : errors) err << "zand: " << message << '\n';

    // 4. --wait needs a document to wait for.
    if (command_line.wait && !command_line.read_stdin && list.documents.empty()) {
        err << "zand: " << i18n::format_message_current("cmd-cli-wait-needs-openable-file") << '\n';
        err.flush();
        return std::nullopt;
    }

    // 5. A normal start restores the backups of unsaved work: with files,
    // those of the window's folder; without, the last session's folder with
    // its tabs when it is still there, else the backups of no folder.
    if (!one_off) {
        const config::SessionRecord* session = nullptr;
        if (command_line.files.empty()) {
            if (state.last) {
                auto found = std::find_if(state.sessions.begin(), state.sessions.end(),
                                          [&](const config::SessionRecord& s) {
                                              return config::paths_equal(s.folder, *state.last);
                                          });
                if (found != state.sessions.end() && is_folder(found->folder))
                    if (auto tree = folder_tree(found->folder)) {
                        window.folder = std::move(tree);
                        session = &*found;
                    }
            }
            window.other_windows = state.otherWindows;
        }
        std::optional<std::filesystem::path> folder;
        if (window.folder) folder = std::filesystem::path(window.folder->root);
        std::function<void(const std::filesystem::path&)> reveal;
        if (window.folder)
            reveal = [&tree = *window.folder](const std::filesystem::path& path) {
                workspace::tree_reveal(tree, path.native());
            };
        window.restored = editor::restore_backups(editor::RestoreTarget{folder, list, std::move(reveal)},
                                                  session, backups_dir);
        // The file the user named last stays the active one over a restored
        // backup (restoring only appends, so its index holds).
        if (last_opened && list.active != last_opened) {
            list.active = last_opened;
            const editor::Document& doc = list.documents[*last_opened];
            if (window.folder && doc.path) workspace::tree_reveal(*window.folder, doc.path->native());
        }
    }
    // The first frame shows the active text.
    if (list.active) (void)list.load_pending(*list.active);
    return window;
}

} // namespace zand::app
