#include "zand-editor/line_diff_job.h"

namespace zand::editor {

void line_diff_job(LineDiffJob job) {
    ChangeHunksResult result;
    {
        std::string current = job.text.to_string();
        static const std::string no_text;
        result.hunks = core::diff_texts(job.base_text ? *job.base_text : no_text, current);
    }
    result.document_id = job.document_id;
    result.document_version = job.document_version;
    result.generation = job.generation;
    // Release the shared inputs before the window can see the result.
    job.base_text.reset();
    job.text = platform::Rope();
    (void)job.sender.send(std::move(result));
}

} // namespace zand::editor
