#pragma once

#include "lang/Object.h"

#include <functional>
#include <string>

namespace pf {

class VideoPlayerObserver;

/// The player's platform side. Each playback has a delegate of its own that shows the
/// movie player on the application and tells the observer of the end.
class VideoPlayerImpl : public lang::Object {
public:
    /// The rendering context's orientation (0 to 3), which the status bar takes back
    /// when a playback ends; the shell sets it at launch. Without one the status bar is
    /// left as it is.
    using OrientationSource = std::function<int()>;
    static void setOrientationSource(OrientationSource source);
    /// The status-bar orientation for a context orientation: 0 -> 1, 1 -> 3, 2 -> 2,
    /// 3 -> 4.
    static int statusBarOrientation(int contextOrientation);

    bool playFullscreen(const std::string& path, VideoPlayerObserver* observer);
};

} // namespace pf
