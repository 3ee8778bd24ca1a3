#pragma once
// The input fields of the search panel. Main thread only.

#include "zand-app/kit/text_field.h"

namespace zand::app {

struct SearchFields {
    TextField query;
    TextField replace;
    TextField include;
    TextField exclude;
};

} // namespace zand::app
