// The texture calls scripts make by name: sizes, readability, sampler
// settings and texel size of any texture, and the 2D texture's format and
// the built-in white texture.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
struct TexelSizeValue
{
    float x, y;
};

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

int32_t Texture2D_get_isReadable(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Texture2D* t = BindingSelf<Texture2D>(self, exception);
        return t != nullptr ? BindingBoolResult(t->IsReadable()) : 0;
    });
}

ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    Texture2D* white = GetWhiteTexture();
    return white != nullptr ? BindingObjectResult(white) : nullptr;
}
} // namespace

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
