// Imports arbitrary text as JSON into a Lua table and exports the table again.
#include "lang/Exception.h"
#include "lua/JSONExporter.h"
#include "lua/JSONImporter.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "util/traverseJSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the whole run, so that an imbalance on its stack would show whichever input caused
    // it.
    static lua::LuaState* state = new lua::LuaState();
    // The copy adds the terminating zero that c_str() needs; text after an embedded zero is not
    // seen by the parser.
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        lua::LuaTable table(state);
        try {
            lua::JSONImporter importer(table);
            util::traverseJSON(text.c_str(), importer);
            lua::JSONExporter exporter;
            table.traverse(exporter);
        } catch (const lang::Exception&) {
        }
    }
    // Checked after the table is gone, for refused input as well.
    if (state->top() != 0)
        std::abort();
    return 0;
}
