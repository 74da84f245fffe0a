// The material side of the font's texture lookup, apart from the texture
// headers (the two declare the texture dimension each).
#include "Runtime/Shaders/Material.h"

namespace TextRendering
{
int32_t FontMaterialMainTexture(int32_t materialID)
{
    Object* material = Object::IDToPointer(materialID);
    if (material == nullptr || !material->Is<Material>())
        return 0;
    static const FastPropertyName kMainTex("_MainTex");
    return static_cast<Material*>(material)->GetTexture(kMainTex);
}
} // namespace TextRendering
