#include "zand-render/fc_match.h"

#include "zand-platform/process_runner.h"
#include "zand-platform/utf8.h"

#include <filesystem>
#include <sys/wait.h>

namespace zand::render {

std::optional<FontCandidate> parse_fc_match_output(std::string_view output) {
    if (!platform::utf8_is_valid(output)) return std::nullopt;
    std::string_view path = output;
    std::optional<std::string> name;
    if (size_t lf = output.find('\n'); lf != std::string_view::npos) {
        path = output.substr(0, lf);
        if (lf + 1 < output.size()) name = std::string(output.substr(lf + 1));
    }
    std::string path_text(path);
    // A NUL would make the path checked differ from the path opened.
    std::error_code ec;
    if (path_text.empty() || path_text.find('\0') != std::string::npos ||
        !std::filesystem::is_regular_file(path_text, ec))
        return std::nullopt;
    return FontCandidate{std::move(path_text), std::move(name)};
}

std::optional<FontCandidate> fc_match(std::string_view pattern, std::chrono::milliseconds limit) {
    platform::ProcessRequest request;
    request.command.program = "fc-match";
    request.command.args = {"--format", std::string(FC_MATCH_FORMAT), std::string(pattern)};
    request.command.stderr_mode = platform::StdioMode::Null;
    // No input: the runner connects standard input to the null device.
    request.timeout = limit;
    platform::ProcessResult result = platform::run_process(std::move(request));
    // Not started, out of time (its group killed and reaped), too much
    // output: no candidate, like a failed run.
    if (!result) return std::nullopt;
    if (!WIFEXITED(result->status) || WEXITSTATUS(result->status) != 0) return std::nullopt;
    return parse_fc_match_output(result->stdout);
}

} // namespace zand::render
