/*
 * Feeds heights to the water shaders through a texture's alpha and reads the rendered result back
 * as floats. Textures created here join the caller's owned list, even when their setup fails. The
 * final teardown destroys each texture its type search finds, so pointers kept in such a list must
 * not be used after it.
 */
#include "tests/game/actors/WaterGlesTextures.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <vector>

namespace watergles
{
void RegisterWaterTextureClasses()
{
    RegisterTexture2DClass();
    InstallMaterialTextureQuery();
}

// Needs at least width * height alphas. Returns the instance ID, or 0 if the texture cannot be set
// up.
int32_t MakeWaterReliefTexture(int width, int height, const std::vector<uint8_t>& alphas, std::vector<Object*>& owned)
{
    Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    owned.push_back(t);
    if (!t->InitTexture(width, height, kTexFormatRGBA32, 0u))
        return 0;
    t->SetStoredColorSpace(0);
    t->SetFilterMode(0);
    uint8_t* px = t->GetTextureData()->GetData();
    for (int i = 0; i < width * height; ++i)
    {
        // Colour channels the shader must not read.
        px[i * 4 + 0] = uint8_t(255 - alphas[size_t(i)]);
        px[i * 4 + 1] = 40;
        // Wraps at 256: texel 52 gives 260, stored as 4.
        px[i * 4 + 2] = uint8_t(i * 5);
        px[i * 4 + 3] = alphas[size_t(i)];
    }
    t->UploadTexture();
    return t->GetInstanceID();
}

void MakeWaterTargetFloat(RenderTexture* target)
{
    target->SetColorFormat(kRTFormatRFloat);
}

// Returns size * size values, or an empty vector if the readback texture fails.
std::vector<float> ReadWaterTarget(RenderTexture* target, int size, std::vector<Object*>& owned)
{
    Texture2D* readback = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    owned.push_back(readback);
    std::vector<float> heights;
    if (!readback->InitTexture(size, size, kTexFormatRGBAFloat, 0u))
        return heights;
    // ReadPixels copies from the active target, so it must be set first.
    RenderTexture::SetActive(target);
    readback->ReadPixels(0, 0, 0, size, size, 0, 0, 0);
    RenderTexture::SetActive(nullptr);
    const float* texels = reinterpret_cast<const float*>(readback->GetTextureData()->GetData());
    heights.resize(size_t(size) * size_t(size));
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = texels[i * 4];
    return heights;
}

void DestroyWaterBuiltinTextures()
{
    // The cube maps' class is not registered here, so no type search finds
    // them: taken from the built-in table while it is whole.
    std::vector<Texture*> cubes;
    for (const char* cube : {"ZeruzBlackCube", "ZeruzDefaultCube"})
        if (Texture* t = FindBuiltinTexture(cube))
            cubes.push_back(t);
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(TypeOf<Texture>(), ids);
    // Looked up again by ID, so one already gone is skipped.
    for (int32_t id : ids)
        if (Object* o = Object::IDToPointer(id))
            DestroySingleObject(o);
    for (Texture* t : cubes)
        DestroySingleObject(t);
    // Last, because the cube lookup above needs the table.
    ResetBuiltinTextureGlobals();
}
}  // namespace watergles
