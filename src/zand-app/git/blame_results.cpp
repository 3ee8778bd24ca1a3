// What the blame jobs send: results into the cache, failures switch blame
// off for the document.

#include "zand-app/app/app.h"

namespace zand::app {

void App::apply_blame_reply(git::BlameReply) {}

} // namespace zand::app
