#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// What MovieFile asks of the movie codecs, which live in a module of their own
/// (platform_ffmpeg) loaded by the first movie opened.
namespace mediaplayer::codec {

/// Bumped whenever these interfaces change, so a stale module is refused.
inline constexpr int kCodecVersion = 1;

/// An open movie's video stream; see MovieFile for what each call does.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual int64_t durationMicros() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual bool frameAt(int64_t micros, std::vector<unsigned char>& rgba) = 0;
};

class Codecs {
public:
    virtual ~Codecs() = default;
    /// The file's first video stream opened, or null with why in error.
    virtual std::unique_ptr<Decoder> open(const std::string& path, std::string& error) = 0;
};

} // namespace mediaplayer::codec

/// The module's entry: its codecs, or null for another version of the interfaces.
extern "C" mediaplayer::codec::Codecs* platform_ffmpeg_codecs(int version);
