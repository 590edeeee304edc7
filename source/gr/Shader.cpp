/*
 * Holds the names of the engine parameters and the asserted lookup from a ParamType to its name.
 */
#include "gr/Shader.h"

#include "lang/Assert.h"

namespace gr {

// Entries must follow the order of ParamType, because toString uses the value as index.
const char* const Shader::PARAM_NAMES[PARAM_COUNT] = {
    "NONE",    "CAMERAP",     "WORLDTM", "VIEWTM",  "VIEWTMINV", "VIEWPROJTM", "PROJTM",
    "TOTALTM", "BONEWORLDTM", "TIME",    "LIGHTP0", "LIGHTP1",   "LIGHTP2",    "LIGHTP3",
    "LIGHTP4", "LIGHTP5",     "LIGHTP6", "LIGHTP7", "LIGHTC0",   "LIGHTC1",    "LIGHTC2",
    "LIGHTC3", "LIGHTC4",     "LIGHTC5", "LIGHTC6", "LIGHTC7",
};

const char* Shader::toString(ParamType type) {
    LANG_ASSERT(type >= 0 && type < PARAM_COUNT);
    return PARAM_NAMES[type];
}

} // namespace gr
