// Render textures filled by a material instead of a camera, and the manager
// that initialises and updates them once per frame.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Strings/String.h"

class Material;
class RenderTexture;
class Texture;
struct ShaderVector4f;
struct DeviceDepthState;

// A run of zones drawn with one pass (-1: the texture's own pass).
struct CustomRenderTextureZoneBatch
{
    int pass = -1;
    int zoneCount = 0;
    bool swapBuffersFirst = false;
};

class CustomRenderTexture
{
public:
    // dimension: 2 (2D), 3 (3D: depth is the slice count) or 4 (cube).
    CustomRenderTexture(int width, int height, int depth, int dimension);
    ~CustomRenderTexture();
    CustomRenderTexture(const CustomRenderTexture&) = delete;
    CustomRenderTexture& operator=(const CustomRenderTexture&) = delete;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetVolumeDepth() const { return m_Depth; }
    int GetDimension() const { return m_Dimension; }
    // The render textures follow the new size before the next update: the
    // texture is recreated, the second buffer replaced.
    void SetSize(int width, int height, int depth);
    // The texture carries the name, the second buffer "<name>_2".
    void SetName(const char* name);
    const char* GetName() const { return m_Name.c_str(); }

    // The objects it uses are held by instance id: one destroyed elsewhere
    // (a script, a scene unload, shutdown) reads as null.
    Material* GetMaterial() const;
    // A new material is read again before the next update and queues one.
    void SetMaterial(Material* material);
    int GetShaderPass() const { return m_ShaderPass; }
    void SetShaderPass(int pass) { m_ShaderPass = pass; }

    // Source 1: the initialisation material; otherwise colour and texture.
    int initializationSource = 0;
    Material* GetInitializationMaterial() const;
    void SetInitializationMaterial(Material* material);
    GfxColor initializationColor{1.0f, 1.0f, 1.0f, 1.0f};
    Texture* GetInitializationTexture() const;
    void SetInitializationTexture(Texture* texture);
    int initializationMode = 0;  // 1: every frame
    int updateMode = 0;          // 1: every frame
    float updatePeriod = 0.0f;
    float accumulatedTime = 0.0f;
    int updateZoneSpace = 0;  // 0: normalised, 1: pixels
    uint32_t cubeFaceMask = 0x3F;
    bool doubleBuffered = false;
    int updateCount = 0;
    // Material CRCs at the last change check (0 when nothing resolves).
    uint32_t materialHash = 0;
    uint32_t initializationMaterialHash = 0;

    // The zones in the arrays the shader reads, four floats per centre and
    // per size-and-rotation, one float per primitive id.
    std::vector<ShaderVector4f> zoneCenters;
    std::vector<ShaderVector4f> zoneSizesAndRotations;
    std::vector<float> zonePrimitiveIDs;
    std::vector<CustomRenderTextureZoneBatch> zoneBatches;

    // The texture itself and the one drawn into while double-buffered.
    RenderTexture* GetTexture() const;
    RenderTexture* GetSecondBuffer() const;
    // The buffer updates and initialisations draw into.
    RenderTexture* GetDrawTarget() const;

    // Once per frame: accumulates the time, makes the render textures, and
    // queues an update when the material changed.
    void Tick(float deltaTime);
    void SwapBuffers();
    // Whether the material (or the initialisation material, when it is
    // the source) differs from what the stored CRCs describe; the other
    // call stores the current CRCs.
    bool CheckMaterialChange() const;
    void RefreshDependencies();
    // Re-reads the material (its zone arrays are sized again).
    void RefreshMaterial();
    // Whether this texture's material samples `other`.
    bool ReadsTexture(const CustomRenderTexture& other) const;

private:
    bool EnsureRenderTextures();
    RenderTexture* MakeBuffer(const char* name) const;
    bool BufferMatches(const RenderTexture& buffer) const;
    void UpdateSecondBuffer();

    int m_Width, m_Height, m_Depth, m_Dimension;
    int32_t m_Material = 0;
    int32_t m_InitializationMaterial = 0;
    int32_t m_InitializationTexture = 0;
    int m_ShaderPass = 0;
    bool m_MaterialChanged = false;
    core::string m_Name;
    bool m_DefaultZone = false;
    // Made and destroyed by this texture, unless destroyed elsewhere first.
    int32_t m_Texture = 0;
    int32_t m_SecondBuffer = 0;
};

class CustomRenderTextureManager
{
public:
    CustomRenderTextureManager();
    ~CustomRenderTextureManager();

    // The per-frame work for the time manager's frame.
    void Update(bool force);
    // The same for a given frame number and delta time.
    void UpdateFrame(int64_t frame, float deltaTime, bool force);

    void QueueUpdate(CustomRenderTexture* texture, int count);
    void QueueInitialize(CustomRenderTexture* texture);
    void CreateResources();
    void PrepareMaterialArrays(CustomRenderTexture* texture);
    void OnGraphicsResourcesRecreated();
    // Lets go of the copy material; the next update makes it again.
    void ReleaseResources();

    void AddTexture(CustomRenderTexture* texture);
    void RemoveTexture(CustomRenderTexture* texture);
    void MarkMaterialDirty(CustomRenderTexture* texture);
    void SetRealtimeSortNeeded() { m_RealtimeSortNeeded = true; }

    const std::vector<CustomRenderTexture*>& GetTextures() const { return m_Textures; }
    // The copy material while it lives (null before the first update and
    // once it was released or destroyed).
    Material* GetBlitCopyMaterial() const;
    const DeviceDepthState* GetDepthState() const { return m_DepthState; }

private:
    void InitializeList(const std::vector<CustomRenderTexture*>& list);
    void InitializeTarget(CustomRenderTexture& texture, int target);
    void UpdateList(std::vector<CustomRenderTexture*>& list, bool sort);
    void UpdateTarget(CustomRenderTexture& texture, int target);

    std::vector<CustomRenderTexture*> m_Textures;
    std::vector<CustomRenderTexture*> m_InitQueue;
    std::vector<CustomRenderTexture*> m_RealtimeInit;
    std::vector<CustomRenderTexture*> m_RealtimeUpdate;
    std::vector<CustomRenderTexture*> m_UpdateQueue;
    std::vector<CustomRenderTexture*> m_DirtyMaterials[2];
    int m_DirtySelector = 0;
    bool m_ResourcesCreated = false;
    bool m_RealtimeSortNeeded = false;
    // Held by id: the engine may destroy every object before the manager.
    int32_t m_BlitCopyMaterialID = 0;
    const DeviceDepthState* m_DepthState = nullptr;
    int64_t m_LastFrame = -1;

    FastPropertyName m_Centers, m_SizesAndRotations, m_PrimitiveIDs, m_Parameters, m_Info;
    FastPropertyName m_SelfTexture2D, m_SelfTexture3D, m_SelfTextureCube;
};

// The single manager: null before start-up and after shutdown.  While it
// exists it releases its resources before the engine destroys its objects.
CustomRenderTextureManager* GetCustomRenderTextureManager();
void CreateCustomRenderTextureManager();
void DestroyCustomRenderTextureManager();
