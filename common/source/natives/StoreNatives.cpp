// The script face of the in-app store.
#include "lang/Debug.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "pf/Commerce.h"
#include "pf/CommerceItem.h"

namespace {

// In the order the host registers them.
constexpr HostNative kStoreNatives[] = {
    typedNative<&GameLua::iapBuyItem>("iapBuyItem"),
    typedNative<&GameLua::iapInitItemPurchase>("iapInitItemPurchase"),
    typedNative<&GameLua::iapGetItemCount>("iapGetItemCount"),
    typedNative<&GameLua::iapGetItemAt>("iapGetItemAt"),
    typedNative<&GameLua::iapSetItemDescription>("iapSetItemDescription"),
    typedNative<&GameLua::iapRestoreItems>("iapRestoreItems"),
    typedNative<&GameLua::iapIsAllowed>("iapIsAllowed"),
};

} // namespace

void registerStoreNatives(GameLua& host) {
    host.addNatives(kStoreNatives);
}

void GameLua::iapBuyItem(const std::string& itemId, const std::string& callback) {
    // The name is stored before the request goes out. acceptsResults() reads this field, so an
    // answer that arrives during the call already finds it.
    m_paymentCallback = callback;
    lang::Debug::printf("GameLua::buyItem(%s): callback: %s\n", itemId.c_str(), callback.c_str());
    m_commerce->buyItemId(itemId, this);
}

void GameLua::iapInitItemPurchase(const std::string& callback) {
    // Buying, listing and restoring share this one field, so the name from the latest of the three
    // calls replaces the one before.
    m_paymentCallback = callback;
    lang::Debug::printf("GameLua::initItemPurchase(): callback: %s\n", callback.c_str());
    m_commerce->listAvailableItems(this);
}

void GameLua::iapRestoreItems(const std::string& callback) {
    m_paymentCallback = callback;
    m_commerce->restoreItems(this);
}

int GameLua::iapGetItemCount() {
    return static_cast<int>(m_commerce->getItems().size());
}

lua::LuaTable GameLua::iapGetItemAt(int index) {
    lua::LuaTable item(getLuaState());
    const auto& items = m_commerce->getItems();
    // Indices start at 0, unlike Lua's own arrays: with 3 items, 0 to 2 are valid. An index out of
    // range gives the script an empty table, not an error.
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return item;
    const pf::CommerceItem& entry = *items[static_cast<size_t>(index)];
    item.setString("id", entry.id);
    item.setString("name", entry.title);
    item.setString("description", entry.description);
    item.setNumber("type", static_cast<float>(entry.type));
    item.setNumber("quantity", static_cast<float>(entry.quantity));
    item.setString("price", entry.price);
    return item;
}

void GameLua::iapSetItemDescription(int index, const std::string& text) {
    // Writes through the list's pointer into the item itself, so iapGetItemAt() returns the new
    // text for as long as the list holds that item. An index out of range changes nothing.
    const auto& items = m_commerce->getItems();
    if (index >= 0 && static_cast<size_t>(index) < items.size())
        items[static_cast<size_t>(index)]->description = text;
}

bool GameLua::iapIsAllowed() {
    return m_commerce->isEnabled();
}

// An empty callback name is how a script says it wants no results.
bool GameLua::acceptsResults() const {
    return !m_paymentCallback.empty();
}
