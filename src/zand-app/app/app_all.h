#pragma once
// The window with every record's definition: for sources that use the
// window's state at large. A source that uses a few records includes
// app/app.h and the headers of those records instead, which compiles in a
// fraction of the time.

#include "zand-app/app/app.h"
#include "zand-app/app/app_records.h"
