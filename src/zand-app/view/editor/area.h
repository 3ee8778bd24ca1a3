#pragma once
// The editor area's frame: how many rows it shows, and the change-marker
// jobs its painting starts.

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
