#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf {

class AppSettingsImpl;

/// The user's settings for the application, kept outside the game as a JSON object in
/// the file "preferences.json" of the app-data folder. Every read looks at the file
/// anew, so changes made while the game runs are seen.
class AppSettings : public lang::Object {
public:
    static const char kFileName[];

    AppSettings();
    ~AppSettings() override;

    /// Whether the settings hold any value under key, of any type.
    bool isBoolean(const std::string& key) const;
    /// The value under key read as a boolean; false when absent. True are true, numbers
    /// other than 0, and texts starting (after blanks, a sign and zeros) with Y, y, T,
    /// t or a digit 1 to 9.
    bool getBoolean(const std::string& key) const;

private:
    lang::Ptr<AppSettingsImpl> m_impl;
};

} // namespace pf
