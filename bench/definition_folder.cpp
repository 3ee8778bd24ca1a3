// zand_definition_folder FOLDER FILE LINE:COLUMN: the whole-command side of
// bench/compare-definition. Opens FILE of FOLDER as the window's active
// document with the caret at LINE:COLUMN (both from 1), then times Go to
// Definition from the command until the definition's file is the active
// document with the name selected, or the places popup has opened. The
// window's events are taken from its loop proxy and handed to it here, as
// the event loop would; nothing is drawn.
//
// Prints "<milliseconds> <path>:<line>" (or "<milliseconds> places popup");
// exits 1 when the command ends without a place or takes over 30 s.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
namespace fs = std::filesystem;

namespace {

// The loop's side of the proxy: what the window's jobs post waits here
// until the program hands it to the window.
struct PostedEvents {
    std::shared_ptr<shell::detail::ProxyQueue> queue = std::make_shared<shell::detail::ProxyQueue>();
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::unique_ptr<UserEvent>> events;

    PostedEvents() {
        // Woken once per empty queue that gets an event; what was posted
        // meanwhile comes along.
        queue->wake = [this] {
            std::deque<std::unique_ptr<shell::UserPayload>> taken;
            {
                std::lock_guard lock(queue->mutex);
                taken.swap(queue->queue);
            }
            std::lock_guard lock(mutex);
            for (auto& payload : taken)
                if (auto* event = dynamic_cast<UserEvent*>(payload.get())) {
                    (void)payload.release();
                    events.emplace_back(event);
                }
            arrived.notify_all();
        };
    }
    ~PostedEvents() {
        std::lock_guard lock(queue->mutex);
        queue->closed = true;
        queue->wake = nullptr;
    }
    shell::LoopProxy proxy() const { return shell::LoopProxy(queue); }

    // The events posted so far, waiting for the first one until `deadline`;
    // empty when none came in time.
    std::vector<std::unique_ptr<UserEvent>> take(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex);
        arrived.wait_until(lock, deadline, [&] { return !events.empty(); });
        return std::move(events);
    }
};

bool parse_line_column(const std::string& text, uint64_t& line, uint64_t& column) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    char* end = nullptr;
    line = std::strtoull(text.c_str(), &end, 10);
    if (end != text.c_str() + colon || line == 0) return false;
    column = std::strtoull(text.c_str() + colon + 1, &end, 10);
    return *end == '\0' && column > 0;
}

} // namespace

int main(int argc, char** argv) {
    uint64_t line = 0, column = 0;
    if (argc != 4 || !parse_line_column(argv[3], line, column)) {
        std::fprintf(stderr, "usage: zand_definition_folder FOLDER FILE LINE:COLUMN\n");
        return 2;
    }
    std::error_code error;
    const fs::path folder = fs::canonical(argv[1], error);
    if (error) {
        std::fprintf(stderr, "zand_definition_folder: %s: %s\n", argv[1], error.message().c_str());
        return 2;
    }
    const fs::path file = fs::canonical(argv[2], error);
    if (error) {
        std::fprintf(stderr, "zand_definition_folder: %s: %s\n", argv[2], error.message().c_str());
        return 2;
    }

    PostedEvents posted;
    shell::FakeShell shell;
    App app = App::create(posted.proxy(), BenchRun{}, config::Settings{});
    shell::WindowAttributes attributes;
    attributes.inner_size = {1280, 820};
    auto window = *shell.create_window(attributes);
    app.native_window = window;
    app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, render::FontSet::create()));
    app.client_decorations = false;

    // The folder and its tree are set together, as opening a folder does.
    auto tree = workspace::FileTree::create(folder.string());
    if (!tree) {
        std::fprintf(stderr, "zand_definition_folder: cannot list %s\n", folder.c_str());
        return 2;
    }
    app.file_tree = std::move(*tree);
    app.folder = folder;
    app.relayout();

    app.open_path(file);
    const editor::Document* origin = app.active_document();
    if (!origin || origin->path != file) {
        std::fprintf(stderr, "zand_definition_folder: %s did not open\n", file.c_str());
        return 1;
    }
    const uint64_t origin_id = origin->id;
    app.go_to_line_column(line - 1, column - 1);

    // Done once another document is active with a selection (the name), or
    // the popup lists several places.
    auto arrived = [&] {
        if (app.quick_open.places_open()) return true;
        const editor::Document* doc = app.active_document();
        return doc && doc->id != origin_id && !doc->primary().is_empty();
    };

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(30);
    app.go_to_definition();
    while (!arrived()) {
        // Nothing running and nothing opened: the command ended without a
        // place.
        if (!app.place_search) {
            const auto& hint = app.notices.hint.text ? app.notices.hint.text : app.notices.info.text;
            std::fprintf(stderr, "zand_definition_folder: no place opened (%s)\n",
                         hint ? hint->c_str() : "no message");
            return 1;
        }
        std::vector<std::unique_ptr<UserEvent>> events = posted.take(deadline);
        if (events.empty()) {
            std::fprintf(stderr, "zand_definition_folder: no place after 30 s\n");
            return 1;
        }
        for (std::unique_ptr<UserEvent>& event : events)
            app.handle_user_event(*event);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    if (app.quick_open.places_open()) {
        std::printf("%.3f places popup\n", ms);
        return 0;
    }
    const editor::Document& target = *app.active_document();
    const uint64_t target_line = target.text().char_to_line(target.primary().start()) + 1;
    std::printf("%.3f %s:%llu\n", ms, target.path ? target.path->c_str() : "(untitled)",
                static_cast<unsigned long long>(target_line));
    return 0;
}
