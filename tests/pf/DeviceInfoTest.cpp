#include "pf/DeviceInfo.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace {

TEST(DeviceInfoTest, OSVersionIsTheKernelRelease) {
    utsname info{};
    ASSERT_EQ(uname(&info), 0);
    lang::Ptr<pf::DeviceInfo> device = new pf::DeviceInfo;
    EXPECT_EQ(device->getOSVersion(), info.release);
}

TEST(DeviceInfoTest, ModelIsTheMachineName) {
    utsname info{};
    ASSERT_EQ(uname(&info), 0);
    lang::Ptr<pf::DeviceInfo> device = new pf::DeviceInfo;
    EXPECT_EQ(device->getModel(), info.machine);
    EXPECT_FALSE(device->getModel().empty());
}

} // namespace
