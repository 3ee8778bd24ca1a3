// Stand-ins of the formatters' event handlers.

#include "zand-app/app/app.h"

namespace zand::app {

void App::on_format_result() {
    // The empty handler discards each result, so draining leaves only the count to record.
    size_t taken = drain_channel(results.format.receiver, [](FormatJobResult) {});
    stand_ins.record("on_format_result", {int64_t(taken)});
}

void App::remember_tool_choice(ToolApprovalQuestion question, uint8_t answer) {
    // The uint8_t prints as a number: tool "ls" with answer 2 records "ls 2".
    stand_ins.record("remember_tool_choice", question.tool + " " + std::to_string(answer));
}

} // namespace zand::app
