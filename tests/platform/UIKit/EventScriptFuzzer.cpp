// Any text either reads as an event script or is refused with a lang::Exception.
#include "lang/Exception.h"
#include "platform/UIKit/EventScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const uikit::EventScript script = uikit::EventScript::parse(
            std::string(reinterpret_cast<const char*>(data), size), "fuzz");
        for (int frame = 0; frame <= script.lastFrame() && frame < 64; ++frame)
            (void)script.eventsAt(frame).size();
    } catch (const lang::Exception&) {
    }
    return 0;
}
