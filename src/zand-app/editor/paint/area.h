#pragma once
// The editor area's frame: how many rows it shows, and the login
// environment its jobs run with.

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

// The login environment tools and git run with, made once per process.
std::shared_ptr<tools::ToolEnvironment> process_tool_environment();

} // namespace zand::app
