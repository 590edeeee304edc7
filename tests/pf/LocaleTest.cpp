/*
 * Checks how language codes become locale codes and how the preferred languages are read from
 * environment variables. The second test swaps the getenv entry in the Impl's table of system
 * calls for one that reads a global map, and puts the table back after each case, so the real
 * environment has no influence.
 */
#include "pf/Locale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

TEST(LocaleTest, LanguageCodesBecomeLocaleCodes) {
    struct Case {
        const char* code;
        const char* locale;
    };
    // A code without a region repeats the language as its region, so "en" gives "en_EN". The two
    // Chinese script codes map to a country, but with a region added they only have their
    // separators changed: "zh-Hans-CN" gives "zh_Hans_CN".
    const Case cases[] = {
        {"en", "en_EN"},
        {"zh-Hans", "zh_CN"},
        {"pt-PT", "pt_PT"},
        {"FR", "fr_FR"},
        {"zh-Hans-CN", "zh_Hans_CN"},
        {"zh-Hant", "zh_TW"},
        {"de", "de_DE"},
        {"zh-Hant-TW", "zh_Hant_TW"},
        {"zh_Hans", "zh_CN"},
        {"en-US", "en_US"},
        {"ja", "ja_JA"},
        {"eN", "en_EN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::LocaleImpl::toLocaleCode(c.code), c.locale) << c.code;
}

// Global because the replacement getenv captures nothing and has to find its values somewhere.
std::map<std::string, std::string> g_environment;

/// Serves the environment from g_environment for one test.
class FakeEnvironment {
public:
    // The table is copied in the initialiser list, before the body changes it, so the destructor
    // can restore it.
    explicit FakeEnvironment(std::map<std::string, std::string> values)
        : m_saved(pf::LocaleImpl::systemCalls()) {
        g_environment = std::move(values);
        pf::LocaleImpl::systemCalls().getenv = [](const char* name) -> const char* {
            const auto found = g_environment.find(name);
            return found == g_environment.end() ? nullptr : found->second.c_str();
        };
    }
    ~FakeEnvironment() { pf::LocaleImpl::systemCalls() = m_saved; }

private:
    pf::LocaleImpl::SystemCalls m_saved;
};

TEST(LocaleTest, PreferredLanguagesComeFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> languages;
    };
    // LC_ALL comes before LANG, whatever follows a dot or an at sign is cut off, and equal results
    // are listed once. "C", "POSIX" and an empty value name no language.
    const Case cases[] = {
        {{{"LC_ALL", "pt_PT.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {"pt_PT", "en_US"}},
        {{{"LANG", "fr.UTF-8"}}, {"fr_FR"}},
        {{{"LANG", "de_DE@euro"}}, {"de_DE"}},
        {{{"LC_ALL", "en_GB.UTF-8"}, {"LANG", "en_GB.ISO-8859-1"}}, {"en_GB"}},
        {{{"LC_ALL", "C"}, {"LANG", "zh_TW.UTF-8"}}, {"zh_TW"}},
        {{{"LANG", "C.UTF-8"}}, {}},
        {{{"LANG", "POSIX"}}, {}},
        {{{"LC_ALL", ""}}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const FakeEnvironment fake(c.environment);
        lang::Ptr<pf::Locale> locale = new pf::Locale;
        EXPECT_EQ(locale->getPreferedLanguages(), c.languages);
    }
}

} // namespace
