/*
 * Runs libjpeg over read and write callbacks, turning its fatal errors into return codes. A
 * decoder goes through create, start, one call per row, finish and destroy, and its alive flag
 * records whether libjpeg still has an object to release. Encoding is a single call that owns its
 * state from allocation to free. Each entry point that calls into libjpeg's fallible code sets its
 * own jump target first, since a target is valid only while the function that set it is running.
 */
#include "img/JpegCodec.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

#include <jerror.h>

#define INPUT_BUFFER_SIZE 4096
#define OUTPUT_BUFFER_SIZE 16384

/* Compile-time check: a mismatch gives the array type a size of -1, which does not compile. */
typedef char MessageSizeMatchesLibrary[IMG_JPEG_MESSAGE_SIZE == JMSG_LENGTH_MAX ? 1 : -1];

/* Cuts the text to fit and terminates it; with size 0 dst is left untouched. */
static void copyMessage(char* dst, size_t size, const char* msg) {
    if (size > 0)
        snprintf(dst, size, "%s", msg);
}

/* libjpeg's standard error manager with an exit that jumps back to the entry point. */
typedef struct JumpErrorManager {
    /* Must stay the first member: jumpOnError casts the jpeg_error_mgr pointer in cinfo->err back
       to the whole structure. */
    struct jpeg_error_mgr pub;
    jmp_buf jump;
} JumpErrorManager;

/* libjpeg requires error_exit not to return, so code after an ERREXIT can rely on the error not
   having happened. */
static void jumpOnError(j_common_ptr cinfo) {
    JumpErrorManager* err = (JumpErrorManager*)cinfo->err;
    longjmp(err->jump, 1);
}

/* libjpeg's warnings and traces are never printed. */
static void ignoreMessage(j_common_ptr cinfo) {
    (void)cinfo;
}

static void installErrorManager(j_common_ptr cinfo, JumpErrorManager* err) {
    /* jpeg_std_error fills in the whole table, so the two replacements have to come after it. */
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = jumpOnError;
    err->pub.output_message = ignoreMessage;
}

/* Decoding. */

struct ImgJpegDecoder {
    struct jpeg_decompress_struct cinfo;
    JumpErrorManager err;
    struct jpeg_source_mgr source;
    ImgReadFunc read;
    void* user;
    /* Set until the first buffer is delivered; tells an empty file from one that was cut short. */
    int startOfFile;
    int alive; /* the libjpeg object may hold resources */
    char message[JMSG_LENGTH_MAX];
    JOCTET buffer[INPUT_BUFFER_SIZE];
};

static ImgJpegDecoder* decoderOf(j_decompress_ptr cinfo) {
    return (ImgJpegDecoder*)cinfo->client_data;
}

/* libjpeg calls this from jpeg_read_header, before it asks for any data. */
static void initSource(j_decompress_ptr cinfo) {
    decoderOf(cinfo)->startOfFile = 1;
}

/* At the end of the data an end-of-image marker is offered, so a file cut short
 * decodes what it holds; an empty file is an error. */
static boolean fillInputBuffer(j_decompress_ptr cinfo) {
    ImgJpegDecoder* decoder = decoderOf(cinfo);
    long n = decoder->read(decoder->user, decoder->buffer, INPUT_BUFFER_SIZE);
    if (n < 0)
        ERREXIT(cinfo, JERR_FILE_READ);
    if (n == 0) {
        if (decoder->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        /* Only a warning, so decoding goes on with the two marker bytes as the next input. */
        WARNMS(cinfo, JWRN_JPEG_EOF);
        decoder->buffer[0] = (JOCTET)0xFF;
        decoder->buffer[1] = (JOCTET)JPEG_EOI;
        n = 2;
    }
    decoder->source.next_input_byte = decoder->buffer;
    decoder->source.bytes_in_buffer = (size_t)n;
    decoder->startOfFile = 0;
    return TRUE;
}

/* Skips across as many refills as needed. With 100 bytes buffered and a count of 5000, 4900 remain
   after the first refill; if refills bring 4096 bytes, the next leaves 804, which the pointer then
   steps over. The loop ends even past the end of the file, because each refill supplies at least
   one byte or jumps out. */
static void skipInputData(j_decompress_ptr cinfo, long count) {
    struct jpeg_source_mgr* source = cinfo->src;
    if (count <= 0)
        return;
    while (count > (long)source->bytes_in_buffer) {
        count -= (long)source->bytes_in_buffer;
        fillInputBuffer(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= (size_t)count;
}

static void termSource(j_decompress_ptr cinfo) {
    (void)cinfo;
}

/* After an error jump: keep libjpeg's text and destroy the object for good. */
static void abandonDecoder(ImgJpegDecoder* decoder) {
    (*decoder->err.pub.format_message)((j_common_ptr)&decoder->cinfo, decoder->message);
    jpeg_destroy_decompress(&decoder->cinfo);
    /* Makes later row and finish calls fail at once and keeps imgJpegDecoderDestroy from
       destroying the object again. */
    decoder->alive = 0;
}

ImgJpegDecoder* imgJpegDecoderCreate(ImgReadFunc read, void* user) {
    /* Zeroed memory gives alive = 0 and an empty message. libjpeg is first touched in
       imgJpegDecoderStart, where a jump target exists. */
    ImgJpegDecoder* decoder = (ImgJpegDecoder*)calloc(1, sizeof *decoder);
    if (decoder) {
        decoder->read = read;
        decoder->user = user;
    }
    return decoder;
}

int imgJpegDecoderStart(ImgJpegDecoder* decoder, long maxMemory, ImgJpegInfo* info) {
    memset(info, 0, sizeof *info);
    if (decoder->alive)
        return IMG_CODEC_ERROR;
    installErrorManager((j_common_ptr)&decoder->cinfo, &decoder->err);
    /* Set before jpeg_create_decompress, which clears the structure but preserves err and
       client_data. */
    decoder->cinfo.client_data = decoder;
    decoder->alive = 1;
    /* Placed ahead of jpeg_create_decompress because creation can fail too; destroying a partly
       created object is allowed. */
    if (setjmp(decoder->err.jump)) {
        abandonDecoder(decoder);
        return IMG_CODEC_ERROR;
    }

    jpeg_create_decompress(&decoder->cinfo);
    /* The memory manager exists only after creation; a maxMemory of zero or less keeps libjpeg's
       default. */
    if (maxMemory > 0)
        decoder->cinfo.mem->max_memory_to_use = maxMemory;

    decoder->source.init_source = initSource;
    decoder->source.fill_input_buffer = fillInputBuffer;
    decoder->source.skip_input_data = skipInputData;
    decoder->source.resync_to_restart = jpeg_resync_to_restart;
    decoder->source.term_source = termSource;
    decoder->source.next_input_byte = NULL;
    /* An empty buffer makes libjpeg call fillInputBuffer for its first byte. */
    decoder->source.bytes_in_buffer = 0;
    decoder->cinfo.src = &decoder->source;

    /* TRUE makes a file holding only tables an error. The source never suspends, so the return
       value carries no further news. */
    jpeg_read_header(&decoder->cinfo, TRUE);
    jpeg_start_decompress(&decoder->cinfo);

    /* The output fields are settled by jpeg_start_decompress; components counts bytes per pixel
       after colour conversion, 3 for RGB and 1 for grayscale. */
    info->width = decoder->cinfo.output_width;
    info->height = decoder->cinfo.output_height;
    info->components = decoder->cinfo.output_components;
    return IMG_CODEC_OK;
}

int imgJpegDecoderReadRow(ImgJpegDecoder* decoder, unsigned char* row) {
    JSAMPROW rows[1];
    if (!decoder->alive)
        return IMG_CODEC_ERROR;
    if (setjmp(decoder->err.jump)) {
        abandonDecoder(decoder);
        return IMG_CODEC_ERROR;
    }
    rows[0] = row;
    /* Asking for a row past the last one returns 0 with a warning instead of jumping, so this path
       writes its own text and does its own cleanup. */
    if (jpeg_read_scanlines(&decoder->cinfo, rows, 1) != 1) {
        copyMessage(decoder->message, sizeof decoder->message, "no rows left");
        jpeg_destroy_decompress(&decoder->cinfo);
        decoder->alive = 0;
        return IMG_CODEC_ERROR;
    }
    return IMG_CODEC_OK;
}

int imgJpegDecoderFinish(ImgJpegDecoder* decoder) {
    if (!decoder->alive)
        return IMG_CODEC_ERROR;
    if (setjmp(decoder->err.jump)) {
        abandonDecoder(decoder);
        return IMG_CODEC_ERROR;
    }
    /* libjpeg raises an error here if rows are still unread, so all of them must be fetched before
       finishing. */
    jpeg_finish_decompress(&decoder->cinfo);
    jpeg_destroy_decompress(&decoder->cinfo);
    decoder->alive = 0;
    return IMG_CODEC_OK;
}

/* The text lives inside the decoder and is gone after imgJpegDecoderDestroy. */
const char* imgJpegDecoderMessage(const ImgJpegDecoder* decoder) {
    return decoder->message;
}

void imgJpegDecoderDestroy(ImgJpegDecoder* decoder) {
    if (!decoder)
        return;
    if (decoder->alive)
        jpeg_destroy_decompress(&decoder->cinfo);
    free(decoder);
}

/* Encoding. */

typedef struct JpegEncoder {
    struct jpeg_compress_struct cinfo;
    JumpErrorManager err;
    struct jpeg_destination_mgr destination;
    ImgWriteFunc write;
    void* user;
    JOCTET buffer[OUTPUT_BUFFER_SIZE];
} JpegEncoder;

static JpegEncoder* encoderOf(j_compress_ptr cinfo) {
    return (JpegEncoder*)cinfo->client_data;
}

static void initDestination(j_compress_ptr cinfo) {
    JpegEncoder* encoder = encoderOf(cinfo);
    encoder->destination.next_output_byte = encoder->buffer;
    encoder->destination.free_in_buffer = OUTPUT_BUFFER_SIZE;
}

/* libjpeg calls this when the buffer is full. The whole buffer is written whatever free_in_buffer
   says, as libjpeg's interface demands. */
static boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    JpegEncoder* encoder = encoderOf(cinfo);
    if (encoder->write(encoder->user, encoder->buffer, OUTPUT_BUFFER_SIZE) != 0)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    encoder->destination.next_output_byte = encoder->buffer;
    encoder->destination.free_in_buffer = OUTPUT_BUFFER_SIZE;
    return TRUE;
}

static void termDestination(j_compress_ptr cinfo) {
    JpegEncoder* encoder = encoderOf(cinfo);
    /* Writes the unfilled buffer's tail: with 16000 of 16384 bytes free, 384 are left to write.
       Only jpeg_finish_compress gets here, so a failed encode does not flush its tail. */
    size_t filled = OUTPUT_BUFFER_SIZE - encoder->destination.free_in_buffer;
    if (filled > 0 && encoder->write(encoder->user, encoder->buffer, filled) != 0)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

int imgJpegEncode(ImgWriteFunc write, void* user, uint32_t width, uint32_t height,
                  const unsigned char* rgb, int quality, char* message, size_t messageSize) {
    JpegEncoder* encoder = (JpegEncoder*)calloc(1, sizeof *encoder);
    copyMessage(message, messageSize, "");
    if (!encoder) {
        copyMessage(message, messageSize, "out of memory");
        return IMG_CODEC_CREATE_FAILED;
    }
    encoder->write = write;
    encoder->user = user;
    installErrorManager((j_common_ptr)&encoder->cinfo, &encoder->err);
    encoder->cinfo.client_data = encoder;
    /* encoder is not changed after this point, so its value is still defined when a jump returns
       here. */
    if (setjmp(encoder->err.jump)) {
        /* format_message may write up to JMSG_LENGTH_MAX characters, so it gets a full-size buffer
           before the text is cut to the caller's size. */
        char text[JMSG_LENGTH_MAX];
        (*encoder->err.pub.format_message)((j_common_ptr)&encoder->cinfo, text);
        copyMessage(message, messageSize, text);
        jpeg_destroy_compress(&encoder->cinfo);
        free(encoder);
        return IMG_CODEC_ERROR;
    }

    jpeg_create_compress(&encoder->cinfo);
    encoder->destination.init_destination = initDestination;
    encoder->destination.empty_output_buffer = emptyOutputBuffer;
    encoder->destination.term_destination = termDestination;
    encoder->cinfo.dest = &encoder->destination;

    encoder->cinfo.image_width = width;
    encoder->cinfo.image_height = height;
    encoder->cinfo.input_components = 3;
    encoder->cinfo.in_color_space = JCS_RGB;
    /* Derives its settings from in_color_space, which must be set first; the quality call then
       replaces the default tables. Its TRUE limits table entries to the baseline range. */
    jpeg_set_defaults(&encoder->cinfo);
    jpeg_set_quality(&encoder->cinfo, quality, TRUE);
    jpeg_start_compress(&encoder->cinfo, TRUE);
    /* jpeg_write_scanlines advances next_scanline. At width 640, row 2 starts at byte 2 * 640 * 3
       = 3840. */
    while (encoder->cinfo.next_scanline < encoder->cinfo.image_height) {
        JSAMPROW row = (JSAMPROW)(rgb + (size_t)encoder->cinfo.next_scanline * width * 3);
        jpeg_write_scanlines(&encoder->cinfo, &row, 1);
    }
    jpeg_finish_compress(&encoder->cinfo);
    jpeg_destroy_compress(&encoder->cinfo);
    free(encoder);
    return IMG_CODEC_OK;
}
