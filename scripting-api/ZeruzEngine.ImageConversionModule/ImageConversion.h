// Image files to and from 2D textures: PNG encoding of a readable texture's
// pixels and loading PNG or JPEG bytes into a texture, which takes the
// image's size and format.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

#define ZERUZ_IMAGECONVERSION_MODULE "ZeruzEngine.ImageConversionModule.dll"

namespace ZeruzEngine
{
struct ImageConversion : System::Object
{
    // The PNG file of the texture's pixels; null for a null texture or when
    // encoding fails.  A texture that is not readable raises ArgumentException.
    static Ref<rt::Array<uint8_t>> EncodeToPNG(Ref<Texture2D> tex);
    // True when the texture now holds the image (or the placeholder of
    // unreadable data); a null texture raises ArgumentNullException.
    static bool LoadImage(Ref<Texture2D> tex, Ref<rt::Array<uint8_t>> data, bool markNonReadable);
    static bool LoadImage(Ref<Texture2D> tex, Ref<rt::Array<uint8_t>> data);
    ZERUZ_CLASS(ImageConversion, System::Object, ZERUZ_IMAGECONVERSION_MODULE, "ZeruzEngine", "ImageConversion")
    {
        b.Method<&ImageConversion::EncodeToPNG>("EncodeToPNG", rt::kMethodPublic)
            .Method<static_cast<bool (*)(Ref<Texture2D>, Ref<rt::Array<uint8_t>>, bool)>(&ImageConversion::LoadImage)>("LoadImage",
                                                                                                                      rt::kMethodPublic)
            .Method<static_cast<bool (*)(Ref<Texture2D>, Ref<rt::Array<uint8_t>>)>(&ImageConversion::LoadImage)>("LoadImage",
                                                                                                                rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngine
