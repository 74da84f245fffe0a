// How a sprite is drawn: the texture it samples, where its pixels lie in
// that texture, how mesh positions map to texture pixels, the packing
// settings, and the mesh itself.  The mesh lives in a shared geometry block
// copied on write; its device copy in a shared buffers block rebuilt on
// demand.  At run time only the first texture coordinate is computed.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Serialize/SerializedTypes.h"

class Texture2D;
class GfxDevice;

// Plain value types of the sprite records (x, y, width, height in pixels;
// vectors of floats).
struct SpriteRectf
{
    float x = 0, y = 0, width = 0, height = 0;
};
struct SpriteVector2f
{
    float x = 0, y = 0;
};
struct SpriteVector4f
{
    float x = 0, y = 0, z = 0, w = 0;
};

enum SpriteSettingsBits : uint32_t
{
    kSpritePacked = 1u << 0,
    kSpritePackingMode = 1u << 1,
    kSpriteRotationShift = 2,
    kSpriteRotationMask = 0xFu << kSpriteRotationShift,
    kSpriteUVsFinal = 1u << 7,
    kSpriteGenerateWithoutTexture = 1u << 8,
};

// The texture-mapping part of a render data record, as an atlas keeps it
// per packed sprite.
struct SpriteAtlasData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    SpriteRectf textureRect;
    SpriteVector2f textureRectOffset;
    SpriteVector2f atlasRectOffset = {-1, -1};
    SpriteVector4f uvTransform = {1, 0, 1, 0};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;
};

// Channel 4 of every vertex from its position (channel 0); nothing when the
// rotation is above 3.  uvs and positions advance by their strides.
void GenerateSpriteUVs(uint8_t* uvBegin, uint8_t* uvEnd, uint32_t uvStride, const uint8_t* positions, uint32_t positionStride, int textureWidth,
                       int textureHeight, SpriteVector2f pivot, const SpriteRectf& rect, const SpriteVector4f& uvTransform,
                       const SpriteRectf& textureRect, float downscaleMultiplier, SpriteVector2f textureRectOffset, uint32_t rotation);

class SpriteRenderData
{
public:
    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    SpriteRectf textureRect;
    SpriteVector2f textureRectOffset;
    SpriteVector2f atlasRectOffset = {-1, -1};
    SpriteVector4f uvTransform = {1, 0, 1, 0};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;

    SharedMeshData* GetGeometry() const { return m_Geometry; }
    MeshBuffers* GetGPUBuffers() const { return m_GPUBuffers; }
    bool UVsDirty() const { return m_UVsDirty != 0; }
    bool GPUDirty() const { return m_GPUDirty != 0; }
    uint32_t GetRotation() const { return (settingsRaw & kSpriteRotationMask) >> kSpriteRotationShift; }

    void UnshareGeometry();
    void UnshareGPUBuffers();
    void GenerateUVs(bool force, SpriteVector2f pivot, const SpriteRectf& rect);
    // Rebuilds the device buffers when the GPU copy is dirty.
    void UploadToGPU(GfxDevice& device);
    // Bone weights of old data: 32-byte records, four weights then four
    // indices; count 0 or less removes the blend channels.
    void SetSourceSkin(const BoneWeights4* weights, int32_t count);
    void MarkDirty()
    {
        m_UVsDirty = 1;
        m_GPUDirty = 1;
    }
    // Copies the texture mapping of an atlas entry in and marks both dirty.
    void CopyAtlasData(const SpriteAtlasData& data);
    // Whether the mesh is safe to draw: every index names a vertex and the
    // index bytes hold whole 16-bit indices.
    bool HasSoundGeometry() const;
    // Deletes the device buffers and drops both blocks (the record stays,
    // with null blocks).
    void Release();

    // Texture coordinates, positions and indices copied out of the mesh
    // while holding a reference on it.
    void GetVertices(dynamic_array<SpriteVector2f>& out) const;
    void GetUVs(dynamic_array<SpriteVector2f>& out) const;
    void GetTriangles(dynamic_array<uint16_t>& out) const;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SharedMeshData* m_Geometry;
    MeshBuffers* m_GPUBuffers;
    uint8_t m_UVsDirty = 1;
    uint8_t m_GPUDirty = 1;
};
