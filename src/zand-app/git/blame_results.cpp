// What the blame jobs send: results into the cache, failures switch blame
// off for the document.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-i18n/format_message.h"

#include <memory>
#include <utility>

namespace zand::app {

void App::apply_blame_reply(git::BlameReply reply) {
    const uint64_t id = reply.document_id;
    // Whatever version it was started for, the job is over.
    blame.running.erase(id);
    // Switched off meanwhile, or its tab closed.
    if (!blame.shown.contains(id)) return;
    if (!reply.outcome) {
        blame.forget_document(id);
        relayout();
        show_notice_owned(i18n::format_message_current(
            "git-blame-failed", i18n::MessageArgs().set("error", reply.outcome.error().message)));
        needs_redraw = true;
        return;
    }
    blame.results[id] = BlameEntry{std::make_shared<const git::BlameResult>(std::move(*reply.outcome)),
                                   std::move(reply.text), reply.version};
}

} // namespace zand::app
