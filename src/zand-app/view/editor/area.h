#pragma once
// The editor area's frame: where its visual rows lie this frame, and the
// change-marker jobs its painting starts.

#include <cstdint>
#include <memory>

namespace zand::editor {
class Document;
}
namespace zand::tools {
class ToolEnvironment;
}

namespace zand::app {

struct App;

// Row geometry of one frame: the first visible row and how far it is
// scrolled past the text area's top, and the running animation's band of
// rows [band_start, band_end) with the offset of the rows after it.
struct EditorAreaRows {
    uint64_t first_row = 0;
    float fraction = 0;
    float line_height = 0;
    float text_top = 0;
    uint64_t band_start = 0;
    uint64_t band_end = 0;
    float band_offset = 0;
};

// The top of visual row `row`.
float row_y(const EditorAreaRows& rows, uint64_t row);
// Rows that cover a text area of this height, one more for the row cut at
// its bottom.
uint64_t visible_row_count(float text_height, float line_height);

// Starts what the document's change marks still need: its file's HEAD text
// once per path, then one line diff per document version and generation.
// Rope documents with a path only; the results come back as
// ChangeMarkersReady.
void refresh_change_markers(App& app, const editor::Document& doc);

// The login environment tools and git run with, made once per process.
std::shared_ptr<tools::ToolEnvironment> process_tool_environment();

} // namespace zand::app
