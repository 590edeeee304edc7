#pragma once

#include "lang/Object.h"

#include <string>
#include <vector>

namespace pf {

/// One product of the store, with what was bought of it.
class CommerceItem : public lang::Object {
public:
    enum ItemType { ITEM_TYPE_PRODUCT = 1 };

    CommerceItem(const std::string& id, ItemType type, const std::string& title,
                 const std::string& description, const std::string& price);

    std::string id;
    ItemType type;
    /// 0 when listed; the quantity of the last purchase or restore.
    unsigned quantity = 0;
    std::string title;
    std::string description;
    /// The price as its own locale writes it.
    std::string price;
    /// The receipt of the last purchase; a restore empties it.
    std::vector<char> receipt;
};

} // namespace pf
