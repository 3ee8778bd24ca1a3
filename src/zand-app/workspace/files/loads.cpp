// Pending tabs: read when first shown, off the main thread when the window
// has a loop; their results installed, every open document of the path
// checked against the disk, and what waited for the text run.

#include "zand-app/app/app.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/file_jobs.h"
#include "zand-editor/job_start.h"

#include <filesystem>
#include <span>
#include <utility>

namespace zand::app {

void App::load_active_tab_if_pending() {
    const editor::Document* doc = active_document();
    if (!doc || !doc->pending || !doc->path || pending_loads.current(doc->id)) return;
    const uint64_t id = doc->id;
    const uint64_t generation = pending_loads.raise(id);
    frame.load_hold = LoadHold{id, shell::monotonic_now(), false};
    const editor::OpenAsText as_text = doc->open_binary ? editor::OpenAsText::Yes : editor::OpenAsText::No;

    std::optional<platform::MainWake> wake;
    if (proxy)
        wake = platform::MainWake([proxy = *proxy, target = EventTarget::of(window_id)] {
            (void)post(proxy, target, UserEvent::LoadsFinished{});
        });
    const bool inline_run = !wake;
    editor::start_job(
        [sender = results.loads.sender, path = *doc->path, as_text, id, generation]() mutable {
            editor::open_document_job(std::move(sender), std::move(path), as_text, id, generation);
        },
        std::move(wake));
    // Without a loop the read ran already and nobody posts its event.
    if (inline_run) {
        UserEvent done(UserEvent::LoadsFinished{});
        on_job_result(done);
    }
}

void App::apply_load_result(editor::LoadJobResult result) {
    const uint64_t id = result.document_id;
    // A superseded read, or one of a document closed meanwhile.
    if (!pending_loads.accepts(id, result.generation)) return;
    if (frame.load_hold.since && frame.load_hold.document == id) {
        // A held frame has to be painted now that the wait is over.
        if (frame.load_hold.active) needs_redraw = true;
        frame.load_hold = LoadHold{};
    }
    result.read.id = id;
    const std::optional<size_t> index = documents.finish_load(std::move(result.read));
    if (!index) return;

    // The file may have changed since another tab of the same path read it.
    if (const std::optional<std::filesystem::path>& path = documents.documents[*index].path) {
        const std::filesystem::path checked = *path;
        check_documents_at(std::span(&checked, 1));
    }

    // The checks may have run at once and changed the tabs: look again.
    editor::Document* doc = active_document();
    if (!doc || doc->id != id) return;
    pane.find.search.results_valid = false;
    relayout();
    const bool ordinary_text = !doc->unsupported && !doc->image_preview && !doc->table_preview &&
                               !doc->markdown_preview_only && !doc->preview_split && !doc->diff_tab &&
                               !doc->log_tab && !doc->pending;
    if (ordinary_text)
        if (std::optional<std::string> reason = doc->readonly_reason()) show_notice_owned(std::move(*reason));
    const float previous_scroll = doc->scroll_y;
    reveal_caret();
    animated_scroll_y(previous_scroll);
    needs_redraw = true;
    apply_pending_locations();
}

} // namespace zand::app
