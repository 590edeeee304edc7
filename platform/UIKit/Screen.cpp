/*
 * Answers from the running application's platform on each call and stores no size or scale, so a
 * resized window shows in the next answer.
 */
#include "platform/UIKit/Screen.h"

#include "platform/UIKit/Application.h"
#include "platform/UIKit/Platform.h"

#include <algorithm>

namespace uikit {

Screen& Screen::mainScreen() {
    static Screen s_main;
    return s_main;
}

Rect Screen::bounds() const {
    Application* application = Application::shared();
    if (!application)
        return Rect{};
    const Size size = application->platform().screenSize();
    // Sorting the sides turns a 480 by 320 landscape size into 320 by 480.
    return Rect{Point{},
                Size{std::min(size.width, size.height), std::max(size.width, size.height)}};
}

float Screen::scale() const {
    Application* application = Application::shared();
    return application ? application->platform().screenScale() : 1.f;
}

} // namespace uikit
