/*
 * Checks how a file name maps to a format and how a format maps to its display string. Both tests
 * walk a table, and a failure prints the name or number that broke.
 */
#include "io/FileFormat.h"

#include <gtest/gtest.h>

namespace {

using io::FileFormat;

TEST(FileFormat, GuessesTheKindFromTheExtension) {
    struct Case {
        const char* name;
        FileFormat expected;
    };
    // Letter case is ignored and spellings share a value: "photo.JPG" and "photo.jpeg" both give
    // JPG. The text after the last dot decides, so the dot in "dir.v2/a.png" does no harm, while a
    // bare "png" has no dot and stays UNKNOWN.
    const Case kCases[] = {
        {"photo.jpeg", FileFormat::JPG},    {"photo.JPG", FileFormat::JPG},
        {"music.Mp3", FileFormat::MP3},     {"a.bmp", FileFormat::BMP},
        {"a.tga", FileFormat::TGA},         {"a.dds", FileFormat::DDS},
        {"a.psd", FileFormat::PSD},         {"dir.v2/a.png", FileFormat::PNG},
        {"a.pcx", FileFormat::PCX},         {"a.pnm", FileFormat::PNM},
        {"a.gif", FileFormat::GIF},         {"scan.tiff", FileFormat::TIF},
        {"scan.tif", FileFormat::TIF},      {"tex.pvr", FileFormat::PVR},
        {"hit.wav", FileFormat::WAV},       {"a.hgr", FileFormat::HGR},
        {"dump.raw", FileFormat::RAW},      {"archive.tar.gz", FileFormat::UNKNOWN},
        {"noext", FileFormat::UNKNOWN},     {"trailing.", FileFormat::UNKNOWN},
        {"x.unknown", FileFormat::UNKNOWN}, {"", FileFormat::UNKNOWN},
        {"png", FileFormat::UNKNOWN},       {"a.pngx", FileFormat::UNKNOWN},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(io::guessFileFormat(c.name), c.expected) << c.name;
}

TEST(FileFormat, DisplayNames) {
    const char* const kNames[] = {"UNKNOWN", "BMP", "TGA", "JPG", "DDS", "PSD", "PNG", "PCX",
                                  "PNM",     "GIF", "TIF", "PVR", "WAV", "MP3", "HGR", "RAW"};
    for (int i = 0; i < 16; ++i)
        EXPECT_STREQ(io::toString(static_cast<FileFormat>(i)), kNames[i]) << i;
    // The loop ties numbers to strings. This line ties an enumerator itself to its number.
    EXPECT_EQ(static_cast<int>(FileFormat::MP3), 13);
}

} // namespace
