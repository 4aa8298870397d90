// How far a window manager's frame reaches beyond a window, from the frame's
// size, its X border and where the window lies in it: the figures by which
// the information window tells that a manager framed it.
#include "platform/x11.h"

#include <gtest/gtest.h>

namespace {

TEST(X11Test, DecorationMarginsOfAFrameAroundAWindow)
{
    const struct {
        const char* what;
        QSize frame;
        int border;
        QPoint at;
        QSize window;
        QMargins expected;
    } cases[] = {
        {"a frame exactly the window's size", {320, 170}, 0, {0, 0}, {320, 170}, {0, 0, 0, 0}},
        {"a title bar and an X border", {316, 166}, 2, {0, 27}, {316, 139}, {2, 29, 2, 2}},
        {"an X border only", {320, 170}, 1, {0, 0}, {320, 170}, {1, 1, 1, 1}},
        {"a frame on every side", {332, 200}, 0, {6, 24}, {320, 170}, {6, 24, 6, 6}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pladeno::decorationMargins(c.frame, c.border, c.at, c.window), c.expected) << c.what;
}

} // namespace
