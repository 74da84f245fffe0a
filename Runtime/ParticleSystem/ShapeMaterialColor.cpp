/*
 * Resolves a material's instance ID and converts the first tint property it has to an 8-bit
 * colour. An ID that names no object, or an object of another class, leads to white instead of an
 * invalid cast.
 */
#include "Runtime/ParticleSystem/ShapeMaterialColor.h"

#include "Runtime/Shaders/Material.h"

ColorRGBA32 ShapeMaterialColor(int32_t materialID)
{
    static const FastPropertyName s_Color("_Color");
    static const FastPropertyName s_TintColor("_TintColor");
    Object* object = materialID != 0 ? Object::IDToPointer(materialID) : nullptr;
    Material* material = object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
    if (material != nullptr && material->HasProperty(s_Color))
        return ColorRGBA32::FromColorRGBAf(material->GetColor(s_Color));
    if (material != nullptr && material->HasProperty(s_TintColor))
        return ColorRGBA32::FromColorRGBAf(material->GetColor(s_TintColor));
    return ColorRGBA32(255, 255, 255, 255);
}
