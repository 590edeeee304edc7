#pragma once

namespace pf {

/// Told when a full-screen playback has ended. Never deleted through this interface.
class VideoPlayerObserver {
public:
    virtual void videoPlayEnded() = 0;

protected:
    VideoPlayerObserver() = default;
    VideoPlayerObserver(const VideoPlayerObserver&) = default;
    VideoPlayerObserver& operator=(const VideoPlayerObserver&) = default;
    ~VideoPlayerObserver() = default;
};

} // namespace pf
