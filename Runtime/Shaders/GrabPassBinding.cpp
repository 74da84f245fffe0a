#include "Runtime/Shaders/GrabPassBinding.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
GrabPassHandler s_GrabPassHandler = nullptr;

void BindInto(ShaderPropertySheet& sheet, int32_t propertyID, const GrabTextureFacts& facts)
{
    FastPropertyName name;
    name.index = propertyID;
    sheet.SetRawTexture(TexturePropertyNames(name), facts.textureID, facts.width, facts.height, facts.texelX, facts.texelY);
}
} // namespace

// Looked up at each use: the name registry starts afresh with the engine.
int32_t GetDefaultGrabTextureName() { return FastPropertyName("_GrabTexture").index; }

void BindGrabTexture(const PassApplyContext& context, int32_t propertyID, const GrabTextureFacts& facts)
{
    // The context only reads its global sheet while passes are applied;
    // grabs are the one writer, between draws.
    ShaderPropertySheet* sheet = const_cast<ShaderPropertySheet*>(context.globalProperties);
    BindInto(sheet != nullptr ? *sheet : GetGlobalShaderProperties(), propertyID, facts);
}

void BindGrabTextureDefault(int32_t propertyID, const GrabTextureFacts& facts)
{
    BindGrabTexture(GetDefaultPassContext(), propertyID, facts);
}

void SetGrabPassHandler(GrabPassHandler handler) { s_GrabPassHandler = handler; }
GrabPassHandler GetGrabPassHandler() { return s_GrabPassHandler; }
