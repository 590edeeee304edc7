/*
 * Keeps texts in a map by id; looking up an unknown id inserts it as its own text.
 */
#include "game/TextGroup.h"

namespace game {

TextGroup::TextGroup() = default;

TextGroup::~TextGroup() = default;

std::string TextGroup::get(const std::string& id) const {
    return m_texts.try_emplace(id, id).first->second;
}

void TextGroup::set(const std::string& id, const std::string& text) {
    m_texts[id] = text;
}

} // namespace game
