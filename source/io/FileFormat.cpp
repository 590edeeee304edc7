/*
 * Maps file names to formats and formats back to names through one table, kFormats. Guessing
 * searches the names in it, while toString indexes its rows directly, so both directions agree
 * only as long as the row order follows the enum values.
 */
#include "io/FileFormat.h"

#include "lang/String.h"

#include <iterator>

namespace io {

namespace {

struct FormatNames {
    FileFormat format;
    const char* names[3]; // the display name first, the list ends with null
};

// Row n must hold the enumerator whose value is n: TIF is 10 and sits in row 10.
const FormatNames kFormats[] = {
    {FileFormat::UNKNOWN, {"UNKNOWN", nullptr}}, {FileFormat::BMP, {"BMP", nullptr}},
    {FileFormat::TGA, {"TGA", nullptr}},         {FileFormat::JPG, {"JPG", "JPEG", nullptr}},
    {FileFormat::DDS, {"DDS", nullptr}},         {FileFormat::PSD, {"PSD", nullptr}},
    {FileFormat::PNG, {"PNG", nullptr}},         {FileFormat::PCX, {"PCX", nullptr}},
    {FileFormat::PNM, {"PNM", nullptr}},         {FileFormat::GIF, {"GIF", nullptr}},
    {FileFormat::TIF, {"TIF", "TIFF", nullptr}}, {FileFormat::PVR, {"PVR", nullptr}},
    {FileFormat::WAV, {"WAV", nullptr}},         {FileFormat::MP3, {"MP3", nullptr}},
    {FileFormat::HGR, {"HGR", nullptr}},         {FileFormat::RAW, {"RAW", nullptr}},
};

} // namespace

FileFormat guessFileFormat(const std::string& filename) {
    const size_t dot = filename.rfind('.');
    if (dot == std::string::npos)
        return FileFormat::UNKNOWN;
    // For "photo.jpeg" this gives "JPEG", which matches the second name in the JPG row.
    const std::string ext = lang::string::toupper(filename.substr(dot + 1));
    for (const FormatNames& entry : kFormats) {
        for (const char* const* name = entry.names; *name; ++name) {
            if (ext == *name)
                return entry.format;
        }
    }
    return FileFormat::UNKNOWN;
}

const char* toString(FileFormat format) {
    const auto index = static_cast<size_t>(format);
    // The cast turns a negative value into a huge index, so this single test covers both ends.
    if (index >= std::size(kFormats))
        return kFormats[0].names[0];
    return kFormats[index].names[0];
}

} // namespace io
