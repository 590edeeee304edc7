#pragma once

#include "lang/Object.h"

#include <map>
#include <string>

namespace game {

/// The texts of one locale by text id.
class TextGroup : public lang::Object {
public:
    TextGroup();
    ~TextGroup() override;

    /// The text stored for id. An id without a text is stored as its own text and
    /// returned. The text is handed out as a copy, so it stays valid whatever later
    /// loads and releases do to the group.
    std::string get(const std::string& id) const;
    /// Stores text under id, replacing an earlier one.
    void set(const std::string& id, const std::string& text);
    /// Every text by id.
    const std::map<std::string, std::string>& getTexts() const { return m_texts; }

private:
    mutable std::map<std::string, std::string> m_texts;
};

} // namespace game
