// Stand-ins of the Git handlers of events and job results: each records its
// call with what identifies its payload and releases the rest.

#include "zand-app/app/app.h"
#include "zand-app/app/stand_in_text.h"

namespace zand::app {

void App::start_git_log_checkout_op(GitLogOperation operation) {
    // A stash drop confirmed in the branch menu runs now.
    if (operation.kind == GitLogOperation::Kind::DropStash) {
        start_git_stash_drop(std::move(operation.reference), std::move(operation.name));
        return;
    }
    stand_ins.record("start_git_log_checkout_op",
                     std::to_string(int(operation.kind)) + " " + operation.reference + " " + operation.name);
}


} // namespace zand::app
