/*
 * Turns each request that would change the device into one line of text appended to calls, in the
 * order the requests arrive, so a test can compare the whole sequence. Nothing here empties calls,
 * so lines pile up until the test clears them.
 */
#include "RecordingOSInterface.h"

namespace testsupport {

namespace {
const char* flag(bool b) {
    return b ? "true" : "false";
}
} // namespace

void RecordingOSInterface::loadShaders(const std::string& name, bool reload) {
    calls.push_back("loadShaders " + name + " " + flag(reload));
}

void RecordingOSInterface::setOrientation(gr::Context::OrientationType orientation) {
    // The enumerator converts to its integer, so the line holds a number, not a name.
    calls.push_back("setOrientation " + std::to_string(orientation));
}

bool RecordingOSInterface::setMousePosition(int x, int y) {
    calls.push_back("setMousePosition " + std::to_string(x) + " " + std::to_string(y));
    // Refuses the move although it was recorded, while captureMouse reports success.
    return false;
}

void RecordingOSInterface::setCursor(const std::string& name) {
    calls.push_back("setCursor " + name);
}

void RecordingOSInterface::setResolution(int width, int height) {
    calls.push_back("setResolution " + std::to_string(width) + " " + std::to_string(height));
}

void RecordingOSInterface::allowSleep(bool allow) {
    // The std::string is needed because two character pointers cannot be added.
    calls.push_back(std::string("allowSleep ") + flag(allow));
}

void RecordingOSInterface::setFullscreen(bool fullscreen) {
    calls.push_back(std::string("setFullscreen ") + flag(fullscreen));
}

bool RecordingOSInterface::captureMouse(bool capture) {
    calls.push_back(std::string("captureMouse ") + flag(capture));
    return true;
}

void RecordingOSInterface::stopUpdate() {
    calls.push_back("stopUpdate");
}

void RecordingOSInterface::startUpdate() {
    calls.push_back("startUpdate");
}

} // namespace testsupport
