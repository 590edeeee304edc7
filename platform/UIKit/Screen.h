#pragma once

#include "platform/UIKit/Geometry.h"

namespace uikit {

/// The device's screen. Its bounds are given in portrait, the shorter side first,
/// whatever way the device is held; all zeros when no application runs.
class Screen {
public:
    static Screen& mainScreen();

    Rect bounds() const;
    /// Pixels per point.
    float scale() const;
};

} // namespace uikit
