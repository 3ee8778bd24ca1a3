// What the first window takes after it is built, and the closing of tabs
// that ends a `zand -w`.

#include "zand-app/app/one_off_window.h"

#include "zand-app/app/stdin_reader.h"
#include "zand-app/view/tab_strip.h"
#include "zand-config/app_state.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/channel.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace zand::app {

void set_up_one_off_window(App& app, const CommandLine& command_line, int stdin_fd) {
    if (command_line.read_stdin) {
        size_t index = app.documents.set_named_text(ZAND_CACHED_MESSAGE("workspace-stdin-title"), "");
        uint64_t id = app.documents.documents[index].id;
        auto [sender, receiver] = platform::make_channel<StdinMessage>();
        // The first window is registered as window 0 only after this, and
        // its id is 0 already: the reader's wake-ups find it.
        auto started = start_stdin_reader(
            StdinReader{std::move(sender), app.proxy, EventTarget::of(app.window_id), stdin_fd});
        if (started) {
            app.stdin_document = StdinDocument{id, std::move(receiver)};
        } else {
            // The tab stays, empty: the user still sees what was asked for.
            *app.diagnostics << "zand: " << started.error().text() << '\n';
            app.diagnostics->flush();
        }
    }
    if (command_line.wait) {
        std::set<uint64_t> ids;
        for (const editor::Document& doc : app.documents.documents)
            ids.insert(doc.id);
        app.wait_ids = std::move(ids);
    }
}

void reopen_other_windows(App& app, std::span<const std::filesystem::path> other_windows) {
    bool queued = false;
    for (const std::filesystem::path& folder : other_windows) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) continue;
        if (!app.folder) {
            // A folder that would not load has said why; the next one takes
            // its place.
            app.load_folder(folder);
            continue;
        }
        if (config::paths_equal(*app.folder, folder)) continue;
        app.shared->queue_open_in_new_window(folder);
        queued = true;
    }
    // Raised last, so that the restored first window ends on top.
    if (queued) app.shared->requests.borrow_mut()->push_back(FocusWindowRequest{app.window_id});
}

void App::close_tabs_by_id(std::span<const uint64_t> ids) {
    std::string text;
    for (uint64_t id : ids)
        text += (text.empty() ? "" : ",") + std::to_string(id);
    stand_ins.record("close_tabs", text);
    record_closing_tab_ghosts(*this, ids);

    auto& docs = documents.documents;
    std::optional<uint64_t> active_id;
    if (documents.active && *documents.active < docs.size()) active_id = docs[*documents.active].id;
    std::optional<size_t> first_removed;
    for (size_t i = 0; i < docs.size();) {
        if (std::ranges::find(ids, docs[i].id) == ids.end()) {
            ++i;
            continue;
        }
        if (!first_removed) first_removed = i;
        // A closed file's bookmarks come back when it opens again.
        if (docs[i].path) {
            if (docs[i].bookmarks.empty())
                documents.bookmarks_by_path.erase(*docs[i].path);
            else
                documents.bookmarks_by_path[*docs[i].path] = docs[i].bookmarks;
        }
        docs.erase(docs.begin() + std::ptrdiff_t(i));
    }
    // Backup records of the closed documents stay: the next pass sees them
    // without a document and removes their files.
    // Their blame goes, a comparison's sides go, and what waited for their
    // load goes unrun.
    for (uint64_t id : ids) {
        blame.forget_document(id);
        conflict_comparisons.erase(id);
    }
    std::erase_if(after_load_actions, [&](const AfterLoadAction& a) {
        return std::ranges::find(ids, a.document_id) != ids.end();
    });
    if (first_removed) {
        auto still_active =
            active_id ? std::ranges::find(docs, *active_id, &editor::Document::id) : docs.end();
        if (still_active != docs.end())
            documents.active = size_t(still_active - docs.begin());
        else if (docs.empty())
            documents.active.reset();
        else
            // The tab left of the first closed one, else the new first tab.
            documents.active = std::min(*first_removed == 0 ? 0 : *first_removed - 1, docs.size() - 1);
    }

    // A `zand -w` ends once none of the tabs it waits for is left.
    if (wait_ids &&
        std::ranges::none_of(docs, [&](const editor::Document& doc) { return wait_ids->contains(doc.id); })) {
        wait_ids.reset();
        close_resume = true;
    }
    needs_redraw = true;
}

} // namespace zand::app
