/*
 * Copies the job's rope into one string, runs the tool on it and sends the outcome back under the
 * document's id.
 */
#include "zand-app/format/format_job.h"

#include "zand-app/app/jobs.h"

namespace zand::app {

void format_job(FormatJob& job) {
    const std::string text = job.text.to_string();
    tools::FormatRunInput input{text, job.line_ending, job.timeout};
    FormatJobResult message{job.document, tools::run_formatter(*job.tools, job.choice, input, job.cancel)};
    if (!job.sender.send(std::move(message))) return;
    // Posted only after the send, so the result is already waiting when the event is handled.
    if (job.proxy) (void)post(*job.proxy, job.target, UserEvent::FormatFinished{});
}

void start_format_job(FormatJob job) {
    spawn_blocking_job([job = std::move(job)]() mutable { format_job(job); });
}

} // namespace zand::app
