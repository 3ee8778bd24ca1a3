#pragma once
// A terminal panel painted through a canvas that logs its operations, with a
// font of fixed advances (every interface char 5 units), rows 20 high and
// cells 8 wide, and one tab; the panel is laid out again before every paint
// (closing a tab relayouts the window).

#include "zand-app/app/app.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/paint/panel_view.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <optional>
#include <string_view>
#include <vector>

namespace zand::app::test {

using render::CanvasOp;
using render::Rect;

constexpr float L = 20, C = 8;

struct TerminalView {
    LoggedCanvasWindow w;
    App& app = w.app;
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    Rect panel;

    explicit TerminalView(Rect panel_rect = {0, 400, 1000, 260}, uint32_t width = 1000)
        : w(width, 700, 10), panel(panel_rect) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.fonts.editor_line_height = L;
        app.editor_font_metrics.zero_width = C;
        give_terminal_tabs(app, 1);
        app.terminal.visible = true;
        app.layout.terminal_panel = panel;
    }
    ~TerminalView() { i18n::set_current_ui_language(saved_language); }

    void paint() {
        app.layout.terminal_panel = panel;
        w.ops.clear();
        terminal_panel_view(app, *w.canvas);
    }
    TerminalTab& tab() { return app.terminal.tabs[0]; }
    const render::Color& color(ThemeSlot s) const { return app.theme->color(s); }
    std::optional<Rect> hit(TerminalStripKind kind, uint64_t index = 0) const {
        for (const TerminalPanelHit& h : app.terminal.hits)
            if (h.kind == uint64_t(kind) && h.index == index) return h.rect;
        return std::nullopt;
    }
    const CanvasOp* text(std::string_view wanted) const {
        for (const CanvasOp& op : w.ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == wanted) return &op;
        return nullptr;
    }
    std::vector<const CanvasOp*> fills(ThemeSlot s) const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : w.ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == color(s)) out.push_back(&op);
        return out;
    }
    // The gutter bars: fills 5 units into the panel.
    std::vector<Rect> bars() const {
        std::vector<Rect> out;
        for (const CanvasOp& op : w.ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect.x == app.layout.terminal_panel.x + 5)
                out.push_back(op.rect);
        return out;
    }
    // Every row holds text and one command block runs from line 0 on.
    void one_block(std::optional<uint32_t> exit_code = std::nullopt) {
        for (TerminalRow& row : tab().rows)
            row.text = "x";
        CommandBlock block;
        block.block_id = 1;
        block.output_start = 1;
        block.exit_code = exit_code;
        block.command = "make";
        tab().blocks = {block};
    }
};

} // namespace zand::app::test
