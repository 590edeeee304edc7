/*
 * Base fixture for tests that need the bundle and appdata roots inside a temporary folder of their
 * own.
 */
#pragma once

#include "io/detail/Roots.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

namespace iotest {

/// Points both roots at fresh folders and puts them back to "." afterwards.
class RootFixture : public testing::Test {
protected:
    RootFixture() {
        std::filesystem::create_directories(m_dir / "bundle");
        std::filesystem::create_directories(m_dir / "documents");
        io::detail::setBundlePath(bundle());
        io::detail::setAppdataPath(documents());
    }
    // The body runs before m_dir is destroyed, so neither root still names the test's folder once
    // that member goes.
    ~RootFixture() override {
        io::detail::setBundlePath(".");
        io::detail::setAppdataPath(".");
    }

    std::string bundle() const { return m_dir / "bundle"; }
    std::string documents() const { return m_dir / "documents"; }
    std::string outside() const { return m_dir.path(); }

private:
    TempDir m_dir;
};

} // namespace iotest
