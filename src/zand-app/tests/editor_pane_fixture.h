#pragma once
// A window whose editor pane has fixed geometry: a 500 px high text area
// right of a 50 px gutter, rows of 20 px and columns of 10 px, so that 25
// rows are visible and text starts at x = 58.

#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"

#include <string>
#include <string_view>

namespace zand::app::test {

struct PaneWindow {
    static constexpr float ROW = 20, COLUMN = 10, TOP = 46, TEXT_X = 58;

    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    PaneWindow() {
        give_window(shell, app);
        app.layout.editor_area = {0, TOP, 1000, 500};
        app.layout.gutter = {0, TOP, 50, 500};
        app.layout.text_area = {50, TOP, 950, 500};
        app.fonts.editor_line_height = ROW;
        app.editor_char_width = COLUMN;
    }
    editor::Document& open(std::string_view text) { return open_document(app, text); }
    // `count` lines reading "line 0", "line 1", ...
    editor::Document& open_lines(size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += (i ? "\n" : "") + ("line " + std::to_string(i));
        return open(text);
    }
    editor::Document& doc() { return *app.active_document(); }
    // A point a little right of the left edge of a cell of the view.
    static float x_of(uint64_t column) { return TEXT_X + COLUMN * float(column) + 1; }
    static float y_of(uint64_t view_row) { return TOP + ROW * float(view_row) + 5; }
};

} // namespace zand::app::test
