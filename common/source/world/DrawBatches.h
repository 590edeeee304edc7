#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// The objects in the order the scene draws them. Each draw key (an object's z-order
/// converted to int toward zero; walked in ascending order) holds one list of object
/// names per sheet key (the identity of the sprite sheet of the object's sprite, 0 for
/// an object without a sprite), each list in creation order. The lists hold names,
/// never records, and the host takes a name out when its object goes, so an entry
/// always names a living object.
class DrawBatches {
public:
    using SheetKey = uintptr_t;
    using SheetLists = std::map<SheetKey, std::vector<std::string>>;
    using Keys = std::map<int, SheetLists>;

    /// Appends the name to the list of the sheet key in the draw key.
    void append(int drawKey, SheetKey sheet, const std::string& name);
    /// Looks through the draw key's lists in ascending sheet key for the first that holds
    /// the name, and moves that entry to the end of the sheet's list unless it is in that
    /// list already. Nothing changes when no list of the draw key holds the name.
    void moveToSheet(int drawKey, SheetKey sheet, const std::string& name);
    /// Takes every entry of the name out of every list; lists left empty go too.
    void remove(const std::string& name);
    void clear() {
        m_keys.clear();
        ++m_version;
    }

    const Keys& keys() const { return m_keys; }
    /// Changes with every change of the lists, so that what was worked out from them
    /// can tell whether it still holds.
    uint64_t version() const { return m_version; }
    /// How many entries name the object, over all lists.
    int count(const std::string& name) const;

private:
    Keys m_keys;
    uint64_t m_version = 1;
};
