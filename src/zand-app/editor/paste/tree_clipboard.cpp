// Cut, copy and paste in the file tree: entries go on the clipboard as a
// file list; a paste copies or moves listed files into the selected folder,
// or offers a pasted text or image as a new file.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/internal.h"
#include "zand-app/editor/paste/paste_files_job.h"
#include "zand-config/app_state.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/background_pool.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"
#include "zand-shell/clipboard.h"
#include "zand-workspace/file_index.h"
#include "zand-workspace/file_tree.h"
#include "zand-workspace/paste_files.h"
#include "zand-workspace/uri_list.h"

#include <algorithm>

namespace zand::app {

namespace {

// The entry's file name, or its whole path when it has none.
std::string shown_name(std::string_view path) {
    std::string name = workspace::file_name_or_empty(path);
    return name.empty() ? platform::utf8_lossy(path) : name;
}

// Puts the paths on the clipboard as a file list and gives back the list
// written; none when the clipboard could not be reached or refused it.
std::optional<std::string> put_file_list(App& app, std::span<const std::string> paths) {
    shell::Clipboard* clipboard = clipboard_handle(app);
    if (!clipboard) return std::nullopt;
    std::string list = workspace::write_uri_list(paths);
    // None of the entries exists any more: there is nothing to offer.
    if (list.empty()) return list;
    if (!clipboard->put_file_list(list)) return std::nullopt;
    return list;
}

void notice_items(App& app, std::span<const std::string> paths, std::string_view one, std::string_view more) {
    if (paths.size() == 1)
        app.show_notice_owned(
            i18n::format_message_current(one, i18n::MessageArgs().set("name", shown_name(paths.front()))));
    else
        app.show_notice_owned(
            i18n::format_message_current(more, i18n::MessageArgs().set("count", double(paths.size()))));
}

bool same_paths(const std::vector<std::filesystem::path>& a, const std::vector<std::filesystem::path>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return platform::paths_equal(x.native(), y.native());
    });
}

// The name proposed for a new file: `name` made free in the folder.
std::string proposed_name(const std::string& folder, std::string_view name) {
    std::string free = workspace::copy_name_for(folder, name, workspace::CopyNameParts::StemAndExtension,
                                                workspace::CopyNameStyle::Message);
    return std::string(platform::path_file_name(free));
}

} // namespace

void App::copy_tree_items(std::span<const std::string> paths) {
    if (paths.empty()) return;
    shared->cut_paths.set({});
    pane.clipboard.whole_line_copy.reset();
    if (!put_file_list(*this, paths)) {
        show_error_notice(i18n::format_message_current("editor-clipboard-unavailable"));
        return;
    }
    notice_items(*this, paths, "editor-paste-copied-item", "editor-paste-copied-items");
}

void App::cut_tree_items(std::span<const std::string> paths) {
    if (paths.empty()) return;
    pane.clipboard.whole_line_copy.reset();
    // A cut the clipboard did not take keeps the earlier cut: the paste
    // that follows must not move what the user did not see go.
    std::optional<std::string> list = put_file_list(*this, paths);
    if (!list) {
        show_error_notice(i18n::format_message_current("editor-clipboard-unavailable"));
        return;
    }
    // Kept as the clipboard has them (canonical), so that the paste of this
    // very list is recognised whatever links the tree's paths went through.
    std::vector<std::filesystem::path> cut;
    for (std::string& path : workspace::read_uri_list(*list))
        cut.emplace_back(std::move(path));
    shared->cut_paths.set(std::move(cut));
    notice_items(*this, paths, "editor-paste-cut-item", "editor-paste-cut-items");
}

void App::paste_clipboard_as_file() {
    if (!file_tree) return;
    std::string target = workspace::tree_selected_folder(*file_tree);

    std::optional<std::vector<std::filesystem::path>> list = clipboard_file_list(*this);
    if (list && !list->empty()) {
        bool is_cut = same_paths(*list, *shared->cut_paths.borrow());
        if (is_cut) {
            shared->cut_paths.set({});
            // An entry already in the target stays where it is.
            std::erase_if(*list, [&](const std::filesystem::path& path) {
                return platform::paths_equal(platform::path_parent(path.native()), target);
            });
            if (!list->empty()) tree_drop(std::move(*list), target);
            return;
        }
        if (!proxy) {
            on_paste_job_done(paste_files_job(std::move(*list), target));
            return;
        }
        platform::submit_background_job(
            [paths = std::move(*list), target, proxy = *proxy, to = EventTarget::of(window_id)]() mutable {
                (void)post(proxy, to,
                           UserEvent::PasteFinished{paste_files_job(std::move(paths), std::move(target))});
            });
        return;
    }

    if (std::optional<std::string> text = read_clipboard(); text && !text->empty()) {
        std::string name = "untitled." + std::string(workspace::sniff_text_extension(*text));
        new_tree_file_with_content(proposed_name(target, name), std::move(*text));
        return;
    }
    if (std::optional<std::string> png = clipboard_png()) {
        new_tree_file_with_content(proposed_name(target, "image.png"), std::move(*png));
        return;
    }
    show_notice_owned(i18n::format_message_current("editor-paste-clipboard-empty"));
}

void App::on_paste_job_done(PasteResult result) {
    if (result.error) {
        show_error_notice(std::move(*result.error));
        if (file_tree) workspace::tree_refresh_all(*file_tree);
        needs_redraw = true;
        return;
    }
    if (!file_tree || result.paths.empty()) return;
    workspace::tree_refresh_all(*file_tree);
    workspace::tree_reveal(*file_tree, result.paths.back().native());
    if (file_tree->cursor) tree_scroll_row_into_view(*file_tree->cursor);
    std::vector<std::string> added;
    for (const std::filesystem::path& path : result.paths)
        added.push_back(path.native());
    refresh_file_index_entry(std::move(added));
    relayout();
    needs_redraw = true;
}

bool App::tree_path_is_cut(std::string_view path) const {
    // Cut lists are short: a scan is cheaper than keeping a set beside it.
    const auto cut = shared->cut_paths.borrow();
    return std::ranges::any_of(
        *cut, [&](const std::filesystem::path& p) { return platform::paths_equal(p.native(), path); });
}

} // namespace zand::app
