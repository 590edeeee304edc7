/*
 * Checks that both roots start as "." and change independently; they outlive the test, so it sets
 * both back for whatever runs next in the process.
 */
#include "io/detail/Roots.h"

#include <gtest/gtest.h>

namespace {

TEST(Roots, StartAtTheWorkingDirectoryAndAreSetApart) {
    EXPECT_EQ(io::detail::bundlePath(), ".");
    EXPECT_EQ(io::detail::appdataPath(), ".");
    io::detail::setAppdataPath("/home/user/Documents");
    io::detail::setBundlePath("/opt/game/Game.app");
    EXPECT_EQ(io::detail::appdataPath(), "/home/user/Documents");
    EXPECT_EQ(io::detail::bundlePath(), "/opt/game/Game.app");
    io::detail::setAppdataPath(".");
    io::detail::setBundlePath(".");
}

} // namespace
