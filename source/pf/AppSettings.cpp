/*
 * Answers boolean questions from a JSON file in the app-data folder. AppSettings only forwards to
 * AppSettingsImpl, whose lookups each read and parse the whole file and free the tree on return.
 * No state is kept between calls, so two lookups in a row may see different contents, and each one
 * costs a file read.
 */
#include "pf/AppSettings.h"

#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "lang/Assert.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace pf {

namespace {

using Tree = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

/// The settings file's object; null when the file is missing or holds no object.
Tree readSettings() {
    Tree none(nullptr, &cJSON_Delete);
    const std::string path =
        io::detail::rootedPath(io::detail::appdataPath(), AppSettings::kFileName);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return none;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    Tree tree(cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
    // The check accepts null, so a text that does not parse and a file holding, say, an array both
    // end here.
    if (!cJSON_IsObject(tree.get()))
        return none;
    return tree;
}

// For " -007" the blank, the sign and the zeros are skipped and the 7 makes it true; "0" runs to
// its end and is false.
bool textIsTrue(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    if (*text == '+' || *text == '-')
        ++text;
    while (*text == '0')
        ++text;
    // The test for the end comes first because strchr also finds the terminating zero.
    return *text != 0 && std::strchr("YyTt123456789", *text) != nullptr;
}

} // namespace

/// Reads the settings file at every call.
class AppSettingsImpl : public lang::Object {
public:
    bool isBoolean(const std::string& key) const {
        const Tree settings = readSettings();
        // A key whose value is JSON null still counts as present.
        return settings && cJSON_GetObjectItemCaseSensitive(settings.get(), key.c_str());
    }

    bool getBoolean(const std::string& key) const {
        const Tree settings = readSettings();
        if (!settings)
            return false;
        const cJSON* value = cJSON_GetObjectItemCaseSensitive(settings.get(), key.c_str());
        // For an absent key value is null; the type checks below all answer false for that, so the
        // result is false.
        if (cJSON_IsBool(value))
            return cJSON_IsTrue(value);
        if (cJSON_IsNumber(value))
            return value->valuedouble != 0.0;
        if (cJSON_IsString(value))
            return textIsTrue(value->valuestring);
        return false;
    }
};

const char AppSettings::kFileName[] = "preferences.json";

AppSettings::AppSettings() : m_impl(new AppSettingsImpl) {}

AppSettings::~AppSettings() = default;

bool AppSettings::isBoolean(const std::string& key) const {
    LANG_ASSERT(m_impl);
    return m_impl->isBoolean(key);
}

bool AppSettings::getBoolean(const std::string& key) const {
    LANG_ASSERT(m_impl);
    return m_impl->getBoolean(key);
}

} // namespace pf
