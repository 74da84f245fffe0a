// The texture side of the streaming tests that also see the shader headers,
// which declare the texture dimension again: the few texture calls they
// need, made in a file of their own.
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Object;
class Texture2D;

namespace streamingprobe
{
// Null unless the object is a 2D texture.
Texture2D* AsTexture2D(Object* object);
bool TextureStreams(const Texture2D* texture);
int32_t StreamingSlot(const Texture2D* texture);
TextureID DeviceTexture(const Texture2D* texture);
// The player frame's texture streaming step.
void RunStreamingStep();
void SetMasterTextureLimit(int limit);
} // namespace streamingprobe
