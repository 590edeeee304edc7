#include "game/Resources.h"

namespace game {

Resources::Resources(gr::Context* context) : m_context(context) {}

Resources::~Resources() = default;

void Resources::setPath(const std::string& path) {
    m_basePath = io::PathName(path);
}

// The registry creates no audio output, so these answer as they do without one.
float Resources::getMasterVolume() const {
    return 0.f;
}

void Resources::setMasterVolume(float) {}

audio::AudioOutput* Resources::getAudioOutput() const {
    return nullptr;
}

} // namespace game
