/*
 * Gives the splash screen a callback that reads sprite data from an arbitrary object and answers
 * false unless that object is a sprite with a Texture2D.
 */
#include "Runtime/2D/Splash/SpriteSplashQuery.h"

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
bool SpriteSplashData(Object* object, Splash::SplashSpriteData& out)
{
    if (object == nullptr || !object->Is<Sprite>())
        return false;
    const Sprite& sprite = *static_cast<const Sprite*>(object);
    const SpriteRenderData& rd = sprite.GetRenderData();
    Object* texture = Object::IDToPointer(rd.texture.m_InstanceID);
    // An id that resolves to nothing or to another class gives null; the rectangles are still
    // filled in then, but the result is false.
    out.texture = texture != nullptr && texture->Is<Texture2D>() ? static_cast<Texture2D*>(texture) : nullptr;
    out.rect = {sprite.m_Rect.x, sprite.m_Rect.y, sprite.m_Rect.width, sprite.m_Rect.height};
    out.textureRect = {rd.textureRect.x, rd.textureRect.y, rd.textureRect.width, rd.textureRect.height};
    return out.texture != nullptr;
}
}

void InstallSpriteSplashQuery() { Splash::SetSplashSpriteQuery(&SpriteSplashData); }
