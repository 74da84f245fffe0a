// What one execution of a command buffer resolves before its commands run:
// targets, textures, materials with their shaders and shared data, the
// built-in render textures of the current camera, and the render node each
// draw entry became.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

class Material;
class Object;
class Shader;
class SharedMaterialData;
class Texture;

class CommandBufferState
{
public:
    explicit CommandBufferState(const RenderingCommandBuffer& owner);
    ~CommandBufferState();
    CommandBufferState(const CommandBufferState&) = delete;
    CommandBufferState& operator=(const CommandBufferState&) = delete;

    // Resolves the buffer's lists and turns its draw entries into nodes of
    // the queue.
    void Prepare(RenderNodeQueue& nodes, dynamic_array<TempRenderTexturePair>* externalTemporaries, RenderTexture* cameraTarget,
                 bool hasCameraTarget);
    // Returns the temporaries of its own list, drops the material references.
    void End();

    // Resolves an identifier's built-in type or temporary name; false (with
    // the warning, once) when it names nothing.  texture keeps its value for
    // a plain identifier.
    bool GetAndCheckRT(int32_t builtinType, int32_t nameID, const char* context, Texture*& texture);
    const TempRenderTexturePair* FindTempRTPair(int32_t nameID);

    bool IsSetUp() const { return m_SetUp; }
    const RenderingCommandBuffer& GetOwner() const { return m_Owner; }
    dynamic_array<TempRenderTexturePair>& GetTemporaries() { return *m_Temporaries; }
    Texture* GetTargetTexture(int32_t index) const;
    Object* GetTextureObject(int32_t index) const;
    Material* GetMaterial(int32_t index) const;
    Shader* GetShader(int32_t index) const;
    SharedMaterialData* GetMaterialData(int32_t index) const;
    int32_t GetNodeIndex(int32_t entry) const;
    RenderTexture* GetBuiltinTexture(int type) const { return type >= 0 && type < kBuiltinRTCount ? m_Builtins[type] : nullptr; }

private:
    const RenderingCommandBuffer& m_Owner;
    bool m_SetUp = false;
    dynamic_array<TempRenderTexturePair>* m_Temporaries = nullptr;
    dynamic_array<TempRenderTexturePair> m_OwnTemporaries{MemLabelId{71}};
    RenderTexture* m_Builtins[kBuiltinRTCount] = {};
    dynamic_array<Texture*> m_TargetTextures{MemLabelId{1}};
    dynamic_array<Object*> m_TextureObjects{MemLabelId{1}};
    dynamic_array<Material*> m_Materials{MemLabelId{1}};
    dynamic_array<Shader*> m_Shaders{MemLabelId{1}};
    dynamic_array<SharedMaterialData*> m_MaterialData{MemLabelId{1}};
    dynamic_array<int32_t> m_NodeIndices{MemLabelId{1}};
};

// Where the built-in textures of the current camera come from: entry i of
// out (0 to 19) for built-in type i.  The camera code installs it; without
// one only the camera target (type 2) and the active target (type 1) are
// known.
class Camera;
typedef void (*CommandBufferBuiltinTexturesQuery)(Camera& camera, RenderTexture* out[kBuiltinRTCount]);
void SetCommandBufferBuiltinTexturesQuery(CommandBufferBuiltinTexturesQuery query);

// The device buffer behind a compute buffer id (null when unknown); without
// a resolver every id is unknown.
class GfxBuffer;
typedef GfxBuffer* (*CommandComputeBufferResolver)(uint32_t computeBufferID);
void SetCommandComputeBufferResolver(CommandComputeBufferResolver resolver);
GfxBuffer* ResolveCommandComputeBuffer(uint32_t computeBufferID);

// True while a command buffer executes.
bool IsExecutingCommandBuffer();
