/*
 * Translates the platform's orientation numbers for the rendering context and answers version and
 * device questions from the current device, keeping no state.
 */
#include "framework/iOS/Orientation.h"

#include "platform/UIKit/Device.h"

#include <cstdlib>

namespace framework {

gr::Context::OrientationType contextOrientation(int platformOrientation) {
    switch (platformOrientation) {
    case 2:
        return gr::Context::ORIENTATION_PORTRAIT_FLIPPED;
    case 3:
        return gr::Context::ORIENTATION_LANDSCAPE;
    case 4:
        return gr::Context::ORIENTATION_LANDSCAPE_FLIPPED;
    default:
        return gr::Context::ORIENTATION_PORTRAIT;
    }
}

double systemVersionNumber() {
    // The text is read as a float, then widened.
    const std::string version = uikit::Device::currentDevice().systemVersion();
    // Parsing stops where the number ends, so "4.3.2" reads as about 4.3, and text without a
    // leading number gives 0.
    return static_cast<double>(std::strtof(version.c_str(), nullptr));
}

bool isPad() {
    const uikit::Device& device = uikit::Device::currentDevice();
    // The idiom is queried only after the device has said that it answers, which the short circuit
    // ensures.
    return device.answersUserInterfaceIdiom() &&
           device.userInterfaceIdiom() == uikit::Device::IDIOM_PAD;
}

} // namespace framework
