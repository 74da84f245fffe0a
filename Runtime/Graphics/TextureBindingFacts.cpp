/*
 * Copies what a shader binding needs from a live texture into a plain struct. The lookup by device
 * ID finds the texture first and then goes through its instance ID, so both entries fill the
 * struct in one place.
 */
#include "Runtime/Graphics/TextureBindingFacts.h"

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Graphics/Texture.h"

bool GetTextureBindingFactsOfDeviceID(uint32_t textureID, TextureBindingFacts& out)
{
    Texture* texture = Texture::FindTextureByID(TextureID{textureID});
    return texture != nullptr && GetTextureBindingFacts(texture->GetInstanceID(), out);
}

bool GetTextureBindingFacts(int32_t textureInstanceID, TextureBindingFacts& out)
{
    Texture* texture = dynamic_cast<Texture*>(Object::IDToPointer(textureInstanceID));
    // Covers a null pointer as well as an object of another class; out keeps its earlier contents
    // in both cases.
    if (texture == nullptr)
        return false;
    out.textureID = int32_t(texture->GetTextureID(true));
    out.currentTextureID = int32_t(texture->GetTextureID(false));
    out.deviceWidth = texture->GetGPUWidth();
    out.deviceHeight = texture->GetGPUHeight();
    out.dataWidth = texture->GetDataWidth();
    out.dataHeight = texture->GetDataHeight();
    out.dimension = int(texture->GetDimension());
    out.texelSizeX = texture->GetTexelSizeX();
    out.texelSizeY = texture->GetTexelSizeY();
    out.usageMode = texture->GetUsageMode();
    out.colorSpace = texture->GetActiveTextureColorSpace();
    out.mipCount = texture->GetMipmapCount();
    out.mipReduction = Texture::GetMasterTextureLimit();
    return true;
}
