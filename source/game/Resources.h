#pragma once

#include "io/PathName.h"
#include "lang/Object.h"

#include <string>

namespace audio {
class AudioOutput;
} // namespace audio

namespace gr {
class Context;
} // namespace gr

namespace game {

/// The registry of what the game loads from resource files and of its sound, built
/// over the game's rendering context.
class Resources : public lang::Object {
public:
    explicit Resources(gr::Context* context);
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;
    ~Resources() override;

    /// The folder against which resource file names are resolved.
    void setPath(const std::string& path);

    /// The audio output's master volume; 0 while there is no output.
    float getMasterVolume() const;
    /// Sets the output's master volume; nothing while there is no output.
    void setMasterVolume(float volume);

    /// The audio output, or null while none has been created.
    audio::AudioOutput* getAudioOutput() const;

private:
    [[maybe_unused]] gr::Context* m_context;
    io::PathName m_basePath;
};

} // namespace game
