#include "platform/MediaPlayer/MovieFile.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <climits>
#include <cstdint>

namespace mediaplayer {

namespace {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

struct MovieFile::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    /// The frame decoded last, and the one the decoder fills next.
    AVFrame* frame = nullptr;
    AVFrame* next = nullptr;
    int stream = -1;
    int64_t duration = 0;
    /// The presentation time of the frame in frame, in microseconds; below every time
    /// before the first.
    int64_t frameTime = INT64_MIN;
    bool ended = false;

    ~Impl() {
        sws_freeContext(scaler);
        av_frame_free(&next);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    /// The next decoded frame into frame; false at the end of the stream or on a
    /// decoding error.
    bool decodeNext() {
        for (;;) {
            const int received = avcodec_receive_frame(codec, next);
            if (received == 0) {
                av_frame_unref(frame);
                av_frame_move_ref(frame, next);
                const AVRational base = format->streams[stream]->time_base;
                const int64_t pts = frame->best_effort_timestamp;
                frameTime = pts == AV_NOPTS_VALUE ? (frameTime < 0 ? 0 : frameTime + 1)
                                                  : av_rescale_q(pts, base, AVRational{1, 1000000});
                return true;
            }
            if (received != AVERROR(EAGAIN))
                return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                avcodec_send_packet(codec, nullptr); // drain what the decoder holds
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }
};

MovieFile::MovieFile(const std::string& path) : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    auto fail = [&](const std::string& why) {
        lang::throwError(
            lang::Exception(lang::Format("Cannot play the movie {0}: {1}", path, why)));
    };
    int result = avformat_open_input(&m.format, path.c_str(), nullptr, nullptr);
    if (result < 0)
        fail(errorText(result));
    result = avformat_find_stream_info(m.format, nullptr);
    if (result < 0)
        fail(errorText(result));
    const AVCodec* decoder = nullptr;
    m.stream = av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (m.stream < 0 || !decoder)
        fail("it has no video that can be decoded");
    const AVStream* video = m.format->streams[m.stream];
    m.codec = avcodec_alloc_context3(decoder);
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    m.next = av_frame_alloc();
    if (!m.codec || !m.packet || !m.frame || !m.next)
        fail("out of memory");
    result = avcodec_parameters_to_context(m.codec, video->codecpar);
    if (result >= 0)
        result = avcodec_open2(m.codec, decoder, nullptr);
    if (result < 0)
        fail(errorText(result));
    if (m.codec->width <= 0 || m.codec->height <= 0)
        fail("its video has no size");
    if (m.format->duration != AV_NOPTS_VALUE && m.format->duration > 0)
        m.duration =
            av_rescale_q(m.format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, 1000000});
    else if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
        m.duration = av_rescale_q(video->duration, video->time_base, AVRational{1, 1000000});
}

MovieFile::~MovieFile() = default;

int64_t MovieFile::durationMicros() const {
    return m_impl->duration;
}

int MovieFile::width() const {
    return m_impl->codec->width;
}

int MovieFile::height() const {
    return m_impl->codec->height;
}

bool MovieFile::frameAt(int64_t micros, std::vector<unsigned char>& rgba) {
    Impl& m = *m_impl;
    while (m.frameTime < micros) {
        if (m.ended || !m.decodeNext()) {
            m.ended = true;
            return false;
        }
    }
    const int width = m.codec->width;
    const int height = m.codec->height;
    m.scaler = sws_getCachedContext(m.scaler, m.frame->width, m.frame->height,
                                    static_cast<AVPixelFormat>(m.frame->format), width, height,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m.scaler)
        return false;
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Written bottom row first, through a negative stride.
    uint8_t* planes[4] = {rgba.data() + static_cast<size_t>(height - 1) * width * 4, nullptr,
                          nullptr, nullptr};
    int strides[4] = {-width * 4, 0, 0, 0};
    sws_scale(m.scaler, m.frame->data, m.frame->linesize, 0, m.frame->height, planes, strides);
    return true;
}

} // namespace mediaplayer
