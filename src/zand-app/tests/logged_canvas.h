#pragma once
// A window on the in-memory shell for painting tests: fonts whose every char
// advances a fixed share of the size (no font files needed), and a canvas
// over the window's own pixels that logs the operations it paints.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-config/settings.h"
#include "zand-render/canvas.h"
#include "zand-shell/fake_shell.h"

#include <optional>
#include <vector>

namespace zand::app::test {

inline render::FontSetRef fixed_advance_fonts(float em) {
    render::FontSetRef fonts = render::FontSet::create();
    fonts->fixed_advance_em = em;
    return fonts;
}

struct LoggedCanvasWindow {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    std::vector<uint32_t> pixels;
    std::optional<render::Canvas> canvas;
    std::vector<render::CanvasOp> ops;

    LoggedCanvasWindow(uint32_t width, uint32_t height, float ui_size, float advance_em = 0.5f)
        : pixels(size_t(width) * height, render::PIXEL_OPAQUE) {
        shell::WindowAttributes attributes;
        attributes.inner_size = {double(width), double(height)};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        app.renderer.emplace(
            *render::WindowRenderer::create(window, render::Color{}, fixed_advance_fonts(advance_em)));
        app.apply_font_metrics(12, ui_size);
        canvas.emplace(pixels, width, height, width, *app.renderer);
        canvas->op_log = &ops;
    }
};

} // namespace zand::app::test
