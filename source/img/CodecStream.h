#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The byte streams the C codec frames read and write through. Neither function may
 * unwind: the C++ side catches its stream's exceptions, keeps them and reports the
 * failure as the result. */

/* Reads up to size bytes into data; returns the count read, 0 at the end of the data,
 * or -1 when the stream failed. */
typedef long (*ImgReadFunc)(void* user, unsigned char* data, size_t size);

/* Writes all size bytes of data; returns 0, or -1 when the stream failed. */
typedef int (*ImgWriteFunc)(void* user, const unsigned char* data, size_t size);

/* Results of the codec entry points. */
enum {
    IMG_CODEC_OK = 0,
    IMG_CODEC_CREATE_FAILED = 1, /* the library's main structure could not be made */
    IMG_CODEC_INFO_FAILED = 2,   /* the library's info structure could not be made */
    IMG_CODEC_ERROR = 3          /* the library stopped with an error */
};

#ifdef __cplusplus
}
#endif
