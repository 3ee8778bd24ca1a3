#pragma once
// What Format Selection hands the tool: the selection's whole lines and its
// exact offsets in UTF-16 code units.

#include "zand-core/selection.h"
#include "zand-platform/rope.h"
#include "zand-tools/command_template.h"

namespace zand::app {

// The range of `selection` (char offsets) in a text held as a rope. A
// selection over several lines that ends at the start of a line leaves that
// line out.
tools::FormatRange format_range_of(const platform::Rope& text, core::Selection selection);

} // namespace zand::app
