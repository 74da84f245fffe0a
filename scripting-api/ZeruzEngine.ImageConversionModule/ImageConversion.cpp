/*
 * Forwards PNG encoding and image loading to engine calls looked up by their full managed
 * signature, handing over raw object pointers and 32-bit integers for booleans.
 */
#include "scripting-api/ZeruzEngine.ImageConversionModule/ImageConversion.h"

namespace ZeruzEngine
{
namespace
{
typedef void* EncodeToPNGFn(void*);
typedef int32_t LoadImageFn(void*, void*, int32_t);
}  // namespace

Ref<rt::Array<uint8_t>> ImageConversion::EncodeToPNG(Ref<Texture2D> tex)
{
    void* bytes = ZERUZ_INTERNAL_CALL(EncodeToPNGFn, "ZeruzEngine.ImageConversion::EncodeToPNG(ZeruzEngine.Texture2D)")(tex.GetObject());
    // The untyped result is only relabelled as a byte array, so a null passes through unchanged.
    return reinterpret_cast<rt::Array<uint8_t>*>(bytes);
}

bool ImageConversion::LoadImage(Ref<Texture2D> tex, Ref<rt::Array<uint8_t>> data, bool markNonReadable)
{
    return ZERUZ_INTERNAL_CALL(LoadImageFn, "ZeruzEngine.ImageConversion::LoadImage(ZeruzEngine.Texture2D,System.Byte[],System.Boolean)")(
               tex.GetObject(), data.GetObject(), markNonReadable ? 1 : 0) != 0;
}

bool ImageConversion::LoadImage(Ref<Texture2D> tex, Ref<rt::Array<uint8_t>> data)
{
    // The short form keeps the texture readable.
    return LoadImage(tex, data, false);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::ImageConversion)
