#include "pf/DeviceID.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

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

TEST(DeviceIDTest, ThisMachinesHashIsStableAndKnownWithoutTheInterface) {
    lang::Ptr<pf::DeviceID> id = new pf::DeviceID;
    const std::string hash = id->getDeviceIDHash();
    ASSERT_EQ(hash.size(), 40u);
    for (char c : hash)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << hash;
    const std::string text = pf::DeviceID::Impl().getDeviceID();
    EXPECT_TRUE(text == "unavailable" || text.size() == 17) << text;
    if (text == "unavailable") {
        EXPECT_EQ(hash, "1D5EE313D50A7F8AEDF787B5A6C029EF09906C69");
    }
    EXPECT_EQ(id->getDeviceIDHash(), hash);
}

/// Replaces the address source for one test.
class FakeAddress {
public:
    explicit FakeAddress(bool (*source)(const char*, uint8_t[6]))
        : m_saved(pf::DeviceID::Impl::systemCalls()) {
        pf::DeviceID::Impl::systemCalls().linkAddress = source;
    }
    ~FakeAddress() { pf::DeviceID::Impl::systemCalls() = m_saved; }

private:
    pf::DeviceID::Impl::SystemCalls m_saved;
};

std::string g_askedInterface;

TEST(DeviceIDTest, HashVectors) {
    struct Case {
        bool (*source)(const char*, uint8_t[6]);
        const char* text;
        const char* hash;
    };
    const Case cases[] = {
        {[](const char* name, uint8_t address[6]) {
             g_askedInterface = name;
             const uint8_t bytes[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
             std::copy(bytes, bytes + 6, address);
             return true;
         },
         "00:1A:2B:3C:4D:5E", "7EEA0B498F9CC0F7FC6B3EFF0AAB3FA973A5E491"},
        {[](const char* name, uint8_t[6]) {
             g_askedInterface = name;
             return false;
         },
         "unavailable", "1D5EE313D50A7F8AEDF787B5A6C029EF09906C69"},
    };
    for (const Case& c : cases) {
        const FakeAddress fake(c.source);
        g_askedInterface.clear();
        EXPECT_EQ(pf::DeviceID::Impl().getDeviceID(), c.text);
        EXPECT_EQ(g_askedInterface, "en0");
        lang::Ptr<pf::DeviceID> id = new pf::DeviceID;
        EXPECT_EQ(id->getDeviceIDHash(), c.hash) << c.text;
    }
}

} // namespace
