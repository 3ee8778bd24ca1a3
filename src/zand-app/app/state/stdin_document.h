#pragma once
// The "-" document of a window while standard input fills it: its id and
// the receiving end of the reader's channel, dropped once the reader is
// done.

#include "zand-app/app/state/stdin_reader.h"
#include "zand-platform/channel.h"

#include <cstdint>

namespace zand::app {

struct StdinDocument {
    uint64_t document = 0;
    platform::Receiver<StdinMessage> receiver;
};

} // namespace zand::app
