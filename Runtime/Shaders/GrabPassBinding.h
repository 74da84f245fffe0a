// The sheet side of grab passes, apart from the render-texture side: the
// sheet's texture kinds clash with the texture classes' headers.
#pragma once
#include <cstdint>

struct PassApplyContext;

// The id of "_GrabTexture".
int32_t GetDefaultGrabTextureName();

struct GrabTextureFacts
{
    int32_t textureID = 0;
    int width = 0, height = 0;
    float texelX = 1.0f, texelY = 1.0f;
};

// Binds the grab texture under the id in the context's global sheet (the
// program's global sheet when the context has none), scale (1, 1), offset (0, 0).
void BindGrabTexture(const PassApplyContext& context, int32_t propertyID, const GrabTextureFacts& facts);
// The same into the default context's global sheet.
void BindGrabTextureDefault(int32_t propertyID, const GrabTextureFacts& facts);

// What ParsedPass::ApplyPass does with a grab pass; null: nothing.
using GrabPassHandler = void (*)(int32_t passGrabName, const PassApplyContext& context, const void* preparedGrabs);
void SetGrabPassHandler(GrabPassHandler handler);
GrabPassHandler GetGrabPassHandler();
