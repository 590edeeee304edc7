/*
 * Runs libpng over read and write callbacks and reports its errors as return codes with a message.
 * Reading takes three steps that share an ImgPngReader: header, whole image, close. Writing is a
 * single call that pulls its rows from a callback. Each step sets a fresh jump target, because the
 * one set by an earlier call ended with that call.
 */
#include "img/PngCodec.h"

#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

static void copyMessage(char* dst, size_t size, const char* msg) {
    if (size > 0)
        snprintf(dst, size, "%s", msg ? msg : "");
}

static void ignoreWarning(png_structp png, png_const_charp msg) {
    (void)png;
    (void)msg;
}

/* Reading. */

static void readError(png_structp png, png_const_charp msg) {
    /* The text is copied before the jump, as it may lie in a stack frame the jump discards. */
    ImgPngReader* reader = (ImgPngReader*)png_get_error_ptr(png);
    copyMessage(reader->message, sizeof reader->message, msg);
    png_longjmp(png, 1);
}

/* A short stream is reported at once rather than leaving libpng's buffer unfilled. */
static void readData(png_structp png, png_bytep data, size_t length) {
    /* The callback may return less than asked: of 8192 bytes, 5000 may come first and 3192 on the
       next turn. */
    ImgPngReader* reader = (ImgPngReader*)png_get_io_ptr(png);
    while (length > 0) {
        long n = reader->read(reader->user, data, length);
        if (n < 0)
            png_error(png, "stream read failed");
        if (n == 0)
            png_error(png, "unexpected end of file");
        data += n;
        length -= (size_t)n;
    }
}

int imgPngReadHeader(ImgPngReader* reader, ImgReadFunc read, void* user, uint32_t maxDimension,
                     ImgPngHeader* header) {
    png_structp png;
    png_infop info;

    memset(reader, 0, sizeof *reader);
    memset(header, 0, sizeof *header);
    reader->read = read;
    reader->user = user;

    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader, readError, ignoreWarning);
    if (!png)
        return IMG_CODEC_CREATE_FAILED;
    info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, NULL, NULL);
        return IMG_CODEC_INFO_FAILED;
    }
    /* Stored before the jump target is set, so that imgPngReadClose finds both structures after an
       error. */
    reader->png = png;
    reader->info = info;

    if (setjmp(png_jmpbuf(png))) {
        imgPngReadClose(reader);
        return IMG_CODEC_ERROR;
    }

    png_set_read_fn(png, reader, readData);
    png_set_sig_bytes(png, 8);
    /* Must precede png_read_info, which checks the size against these limits. */
    png_set_user_limits(png, maxDimension, maxDimension);
    png_read_info(png, info);

    /* Expansion also turns a palette image of 1, 2 or 4 bits into RGB, or RGBA if it has a tRNS
       chunk. A 5-pixel row of 4-bit indices thus becomes 15 or 20 bytes, while 8-bit palette
       images keep their indices. */
    if (png_get_bit_depth(png, info) < 8)
        png_set_expand(png);
    png_set_interlace_handling(png);
    /* Applies the requested transforms to info, so the values read below describe the delivered
       rows and not the stored ones. */
    png_read_update_info(png, info);

    {
        png_uint_32 width = 0, height = 0;
        int bitDepth = 0, colorType = 0;
        png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, NULL, NULL, NULL);
        header->width = width;
        header->height = height;
        header->bitDepth = bitDepth;
        header->colorType = colorType;
        header->channels = png_get_channels(png, info);
        header->rowBytes = png_get_rowbytes(png, info);

        /* Reached only by 8-bit palette images, since smaller depths no longer have this colour
           type. */
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = NULL;
            int count = 0;
            if (png_get_PLTE(png, info, &palette, &count) && palette) {
                int i;
                if (count > 256)
                    count = 256;
                for (i = 0; i < count; ++i) {
                    header->palette[i][0] = palette[i].red;
                    header->palette[i][1] = palette[i].green;
                    header->palette[i][2] = palette[i].blue;
                }
                header->paletteSize = count;
            }
            if (png_get_valid(png, info, PNG_INFO_tRNS)) {
                png_bytep alphas = NULL;
                int alphaCount = 0;
                png_color_16p colour = NULL;
                if (png_get_tRNS(png, info, &alphas, &alphaCount, &colour) && alphas) {
                    if (alphaCount > 256)
                        alphaCount = 256;
                    if (alphaCount > 0)
                        memcpy(header->transparency, alphas, (size_t)alphaCount);
                    /* Can be smaller than paletteSize. PNG treats entries without an alpha as
                       opaque, whereas the rest of the array is zero, so users must check this
                       count. */
                    header->transparencySize = alphaCount;
                }
            }
        }
    }
    return IMG_CODEC_OK;
}

/* Success leaves the reader open for imgPngReadClose; an error has closed it already. */
int imgPngReadImage(ImgPngReader* reader, unsigned char** rows) {
    png_structp png = (png_structp)reader->png;
    if (setjmp(png_jmpbuf(png))) {
        imgPngReadClose(reader);
        return IMG_CODEC_ERROR;
    }
    png_read_image(png, rows);
    return IMG_CODEC_OK;
}

void imgPngReadClose(ImgPngReader* reader) {
    if (reader->png) {
        png_structp png = (png_structp)reader->png;
        png_infop info = (png_infop)reader->info;
        png_destroy_read_struct(&png, info ? &info : NULL, NULL);
        /* Cleared so that a second close finds nothing to destroy. */
        reader->png = NULL;
        reader->info = NULL;
    }
}

/* Writing. */

typedef struct PngWriteTarget {
    ImgWriteFunc write;
    void* user;
    char* message;
    size_t messageSize;
} PngWriteTarget;

static void writeError(png_structp png, png_const_charp msg) {
    PngWriteTarget* target = (PngWriteTarget*)png_get_error_ptr(png);
    copyMessage(target->message, target->messageSize, msg);
    png_longjmp(png, 1);
}

static void writeData(png_structp png, png_bytep data, size_t length) {
    PngWriteTarget* target = (PngWriteTarget*)png_get_io_ptr(png);
    if (target->write(target->user, data, length) != 0)
        png_error(png, "stream write failed");
}

/* Does nothing, but has to be supplied: given a null flush function, libpng falls back to one that
   treats the user pointer as a FILE. */
static void flushData(png_structp png) {
    (void)png;
}

int imgPngWrite(ImgWriteFunc write, void* user, uint32_t width, uint32_t height, int alpha,
                ImgPngRowFunc row, void* rowUser, char* message, size_t messageSize) {
    PngWriteTarget target;
    png_structp png;
    png_infop info;
    uint32_t y;

    /* target may live on this stack frame because libpng's write structure is destroyed before the
       function returns. */
    target.write = write;
    target.user = user;
    target.message = message;
    target.messageSize = messageSize;
    copyMessage(message, messageSize, "");

    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, writeError, ignoreWarning);
    if (!png)
        return IMG_CODEC_CREATE_FAILED;
    info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, NULL);
        return IMG_CODEC_INFO_FAILED;
    }

    /* png and info keep their values from here on, so the cleanup can rely on them after a jump. */
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return IMG_CODEC_ERROR;
    }

    png_set_write_fn(png, &target, writeData, flushData);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    /* Needed because the callback supplies blue first; without it red and blue would be exchanged
       in the file. */
    png_set_bgr(png);
    png_write_info(png, info);
    /* Without interlacing one pass is enough. The callback has returned before png_write_row
       starts, so an error jump does not cross its frame, and its row need only last until the next
       call. */
    for (y = 0; y < height; ++y)
        png_write_row(png, row(rowUser, y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return IMG_CODEC_OK;
}
