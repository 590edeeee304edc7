#pragma once

namespace uikit {

/// Positions and sizes in points; a point is screen-scale pixels.
struct Point {
    float x = 0.f;
    float y = 0.f;
};

struct Size {
    float width = 0.f;
    float height = 0.f;
};

struct Rect {
    Point origin;
    Size size;
};

/// Orientations of the device as it reports them; 1 to 4 are also the interface
/// orientations (landscape-left is device value 3 and interface value 3).
enum DeviceOrientation {
    DEVICE_ORIENTATION_UNKNOWN = 0,
    DEVICE_ORIENTATION_PORTRAIT = 1,
    DEVICE_ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
    DEVICE_ORIENTATION_LANDSCAPE_LEFT = 3,
    DEVICE_ORIENTATION_LANDSCAPE_RIGHT = 4,
    DEVICE_ORIENTATION_FACE_UP = 5,
    DEVICE_ORIENTATION_FACE_DOWN = 6
};

/// The bit of an interface orientation (1 to 4) in an orientation mask.
constexpr int orientationMaskBit(int orientation) {
    return 1 << orientation;
}

} // namespace uikit
