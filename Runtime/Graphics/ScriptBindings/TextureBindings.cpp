// The texture calls scripts make by name: sizes, readability, sampler
// settings and texel size of any texture, and the 2D texture's format and
// the built-in white texture; reading and writing a 2D texture's pixels.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// Filled through a pointer from managed code, so the order and size of the two floats must match
// the managed value.
struct TexelSizeValue
{
    float x, y;
};

// Returns 0 when self gives no texture; the other integer getters here use the same fallback.
int32_t Texture_GetDataWidth(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Texture* t = BindingSelf<Texture>(self, exception);
        return t != nullptr ? t->GetDataWidth() : 0;
    });
}

int32_t Texture_GetDataHeight(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Texture* t = BindingSelf<Texture>(self, exception);
        return t != nullptr ? t->GetDataHeight() : 0;
    });
}

int32_t Texture_get_isReadable(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Texture* t = BindingSelf<Texture>(self, exception);
        return t != nullptr ? BindingBoolResult(t->IsReadable()) : 0;
    });
}

// Reports the U axis alone. If the axes differ, the modes of the others do not show in this value.
int32_t Texture_get_wrapMode(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Texture* t = BindingSelf<Texture>(self, exception);
        return t != nullptr ? t->GetSettings().m_WrapU : 0;
    });
}

void Texture_set_wrapMode(ScriptingObjectPtr self, int32_t mode)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Texture* t = BindingSelf<Texture>(self, exception))
            t->SetWrapMode(mode);
    });
}

void Texture_set_filterMode(ScriptingObjectPtr self, int32_t mode)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Texture* t = BindingSelf<Texture>(self, exception))
            t->SetFilterMode(mode);
    });
}

int32_t Texture_get_anisoLevel(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Texture* t = BindingSelf<Texture>(self, exception);
        return t != nullptr ? t->GetSettings().m_Aniso : 0;
    });
}

void Texture_set_anisoLevel(ScriptingObjectPtr self, int32_t level)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Texture* t = BindingSelf<Texture>(self, exception))
            t->SetAnisoLevel(level);
    });
}

// Both components are written in place by GetTexelSize; without a texture or an out pointer
// nothing is written.
void Texture_get_texelSize_Injected(ScriptingObjectPtr self, TexelSizeValue* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Texture* t = BindingSelf<Texture>(self, exception);
        if (t != nullptr && out != nullptr)
            t->GetTexelSize(out->x, out->y);
    });
}

int32_t Texture2D_get_format(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Texture2D* t = BindingSelf<Texture2D>(self, exception);
        return t != nullptr ? int32_t(t->GetTextureFormat()) : 0;
    });
}

// Same answer as the Texture version, but self is resolved as a Texture2D.
int32_t Texture2D_get_isReadable(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Texture2D* t = BindingSelf<Texture2D>(self, exception);
        return t != nullptr ? BindingBoolResult(t->IsReadable()) : 0;
    });
}

// A rectangle in floats as managed code passes it; ReadPixelsImpl converts the fields to integers.
// The field order is part of the contract with the managed side.
struct ManagedRect
{
    float x, y, width, height;
};

// Used as a format string with the texture's name as its one argument, so an edit must keep
// exactly one %s.
const char* const kTextureNotReadableForScripts =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture "
    "Import Settings.";

// A null colour pointer writes zero in all four channels. Image index and coordinates go to
// SetPixel unchecked.
void Texture2D_SetPixelImpl_Injected(ScriptingObjectPtr self, int32_t image, int32_t x, int32_t y, const ColorRGBAf* color)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Texture2D* t = BindingSelf<Texture2D>(self, exception))
            t->SetPixel(image, x, y, color != nullptr ? *color : ColorRGBAf(0, 0, 0, 0));
    });
}

// Writes a block of float colours. A null array is treated as an empty one, and SetPixels is still
// called with a count of 0, leaving the judgement of block, level and readability to it.
void Texture2D_SetPixelsImpl(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, ScriptingArrayPtr colors, int32_t mip,
                             int32_t image)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Texture2D* t = BindingSelf<Texture2D>(self, exception);
        if (t == nullptr)
            return;
        // A copy of the colours, 16 bytes each.
        const uintptr_t length = colors != nullptr ? ScriptingArrayLength(colors) : 0;
        std::vector<ColorRGBAf> copy(length);
        // An empty array has no element 0 to point at, so the copy is skipped for it.
        if (length != 0)
            std::memcpy(static_cast<void*>(copy.data()), ScriptingArrayElementPtr(colors, 0, sizeof(ColorRGBAf)), length * sizeof(ColorRGBAf));
        // The count parameter is an int. Without the cap, a length of 3,000,000,000 would
        // typically turn negative in the conversion.
        t->SetPixels(x, y, width, height, int(std::min<uintptr_t>(length, INT_MAX)), copy.data(), mip, image);
    });
}

// Replaces the pixels of one level from byte colours. Unlike SetPixelsImpl it makes no copy:
// SetPixels32 reads straight from the managed array. An unreadable texture raises an exception,
// while a bad level is just logged; both leave before any pixel is written.
void Texture2D_SetAllPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mip)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Texture2D* t = BindingSelf<Texture2D>(self, exception);
        if (t == nullptr)
            return;
        // Tested before the level, so an unreadable texture with a bad level raises the exception
        // and logs nothing.
        if (!t->IsReadable())
        {
            *exception = CreateZeruzException(kTextureNotReadableForScripts, t->GetName());
            return;
        }
        // Valid levels run from 0 to the count minus one: with 3 levels, 2 is accepted and 3 is
        // refused.
        if (mip < 0 || mip >= t->GetScriptMipCount())
        {
            DebugStringToFileFormat(__FILE__, __LINE__, kError, "SetPixels32 failed: invalid miplevel, must be between 0 and %d",
                                    t->GetScriptMipCount());
            return;
        }
        const uintptr_t length = colors != nullptr ? ScriptingArrayLength(colors) : 0;
        // Null stands for an empty or missing array, and then goes with a count of 0.
        const ColorRGBA32* data = length != 0 ? static_cast<const ColorRGBA32*>(ScriptingArrayElementPtr(colors, 0, sizeof(ColorRGBA32))) : nullptr;
        t->SetPixels32(mip, data, int(std::min<uintptr_t>(length, INT_MAX)));
    });
}

// The colour comes back through out, which is left untouched when self gives no texture.
void Texture2D_GetPixelBilinearImpl_Injected(ScriptingObjectPtr self, int32_t image, float u, float v, ColorRGBAf* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Texture2D* t = BindingSelf<Texture2D>(self, exception);
        if (t != nullptr && out != nullptr)
            *out = t->GetPixelBilinear(image, u, v);
    });
}

// Allocates the managed array first and lets the engine write the colours directly into it, so
// there is no intermediate buffer. Null is returned for an unresolved self, an unreadable texture,
// a block too large to count in an int, or a failed allocation; a block of zero area gives an
// empty array.
ScriptingArrayPtr Texture2D_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        Texture2D* t = BindingSelf<Texture2D>(self, exception);
        if (t == nullptr)
            return nullptr;
        if (!t->IsReadable())
        {
            *exception = CreateZeruzException(kTextureNotReadableForScripts, t->GetName());
            return nullptr;
        }
        // Multiplied in 64 bits, since 65536 by 65536 is 4294967296, which would not fit an int
        // and could pass the limit test below.
        const int64_t count = int64_t(width) * int64_t(height);
        if (count > INT_MAX || count < INT_MIN)
            return nullptr;
        // A negative count is clamped for the allocation: -2 by 3 gives -6 and so an array of
        // length 0, whereas the unclamped value would become a huge unsigned length.
        ScriptingArrayPtr array = ScriptingArrayNew(GetCoreScriptingClasses().Color, sizeof(ColorRGBAf), uintptr_t(count < 0 ? 0 : count));
        // A negative block still reaches the engine's rectangle check, which
        // logs it and writes nothing.
        if (array == nullptr || count == 0)
            return array;
        t->GetPixels(x, y, width, height, mip, static_cast<ColorRGBAf*>(ScriptingArrayElementPtr(array, 0, sizeof(ColorRGBAf))), 0);
        return array;
    });
}

// Copies a screen-style rectangle into the texture at destX, destY. The two options are merged
// into one flags word: recalculating mips on a device that reads the top row first gives 0x101.
void Texture2D_ReadPixelsImpl_Injected(ScriptingObjectPtr self, const ManagedRect* source, int32_t destX, int32_t destY, int32_t recalculateMipMaps)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Texture2D* t = BindingSelf<Texture2D>(self, exception);
        // The texture is tested first, so source is examined just when there is one. Past this
        // line source can be dereferenced.
        if (t == nullptr || !BindingRequiredReference(source, "source", exception))
            return;
        // A device reading the top row first has the rows turned over.
        const uint32_t flags = (recalculateMipMaps != 0 ? 0x100u : 0u) | (GetGraphicsCaps().readbackRowsTopFirst ? 1u : 0u);
        // The casts drop the fraction towards zero: an x of 10.9 becomes 10 and a width of 99.5
        // becomes 99.
        t->ReadPixels(0, int(source->x), int(source->y), int(source->width), int(source->height), destX, destY, flags);
    });
}

// Returns a byte-for-byte copy of the stored pixels, so later edits of the array do not reach the
// texture. A texture without storage gives an empty array, not null; null means an unresolved
// self, no byte class to build the array from, or a failed allocation.
ScriptingArrayPtr Texture2D_GetRawTextureData(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        Texture2D* t = BindingSelf<Texture2D>(self, exception);
        if (t == nullptr)
            return nullptr;
        const SharedTextureData* data = t->GetTextureData();
        // Both the data object and its buffer must exist, because SharedTextureData can be built
        // without allocating pixels. The size and copy below rely on this test before they touch
        // data.
        const bool stored = data != nullptr && data->GetData() != nullptr;
        // Logs and carries on, so the script still receives an empty array. A readable texture
        // without storage gets the same array with no message.
        if (!stored && !t->IsReadable())
            DebugStringToFile("Texture needs to be marked as Read/Write to be able to GetRawTextureData in player", 0, __FILE__, __LINE__, kError,
                              t->GetInstanceID());
        // The storage holds one pixel of the format past the images.
        const int64_t size = stored ? data->GetDataSize() + (IsCompressedTextureFormat(data->GetFormat()) ? 0 : GetBytesFromTextureFormat(data->GetFormat()))
                                    : 0;
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr || manager->GetCommonClasses().byteClass == nullptr)
            return nullptr;
        // The element size is 1, so the array length equals the byte count.
        ScriptingArrayPtr array = ScriptingArrayNew(manager->GetCommonClasses().byteClass, 1, uintptr_t(size));
        if (array != nullptr && size > 0)
            std::memcpy(ScriptingArrayElementPtr(array, 0, 1), data->GetData(), size_t(size));
        return array;
    });
}

// Resizes while keeping the format and the choice of having mips. The format comes from the pixel
// data when there is any, otherwise from the one stored on the texture.
int32_t Texture2D_ResizeImpl(ScriptingObjectPtr self, int32_t width, int32_t height)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Texture2D* t = BindingSelf<Texture2D>(self, exception);
        if (t == nullptr)
            return 0;
        const SharedTextureData* data = t->GetTextureData();
        TextureFormat format = data != nullptr ? data->GetFormat() : TextureFormat(t->GetStoredTextureFormat());
        // Zero and negative values name no usable format here, so ARGB32 takes their place.
        if (int(format) <= 0)
            format = kTexFormatARGB32;
        // The mip choice is read from the flags the texture was initialised with, so a texture set
        // up with a mip chain asks for one again at the new size.
        return BindingBoolResult(t->Resize(width, height, format, (t->GetInitFlags() & kTexInitMipChain) != 0));
    });
}

void Texture2D_ApplyImpl(ScriptingObjectPtr self, int32_t updateMipmaps, int32_t makeNoLongerReadable)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Texture2D* t = BindingSelf<Texture2D>(self, exception))
            t->Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
    });
}

// Takes no self, so it needs no BindingCall. A missing built-in texture gives the script null.
ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    Texture2D* white = GetWhiteTexture();
    return white != nullptr ? BindingObjectResult(white) : nullptr;
}
} // namespace

// The strings are the names managed code binds to, so they and the signatures must change together
// with the managed declarations.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture::GetDataWidth", Texture_GetDataWidth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture::GetDataHeight", Texture_GetDataHeight)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture::get_isReadable", Texture_get_isReadable)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture::get_wrapMode", Texture_get_wrapMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture::set_wrapMode", Texture_set_wrapMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture::set_filterMode", Texture_set_filterMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture::get_anisoLevel", Texture_get_anisoLevel)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture::set_anisoLevel", Texture_set_anisoLevel)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture::get_texelSize_Injected", Texture_get_texelSize_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::get_format", Texture2D_get_format)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::get_isReadable", Texture2D_get_isReadable)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::get_whiteTexture", Texture2D_get_whiteTexture)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::SetPixelImpl_Injected", Texture2D_SetPixelImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::SetPixelsImpl", Texture2D_SetPixelsImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::SetAllPixels32", Texture2D_SetAllPixels32)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::GetPixelBilinearImpl_Injected", Texture2D_GetPixelBilinearImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::GetPixels", Texture2D_GetPixels)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::ReadPixelsImpl_Injected", Texture2D_ReadPixelsImpl_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::GetRawTextureData", Texture2D_GetRawTextureData)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::ResizeImpl", Texture2D_ResizeImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Texture2D::ApplyImpl", Texture2D_ApplyImpl)
