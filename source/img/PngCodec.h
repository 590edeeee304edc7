#pragma once

#include "img/CodecStream.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* libpng behind plain C frames: every libpng error jumps back into the entry point
 * that made the call, which releases what it must and returns IMG_CODEC_ERROR with
 * libpng's message. No jump ever crosses a C++ frame. */

#define IMG_PNG_MESSAGE_SIZE 256

/* The image as libpng delivers it after the reader's transforms: bit depths below 8
 * expanded, interlaced passes combined. */
typedef struct ImgPngHeader {
    uint32_t width;
    uint32_t height;
    int bitDepth;
    int colorType;
    int channels;
    size_t rowBytes;
    int paletteSize; /* PLTE entries, at most 256 */
    unsigned char palette[256][3];
    int transparencySize; /* tRNS alphas of a palette image, at most 256 */
    unsigned char transparency[256];
} ImgPngHeader;

typedef struct ImgPngReader {
    void* png;  /* png_structp */
    void* info; /* png_infop */
    ImgReadFunc read;
    void* user;
    char message[IMG_PNG_MESSAGE_SIZE];
} ImgPngReader;

/* Sets up libpng over read/user for a stream whose 8 signature bytes have been read,
 * and reads the header. Images wider or taller than maxDimension are refused by
 * libpng before it allocates for them. On failure the reader is already closed. */
int imgPngReadHeader(ImgPngReader* reader, ImgReadFunc read, void* user, uint32_t maxDimension,
                     ImgPngHeader* header);

/* Decodes the whole image into rows (one pointer per row, top row first, each of the
 * header's rowBytes). */
int imgPngReadImage(ImgPngReader* reader, unsigned char** rows);

/* Releases libpng's structures; safe to call more than once. */
void imgPngReadClose(ImgPngReader* reader);

/* Supplies row y (top row first) for the writer, already in libpng's blue-first
 * byte order. */
typedef const unsigned char* (*ImgPngRowFunc)(void* user, uint32_t y);

/* Writes an 8-bit PNG of colour type 6 (alpha set) or 2, rows swapped from blue-first
 * to red-first order by libpng. */
int imgPngWrite(ImgWriteFunc write, void* user, uint32_t width, uint32_t height, int alpha,
                ImgPngRowFunc row, void* rowUser, char* message, size_t messageSize);

#ifdef __cplusplus
}
#endif
