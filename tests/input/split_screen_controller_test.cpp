#include <gtest/gtest.h>
TEST(SplitPlaceholder, Builds) {}
