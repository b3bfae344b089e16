#include <gtest/gtest.h>
#include "tools/pack/packer.h"
TEST(PackTmp, Dates) { EXPECT_TRUE(nv::pack::ParseDate("2024-06-01").has_value()); }
