#pragma once
// An offscreen canvas for painting parts of a Markdown preview: fonts whose
// every char advances half its size, a theme whose every slot has a colour
// of its own (so an op's colour names its slot), and the ops logged.

#include "zand-app/preview/layout/preview_layout.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/presenter.h"
#include "zand-render/theme.h"
#include "zand-render/window_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zand::app::test {

inline render::Theme slot_theme() {
    render::Theme theme;
    for (size_t i = 0; i < render::THEME_SLOT_COUNT; ++i)
        theme.colors[i] = render::Color{float(i) / 255.0f, 0.5f, 1 - float(i) / 255.0f, 1};
    return theme;
}

struct PaintCanvas {
    explicit PaintCanvas(uint32_t w = 400, uint32_t h = 300, double scale = 1.0)
        : width(w), height(h), fonts(render::FontSet::create()) {
        fonts->fixed_advance_em = 0.5f;
        auto made = render::WindowRenderer::create(std::make_shared<render::MemoryWindow>(w, h, scale),
                                                   render::Color{}, fonts);
        EXPECT_TRUE(made.has_value());
        renderer = std::make_unique<render::WindowRenderer>(std::move(*made));
        pixels.assign(size_t(w) * h, render::PIXEL_OPAQUE);
    }
    // A canvas for one paint, logging into `ops` (emptied).
    render::Canvas canvas() {
        ops.clear();
        render::Canvas c(pixels, width, height, width, *renderer);
        c.op_log = &ops;
        return c;
    }
    // The fill ops in one theme slot's colour.
    std::vector<render::CanvasOp> fills_of(const render::Color& color) const {
        std::vector<render::CanvasOp> out;
        for (const render::CanvasOp& op : ops)
            if (op.kind == render::CanvasOp::Kind::Fill && op.color == color) out.push_back(op);
        return out;
    }
    uint32_t pixel(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }

    uint32_t width, height;
    render::FontSetRef fonts;
    std::unique_ptr<render::WindowRenderer> renderer;
    std::vector<uint32_t> pixels;
    std::vector<render::CanvasOp> ops;
    render::Theme theme = slot_theme();
};

} // namespace zand::app::test
