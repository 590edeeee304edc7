// The movie codecs behind mediaplayer::MovieFile, built as a module of its own
// (platform_ffmpeg) so that the program loads FFmpeg only when a movie is opened.
#include "platform/MediaPlayer/MovieCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <climits>
#include <cstdint>

namespace mediaplayer::codec {

namespace {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Decodes one video stream, forward only. open must succeed before the other methods are called,
// since they use the codec context without checking it. frameAt pulls frames through decodeNext
// until one is late enough, then converts that one to RGBA.
class FFmpegDecoder final : public Decoder {
public:
    // These calls accept null pointers, so a decoder whose open stopped halfway is released by the
    // same path as a complete one.
    ~FFmpegDecoder() override {
        sws_freeContext(scaler);
        av_frame_free(&next);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    /// Opens the file's first video stream; empty, or why it cannot be played.
    std::string open(const std::string& path) {
        int result = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (result < 0)
            return errorText(result);
        result = avformat_find_stream_info(format, nullptr);
        if (result < 0)
            return errorText(result);
        const AVCodec* decoder = nullptr;
        // The two -1 arguments express no preference for a stream or a related one. The call also
        // looks up a decoder for the stream it picks.
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder)
            return "it has no video that can be decoded";
        const AVStream* video = format->streams[stream];
        codec = avcodec_alloc_context3(decoder);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        next = av_frame_alloc();
        if (!codec || !packet || !frame || !next)
            return "out of memory";
        // The size, pixel format and codec setup data come from the container, so they are copied
        // into the context before it is opened.
        result = avcodec_parameters_to_context(codec, video->codecpar);
        if (result >= 0)
            result = avcodec_open2(codec, decoder, nullptr);
        if (result < 0)
            return errorText(result);
        if (codec->width <= 0 || codec->height <= 0)
            return "its video has no size";
        // The container counts in AV_TIME_BASE units, the stream in its own time base. With a base
        // of 1/90000, a stream duration of 450000 becomes 5000000 microseconds.
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            duration =
                av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, 1000000});
        else if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
            duration = av_rescale_q(video->duration, video->time_base, AVRational{1, 1000000});
        return {};
    }

    int64_t durationMicros() const override { return duration; }
    int width() const override { return codec->width; }
    int height() const override { return codec->height; }

    bool frameAt(int64_t micros, std::vector<unsigned char>& rgba) override {
        // Frames earlier than the time are decoded but never converted. With frames at 0, 40000
        // and 80000, asking for 50000 stops at 80000; asking for 60000 next decodes nothing and
        // converts the same frame again.
        while (frameTime < micros) {
            if (ended || !decodeNext()) {
                // Remembered so that later calls do not go back to a decoder that has already
                // finished or failed.
                ended = true;
                return false;
            }
        }
        const int w = codec->width;
        const int h = codec->height;
        // The context is reused while sizes and format stay the same and replaced when a frame
        // differs, so the returned pointer must be stored back.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), w, h,
                                      AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler)
            return false;
        // Resized only once a frame and a scaler are ready, which leaves the caller's pixels alone
        // when the method returns false.
        rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        // Written bottom row first, through a negative stride.
        uint8_t* planes[4] = {rgba.data() + static_cast<size_t>(h - 1) * w * 4, nullptr, nullptr,
                              nullptr};
        // For a 4 x 3 picture the first row goes to byte 32 and the stride is -16, so the
        // following rows land at 16 and 0.
        int strides[4] = {-w * 4, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        return true;
    }

private:
    /// The next decoded frame into frame; false at the end of the stream or on a
    /// decoding error.
    bool decodeNext() {
        // Asks the decoder for a frame first and feeds it another packet only when it wants more
        // input, because one packet may yield no frame or several.
        for (;;) {
            const int received = avcodec_receive_frame(codec, next);
            if (received == 0) {
                // The old picture is released before the new one moves in; the move leaves next
                // empty for the decoder to fill again.
                av_frame_unref(frame);
                av_frame_move_ref(frame, next);
                const AVRational base = format->streams[stream]->time_base;
                const int64_t pts = frame->best_effort_timestamp;
                // A timestamp of 3003 in a 1/90000 base gives 33367 microseconds. A frame without
                // one gets 0 if it is the first, else one more than the frame before, so time
                // still advances.
                frameTime = pts == AV_NOPTS_VALUE ? (frameTime < 0 ? 0 : frameTime + 1)
                                                  : av_rescale_q(pts, base, AVRational{1, 1000000});
                return true;
            }
            // The end of the stream and a real decoding error both end up here, and the caller
            // treats them alike.
            if (received != AVERROR(EAGAIN))
                return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                // After this the decoder hands out its remaining frames and then reports the end
                // instead of asking for input, which is what ends the loop.
                avcodec_send_packet(codec, nullptr); // drain what the decoder holds
                continue;
            }
            // Packets of other streams, such as audio, are dropped, but each packet is
            // unreferenced so that the next read can reuse it.
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }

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
};

class FFmpegCodecs final : public Codecs {
public:
    std::unique_ptr<Decoder> open(const std::string& path, std::string& error) override {
        auto decoder = std::make_unique<FFmpegDecoder>();
        // An empty text means success. On failure the partly opened decoder is destroyed on
        // return.
        error = decoder->open(path);
        if (!error.empty())
            return nullptr;
        return decoder;
    }
};

} // namespace

} // namespace mediaplayer::codec

// C linkage keeps the name findable as plain text in the loaded module. The codecs object is a
// static of the module, so callers must not delete it.
extern "C" mediaplayer::codec::Codecs* platform_ffmpeg_codecs(int version) {
    static mediaplayer::codec::FFmpegCodecs codecs;
    return version == mediaplayer::codec::kCodecVersion ? &codecs : nullptr;
}
