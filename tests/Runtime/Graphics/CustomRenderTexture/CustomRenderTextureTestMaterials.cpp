// Material set-up of the custom render texture tests, apart from the texture
// headers (both declare the texture dimension type).
#include "Runtime/Shaders/Material.h"

namespace crttest
{
void SetCrtMaterialTexture(Material& material, const char* name, int32_t textureInstanceID)
{
    const FastPropertyName property(name);
    material.GetSavedProperties().m_TexEnvs[property.index] = ZeruzTexEnv{};
    material.SetTexture(property, textureInstanceID);
}
}  // namespace crttest
