#pragma once
// What the Git panels and the history tab keep on the window's clock: the
// commit button's "committed" label and the
// loading indicators that show only after a delay. Main thread only.

#include "zand-shell/shell.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zand::app {

// The commit just made: its short id, shown on the commit button until
// `until`.
struct CommittedOid {
    std::string short_id;
    shell::Instant until{};
};

struct GitViewState {
    std::optional<CommittedOid> committed_oid;
    // When the history tab shows its loading indicators: the commit details
    // and the log page.
    std::optional<shell::Instant> details_loading_at;
    std::optional<shell::Instant> log_page_loading_at;
};

} // namespace zand::app
