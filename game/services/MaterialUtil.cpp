/*
 * Sets a texture and its matching keyword together on each call, so a material that is given a new
 * texture does not keep the keyword state of the previous one.
 */
#include "game/services/MaterialUtil.h"

#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
namespace Z = ZeruzEngine;

void MaterialUtil::SetTexture(Ref<Z::Material> material, Ref<Z::Texture> texture)
{
    if (material == nullptr)
        return;
    material->SetTexture(ShaderPropertyIds::Get(kTextureEntry), texture);
    Ref<Z::Texture2D> t2 = rt::Cast<Z::Texture2D>(texture);
    Ref<System::String> keyword = rt::NewString(kAlphaOnlyKeyword);
    if (t2 != nullptr && t2->get_format() == kAlpha8Format)
        material->EnableKeyword(keyword);
    else
        material->DisableKeyword(keyword);
}
}  // namespace Game
