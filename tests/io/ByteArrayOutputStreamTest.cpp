/*
 * Writes to an in-memory stream and checks its bytes: a reserved size adds no data, and a count of
 * zero or less appends nothing.
 */
#include "io/ByteArrayOutputStream.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteArrayOutputStream, StartsEmptyWhateverItReserves) {
    io::ByteArrayOutputStream out(4096);
    EXPECT_EQ(out.data().size(), 0u);
    EXPECT_EQ(out.toString(), "ByteArrayOutputStream");
}

TEST(ByteArrayOutputStream, AppendsEveryWrite) {
    io::ByteArrayOutputStream out(2);
    out.write("ab", 2);
    out.write("", 0);
    out.write("cde", 3);
    out.write("zz", -1);
    EXPECT_EQ(std::string(out.data().begin(), out.data().end()), "abcde");
}

} // namespace
