#include "zand-app/preview/paint/table_pane.h"

#include "zand-app/app/app.h"

namespace zand::app {

void paint_table_preview(App& app, render::Canvas&, size_t tab, const render::Rect& rect) {
    app.stand_ins.record("paint_table_preview", {int64_t(tab), int64_t(rect.x), int64_t(rect.width)});
}
void draw_table_cell(App&, render::Canvas&, const render::Rect&, std::string_view, const render::Rect&) {}
CellFirstLine cell_first_line(render::FontSet&, std::string_view text, float, float) {
    return {text};
}
void draw_table_header_cell(App&, render::Canvas&, const render::Rect&, const render::Rect&, std::string_view,
                            bool, bool) {}
std::string table_column_label(uint64_t) {
    return "A";
}
bool table_cell_is_number(std::string_view) {
    return false;
}

} // namespace zand::app
