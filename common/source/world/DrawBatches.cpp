/*
 * Keeps the draw lists and their version in step. Lists and draw keys that run empty are erased
 * along the way, so a walk over keys() meets only lists with entries.
 */
#include "world/DrawBatches.h"

#include <algorithm>

void DrawBatches::append(int drawKey, SheetKey sheet, const std::string& name) {
    m_keys[drawKey][sheet].push_back(name);
    ++m_version;
}

void DrawBatches::moveToSheet(int drawKey, SheetKey sheet, const std::string& name) {
    auto key = m_keys.find(drawKey);
    if (key == m_keys.end())
        return;
    SheetLists& lists = key->second;
    for (auto list = lists.begin(); list != lists.end(); ++list) {
        auto entry = std::find(list->second.begin(), list->second.end(), name);
        if (entry == list->second.end())
            continue;
        if (list->first == sheet)
            return;
        // If sheet 1 holds a and b and sheet 2 holds c, moving a to sheet 2 leaves b in the first
        // and c, a in the second.
        list->second.erase(entry);
        if (list->second.empty())
            lists.erase(list);
        lists[sheet].push_back(name);
        ++m_version;
        return;
    }
}

void DrawBatches::remove(const std::string& name) {
    // Counts as a change even when no list holds the name.
    ++m_version;
    for (auto key = m_keys.begin(); key != m_keys.end();) {
        SheetLists& lists = key->second;
        for (auto list = lists.begin(); list != lists.end();) {
            std::erase(list->second, name);
            // Erasing invalidates the current iterator, so the loop continues from the one erase
            // returns.
            list = list->second.empty() ? lists.erase(list) : std::next(list);
        }
        key = lists.empty() ? m_keys.erase(key) : std::next(key);
    }
}

int DrawBatches::count(const std::string& name) const {
    int n = 0;
    for (const auto& [drawKey, lists] : m_keys)
        for (const auto& [sheet, names] : lists)
            n += static_cast<int>(std::count(names.begin(), names.end(), name));
    return n;
}
