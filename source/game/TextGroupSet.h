#pragma once

#include "game/TextGroup.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>
#include <vector>

namespace game {

/// One localized text file: its locale codes and the text groups of the locales
/// loaded from it. "ALL" stands for every listed locale in loading and releasing.
class TextGroupSet : public lang::Object {
public:
    /// Keeps the bundle path; reads nothing.
    explicit TextGroupSet(const std::string& path);
    ~TextGroupSet() override;

    /// Reads the file's locale codes. A file without any leaves the list as it was.
    void loadLocaleCodes();
    /// Reads the texts of a listed locale (or of all of them) again from the file and
    /// stores them, replacing a group loaded before. Returns the group, or null when
    /// the file holds no texts for the locale ("ALL": the first locale's group).
    /// A locale that is not listed throws lang::Exception.
    TextGroup* loadTextGroup(const std::string& locale);
    /// Drops the locale's group (or all groups); a listed locale that is not loaded is
    /// no error, one that is not listed throws lang::Exception.
    void releaseTextGroup(const std::string& locale);
    /// The loaded group of the locale, never null; a locale that is not listed or not
    /// loaded throws lang::Exception.
    TextGroup* getTextGroup(const std::string& locale) const;

    const std::vector<std::string>& getLocaleCodes() const { return m_localeCodes; }
    const std::string& getFileName() const { return m_fileName; }

private:
    std::vector<std::string> m_localeCodes;
    std::map<std::string, lang::Ptr<TextGroup>> m_groups;
    std::string m_fileName;

    /// The index of a listed code, or -1.
    int indexOf(const std::string& locale) const;
    /// The texts of the locale at index k, or null when the file holds none.
    lang::Ptr<TextGroup> readGroup(int k) const;
};

} // namespace game
