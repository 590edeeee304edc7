/*
 * Checks that gr::SortBuffer keeps floats and indices in one storage block, with the indices
 * directly behind the floats.
 */
#include "gr/SortBuffer.h"

#include <gtest/gtest.h>

namespace {

TEST(SortBuffer, PlacesIndicesAfterTheFloats) {
    gr::SortBuffer buffer;
    // Twelve indices and three floats: the floats take 3 * 4 = 12 bytes, which is the offset
    // expected below.
    buffer.reset(12, 3);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(buffer.indexBuffer()),
              reinterpret_cast<unsigned char*>(buffer.floatBuffer()) + 12);
    buffer.floatBuffer()[2] = 1.5f;
    buffer.indexBuffer()[11] = 7;

    // Shrinking keeps the storage; growing may move it.
    float* before = buffer.floatBuffer();
    buffer.reset(4, 1);
    EXPECT_EQ(buffer.floatBuffer(), before);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(buffer.indexBuffer()),
              reinterpret_cast<unsigned char*>(before) + 4);
    buffer.reset(4000, 1000);
    buffer.indexBuffer()[3999] = 1;
    EXPECT_EQ(buffer.indexBuffer()[3999], 1);
}

} // namespace
