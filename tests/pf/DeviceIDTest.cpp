#include "pf/DeviceID.h"
#include "util/SHA1.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

TEST(DeviceIDTest, AddressTextIsSixUpperCaseHexPairs) {
    struct Case {
        uint8_t address[6];
        const char* expected;
    };
    const Case cases[] = {
        {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "00:1A:2B:3C:4D:5E"},
        {{0xFF, 0xFE, 0x0A, 0xB0, 0x01, 0x10}, "FF:FE:0A:B0:01:10"},
        {{0, 0, 0, 0, 0, 0}, "00:00:00:00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::DeviceID::Impl::formatAddress(c.address), c.expected);
}

TEST(DeviceIDTest, HashIsTheDigestOfTheIdentifierText) {
    lang::Ptr<pf::DeviceID> id = new pf::DeviceID;
    const std::string hash = id->getDeviceIDHash();
    ASSERT_EQ(hash.size(), 40u);
    for (char c : hash)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << hash;
    const std::string text = pf::DeviceID::Impl().getDeviceID();
    EXPECT_TRUE(text == "unavailable" || text.size() == 17) << text;
    EXPECT_EQ(hash, util::SHA1::hash(text));
    EXPECT_EQ(id->getDeviceIDHash(), hash);
}

} // namespace
