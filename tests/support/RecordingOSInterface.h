#pragma once

#include "framework/OSInterface.h"

#include <string>
#include <vector>

namespace testsupport {

/// An OS interface that answers as the device does and records every request as one
/// line of text, such as "setResolution 1023 767".
class RecordingOSInterface : public framework::OSInterface {
public:
    std::string defaultDataPath;
    std::vector<std::string> calls;

    std::string getDefaultDataPath() const override { return defaultDataPath; }
    void setResolution(int width, int height) override;
    void allowSleep(bool allow) override;
    void setFullscreen(bool fullscreen) override;
    bool isFullscreen() const override { return true; }
    bool captureMouse(bool capture) override;
    bool isMouseCaptured() const override { return false; }
    void stopUpdate() override;
    void startUpdate() override;
};

} // namespace testsupport
