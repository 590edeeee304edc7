#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The resource builder: writes chunk files (sprite sheets, composite sets, fonts, text
// groups) from a JSON description and PNG images, and prints what a chunk file holds.
namespace resbuilder {

/// A failure to report in one line; the program exits 1 with it.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Big-endian bytes as the chunk files hold them. Numbers that do not fit their field
/// and strings longer than 32767 bytes are errors naming what they belong to.
class Bytes {
public:
    std::vector<uint8_t> data;

    void s8(int v, const std::string& what);
    void s16(int v, const std::string& what);
    void s32(int64_t v, const std::string& what);
    void str(const std::string& s, const std::string& what);
    void tag(const char* fourLetters);
    void append(const Bytes& other);
};

/// An 8-bit RGBA image, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

Image readPng(const std::string& path);
void writePng(const std::string& path, const Image& image);

/// One glyph rendered at a pixel size: coverage rows, its left bearing, its top above
/// the baseline and its advance, in whole pixels.
struct Glyph {
    uint32_t code = 0;
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;
};

/// Renders the characters of a TrueType font at a pixel size through FreeType.
std::vector<Glyph> renderGlyphs(const std::string& ttfPath, int pixelSize,
                                const std::vector<uint32_t>& codes);

/// Reads the description file and writes the chunk file at output, with the images
/// the description asks to be made beside it. Returns one line per file written.
std::vector<std::string> build(const std::string& description, const std::string& output);

/// Prints what the chunk file holds. legacyKind names the layout of a file without
/// the header ("sheet", "font" or "texts"); empty when none is expected.
void print(const std::string& file, const std::string& legacyKind, std::string& out);

/// The whole file; a file that cannot be read is an error.
std::vector<uint8_t> readFile(const std::string& path);

/// The UTF-8 text as code points; malformed text is an error.
std::vector<uint32_t> codePoints(const std::string& text);

} // namespace resbuilder
