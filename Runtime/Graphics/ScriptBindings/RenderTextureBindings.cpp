// The render-texture calls scripts make by name: creation and release of
// the surfaces, the descriptor, the size, format, anti-aliasing, mip and
// sRGB properties, and the temporary pool.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/RenderBufferManager.h"

namespace
{
// Shared route for the calls that return nothing. The body runs just when BindingSelf yields a
// texture, so callers take a reference and need no null test. Bodies capture the caller's
// parameters by reference, so they must not be kept beyond this call. Calls that return a value
// use BindingCall directly, because a result of the body would be dropped here.
template<class Body>
void WithRenderTexture(ScriptingObjectPtr self, Body&& body)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (RenderTexture* t = BindingSelf<RenderTexture>(self, exception))
            body(*t);
    });
}

// Returns 0 both when self gives no texture and when Create reports failure, so a script cannot
// tell the two apart by the result.
int32_t RenderTexture_Create(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        RenderTexture* t = BindingSelf<RenderTexture>(self, exception);
        return t != nullptr ? BindingBoolResult(t->Create()) : 0;
    });
}

void RenderTexture_Release(ScriptingObjectPtr self)
{
    WithRenderTexture(self, [](RenderTexture& t) { t.Release(); });
}

// Flags arrive as 32-bit integers and any non-zero value counts as true, so 2 discards just as 1
// does.
void RenderTexture_DiscardContents(ScriptingObjectPtr self, int32_t color, int32_t depth)
{
    WithRenderTexture(self, [&](RenderTexture& t) { t.DiscardContents(color != 0, depth != 0); });
}

// The descriptor is returned through out, which keeps its previous contents when self gives no
// texture.
void RenderTexture_GetDescriptor_Injected(ScriptingObjectPtr self, RenderTextureDesc* out)
{
    WithRenderTexture(self, [&](RenderTexture& t) {
        if (out != nullptr)
            *out = t.GetRenderTextureDesc();
    });
}

// Hands over the whole descriptor in one call, unlike the setters below, which change one property
// each. A null desc leaves the texture as it was.
void RenderTexture_SetRenderTextureDescriptor_Injected(ScriptingObjectPtr self, const RenderTextureDesc* desc)
{
    WithRenderTexture(self, [&](RenderTexture& t) {
        if (desc != nullptr)
            t.SetRenderTextureDescFromScript(*desc);
    });
}

// A result of 0 also stands for a self that gave no texture. The height and format getters follow
// the same rule.
int32_t RenderTexture_get_width(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        RenderTexture* t = BindingSelf<RenderTexture>(self, exception);
        return t != nullptr ? t->GetWidth() : 0;
    });
}

int32_t RenderTexture_get_height(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        RenderTexture* t = BindingSelf<RenderTexture>(self, exception);
        return t != nullptr ? t->GetHeight() : 0;
    });
}

// The value is passed on as given, negative or zero included; any range rule has to be applied by
// SetWidth itself. The same holds for height, format and anti-aliasing.
void RenderTexture_set_width(ScriptingObjectPtr self, int32_t value)
{
    WithRenderTexture(self, [&](RenderTexture& t) { t.SetWidth(value); });
}

void RenderTexture_set_height(ScriptingObjectPtr self, int32_t value)
{
    WithRenderTexture(self, [&](RenderTexture& t) { t.SetHeight(value); });
}

int32_t RenderTexture_get_format(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        RenderTexture* t = BindingSelf<RenderTexture>(self, exception);
        return t != nullptr ? t->GetColorFormat() : 0;
    });
}

void RenderTexture_set_format(ScriptingObjectPtr self, int32_t value)
{
    WithRenderTexture(self, [&](RenderTexture& t) { t.SetColorFormat(value); });
}

// The depth property speaks in bits: 0, 16, or 24 and up.
int32_t RenderTexture_get_depth(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        RenderTexture* t = BindingSelf<RenderTexture>(self, exception);
        if (t == nullptr)
            return 0;
        // Indexed by the descriptor's depth format: 0 gives 0 bits, 1 gives 16 and 2 gives 24.
        static const int32_t kBits[3] = {0, 16, 24};
        const int format = t->GetRenderTextureDesc().depthBufferFormat;
        // The range test keeps an unexpected format from reading outside the three-entry table;
        // such a format reports 0 bits.
        return format >= 0 && format <= 2 ? kBits[format] : 0;
    });
}

// Turns bits into the format index that get_depth looks up: 0 or less gives 0, 1 to 16 gives 1,
// and 17 or more gives 2. Requests are therefore rounded to a step: 8 selects the 16-bit entry and
// 32 the 24-bit one. Change this mapping and the table in get_depth together.
void RenderTexture_set_depth(ScriptingObjectPtr self, int32_t bits)
{
    WithRenderTexture(self, [&](RenderTexture& t) { t.SetDepthBufferFormat(bits <= 0 ? 0 : bits <= 16 ? 1 : 2); });
}

void RenderTexture_set_antiAliasing(ScriptingObjectPtr self, int32_t value)
{
    WithRenderTexture(self, [&](RenderTexture& t) { t.SetAntiAliasing(value); });
}

void RenderTexture_set_useMipMap(ScriptingObjectPtr self, int32_t value)
{
    WithRenderTexture(self, [&](RenderTexture& t) { t.SetMipMap(value != 0); });
}

void RenderTexture_set_autoGenerateMips(ScriptingObjectPtr self, int32_t value)
{
    WithRenderTexture(self, [&](RenderTexture& t) { t.SetAutoGenerateMips(value != 0); });
}

void RenderTexture_SetSRGBReadWrite(ScriptingObjectPtr self, int32_t srgb)
{
    WithRenderTexture(self, [&](RenderTexture& t) { t.SetSRGB(srgb != 0); });
}

// Script requests are created lazily, when first made active.
ScriptingObjectPtr RenderTexture_GetTemporary_Internal_Injected(const RenderTextureDesc* desc)
{
    // There is no self and no exception slot here, so a missing descriptor is answered with null
    // before the pool is touched.
    if (desc == nullptr)
        return nullptr;
    // Works on a local copy because the caller's descriptor is const and must not gain the extra
    // flag.
    RenderTextureDesc d = *desc;
    // The flag is OR-ed in, so flags the script set are kept. It has to be set before the pool
    // sees the descriptor.
    d.flags |= kRTFlagCreatedFromScript;
    RenderTexture* t = GetRenderBufferManager().GetTextures().GetTempBuffer(d);
    return t != nullptr ? BindingObjectResult(t) : nullptr;
}

// The counterpart of GetTemporary: the texture goes back to the same pool it was requested from.
// The argument is resolved with BindingOptionalObject, as there is no self whose absence would
// have to be reported.
void RenderTexture_ReleaseTemporary(ScriptingObjectPtr temp)
{
    GetRenderBufferManager().GetTextures().ReleaseTempBuffer(BindingOptionalObject<RenderTexture>(temp));
}
} // namespace

// Each string is the name under which managed code finds the function. The native function can be
// renamed freely, but a changed string or signature must be matched on the managed side.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::Create", RenderTexture_Create)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::Release", RenderTexture_Release)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::DiscardContents", RenderTexture_DiscardContents)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::GetDescriptor_Injected", RenderTexture_GetDescriptor_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::SetRenderTextureDescriptor_Injected", RenderTexture_SetRenderTextureDescriptor_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::get_width", RenderTexture_get_width)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::get_height", RenderTexture_get_height)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::set_width", RenderTexture_set_width)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::set_height", RenderTexture_set_height)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::get_format", RenderTexture_get_format)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::set_format", RenderTexture_set_format)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::get_depth", RenderTexture_get_depth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::set_depth", RenderTexture_set_depth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::set_antiAliasing", RenderTexture_set_antiAliasing)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::set_useMipMap", RenderTexture_set_useMipMap)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::set_autoGenerateMips", RenderTexture_set_autoGenerateMips)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::SetSRGBReadWrite", RenderTexture_SetSRGBReadWrite)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::GetTemporary_Internal_Injected", RenderTexture_GetTemporary_Internal_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RenderTexture::ReleaseTemporary", RenderTexture_ReleaseTemporary)
