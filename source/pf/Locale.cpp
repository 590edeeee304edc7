/*
 * Derives the language list from two environment variables, LC_ALL before LANG. Each value is cut
 * down to a language code, dropped if empty or already listed, and then rewritten as a locale
 * code.
 */
#include "pf/Locale.h"

#include "lang/Assert.h"
#include "lang/String.h"

#include <algorithm>
#include <cstdlib>

namespace pf {

namespace {

// Gives std::getenv, which returns a non-const pointer, the signature that SystemCalls expects.
const char* readEnvironment(const char* name) {
    return std::getenv(name);
}

/// "ll_CC.encoding@modifier" as "ll-CC"; empty for the C and POSIX locales.
std::string languageOf(const char* value) {
    if (!value)
        return std::string();
    std::string code(value);
    // Cut before the comparison below, so "C.UTF-8" is recognised as "C" too. A value with neither
    // mark is kept whole.
    code = code.substr(0, code.find_first_of(".@"));
    if (code == "C" || code == "POSIX")
        return std::string();
    std::replace(code.begin(), code.end(), '_', '-');
    return code;
}

} // namespace

LocaleImpl::SystemCalls& LocaleImpl::systemCalls() {
    static SystemCalls calls{&readEnvironment};
    return calls;
}

std::vector<std::string> LocaleImpl::languageCodes() {
    std::vector<std::string> codes;
    for (const char* name : {"LC_ALL", "LANG"}) {
        const std::string code = languageOf(systemCalls().getenv(name));
        // An unset variable arrives here as an empty code. "pt_PT.UTF-8" and "pt_PT" both give
        // "pt-PT", which is listed once.
        if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    }
    return codes;
}

std::string LocaleImpl::toLocaleCode(const std::string& languageCode) {
    if (languageCode.size() == 2)
        return lang::string::tolower(languageCode) + "_" + lang::string::toupper(languageCode);
    std::string code = languageCode;
    // The Chinese script codes are compared after this replacement, so "zh-Hans" and "zh_Hans"
    // both match.
    std::replace(code.begin(), code.end(), '-', '_');
    if (code == "zh_Hans")
        return "zh_CN";
    if (code == "zh_Hant")
        return "zh_TW";
    return code;
}

std::vector<std::string> LocaleImpl::getPreferedLanguages() const {
    std::vector<std::string> locales;
    for (const std::string& code : languageCodes())
        locales.push_back(toLocaleCode(code));
    return locales;
}

Locale::Locale() : m_impl(new LocaleImpl) {}

Locale::~Locale() = default;

std::vector<std::string> Locale::getPreferedLanguages() {
    LANG_ASSERT(m_impl);
    return m_impl->getPreferedLanguages();
}

} // namespace pf
