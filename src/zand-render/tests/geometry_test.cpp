#include "zand-render/geometry.h"
#include <gtest/gtest.h>
