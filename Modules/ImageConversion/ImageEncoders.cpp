// PNG through libpng (zlib level 1), JPEG through libjpeg-turbo, EXR through
// tinyexr, and TGA by hand.  The PNG and JPEG libraries' fatal errors jump
// back here and fail the one encode, never the process.
#include "Modules/ImageConversion/ImageEncoders.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
#include <jpeglib.h>
#include <tinyexr.h>

#include "Modules/ImageConversion/ImageConversion.h"

// Reserving ahead keeps many small appends cheap. With size 90 and capacity 100, adding 20 bytes
// needs 110 but reserves 150; adding 200 needs 290 and reserves exactly that. The source must not
// lie inside the output, since the reserve may move its storage.
void AppendImageBytes(std::vector<uint8_t>& output, const void* bytes, size_t count)
{
    // An empty append returns before the pointer is touched, so it may be null here.
    if (count == 0)
        return;
    const size_t needed = output.size() + count;
    if (needed > output.capacity())
        output.reserve(std::max(needed, output.capacity() + output.capacity() / 2));
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    output.insert(output.end(), p, p + count);
}

// ---- PNG ----------------------------------------------------------------------

namespace
{
// libpng hands over finished bytes piece by piece; the io pointer is the vector that PngEncoderRun
// passed to png_set_write_fn.
void PngEncoderWrite(png_structp png, png_bytep bytes, size_t count)
{
    AppendImageBytes(*static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png)), bytes, count);
}
// Nothing is buffered on this side, so there is nothing to flush. The function still has to exist:
// given a null one, libpng falls back to a flush that treats the io pointer as a FILE.
void PngEncoderFlush(png_structp) {}
void PngEncoderIgnoreWarning(png_structp, png_const_charp) {}

// Kept apart from the caller's objects: a library error jumps back into it.
bool PngEncoderRun(png_structp png, png_infop info, const uint8_t* pixels, int width, int height, int rowBytes, int channels,
                   std::vector<uint8_t>* output)
{
    // Must come before the first libpng call that can fail, as the default error handler jumps to
    // this point. Bytes appended before the failure stay in the output.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_write_fn(png, output, &PngEncoderWrite, &PngEncoderFlush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Counts down so that the last stored row, the top of the picture, is written first: height 3
    // gives rows 2, 1, 0. The 64-bit product matters for large images: row 40000 at 65536 bytes a
    // row lies 2,621,440,000 bytes in, beyond a 32-bit int.
    for (int row = height - 1; row >= 0; --row)
        png_write_row(png, pixels + int64_t(row) * rowBytes);
    png_write_end(png, info);
    return true;
}
} // namespace

bool WritePngImage(const uint8_t* pixels, int width, int height, int rowBytes, int channels, std::vector<uint8_t>& output)
{
    if ((channels != 3 && channels != 4) || width <= 0 || height <= 0)
        return false;
    // The null error function selects libpng's own handler, which jumps to the buffer set in
    // PngEncoderRun.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &PngEncoderIgnoreWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const bool ok = PngEncoderRun(png, info, pixels, width, height, rowBytes, channels, &output);
    // Reached after success and failure alike, because PngEncoderRun turns a jump into an ordinary
    // return.
    png_destroy_write_struct(&png, &info);
    return ok;
}

// ---- JPEG ---------------------------------------------------------------------

namespace
{
const size_t kJpegWriteBuffer = 65535;

// The manager must stay the first member: libjpeg knows only its address, and JpegEncoderErrorExit
// casts that back to the whole struct to find the jump buffer.
struct JpegEncoderError
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// The same layout rule as for the error struct: the callbacks cast compress->dest back to this
// type. The output is borrowed; the buffer is allocated and freed by WriteJpegImage.
struct JpegEncoderDestination
{
    jpeg_destination_mgr manager;
    std::vector<uint8_t>* output;
    JOCTET* buffer;
};

// libjpeg requires that this handler does not return. The stock one ends the process, so this one
// jumps to the setjmp in JpegEncoderRun instead.
void JpegEncoderErrorExit(j_common_ptr common)
{
    (*common->err->output_message)(common);
    longjmp(reinterpret_cast<JpegEncoderError*>(common->err)->jump, 1);
}

// Called from jpeg_start_compress, before the first byte is produced.
void JpegDestinationInit(j_compress_ptr compress)
{
    JpegEncoderDestination* d = reinterpret_cast<JpegEncoderDestination*>(compress->dest);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = kJpegWriteBuffer;
}

// Called when the buffer is full. The whole buffer is taken, whatever free_in_buffer says, because
// libjpeg does not keep that field current at this point. TRUE means the space was emptied; FALSE
// would suspend the compressor.
boolean JpegDestinationEmpty(j_compress_ptr compress)
{
    JpegEncoderDestination* d = reinterpret_cast<JpegEncoderDestination*>(compress->dest);
    AppendImageBytes(*d->output, d->buffer, kJpegWriteBuffer);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = kJpegWriteBuffer;
    return TRUE;
}

// Called from jpeg_finish_compress for the partly filled last buffer: with 65000 bytes still free,
// 535 are appended.
void JpegDestinationTerminate(j_compress_ptr compress)
{
    JpegEncoderDestination* d = reinterpret_cast<JpegEncoderDestination*>(compress->dest);
    AppendImageBytes(*d->output, d->buffer, kJpegWriteBuffer - d->manager.free_in_buffer);
    d->manager.free_in_buffer = kJpegWriteBuffer;
}

bool JpegEncoderRun(jpeg_compress_struct* compress, JpegEncoderError* error, JpegEncoderDestination* destination, const uint8_t* pixels,
                    int width, int height, int rowBytes, int quality)
{
    // Set before jpeg_CreateCompress, which can itself raise an error, for instance on a library
    // version mismatch.
    if (setjmp(error->jump) != 0)
        return false;
    jpeg_CreateCompress(compress, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
    // Must follow jpeg_CreateCompress, which clears the struct apart from a few fields such as
    // err.
    compress->dest = &destination->manager;
    compress->image_width = JDIMENSION(width);
    compress->image_height = JDIMENSION(height);
    // jpeg_set_defaults reads the input colour space, so these fields have to be filled in first.
    compress->input_components = 3;
    compress->in_color_space = JCS_RGB;
    jpeg_set_defaults(compress);
    // libjpeg brings the quality into 1 to 100 itself. FALSE leaves quantiser values above 255
    // allowed, which very low qualities can produce.
    jpeg_set_quality(compress, quality, FALSE);
    jpeg_start_compress(compress, TRUE);
    for (int row = height - 1; row >= 0; --row)
    {
        // The library's row type is not const, though compression only reads the samples.
        JSAMPROW line = const_cast<JSAMPROW>(pixels + int64_t(row) * rowBytes);
        jpeg_write_scanlines(compress, &line, 1);
    }
    jpeg_finish_compress(compress);
    return true;
}
} // namespace

bool WriteJpegImage(const uint8_t* pixels, int width, int height, int rowBytes, int quality, std::vector<uint8_t>& output)
{
    if (width <= 0 || height <= 0)
        return false;
    jpeg_compress_struct compress;
    JpegEncoderError error;
    // Zeroed so that jpeg_destroy_compress finds a null memory manager, and does nothing with it,
    // if creation fails early.
    std::memset(&compress, 0, sizeof(compress));
    std::memset(&error, 0, sizeof(error));
    compress.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JpegEncoderErrorExit;
    JpegEncoderDestination destination;
    std::memset(&destination, 0, sizeof(destination));
    destination.output = &output;
    destination.buffer = static_cast<JOCTET*>(std::malloc(kJpegWriteBuffer));
    if (destination.buffer == nullptr)
        return false;
    destination.manager.init_destination = &JpegDestinationInit;
    destination.manager.empty_output_buffer = &JpegDestinationEmpty;
    destination.manager.term_destination = &JpegDestinationTerminate;
    // The output may already hold data, so success is judged by growth and not by a non-empty
    // vector.
    const size_t before = output.size();
    const bool ok = JpegEncoderRun(&compress, &error, &destination, pixels, width, height, rowBytes, quality);
    jpeg_destroy_compress(&compress);
    std::free(destination.buffer);
    return ok && output.size() > before;
}

// ---- EXR ----------------------------------------------------------------------

bool WriteExrImage(const float* pixels, int width, int height, int rowFloats, int channels, int flags, std::vector<uint8_t>& output)
{
    if ((channels != 3 && channels != 4) || width <= 0 || height <= 0)
        return false;
    const size_t count = size_t(width) * size_t(height);
    // tinyexr takes one separate plane per channel, so the interleaved pixels are split first.
    std::vector<float> planes[4];
    for (int c = 0; c < channels; ++c)
        planes[c].resize(count);
    // Top row first: the texture's last row.
    size_t at = 0;
    for (int row = height - 1; row >= 0; --row)
    {
        // The stride counts floats, not bytes.
        const float* src = pixels + int64_t(row) * rowFloats;
        for (int x = 0; x < width; ++x, ++at)
            for (int c = 0; c < channels; ++c)
                planes[c][at] = src[x * channels + c];
    }
    // Channels in the order A, B, G, R (or B, G, R).
    unsigned char* images[4];
    // Planes are handed over in reverse: with 4 channels, image 0 is plane 3 (alpha); with 3
    // channels it is plane 2 (blue).
    for (int c = 0; c < channels; ++c)
        images[c] = reinterpret_cast<unsigned char*>(planes[channels - 1 - c].data());
    EXRImage image;
    InitEXRImage(&image);
    image.images = images;
    image.width = width;
    image.height = height;
    image.num_channels = channels;
    // The header points at local arrays, so it must not go to FreeEXRHeader, which would free
    // them.
    EXRHeader header;
    InitEXRHeader(&header);
    EXRChannelInfo info[4];
    std::memset(info, 0, sizeof(info));
    static const char* const kNames[4] = {"A", "B", "G", "R"};
    int pixelTypes[4], requested[4];
    for (int c = 0; c < channels; ++c)
    {
        // Three channels skip "A": the index starts at 4 - 3 = 1, giving B, G, R. Names and planes
        // must keep the same order.
        std::snprintf(info[c].name, sizeof(info[c].name), "%s", kNames[4 - channels + c]);
        pixelTypes[c] = TINYEXR_PIXELTYPE_FLOAT;
        // The input is 32-bit float either way; this picks the stored type, which is half unless
        // the flag asks for full floats.
        requested[c] = (flags & kEXRFlagFloat32) != 0 ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
    }
    header.num_channels = channels;
    header.channels = info;
    header.pixel_types = pixelTypes;
    header.requested_pixel_types = requested;
    // If several compression flags are set, the first match wins: ZIP, then RLE, then PIZ.
    header.compression_type = (flags & kEXRFlagZIP) != 0   ? TINYEXR_COMPRESSIONTYPE_ZIP
                              : (flags & kEXRFlagRLE) != 0 ? TINYEXR_COMPRESSIONTYPE_RLE
                              : (flags & kEXRFlagPIZ) != 0 ? TINYEXR_COMPRESSIONTYPE_PIZ
                                                           : TINYEXR_COMPRESSIONTYPE_NONE;
    unsigned char* memory = nullptr;
    const char* error = nullptr;
    const size_t size = SaveEXRImageToMemory(&image, &header, &memory, &error);
    const size_t before = output.size();
    if (size > 0 && memory != nullptr)
        AppendImageBytes(output, memory, size);
    // tinyexr allocates the file with malloc and leaves it to the caller; its error text has its
    // own release function.
    std::free(memory);
    if (error != nullptr)
        FreeEXRErrorMessage(error);
    return output.size() > before;
}

// ---- TGA ----------------------------------------------------------------------

bool WriteTgaImage(const uint8_t* pixels, int width, int height, int rowBytes, int channels, std::vector<uint8_t>& output)
{
    // The header stores each size in 16 bits, so larger images are refused before anything is
    // appended.
    if ((channels != 3 && channels != 4) || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return false;
    uint8_t header[18] = {};
    // Type 2 is uncompressed true colour. Sizes are little-endian: width 300 (0x012C) is stored as
    // 0x2C, 0x01. Byte 17 stays 0, which marks the bottom-left origin and lets the rows below go
    // out in stored order.
    header[2] = 2;
    header[12] = uint8_t(width & 0xFF);
    header[13] = uint8_t(width >> 8);
    header[14] = uint8_t(height & 0xFF);
    header[15] = uint8_t(height >> 8);
    header[16] = uint8_t(channels * 8);
    AppendImageBytes(output, header, sizeof(header));
    // One tightly packed row, reused for each line, so padding within rowBytes never reaches the
    // file.
    std::vector<uint8_t> row(size_t(width) * size_t(channels));
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* src = pixels + int64_t(y) * rowBytes;
        for (int x = 0; x < width; ++x)
        {
            uint8_t* d = row.data() + size_t(x) * size_t(channels);
            const uint8_t* s = src + size_t(x) * size_t(channels);
            // TGA stores blue first, so red and blue change places.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (channels == 4)
                d[3] = s[3];
        }
        AppendImageBytes(output, row.data(), row.size());
    }
    return true;
}
