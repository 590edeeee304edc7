/*
 * Starts each movie in a delegate of its own, which stays alive through a static list until the
 * movie player reports an end. The player object resolves the path and returns at once; the
 * delegate later dismisses the movie, restores the status bar, leaves the list and tells the
 * observer, in that order.
 */
#include "pf/VideoPlayer.h"

#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "lang/Assert.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "pf/VideoPlayerImpl.h"
#include "pf/VideoPlayerObserver.h"
#include "platform/MediaPlayer/MoviePlayerController.h"
#include "platform/UIKit/Application.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace pf {

namespace {

// Empty until the shell sets it; calling an empty std::function throws, so playEnded() tests it
// first.
VideoPlayerImpl::OrientationSource s_orientation;

/// One playback: the movie player it shows and the observer it tells of the end.
class VideoPlayerDelegate : public lang::Object {
public:
    /// The playbacks running; each holds itself here until it has ended.
    static std::vector<lang::Ptr<VideoPlayerDelegate>>& running() {
        static std::vector<lang::Ptr<VideoPlayerDelegate>> s_running;
        return s_running;
    }

    void playMovieAtURL(const std::string& path, VideoPlayerObserver* observer) {
        m_observer = observer;
        m_controller = new mediaplayer::MoviePlayerController(path);
        m_controller->setObserver(
            [this](mediaplayer::MoviePlayerController::Notification) { playEnded(); });
        // The callback above captures a bare this, and the caller's pointer goes away when
        // playFullscreen() returns. This entry keeps the delegate alive until playEnded(), so it
        // has to be in place before the movie is shown.
        running().emplace_back(this);
        m_controller->present(uikit::Application::shared());
    }

private:
    void playEnded() {
        // Whichever of the two notifications comes first ends the playback.
        const lang::Ptr<VideoPlayerDelegate> self(this);
        // Detached first, so that the second notification cannot enter this method again.
        m_controller->setObserver(nullptr);
        m_controller->dismiss();
        uikit::Application* application = uikit::Application::shared();
        if (application && s_orientation)
            application->setStatusBarOrientation(
                VideoPlayerImpl::statusBarOrientation(s_orientation()));
        m_controller = nullptr;
        // Drops the list's hold on this delegate; from here only self keeps the object alive for
        // the observer call below.
        std::erase(running(), self);
        // Told last, when this playback is fully cleared away, so the observer can start another
        // movie from its callback.
        if (m_observer)
            m_observer->videoPlayEnded();
    }

    VideoPlayerObserver* m_observer = nullptr;
    lang::Ptr<mediaplayer::MoviePlayerController> m_controller;
};

} // namespace

void VideoPlayerImpl::setOrientationSource(OrientationSource source) {
    s_orientation = std::move(source);
}

int VideoPlayerImpl::statusBarOrientation(int contextOrientation) {
    static const int kStatusBar[] = {1, 3, 2, 4};
    // Values outside 0 to 3 would index past the table; -1 or 7 gives 1.
    return contextOrientation >= 0 && contextOrientation <= 3 ? kStatusBar[contextOrientation] : 1;
}

bool VideoPlayerImpl::playFullscreen(const std::string& path, VideoPlayerObserver* observer) {
    // A relative path names a file of the bundle; one that would leave it is refused.
    std::string file = path;
    // The empty test guards file[0]. Absolute paths are used as they are, without the bundle
    // check.
    if (file.empty() || file[0] != '/') {
        try {
            file = io::detail::rootedPath(io::detail::bundlePath(), path);
        } catch (const lang::Exception& e) {
            lang::Debug::printf("%s\n", e.getMessage().format().c_str());
            return false;
        }
    }
    lang::Ptr<VideoPlayerDelegate> delegate = new VideoPlayerDelegate;
    delegate->playMovieAtURL(file, observer);
    return true;
}

VideoPlayer::VideoPlayer() : m_impl(new VideoPlayerImpl) {}

VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::playFullscreen(const std::string& path, VideoPlayerObserver* observer) {
    LANG_ASSERT(m_impl);
    return m_impl->playFullscreen(path, observer);
}

} // namespace pf
