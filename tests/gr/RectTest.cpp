/*
 * Checks how gr::Rect is built and compared; width and height are plain edge differences, so edges
 * 3 and 4 give height 1.
 */
#include "gr/Rect.h"

#include <gtest/gtest.h>

namespace {

TEST(Rect, Construction) {
    const gr::Rect zero;
    EXPECT_EQ(zero, gr::Rect(0, 0, 0, 0));
    const gr::Rect size(5, 7);
    EXPECT_EQ(size, gr::Rect(0, 0, 5, 7));
    EXPECT_EQ(size.width(), 5);
    EXPECT_EQ(gr::Rect(2, 3, 10, 4).height(), 1);
}

// Each copy differs from r in a single edge.
TEST(Rect, EqualOnlyWhenAllEdgesAre) {
    const gr::Rect r(1, 2, 3, 4);
    gr::Rect edges[4] = {r, r, r, r};
    edges[0].setLeft(0);
    edges[1].setTop(0);
    edges[2].setRight(0);
    edges[3].setBottom(0);
    for (const gr::Rect& e : edges)
        EXPECT_FALSE(e == r);
    EXPECT_EQ(edges[3].bottom, 0);
}

} // namespace
