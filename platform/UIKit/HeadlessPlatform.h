#pragma once

#include "platform/UIKit/Platform.h"

#include <string>
#include <vector>

namespace uikit {

/// A platform without a screen: a screen of a given size and scale whose frames stay in
/// the GL renderbuffer, a fixed number of refreshes or as many as the event script
/// needs, and input only from the script.
class HeadlessPlatform : public Platform {
public:
    /// With refreshes below 0 the run lasts until the script's last frame has run.
    HeadlessPlatform(DeviceDescription device, Size screen, float scale, int refreshes);

    Size screenSize() const override { return m_screen; }
    float screenScale() const override { return m_scale; }
    bool nextRefresh(std::vector<Event>& events) override;
    void presentLayer(ViewLayer& layer) override;
    void showAlert(const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons) override;

    int presentCount() const { return m_presents; }
    /// The titles of the alerts put up, in order.
    const std::vector<std::string>& alerts() const { return m_alerts; }

private:
    Size m_screen;
    float m_scale;
    int m_refreshes;
    int m_presents = 0;
    std::vector<std::string> m_alerts;
};

} // namespace uikit
