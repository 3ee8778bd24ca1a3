#pragma once

#include "zand-editor/files/save_file.h"

#include <cstdint>
#include <optional>

namespace zand::app {

// A save refused because the file changed on disk asks, in a banner, for a
// second Ctrl+S. That press is the answer only while the question is on the
// screen (a presented frame showed it and no other notice replaced it), the
// text is as it was when asked and the file is still the version asked about.
struct OverwriteOffer {
    uint64_t document_id = 0;
    uint64_t version = 0;
    uint64_t notice_serial = 0;
    bool presented = false;
    std::optional<editor::DiskStamp> disk;
};

} // namespace zand::app
