// The editor's side of bench/compare-terminal: a headless window opens one
// terminal in the real zand-pty, types `seq 1 1000000; exit` into its shell
// and takes every update at once (each acknowledged as a shown frame would
// be) until the terminal has exited. Prints the milliseconds from the Open to
// the exit.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/settings.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    using namespace zand;
    if (argc != 2) {
        std::fprintf(stderr, "usage: zand_terminal_seq ZAND_PTY_PATH\n");
        return 2;
    }
    ::setenv("ZAND_PTY", argv[1], 1);
    // A window of its own size for the layout; nothing is drawn.
    shell::FakeShell fake;
    shell::WindowAttributes attributes;
    attributes.inner_size = {1640, 1270};
    app::App app = app::App::create(std::nullopt, app::BenchRun{}, config::Settings{});
    auto window = *fake.create_window(attributes);
    app.native_window = window;
    app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, render::FontSet::create()));
    app.client_decorations = false;
    app.editor_font_metrics.zero_width = 8;
    app.fonts.editor_line_height = 17;
    app.settings.terminal.shell_integration = false;
    app.terminal.maximized = true;
    app.terminal.pending_input = "seq 1 1000000; exit\r";
    app.open_terminal_tab("");
    // The panel's show animation is over.
    fake.clock->advance(std::chrono::seconds(1));
    app.relayout();
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::seconds(120);
    // No window loop here: the inbox is looked at until the terminal ends.
    for (;;) {
        app.handle_helper_message();
        app.after_terminal_frame();
        if (!app.terminal.tabs.empty() && app.terminal.tabs[0].exit_status) break;
        if (!app.terminal.connection || std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "zand_terminal_seq: the terminal did not finish (panel %.0f × %.0f, helper %s, %zu tabs, %s)\n",
                         app.layout.terminal_panel.width, app.layout.terminal_panel.height,
                         app.terminal.helper_ready ? "ready" : "not ready", app.terminal.tabs.size(),
                         app.terminal.helper_error.value_or("no error").c_str());
            return 1;
        }
        std::this_thread::yield();
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const pty::TerminalSize& size = app.terminal.tabs[0].size;
    std::printf("%.1f %u %u\n", ms, unsigned(size.columns), unsigned(size.rows));
    app.close_all_terminals();
    return 0;
}
