// Loading PNG and JPEG bytes into a 2D texture (or the placeholder when
// they do not decode) and encoding a texture's first level.
#include "Modules/ImageConversion/ImageConversion.h"

#include <cstring>

#include "Modules/ImageConversion/ImageDecoder.h"
#include "Modules/ImageConversion/ImageEncoders.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Rows from the bottom up; W white, R red.
const char* const kPlaceholderRows[8] = {
    "WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW",
};

// Turns the letter rows into 24-bit pixels once, at construction: 8 rows of 8 pixels at 3 bytes
// each fill the 192 bytes.
struct PlaceholderPixels
{
    uint8_t bytes[192];
    PlaceholderPixels()
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Rows are packed with no padding, so row 1, column 3 starts at (1 * 8 + 3) * 3 =
                // 33. That pixel is an 'R' and becomes FF 00 00; a 'W' becomes FF FF FF.
                uint8_t* p = bytes + (y * 8 + x) * 3;
                const bool red = kPlaceholderRows[y][x] == 'R';
                p[0] = 0xFF;
                p[1] = red ? 0x00 : 0xFF;
                p[2] = red ? 0x00 : 0xFF;
            }
    }
};

bool IsDXTTextureFormat(int format)
{
    return format == kTexFormatDXT1 || format == 11 || format == kTexFormatDXT5;
}

// The texture re-made for the image when its size or format differ; the
// destination is then its own first level, or with compress a temporary
// RGBA32 buffer with room for the mips.
bool PrepareImageDestination(Texture2D& texture, TextureFormat format, int width, int height, bool compress, std::vector<uint8_t>& temporary,
                             ImageReference& destination)
{
    // Read before InitTexture can re-make the texture, so that one which had mips, or was set up
    // to have them, gets them again at the new size.
    const bool mipmaps = (texture.GetInitFlags() & kTexInitMipChain) != 0 || texture.HasMipMap();
    const SharedTextureData* data = texture.GetTextureData();
    const bool sameSize = data != nullptr && data->GetWidth() == width && data->GetHeight() == height;
    // Missing data makes sameSize false, and the short circuit then keeps the null pointer from
    // being read for its format.
    if (!sameSize || data->GetFormat() != format)
    {
        if (!texture.InitTexture(width, height, format, (mipmaps ? kTexInitMipChain : 0u) | kTexInitDontFill, 1))
            return false;
    }
    // Without compression the decoder writes straight into the texture's own first level, so no
    // copy follows.
    if (!compress)
        return texture.GetWritableImageReference(destination, 0, 0);
    const int64_t size = mipmaps ? CalculateImageSizeWithFullMipChain(width, height, kTexFormatRGBA32) : ComputeTextureSize(width, height, kTexFormatRGBA32);
    // Refuses an empty or failed size as well as one past the 32-bit signed range, before anything
    // is allocated.
    if (size <= 0 || size > int64_t(INT32_MAX))
        return false;
    temporary.resize(size_t(size));
    // The reference points into the vector's storage, so `temporary` must not be resized or freed
    // while the destination is in use. Rows are packed: a width of 100 gives 400 bytes a row.
    destination = ImageReference(width, height, width * 4, kTexFormatRGBA32, temporary.data());
    return true;
}

template<class Decoder>
bool TryImageDecoder(Texture2D& texture, const uint8_t* bytes, size_t length, TextureFormat format, bool compress, std::vector<uint8_t>& temporary)
{
    // Declared before the decoder, so it is destroyed after it; the decoder keeps a pointer to it
    // and reads through it during both the header and the pixels.
    ImageMemoryReader reader{bytes, length};
    Decoder decoder;
    decoder.Init(bytes != nullptr ? &reader : nullptr, &ReadImageMemory);
    // A bad header stops here with the texture's size and format untouched. Later failures may
    // come after the texture was re-made, which is why the caller puts the placeholder in on every
    // failure.
    if (decoder.Failed())
        return false;
    ImageReference destination;
    if (!PrepareImageDestination(texture, compress ? kTexFormatDXT5 : format, int(decoder.GetWidth()), int(decoder.GetHeight()), compress,
                                 temporary, destination))
        return false;
    // The flip puts the file's top row last, since texture rows run from the bottom up. The format
    // comes from the destination, not from the `format` argument, because with compress the buffer
    // is RGBA32.
    decoder.Decode(destination.GetImageData(), destination.GetRowBytes(), true, destination.GetFormat());
    if (decoder.Failed())
    {
        temporary.clear();
        return false;
    }
    return true;
}

// False when the texture could not be made at all; *decoded tells whether
// the bytes were an image or the placeholder stands in for them.
bool DecodeImageIntoTexture(Texture2D& texture, const uint8_t* bytes, size_t length, bool compressRequest, bool markNonReadable, bool* decodedOut)
{
    std::vector<uint8_t> temporary;
    const bool compress = compressRequest && GetGraphicsCaps().IsFormatSupported(101, kUsageSample);
    texture.UnshareTextureData();
    bool decoded = false;
    if (bytes != nullptr && length != 0)
    {
        // One byte merely picks the decoder; the library checks the rest of the signature. A
        // failed decode is not tried again with the other decoder, and null, empty or otherwise
        // marked input goes straight to the placeholder.
        if (bytes[0] == 0xFF)
            decoded = TryImageDecoder<JpegDecoder>(texture, bytes, length, kTexFormatRGB24, compress, temporary);
        else if (bytes[0] == 0x89)
            decoded = TryImageDecoder<PngDecoder>(texture, bytes, length, kTexFormatARGB32, compress, temporary);
    }
    if (!decoded)
    {
        // This replaces whatever size and format a failed attempt left behind, and asks for no mip
        // chain.
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0u, 1))
            return false;
        texture.UnshareTextureData();
        SharedTextureData* data = texture.GetTextureData();
        if (data == nullptr || data->GetData() == nullptr)
            return false;
        // The byte count fits the 8 x 8 RGB24 level just made: 8 rows of 24 bytes.
        std::memcpy(data->GetData(), GetImageConversionPlaceholder(), 192);
    }
    *decodedOut = decoded;
    if (IsDXTTextureFormat(texture.GetStoredTextureFormat()))
        return false;
    if (markNonReadable)
        texture.SetIsReadable(false);
    return true;
}
} // namespace

const uint8_t* GetImageConversionPlaceholder()
{
    // Built on the first call and kept until the program ends, so callers may hold the pointer and
    // must not free it.
    static const PlaceholderPixels s_Pixels;
    return s_Pixels.bytes;
}

// Unknown values get a text as well, so the result is never null and can go directly into a
// message.
const char* GetTextureEncodeFormatName(int format)
{
    switch (format)
    {
        case kTextureEncodePNG: return "PNG";
        case kTextureEncodeJPG: return "JPG";
        case kTextureEncodeEXR: return "EXR";
        case kTextureEncodeTGA: return "TGA";
        default: return "<Unknown 'TextureEncodeFormat' value>";
    }
}

bool LoadImage(Texture2D& texture, const uint8_t* bytes, size_t length, bool compressRequest, bool markNonReadable)
{
    // Two results are kept apart: a false return means there is nothing to upload, while this flag
    // tells a real image from a placeholder that still gets uploaded.
    bool decoded = false;
    if (!DecodeImageIntoTexture(texture, bytes, length, compressRequest, markNonReadable, &decoded))
        return false;
    // The upload with the mips rebuilt; a non-readable texture drops its
    // pixels after it.  The placeholder is uploaded too, so something shows,
    // but bytes that were no image are a failed load for the caller.
    texture.Apply(true, markNonReadable);
    return decoded;
}

namespace
{
bool IsFloatingPointEncodeFormat(int format)
{
    // The accepted values are 6, 15 to 20, 22 and 23; 21 lies in the gap and is refused. EncodeTo
    // uses this to decide which textures may become EXR.
    return format == 6 || (format >= 15 && format <= 20) || format == 22 || format == 23;
}

// The 8-bit path of PNG and TGA: RGBA32 with alpha, else RGB24.
template<class Writer>
bool EncodeEightBit(const ImageReference& image, std::vector<uint8_t>& output, Writer write)
{
    const int channels = HasAlphaTextureFormat(image.GetFormat()) ? 4 : 3;
    const TextureFormat chosen = channels == 4 ? kTexFormatRGBA32 : kTexFormatRGB24;
    Image converted;
    // Points at the caller's image or at `converted`, which is declared outside the branch so that
    // its pixels live until the writer returns.
    const ImageReference* source = &image;
    // An ARGB32 image has alpha, so it is blitted to RGBA32 to get the byte order the writer is
    // given; an RGB24 image passes through without a copy.
    if (image.GetFormat() != chosen)
    {
        converted.ReformatImage(image.GetWidth(), image.GetHeight(), chosen);
        converted.BlitImage(image);
        source = &converted;
    }
    if (output.capacity() < 4096)
        output.reserve(4096);
    // The output may already hold bytes, so success is measured as growth. With 100 bytes there
    // beforehand, a writer that reports true but adds nothing still counts as a failure.
    const size_t before = output.size();
    return write(source->GetImageData(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), channels, output) &&
           output.size() > before;
}
} // namespace

bool EncodeTo(Texture2D& texture, std::vector<uint8_t>& output, int format, int argument)
{
    const TextureFormat textureFormat = TextureFormat(texture.GetStoredTextureFormat());
    // Checked before the pixels are fetched, since the conversions below start from uncompressed
    // pixels.
    if (IsCompressedTextureFormat(textureFormat))
    {
        DebugStringToFile("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.", 0, __FILE__,
                          __LINE__, kError, texture.GetInstanceID());
        return false;
    }
    ImageReference image;
    const SharedTextureData* data = texture.GetTextureData();
    if (data == nullptr || !data->GetImageReference(image, 0, 0))
    {
        DebugStringToFile("Unable to retrieve image reference", 0, __FILE__, __LINE__, kError, texture.GetInstanceID());
        return false;
    }
    bool ok = false;
    switch (format)
    {
        case kTextureEncodePNG: ok = EncodeEightBit(image, output, &WritePngImage); break;
        case kTextureEncodeTGA: ok = EncodeEightBit(image, output, &WriteTgaImage); break;
        case kTextureEncodeJPG:
        {
            Image converted;
            const ImageReference* source = &image;
            // The JPEG writer takes three channels, so alpha is dropped here along with any other
            // layout.
            if (image.GetFormat() != kTexFormatRGB24)
            {
                converted.ReformatImage(image.GetWidth(), image.GetHeight(), kTexFormatRGB24);
                converted.BlitImage(image);
                source = &converted;
            }
            ok = WriteJpegImage(source->GetImageData(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), argument, output);
            break;
        }
        case kTextureEncodeEXR:
        {
            // Returns directly, so this specific message is logged without the general one at the
            // end.
            if (!IsFloatingPointEncodeFormat(textureFormat))
            {
                DebugStringToFile("Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.", 0, __FILE__,
                                  __LINE__, kError, texture.GetInstanceID());
                return false;
            }
            Image converted;
            const ImageReference* source = &image;
            // Other accepted formats are converted to 32-bit floats, because the writer is handed
            // the pixels as a float array. Alpha decides between four channels and three.
            if (image.GetFormat() != kTexFormatRGBAFloat && image.GetFormat() != kTexFormatRGBFloat)
            {
                converted.ReformatImage(image.GetWidth(), image.GetHeight(),
                                        HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBAFloat : kTexFormatRGBFloat);
                converted.BlitImage(image);
                source = &converted;
            }
            const int channels = source->GetFormat() == kTexFormatRGBAFloat ? 4 : 3;
            // The row stride is passed in floats rather than bytes: 8 RGBA pixels take 128 bytes,
            // which is 32 floats. Here `argument` carries the EXR flags, where the JPEG case uses
            // it as quality.
            ok = WriteExrImage(reinterpret_cast<const float*>(source->GetImageData()), source->GetWidth(), source->GetHeight(),
                               source->GetRowBytes() / 4, channels, argument, output);
            break;
        }
        default: break;
    }
    // An unknown format value also ends here, because the switch leaves `ok` false for it.
    if (!ok)
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Failed to encode to %s", GetTextureEncodeFormatName(format));
    return ok;
}
