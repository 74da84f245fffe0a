// PNG through libpng and JPEG through libjpeg-turbo's version-62 interface,
// both reading from memory.  Structures are created for the installed
// library (its version string, `sizeof` of its own structures), and both
// libraries' fatal errors jump back here, so a bad file fails one decode.
// Nothing with a destructor lives on the stack between a setjmp and the
// library calls that may jump to it.
#include "Modules/ImageConversion/ImageDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>
// jpeglib.h needs the standard types declared first.
#include <jpeglib.h>

// Copies at most what is left and returns that count, so a short result marks the end of the data.
// With 10 bytes left, a request for 16 returns 10 and the next one returns 0.
size_t ReadImageMemory(ImageMemoryReader* reader, void* destination, size_t count)
{
    const size_t n = std::min(count, reader->left);
    if (n != 0)
        std::memcpy(destination, reader->next, n);
    reader->next += n;
    reader->left -= n;
    return n;
}

// ---- PNG ----------------------------------------------------------------------

struct PngDecoderState
{
    // Kept on the heap so that its contents, the row table included, survive a jump out of libpng
    // and are freed by Release. A local vector's destructor would be skipped by such a jump.
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImageMemoryReader* reader = nullptr;
    ImageReadFunction read = nullptr;
    std::vector<png_bytep> rows;
};

namespace
{
void PngDecoderIgnoreWarning(png_structp, png_const_charp) {}

// libpng expects exactly the bytes it asked for. On a short read png_error does not return; it
// jumps to the setjmp made last, in ReadHeader or in Decode.
void PngDecoderRead(png_structp png, png_bytep destination, size_t count)
{
    PngDecoderState* state = static_cast<PngDecoderState*>(png_get_io_ptr(png));
    if (state->read(state->reader, destination, count) != count)
        png_error(png, "Read Error");
}
} // namespace

PngDecoder::~PngDecoder()
{
    Release();
}

// Can be called repeatedly, and copes with a half-built state where png or info is still null. The
// libpng structures go first because their pointers are stored in the state deleted after them.
void PngDecoder::Release()
{
    if (m_State == nullptr)
        return;
    if (m_State->png != nullptr)
        png_destroy_read_struct(&m_State->png, m_State->info != nullptr ? &m_State->info : nullptr, nullptr);
    delete m_State;
    m_State = nullptr;
}

void PngDecoder::ReadHeader()
{
    if (m_Reader == nullptr || m_Read == nullptr)
    {
        Fail();
        return;
    }
    m_State = new PngDecoderState;
    m_State->reader = m_Reader;
    m_State->read = m_Read;
    // With no error handler given, libpng's own one jumps through png_jmpbuf. Creation returns
    // null when the library does not accept the version string.
    m_State->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &PngDecoderIgnoreWarning);
    if (m_State->png != nullptr)
        m_State->info = png_create_info_struct(m_State->png);
    if (m_State->png == nullptr || m_State->info == nullptr)
    {
        Release();
        Fail();
        return;
    }
    // Must stand before the first call that can raise an error. After a jump, cleanup goes through
    // the member state, not through locals changed since.
    if (setjmp(png_jmpbuf(m_State->png)) != 0)
    {
        Release();
        Fail();
        return;
    }
    png_set_read_fn(m_State->png, m_State, &PngDecoderRead);
    // Checks the signature and reads the chunks ahead of the pixel data, which is enough for the
    // caller to size its texture before Decode.
    png_read_info(m_State->png, m_State->info);
    m_Width = png_get_image_width(m_State->png, m_State->info);
    m_Height = png_get_image_height(m_State->png, m_State->info);
}

// Works once per header: success and failure both release the state, so a later call returns at
// the first test.
void PngDecoder::Decode(uint8_t* pixels, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Failed || m_State == nullptr)
        return;
    // Four-byte formats alone are accepted, since the transforms below bring each kind of file to
    // four bytes a pixel.
    if (format != kTexFormatBGRA32 && format != kTexFormatARGB32 && format != kTexFormatRGBA32)
    {
        Release();
        Fail();
        return;
    }
    png_structp png = m_State->png;
    png_infop info = m_State->info;
    const uint32_t height = m_Height;
    m_State->rows.resize(height);
    // With a height of 4 and flip set, file row 0 goes to destination row 3. The 64-bit product
    // keeps the offset of a large image from overflowing.
    for (uint32_t i = 0; i < height; ++i)
        m_State->rows[i] = pixels + int64_t(flip ? height - 1 - i : i) * rowBytes;
    // A new jump point is needed because the frame that set ReadHeader's has returned, and jumping
    // into it would be undefined.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        Release();
        Fail();
        return;
    }
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    const bool fileAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (format == kTexFormatBGRA32)
    {
        png_set_bgr(png);
        if (!fileAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else if (format == kTexFormatARGB32)
    {
        // A file without alpha gets its opaque byte in front: 10 20 30 becomes FF 10 20 30. The
        // swap below acts on rows with real alpha, turning 10 20 30 80 into 80 10 20 30.
        if (!fileAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
    }
    else if (!fileAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Sixteen-bit samples keep their high byte, so 0x1234 becomes 0x12.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    // Without strict checking, a chunk with a wrong checksum is used silently. This covers chunks
    // read from here on; those before the pixels were already read under libpng's default
    // handling.
    if (!m_StrictCRC)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    // Unpacking alone would leave a 1-bit white as the value 1; expanding scales it to 255.
    if ((colorType == PNG_COLOR_TYPE_GRAY) && bitDepth <= 7)
        png_set_expand(png);
    // Transparency stored in a separate chunk becomes a real alpha channel. The filler set above
    // then has no effect, because it applies to rows without alpha.
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    // Files that state a gamma are adjusted for a display gamma of 2.0. A file gamma of 0.45455
    // gives an exponent of 1 / (0.45455 * 2.0) = 1.1, which darkens the midtones slightly; files
    // without the chunk keep their values.
    if (png_get_gAMA(png, info, &fileGamma) != 0)
        png_set_gamma(png, 2.0, fileGamma);
    png_set_interlace_handling(png);
    // Fixes the transforms chosen so far and recomputes the row size, so it must follow all of
    // them and come before the size check.
    png_read_update_info(png, info);
    // The rows must hold what the transforms produce.
    if (png_get_rowbytes(png, info) > size_t(rowBytes))
        png_error(png, "row larger than the destination");
    png_read_image(png, m_State->rows.data());
    // Reads on to the end chunk, so an error after the last pixel row still fails the decode.
    png_read_end(png, nullptr);
    Release();
}

// ---- JPEG ---------------------------------------------------------------------

namespace
{
const size_t kJpegReadChunk = 65536;

// The manager must stay the first member: libjpeg hands back a pointer to it, and
// JpegDecoderErrorExit casts that to the whole structure.
struct JpegDecoderError
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// As with the error structure, the manager comes first so that the library's `src` pointer can be
// cast back to this type.
struct JpegDecoderSource
{
    jpeg_source_mgr manager;
    ImageMemoryReader* reader;
    ImageReadFunction read;
    JOCTET* buffer;
};
} // namespace

struct JpegDecoderState
{
    jpeg_decompress_struct decompress;
    JpegDecoderError error;
    // Set once jpeg_CreateDecompress has returned, so Release does not destroy a decompressor
    // whose creation failed.
    bool created = false;
    // The decode's arguments, kept here rather than in locals that a jump
    // back could leave stale.
    uint8_t* pixels = nullptr;
    int rowBytes = 0;
    bool flip = false;
    int components = 0;
};

namespace
{
// libjpeg requires that this handler does not return. It jumps to whichever setjmp filled the
// buffer last, in ReadHeader or in JpegDecodeRows.
void JpegDecoderErrorExit(j_common_ptr common)
{
    JpegDecoderError* error = reinterpret_cast<JpegDecoderError*>(common->err);
    (*common->err->output_message)(common);
    longjmp(error->jump, 1);
}

void JpegSourceInit(j_decompress_ptr) {}
void JpegSourceTerminate(j_decompress_ptr) {}

boolean JpegSourceFill(j_decompress_ptr decompress)
{
    JpegDecoderSource* source = reinterpret_cast<JpegDecoderSource*>(decompress->src);
    size_t n = source->read(source->reader, source->buffer, kJpegReadChunk);
    // A read of 100 bytes puts the marker at 100 and 101 and reports 102. If the data ends exactly
    // on a chunk boundary, the next call reads 0 bytes and supplies the marker alone.
    if (n < kJpegReadChunk)
    {
        // A short file ends as if its end-of-image marker were there.
        source->buffer[n] = 0xFF;
        source->buffer[n + 1] = JPEG_EOI;
        n += 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = n;
    return TRUE;
}

void JpegSourceSkip(j_decompress_ptr decompress, long count)
{
    if (count <= 0)
        return;
    JpegDecoderSource* source = reinterpret_cast<JpegDecoderSource*>(decompress->src);
    size_t left = size_t(count);
    // Skipping 70000 bytes with 1000 buffered leaves 69000, then 3464 after one full chunk, and
    // the rest comes from the next. Past the end each refill still brings two bytes, so the loop
    // keeps advancing.
    while (left > source->manager.bytes_in_buffer)
    {
        left -= source->manager.bytes_in_buffer;
        JpegSourceFill(decompress);
    }
    source->manager.next_input_byte += left;
    source->manager.bytes_in_buffer -= left;
}
} // namespace

namespace
{
// Everything it reads after the jump point lives in the state.
bool JpegDecodeRows(JpegDecoderState* state, uint32_t width, uint32_t height)
{
    if (setjmp(state->error.jump) != 0)
        return false;
    jpeg_decompress_struct* decompress = &state->decompress;
    // The rows were sized from the header, so a different output size or too short a stride is
    // refused before any pixel is written. An RGB image 100 pixels wide needs 300 bytes.
    if (!jpeg_start_decompress(decompress) || decompress->output_width != width || decompress->output_height != height ||
        int64_t(decompress->output_width) * state->components > state->rowBytes)
        return false;
    while (decompress->output_scanline < decompress->output_height)
    {
        const uint32_t i = decompress->output_scanline;
        JSAMPROW row = state->pixels + int64_t(state->flip ? decompress->output_height - 1 - i : i) * state->rowBytes;
        if (jpeg_read_scanlines(decompress, &row, 1) != 1)
            break;
    }
    // After an early break, lines are still missing and libjpeg raises an error here, which jumps
    // back and makes the function return false.
    jpeg_finish_decompress(decompress);
    return true;
}
} // namespace

JpegDecoder::~JpegDecoder()
{
    Release();
}

void JpegDecoder::Release()
{
    if (m_State == nullptr)
        return;
    if (m_State->created)
        jpeg_destroy_decompress(&m_State->decompress);
    delete m_State;
    m_State = nullptr;
}

void JpegDecoder::ReadHeader()
{
    if (m_Reader == nullptr || m_Read == nullptr)
    {
        Fail();
        return;
    }
    m_State = new JpegDecoderState;
    // Both structures are cleared before the error manager is attached; clearing afterwards would
    // wipe the pointer that jpeg_CreateDecompress relies on.
    std::memset(&m_State->decompress, 0, sizeof(m_State->decompress));
    std::memset(&m_State->error, 0, sizeof(m_State->error));
    m_State->decompress.err = jpeg_std_error(&m_State->error.manager);
    // Must follow jpeg_std_error, which installs a default handler that ends the process.
    m_State->error.manager.error_exit = &JpegDecoderErrorExit;
    // Set ahead of the creation call because that call itself reports a wrong library version or
    // structure size as a fatal error.
    if (setjmp(m_State->error.jump) != 0)
    {
        Release();
        Fail();
        return;
    }
    jpeg_CreateDecompress(&m_State->decompress, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    m_State->created = true;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&m_State->decompress);
    // Memory from the permanent pool lasts until jpeg_destroy_decompress, so the source and its
    // buffer need no freeing of their own.
    JpegDecoderSource* source =
        static_cast<JpegDecoderSource*>((*m_State->decompress.mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(JpegDecoderSource)));
    // Two bytes more than a chunk, for the end marker of a short read.
    source->buffer = static_cast<JOCTET*>((*m_State->decompress.mem->alloc_small)(common, JPOOL_PERMANENT, kJpegReadChunk + 2));
    source->reader = m_Reader;
    source->read = m_Read;
    source->manager.init_source = &JpegSourceInit;
    source->manager.fill_input_buffer = &JpegSourceFill;
    source->manager.skip_input_data = &JpegSourceSkip;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &JpegSourceTerminate;
    // An empty buffer makes the library call JpegSourceFill for its first byte.
    source->manager.next_input_byte = nullptr;
    source->manager.bytes_in_buffer = 0;
    m_State->decompress.src = &source->manager;
    const int result = jpeg_read_header(&m_State->decompress, TRUE);
    if (result != JPEG_HEADER_OK || m_State->decompress.image_height == 0)
    {
        Release();
        Fail();
        return;
    }
    m_Width = m_State->decompress.image_width;
    m_Height = m_State->decompress.image_height;
}

void JpegDecoder::Decode(uint8_t* pixels, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Failed || m_State == nullptr)
        return;
    // The extended colour spaces let libjpeg-turbo write the texture's byte order directly, with
    // alpha set to 0xFF where there is one. `components` is the matching number of bytes a pixel.
    J_COLOR_SPACE space;
    int components;
    switch (format)
    {
        case kTexFormatRGB24: space = JCS_EXT_RGB; components = 3; break;
        case kTexFormatRGBA32: space = JCS_EXT_RGBA; components = 4; break;
        case kTexFormatARGB32: space = JCS_EXT_ARGB; components = 4; break;
        case kTexFormatBGR24: space = JCS_EXT_BGR; components = 3; break;
        case kTexFormatBGRA32: space = JCS_EXT_BGRA; components = 4; break;
        default:
            Release();
            Fail();
            return;
    }
    m_State->pixels = pixels;
    m_State->rowBytes = rowBytes;
    m_State->flip = flip;
    m_State->components = components;
    // Must come after jpeg_read_header, which sets a default colour space, and before
    // jpeg_start_decompress, which acts on it.
    m_State->decompress.out_color_space = space;
    if (!JpegDecodeRows(m_State, m_Width, m_Height))
        Fail();
    // Runs after success and failure alike, so one header serves one decode.
    Release();
}
