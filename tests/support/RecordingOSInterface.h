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

    void loadShaders(const std::string& name, bool reload) override;
    std::string getDefaultDataPath() const override { return defaultDataPath; }
    void setResolution(int width, int height) override;
    void setOrientation(gr::Context::OrientationType orientation) override;
    void allowSleep(bool allow) override;
    bool isSilentProfile() const override { return false; }
    void setFullscreen(bool fullscreen) override;
    bool isFullscreen() const override { return true; }
    bool captureMouse(bool capture) override;
    bool isMouseCaptured() const override { return false; }
    bool setMousePosition(int x, int y) override;
    void setCursor(const std::string& name) override;
    void startUpdate() override;
    void stopUpdate() override;
};

} // namespace testsupport
