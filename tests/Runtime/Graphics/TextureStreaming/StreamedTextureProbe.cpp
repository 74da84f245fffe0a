/*
 * Forwards to the texture and streaming calls in one step each, with no state of its own; the
 * queries use their pointer unchecked, so a caller must first rule out a null result from
 * AsTexture2D.
 */
#include "tests/Runtime/Graphics/TextureStreaming/StreamedTextureProbe.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureStreaming/TextureStreamingManager.h"

namespace streamingprobe
{
Texture2D* AsTexture2D(Object* object) { return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr; }
bool TextureStreams(const Texture2D* texture) { return TextureStreamingManager::TextureStreams(*texture); }
int32_t StreamingSlot(const Texture2D* texture) { return texture->GetStreamingSlot(); }
TextureID DeviceTexture(const Texture2D* texture) { return texture->GetTextureIDValue(); }
void RunStreamingStep() { UpdateTextureStreaming(); }
void SetMasterTextureLimit(int limit) { Texture::SetMasterTextureLimit(limit, false); }
} // namespace streamingprobe
