#pragma once

#include "img/CodecStream.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* libjpeg behind plain C frames: the error exit jumps back into the entry point that
 * made the call, which destroys the libjpeg object and returns IMG_CODEC_ERROR. A
 * decoder is never resumed after an error. No jump ever crosses a C++ frame. */

#define IMG_JPEG_MESSAGE_SIZE 200

typedef struct ImgJpegDecoder ImgJpegDecoder;

typedef struct ImgJpegInfo {
    uint32_t width;
    uint32_t height;
    int components;
} ImgJpegInfo;

/* A decoder reading through read/user; null when out of memory. */
ImgJpegDecoder* imgJpegDecoderCreate(ImgReadFunc read, void* user);

/* Reads the header and starts decompression with libjpeg's defaults. libjpeg's own
 * working memory is capped at maxMemory bytes. */
int imgJpegDecoderStart(ImgJpegDecoder* decoder, long maxMemory, ImgJpegInfo* info);

/* Decodes the next row (width x components bytes). */
int imgJpegDecoderReadRow(ImgJpegDecoder* decoder, unsigned char* row);

/* Finishes decompression and destroys the libjpeg object. */
int imgJpegDecoderFinish(ImgJpegDecoder* decoder);

/* libjpeg's text for the error that stopped the decoder, or "". */
const char* imgJpegDecoderMessage(const ImgJpegDecoder* decoder);

/* Destroys the libjpeg object unless that already happened, and frees the decoder. */
void imgJpegDecoderDestroy(ImgJpegDecoder* decoder);

/* Writes a baseline JPEG of the given quality (0 to 100) from rows of 3-byte RGB
 * pixels, top row first, width x 3 bytes apart. */
int imgJpegEncode(ImgWriteFunc write, void* user, uint32_t width, uint32_t height,
                  const unsigned char* rgb, int quality, char* message, size_t messageSize);

#ifdef __cplusplus
}
#endif
