// How long ago a commit was made.

#include "zand-app/view/editor/git_time.h"

#include "zand-i18n/format_message.h"

namespace zand::app {

std::string format_git_time(int64_t, int64_t, int64_t) {
    return i18n::format_message_current("git-time-just-now");
}

} // namespace zand::app
