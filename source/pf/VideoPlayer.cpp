#include "pf/VideoPlayer.h"

namespace pf {

/// The player's platform side; it holds nothing.
class VideoPlayerImpl : public lang::Object {};

VideoPlayer::VideoPlayer() : m_impl(new VideoPlayerImpl) {}

VideoPlayer::~VideoPlayer() = default;

} // namespace pf
