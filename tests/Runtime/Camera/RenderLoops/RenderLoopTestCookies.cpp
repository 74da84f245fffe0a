// Spot cookies for the render-loop tests, apart from the shared scene so
// the binaries that share it need not link the lights.
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
uint8_t s_CookieAlpha = 255;
void FillCookieTexel(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = pixel[1] = pixel[2] = 255;
    pixel[3] = s_CookieAlpha;
}
} // namespace

Object* MakeRenderLoopTestCookie(uint8_t alpha, SharedLightData& light, VisibleLight& entry)
{
    s_CookieAlpha = alpha;
    Texture2D* cookie = CreateBuiltinTexture2D(nullptr, 4, 4, kTexFormatRGBA32, &FillCookieTexel, 0, false);
    if (cookie == nullptr)
        return nullptr;
    light.m_Cookie.m_InstanceID = cookie->GetInstanceID();
    light.m_HasCookie = true;
    light.UpdateCookieSnapshot();
    entry.hasCookie = 1;
    entry.cookie = light.m_CookieSnapshot;
    return cookie;
}

int SetRenderLoopTestColourSpace(int space)
{
    const int previous = GetPlayerSettings().activeColorSpace;
    GetPlayerSettings().activeColorSpace = space;
    return previous;
}
