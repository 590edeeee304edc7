#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mediaplayer {

/// A movie file opened for playback: its length and its video frames one after the
/// other, as RGBA pixels.
class MovieFile {
public:
    /// Opens the file and its first video stream. A file that is missing, not a movie or
    /// without a video stream it can decode, or a program without the movie codecs'
    /// module, throws lang::Exception naming it.
    explicit MovieFile(const std::string& path);
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    /// The length in microseconds as the container gives it, else as its video stream
    /// does; 0 when neither knows.
    int64_t durationMicros() const;
    int width() const;
    int height() const;

    /// Decodes the frames up to the first that starts at or after the time (microseconds
    /// from the start) and leaves it in rgba, width x height pixels with the bottom row
    /// first. False when the stream ends before; rgba is then untouched. Times only go
    /// forward: an earlier time gives the frame decoded last.
    bool frameAt(int64_t micros, std::vector<unsigned char>& rgba);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace mediaplayer
