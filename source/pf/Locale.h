#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace pf {

class LocaleImpl;

/// The user's language preferences.
class Locale : public lang::Object {
public:
    Locale();
    ~Locale() override;

    /// The preferred languages as locale codes such as "en_EN" or "pt_PT", most
    /// preferred first.
    std::vector<std::string> getPreferedLanguages();

private:
    lang::Ptr<LocaleImpl> m_impl;
};

/// The platform side: reads the environment anew at every call.
class LocaleImpl : public lang::Object {
public:
    /// Where the environment is read from; tests replace it.
    struct SystemCalls {
        const char* (*getenv)(const char* name);
    };
    static SystemCalls& systemCalls();

    /// The language codes of LC_ALL and then LANG ("pt_PT.UTF-8" gives "pt-PT"), each
    /// once; the C and POSIX locales name no language.
    static std::vector<std::string> languageCodes();
    /// A language code as a locale code: two letters c give lower(c) "_" upper(c);
    /// longer codes turn "-" into "_", and then "zh_Hans" and "zh_Hant" become
    /// "zh_CN" and "zh_TW".
    static std::string toLocaleCode(const std::string& languageCode);

    std::vector<std::string> getPreferedLanguages() const;
};

} // namespace pf
