// The video's place on a screen, which every position relative to it hangs on.
#include "demo/layout.h"

#include <gtest/gtest.h>

using namespace pladeno;

namespace {

TEST(VideoOrigin, CentredRoundedDownAndAtTheEdgeWhenTooLarge)
{
    EXPECT_EQ(centredVideoOrigin({1024, 768}, {800, 600}), (Point{112, 84}));
    EXPECT_EQ(centredVideoOrigin({1024, 768}, {801, 600}), (Point{111, 84}));
    EXPECT_EQ(centredVideoOrigin({1024, 768}, {1024, 800}), (Point{0, 0}));
    EXPECT_EQ(centredVideoOrigin({1024, 768}, {2000, 100}), (Point{0, 334}));
    EXPECT_EQ(centredOffset(1024, 1280), 0);
    // The widest sides do not overflow.
    EXPECT_EQ(centredOffset(2147483647, -2147483647 - 1), 2147483647);
}

} // namespace
