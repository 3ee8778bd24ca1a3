// Throw-away: empty painters of the grid's rows until their own file comes.

#include "zand-app/view/terminal/grid_view.h"

namespace zand::app {

// Rows, highlights and clip are accepted and ignored, so a caller's canvas comes back exactly as
// it was passed in.
void terminal_grid_view(const App&, render::Canvas&, const GridStyle&, const TerminalRow&,
                        const render::Rect&, std::span<const GridHighlight>, float, const render::Rect&) {}
void draw_command_block_status(const App&, render::Canvas&, const CommandBlock&, std::string_view,
                               const render::Rect&, const render::Rect&) {}
// The tab is taken by const reference, so painting the cursor can't change its state.
void draw_terminal_cursor(const App&, render::Canvas&, const TerminalTab&, const render::Rect&, bool,
                          const render::Rect&) {}
void draw_terminal_preedit(const App&, render::Canvas&, const render::Rect&, float, float, float) {}

} // namespace zand::app
