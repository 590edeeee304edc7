#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

namespace pf {

class VideoPlayerImpl;

/// Plays movie files full screen over the game.
class VideoPlayer : public lang::Object {
public:
    VideoPlayer();
    ~VideoPlayer() override;

private:
    lang::Ptr<VideoPlayerImpl> m_impl;
};

} // namespace pf
