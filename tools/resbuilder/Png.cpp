/*
 * Moves images between PNG files and memory through libpng's simplified API. Both directions use
 * 8-bit RGBA with no gaps between rows, and failures become an Error that carries libpng's
 * message.
 */
#include "ResBuilder.h"

#include <png.h>

namespace resbuilder {

Image readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        throw Error("cannot read the PNG image " + path + ": " + png.message);
    // Must be set before PNG_IMAGE_SIZE, which depends on it; libpng converts the file's own
    // format to this one.
    png.format = PNG_FORMAT_RGBA;
    Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        const std::string message = png.message;
        png_image_free(&png);
        throw Error("cannot decode the PNG image " + path + ": " + message);
    }
    return image;
}

void writePng(const std::string& path, const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, so rgba must hold width * height * 4 bytes.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr))
        throw Error("cannot write the PNG image " + path + ": " + png.message);
}

} // namespace resbuilder
