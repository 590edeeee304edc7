#include "pf/AppSettings.h"

#include "io/detail/Roots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class AppSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/appsettings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_savedRoot = io::detail::appdataPath();
        io::detail::setAppdataPath(m_folder);
    }
    void TearDown() override {
        io::detail::setAppdataPath(m_savedRoot);
        std::filesystem::remove_all(m_folder);
    }

    void writeSettings(const std::string& text) {
        std::FILE* file = std::fopen((m_folder + "/preferences.json").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    std::string m_folder;
    std::string m_savedRoot;
};

TEST_F(AppSettingsTest, NothingIsSetWithoutTheFile) {
    lang::Ptr<pf::AppSettings> settings = new pf::AppSettings;
    EXPECT_FALSE(settings->isBoolean("notifications"));
    EXPECT_FALSE(settings->getBoolean("notifications"));
}

TEST_F(AppSettingsTest, ValuesReadAsBooleans) {
    writeSettings(R"({"yes": true, "no": false, "one": 1, "zero": 0, "half": 0.5,
        "YES": "YES", "text-no": "no", "t": "true", "padded": "  -007", "zeros": "000",
        "empty": "", "null": null, "list": [1], "object": {"a": 1}})");
    lang::Ptr<pf::AppSettings> settings = new pf::AppSettings;
    struct Case {
        const char* key;
        bool present;
        bool value;
    };
    const Case cases[] = {
        {"yes", true, true},      {"no", true, false},     {"one", true, true},
        {"zero", true, false},    {"half", true, true},    {"YES", true, true},
        {"text-no", true, false}, {"t", true, true},       {"padded", true, true},
        {"zeros", true, false},   {"empty", true, false},  {"null", true, false},
        {"list", true, false},    {"object", true, false}, {"missing", false, false},
        {"Yes", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settings->isBoolean(c.key), c.present) << c.key;
        EXPECT_EQ(settings->getBoolean(c.key), c.value) << c.key;
    }
}

TEST_F(AppSettingsTest, ChangesWhileRunningAreSeen) {
    lang::Ptr<pf::AppSettings> settings = new pf::AppSettings;
    EXPECT_FALSE(settings->isBoolean("notifications"));
    writeSettings(R"({"notifications": true})");
    EXPECT_TRUE(settings->isBoolean("notifications"));
    EXPECT_TRUE(settings->getBoolean("notifications"));
    writeSettings(R"({"notifications": false})");
    EXPECT_TRUE(settings->isBoolean("notifications"));
    EXPECT_FALSE(settings->getBoolean("notifications"));
}

TEST_F(AppSettingsTest, DamagedFileHoldsNoSettings) {
    for (const char* text : {"{\"notifications\": tru", "[true]", "true", "", "\xff\xfe"}) {
        writeSettings(text);
        lang::Ptr<pf::AppSettings> settings = new pf::AppSettings;
        EXPECT_FALSE(settings->isBoolean("notifications")) << text;
        EXPECT_FALSE(settings->getBoolean("notifications")) << text;
    }
}

} // namespace
