/*
 * Opens a movie through the separately loaded codec module and forwards each query to the decoder
 * it returns. The constructor either ends with a decoder in place or throws, so the other methods
 * use it without a check.
 */
#include "platform/MediaPlayer/MovieFile.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "platform/MediaPlayer/MovieCodec.h"
#include "platform/UIKit/PlatformModule.h"

namespace mediaplayer {

struct MovieFile::Impl {
    std::unique_ptr<codec::Decoder> decoder;
};

MovieFile::MovieFile(const std::string& path) : m_impl(std::make_unique<Impl>()) {
    // The code after each call relies on this not returning.
    auto fail = [&](const std::string& why) {
        lang::throwError(
            lang::Exception(lang::Format("Cannot play the movie {0}: {1}", path, why)));
    };
    using Entry = codec::Codecs* (*)(int);
    // The cast is unchecked, so Entry must match the signature of platform_ffmpeg_codecs exactly.
    const auto entry = reinterpret_cast<Entry>(
        uikit::PlatformModule::entry("platform_ffmpeg.so", "platform_ffmpeg_codecs", "Movies"));
    // A module that was not found and one that refuses this interface version both give null and
    // the same message.
    codec::Codecs* codecs = entry ? entry(codec::kCodecVersion) : nullptr;
    if (codecs == nullptr)
        fail("movies are not available");
    std::string why;
    m_impl->decoder = codecs->open(path, why);
    if (!m_impl->decoder)
        fail(why);
}

MovieFile::~MovieFile() = default;

int64_t MovieFile::durationMicros() const {
    return m_impl->decoder->durationMicros();
}

int MovieFile::width() const {
    return m_impl->decoder->width();
}

int MovieFile::height() const {
    return m_impl->decoder->height();
}

bool MovieFile::frameAt(int64_t micros, std::vector<unsigned char>& rgba) {
    return m_impl->decoder->frameAt(micros, rgba);
}

} // namespace mediaplayer
