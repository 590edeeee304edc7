/*
 * Answers questions about the device by forwarding them to the running Application and its
 * platform. Device keeps no state of its own, so while no Application exists the getters fall back
 * to an empty version, no idiom support, the phone idiom and orientation 0.
 */
#include "platform/UIKit/Device.h"

#include "platform/UIKit/Application.h"
#include "platform/UIKit/Platform.h"

#include <utility>

namespace uikit {

Device& Device::currentDevice() {
    static Device s_device;
    return s_device;
}

std::string Device::systemVersion() const {
    Application* application = Application::shared();
    return application ? application->platform().device().systemVersion : std::string();
}

bool Device::answersUserInterfaceIdiom() const {
    Application* application = Application::shared();
    return application && application->platform().device().answersIdiom;
}

Device::Idiom Device::userInterfaceIdiom() const {
    Application* application = Application::shared();
    return application && application->platform().device().pad ? IDIOM_PAD : IDIOM_PHONE;
}

int Device::orientation() const {
    Application* application = Application::shared();
    return application ? application->deviceOrientation() : 0;
}

void Device::beginGeneratingDeviceOrientationNotifications() {
    if (Application* application = Application::shared())
        application->setGeneratesOrientationNotifications(true);
}

// Without a running application the observer is dropped, so add observers once it exists; they are
// called only after beginGeneratingDeviceOrientationNotifications.
void Device::addOrientationObserver(OrientationObserver observer) {
    if (Application* application = Application::shared())
        application->addOrientationObserver(std::move(observer));
}

} // namespace uikit
