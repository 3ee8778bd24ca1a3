// What the first window takes after it is built: standard input's tab and
// the documents a `zand -w` waits for.

#include "zand-app/app/one_off_window.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/stdin_document.h"
#include "zand-app/app/state/stdin_reader.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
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

} // namespace zand::app
