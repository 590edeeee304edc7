// The script face of loading and saving levels and the block definitions.
#include "data/BlockDefinitions.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

namespace {

// In the order the host registers them.
constexpr HostNative kLevelNatives[] = {
    typedNative<&GameLua::loadBlocksForEditing>("loadBlocksForEditing"),
};

} // namespace

void registerLevelNatives(GameLua& host) {
    host.addNatives(kLevelNatives);
}

void GameLua::loadBlocksForEditing() {
    m_levelLoading = true;
    ::loadBlocksForEditing(*this, m_blockEditorTable, m_scriptFiles);
    m_levelLoading = false;
}
