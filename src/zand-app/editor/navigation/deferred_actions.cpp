// Deferred location actions.

#include "zand-app/editor/navigation/deferred_actions.h"
#include "zand-app/app/app.h"

namespace zand::app {

void App::place_location_action(DeferredLocationAction) {}

} // namespace zand::app
