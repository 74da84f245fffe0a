/*
 * Routes texture bindings to the installed setter, or into a mutex-guarded map keyed by property
 * index when there is none.
 */
#include "Runtime/GfxDevice/ShaderGlobals.h"

#include <map>
#include <mutex>

namespace
{
GlobalShaderTextureSetter g_Setter = nullptr;
std::mutex g_Mutex;
std::map<int32_t, TextureID>& Store()
{
    static auto* store = new std::map<int32_t, TextureID>();
    return *store;
}
}

void SetGlobalShaderTextureSetter(GlobalShaderTextureSetter setter)
{
    g_Setter = setter;
}

void SetGlobalShaderTexture(FastPropertyName name, TextureID texture)
{
    if (g_Setter != nullptr)
    {
        // The map is left untouched on this path, so GetGlobalShaderTexture does not report
        // textures bound through the setter.
        g_Setter(name, texture);
        return;
    }
    std::lock_guard<std::mutex> lock(g_Mutex);
    Store()[name.index] = texture;
}

TextureID GetGlobalShaderTexture(FastPropertyName name)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    auto it = Store().find(name.index);
    return it != Store().end() ? it->second : TextureID();
}
