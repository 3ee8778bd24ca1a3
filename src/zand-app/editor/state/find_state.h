#pragma once
// The window's find state as the find bar shows it: the two fields, the
// count of matches and where the search stands, and the options. The find
// commands fill it; until they exist a test does. Main thread only.

#include "zand-app/kit/text_field.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zand::app {

struct FindState {
    TextField query;
    TextField replace;
    uint64_t match_count = 0;
    // The count stopped early.
    bool capped = false;
    // Zero-based.
    std::optional<uint64_t> current;
    // The document is still being searched.
    bool searching = false;
    std::optional<std::string> regex_error;
    bool query_not_empty = false;
    bool match_case = false;
    bool whole_word = false;
    bool regex = false;
    // Only the matching lines are shown.
    bool filter_lines = false;
};

} // namespace zand::app
