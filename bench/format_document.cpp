// zand_format_document FILE [EXPECTED]: the whole-command side of
// bench/compare-format. Opens FILE as the window's active document, the way
// the editor reads files, with `jq .` as the JSON formatter, then times
// Format Document from the command until the tool's result is applied to the
// document: the run on its own thread, its wake-up, and the window applying
// the result as the event loop would have it do. Nothing is drawn.
//
// The document must then read exactly what `jq .` prints for FILE: EXPECTED
// when given, else jq is run again after the timed part. Prints
//   <milliseconds> <MiB above the open document> <that / FILE's size> <jq's MiB>
// where the second figure is the process's peak resident memory from the
// command on, less its resident memory once the document was open, and the
// last is the peak of jq itself (a child, so not in the second). Exits 1 when
// the result is not applied or differs, or after 60 s without it.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace zand;
using namespace zand::app;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The loop's side of the proxy: what the run posts waits here until the
// program hands it to the window.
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
    std::vector<std::unique_ptr<UserEvent>> take(Clock::time_point deadline) {
        std::unique_lock lock(mutex);
        arrived.wait_until(lock, deadline, [&] { return !events.empty(); });
        return std::move(events);
    }
};

int fail(const std::string& what) {
    std::fprintf(stderr, "zand_format_document: %s\n", what.c_str());
    return 1;
}

// A field of /proc/self/status in KiB ("VmRSS").
long status_kib(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

long peak_kib(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return usage.ru_maxrss;
}

std::optional<std::string> slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    std::string text(size_t(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(text.data(), std::streamsize(text.size()))) return std::nullopt;
    return text;
}

// What `jq .` prints for the file.
std::optional<std::string> jq_output(const fs::path& file) {
    const std::string command = "jq . < '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zand_format_document FILE [EXPECTED]\n");
        return 2;
    }
    std::error_code error;
    const fs::path file = fs::canonical(argv[1], error);
    if (error) return fail(std::string(argv[1]) + ": " + error.message());
    const uint64_t file_size = fs::file_size(file, error);
    if (error || file_size == 0) return fail(file.string() + " is empty or unreadable");
    const char* path_variable = std::getenv("PATH");
    if (!path_variable) return fail("no PATH to find jq on");

    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    PostedEvents posted;
    shell::FakeShell shell;
    App app = App::create(posted.proxy(), BenchRun{}, config::Settings{});
    shell::WindowAttributes attributes;
    attributes.inner_size = {1280, 820};
    auto window = *shell.create_window(attributes);
    app.native_window = window;
    app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, render::FontSet::create()));
    app.client_decorations = false;
    app.settings.format.commands["json"] = "jq .";
    app.formatting.tool_environment = tools::ToolEnvironment::create(
        std::vector<platform::EnvVar>{{"PATH", path_variable}, {"LANG", "C.UTF-8"}});

    const size_t index = app.documents.open_path(file);
    if (!app.documents.load_pending(index)) return fail("cannot read " + file.string());
    app.documents.active = index;
    editor::Document& opened = app.documents.documents[index];
    if (opened.language().id != "json") opened.detect_language(file.filename().string());
    if (opened.language().id != "json") return fail(file.string() + " is not taken for JSON");
    if (!opened.text().rope()) return fail(file.string() + " opened as a large document, which is not formatted");
    const uint64_t id = opened.id;
    app.relayout();

    // The peak from here on is the command's: the open's own peak is forgotten.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long open_kib = status_kib("VmRSS");

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    app.format_document();
    if (app.formatting.jobs.size() != 1) {
        const auto& text = app.notices.error.text ? app.notices.error.text : app.notices.info.text;
        return fail("the run did not start (" + text.value_or("no message") + ")");
    }
    bool finished = false;
    while (!finished) {
        std::vector<std::unique_ptr<UserEvent>> events = posted.take(deadline);
        if (events.empty()) return fail("no result after 60 s");
        for (std::unique_ptr<UserEvent>& event : events) {
            if (std::holds_alternative<UserEvent::FormatFinished>(event->body)) {
                app.on_format_result();
                finished = true;
            } else {
                app.handle_user_event(*event);
            }
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const long above_kib = peak_kib(RUSAGE_SELF) - open_kib;
    const long jq_kib = peak_kib(RUSAGE_CHILDREN);

    if (app.notices.error.text) return fail("the run failed: " + *app.notices.error.text);
    const std::optional<std::string> expected = argc == 3 ? slurp(argv[2]) : jq_output(file);
    if (!expected) return fail("cannot get what jq prints for " + file.string());
    const editor::Document* doc = app.documents.find_by_id(id);
    const platform::Rope* rope = doc ? doc->text().rope() : nullptr;
    if (!rope || *rope != std::string_view(*expected))
        return fail("the document does not read what jq printed (" +
                    app.notices.info.text.value_or("no message") + ")");

    const double above_mib = double(above_kib) / 1024;
    std::printf("%.1f %.2f %.2f %.2f\n", ms, above_mib, double(above_kib) * 1024 / double(file_size),
                double(jq_kib) / 1024);
    return 0;
}
