// What the release publisher builds in: the channels, the public half of the
// key that signs releases, and the namespace of the feed's release elements.
// Nothing reads them from settings, state or the environment.

#include "zand-app/app/update/feed.h"
#include "zand-app/app/update/updater.h"

namespace zand::app {

const std::string_view UPDATE_CHANNELS = ZAND_UPDATE_CHANNELS;
const std::string_view UPDATE_PUBLIC_KEY = ZAND_UPDATE_PUBLIC_KEY;
const std::string_view SPARKLE_NAMESPACE = ZAND_UPDATE_NAMESPACE;

} // namespace zand::app
