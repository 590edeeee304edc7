#pragma once

#include <string>

namespace io {

/// The kind of a file, as its extension tells it.
enum class FileFormat : int {
    UNKNOWN = 0,
    BMP = 1,
    TGA = 2,
    JPG = 3,
    DDS = 4,
    PSD = 5,
    PNG = 6,
    PCX = 7,
    PNM = 8,
    GIF = 9,
    TIF = 10,
    PVR = 11,
    WAV = 12,
    MP3 = 13,
    HGR = 14,
    RAW = 15,
};

/// The kind named by the text after the last '.', in any letter case; UNKNOWN when
/// there is none or it is not recognised.
FileFormat guessFileFormat(const std::string& filename);

/// The kind's display name, such as "JPG" or "TIF".
const char* toString(FileFormat format);

} // namespace io
