#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf {

class VideoPlayerImpl;
class VideoPlayerObserver;

/// Plays movie files full screen over the game.
class VideoPlayer : public lang::Object {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    /// Starts playing the movie file and returns true at once; the observer, which may
    /// be null, is told of the end later, once per playback, also when the file cannot
    /// be played. A relative path is taken from the bundle's root; one that would lead
    /// out of it is refused (false, and no playback).
    bool playFullscreen(const std::string& path, VideoPlayerObserver* observer);

private:
    lang::Ptr<VideoPlayerImpl> m_impl;
};

} // namespace pf
