/*
 * Runs textures whose contents are drawn by materials. Each CustomRenderTexture owns one or two
 * render textures and a list of zones, and a single global manager holds the registered textures
 * and draws them once per frame. UpdateFrame refreshes changed materials, ticks every texture,
 * initialises what is waiting and then updates, in that order, because a tick may queue work for
 * the later steps. Objects are remembered by instance id and looked up at each use, so one
 * destroyed elsewhere reads as null. Textures reach the manager through the global pointer, which
 * may be null.
 */
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureSort.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Graphics/CustomRenderTextureMaterial.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// Null before CreateCustomRenderTextureManager and after DestroyCustomRenderTextureManager, so
// users test it first.
CustomRenderTextureManager* g_CustomRenderTextureManager = nullptr;

// The most zones one batch draws: the material's arrays always hold this many.
constexpr int kCustomRenderTextureMaxZonesPerBatch = 16;
constexpr int kCustomRenderTextureTriangles = 0;
constexpr uint32_t kCustomRenderTextureClearColor = 1;
// Hidden, not saved, not unloaded.
constexpr uint32_t kCustomRenderTextureResourceHideFlags = 61;

// The number of separate surfaces to draw: six faces, one per volume slice, or one. The volume
// depth is passed on unchecked, so callers deal with depths below 1 themselves.
int CustomRenderTextureTargetCount(const CustomRenderTexture& texture)
{
    if (texture.GetDimension() == kTexDimCUBE)
        return 6;
    if (texture.GetDimension() == kTexDim3D)
        return texture.GetVolumeDepth();
    return 1;
}

// The index means a face or a slice depending on the dimension: 3 becomes face 3, slice 0 for a
// cube, and face -1, slice 3 for a volume. A false result means that nothing may be drawn for this
// index.
bool CustomRenderTextureActivate(RenderTexture* target, const CustomRenderTexture& texture, int index)
{
    const int face = texture.GetDimension() == kTexDimCUBE ? index : -1;
    const int slice = texture.GetDimension() == kTexDim3D ? index : 0;
    return RenderTexture::SetActive(target, 0, face, slice, 0);
}

// Yields null for id 0, for an object that no longer exists and for one of another type, so
// callers need just one test.
template<class T>
T* AliveObject(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_cast<T*>(Object::IDToPointer(instanceID)) : nullptr;
}

int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Destroys a buffer this texture made, unless somebody destroyed it first.
void DestroyOwnBuffer(int32_t& instanceID)
{
    if (RenderTexture* buffer = AliveObject<RenderTexture>(instanceID))
        DestroySingleObject(buffer);
    // Cleared even if nothing was destroyed here, so that a stale id is not looked up again.
    instanceID = 0;
}

// The pass over the whole target, without a source texture.
void CustomRenderTextureDrawFull(Material& material)
{
    SetCustomRenderTexturePass(material, 0);
    // Two triangles of three vertices without any vertex data; the shader has to place them
    // itself.
    GetGfxDevice().DrawNullGeometry(kCustomRenderTextureTriangles, 6, 1);
}
}  // namespace

// ---- the texture ----

CustomRenderTexture::CustomRenderTexture(int width, int height, int depth, int dimension)
    : m_Width(width), m_Height(height), m_Depth(depth), m_Dimension(dimension)
{
}

// Leaves the manager first: its lists hold plain pointers, which would dangle once this object is
// gone.
CustomRenderTexture::~CustomRenderTexture()
{
    if (g_CustomRenderTextureManager != nullptr)
        g_CustomRenderTextureManager->RemoveTexture(this);
    DestroyOwnBuffer(m_SecondBuffer);
    DestroyOwnBuffer(m_Texture);
}

Material* CustomRenderTexture::GetMaterial() const
{
    return FindCustomRenderTextureMaterial(m_Material);
}
Material* CustomRenderTexture::GetInitializationMaterial() const
{
    return FindCustomRenderTextureMaterial(m_InitializationMaterial);
}
void CustomRenderTexture::SetInitializationMaterial(Material* material)
{
    m_InitializationMaterial = GetCustomRenderTextureMaterialID(material);
}
Texture* CustomRenderTexture::GetInitializationTexture() const
{
    return AliveObject<Texture>(m_InitializationTexture);
}
void CustomRenderTexture::SetInitializationTexture(Texture* texture)
{
    m_InitializationTexture = InstanceIDOf(texture);
}
RenderTexture* CustomRenderTexture::GetTexture() const
{
    return AliveObject<RenderTexture>(m_Texture);
}
RenderTexture* CustomRenderTexture::GetSecondBuffer() const
{
    return AliveObject<RenderTexture>(m_SecondBuffer);
}
// With double buffering, drawing goes to the second buffer while the texture itself stays
// readable. If that buffer does not exist, the texture is the target.
RenderTexture* CustomRenderTexture::GetDrawTarget() const
{
    RenderTexture* second = doubleBuffered ? GetSecondBuffer() : nullptr;
    return second != nullptr ? second : GetTexture();
}

// A new material has two effects: the flag makes the next Tick queue an update, and the dirty mark
// makes the manager set up the material's zone arrays before that. Setting the same material again
// does neither.
void CustomRenderTexture::SetMaterial(Material* material)
{
    const int32_t id = GetCustomRenderTextureMaterialID(material);
    if (id == m_Material)
        return;
    m_Material = id;
    m_MaterialChanged = true;
    if (g_CustomRenderTextureManager != nullptr)
        g_CustomRenderTextureManager->MarkMaterialDirty(this);
}

// Only describes the render texture; EnsureRenderTextures creates it on the device. The caller
// must store the id, as nothing else here keeps track of the object.
RenderTexture* CustomRenderTexture::MakeBuffer(const char* name) const
{
    RenderTexture* t = RenderTexture::CreateFromCode(kMemBaseObject);
    t->AwakeFromLoad(4);
    t->SetDimension(m_Dimension);
    t->SetWidth(m_Width);
    t->SetHeight(m_Height);
    // Drawn with depth writes off and the always-pass test: no depth
    // buffer (volume targets cannot have one).
    t->SetDepthBufferFormat(0);
    if (m_Dimension == kTexDim3D)
        t->SetVolumeDepth(m_Depth);
    if (name != nullptr && name[0] != '\0')
        t->SetName(name);
    return t;
}

// The second buffer must have every setting of the texture, else reading
// the previous contents would read a different layout.
bool CustomRenderTexture::BufferMatches(const RenderTexture& buffer) const
{
    // Dereferences GetTexture() without a test. That holds because UpdateSecondBuffer runs from
    // EnsureRenderTextures, after the texture has been found or made.
    const RenderTextureDesc& a = buffer.GetRenderTextureDesc();
    const RenderTextureDesc& b = GetTexture()->GetRenderTextureDesc();
    const uint32_t kCompared = kRTFlagMipMap | kRTFlagAutoGenerateMips | kRTFlagSRGB;
    return a.width == b.width && a.height == b.height && a.volumeDepth == b.volumeDepth && a.colorFormat == b.colorFormat &&
           a.dimension == b.dimension && (a.flags & kCompared) == (b.flags & kCompared) && a.depthBufferFormat == b.depthBufferFormat;
}

// Brings the second buffer in line with doubleBuffered, which can be changed at any time. A buffer
// that no longer matches is replaced, not resized.
void CustomRenderTexture::UpdateSecondBuffer()
{
    if (!doubleBuffered)
    {
        DestroyOwnBuffer(m_SecondBuffer);
        return;
    }
    RenderTexture* second = GetSecondBuffer();
    if (second != nullptr && BufferMatches(*second))
        return;
    DestroyOwnBuffer(m_SecondBuffer);
    char name[256];
    // The name is cut to fit 255 characters, so a very long one can lose its "_2".
    std::snprintf(name, sizeof(name), "%s_2", m_Name.c_str());
    m_SecondBuffer = MakeBuffer(name)->GetInstanceID();
}

bool CustomRenderTexture::EnsureRenderTextures()
{
    // A texture destroyed elsewhere is made again.
    RenderTexture* texture = GetTexture();
    if (texture == nullptr)
    {
        texture = MakeBuffer(m_Name.c_str());
        m_Texture = texture->GetInstanceID();
    }
    else if (texture->GetWidth() != m_Width || texture->GetHeight() != m_Height ||
             (m_Dimension == kTexDim3D && texture->GetRenderTextureDesc().volumeDepth != m_Depth))
    {
        // Released before its size changes, so that the IsCreated test below leads to a new Create
        // with the new dimensions.
        texture->Release();
        texture->SetWidth(m_Width);
        texture->SetHeight(m_Height);
        if (m_Dimension == kTexDim3D)
            texture->SetVolumeDepth(m_Depth);
    }
    // Runs after the texture has its final size, since the second buffer is compared with it.
    UpdateSecondBuffer();
    bool ok = texture->IsCreated() || texture->Create();
    if (RenderTexture* second = GetSecondBuffer())
        ok = (second->IsCreated() || second->Create()) && ok;
    return ok;
}

// Only records the size; the render textures follow at the next EnsureRenderTextures. Emptying
// zoneBatches is what makes Tick build the default zone again.
void CustomRenderTexture::SetSize(int width, int height, int depth)
{
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    // The whole-texture zone is made again: it is in pixels when the zone
    // space is.
    if (m_DefaultZone)
        zoneBatches.clear();
}

void CustomRenderTexture::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
    if (RenderTexture* texture = GetTexture())
        texture->SetName(m_Name.c_str());
    if (RenderTexture* buffer = GetSecondBuffer())
    {
        char second[256];
        std::snprintf(second, sizeof(second), "%s_2", m_Name.c_str());
        buffer->SetName(second);
    }
}

// Compares the materials' current checksums with those stored by RefreshDependencies, which
// catches edits made directly on a material. A missing material counts as unchanged, and the
// initialization material matters only when initializationSource is 1.
bool CustomRenderTexture::CheckMaterialChange() const
{
    Material* material = GetMaterial();
    if (material != nullptr && ComputeCustomRenderTextureMaterialCRC(*material) != materialHash)
        return true;
    Material* initialization = initializationSource == 1 ? GetInitializationMaterial() : nullptr;
    return initialization != nullptr && ComputeCustomRenderTextureMaterialCRC(*initialization) != initializationMaterialHash;
}

// Must select the materials by the same conditions as CheckMaterialChange; otherwise the stored
// and computed values would keep differing and every tick would queue an update.
void CustomRenderTexture::RefreshDependencies()
{
    Material* material = GetMaterial();
    materialHash = material != nullptr ? ComputeCustomRenderTextureMaterialCRC(*material) : 0;
    Material* initialization = initializationSource == 1 ? GetInitializationMaterial() : nullptr;
    initializationMaterialHash = initialization != nullptr ? ComputeCustomRenderTextureMaterialCRC(*initialization) : 0;
}

// The per-frame step before any drawing: it advances the timer, gets buffers and zones ready, and
// queues one update when the material has changed.
void CustomRenderTexture::Tick(float deltaTime)
{
    accumulatedTime += deltaTime;
    EnsureRenderTextures();
    if (zoneBatches.empty())
    {
        // Without zones the whole texture is one zone.
        const bool pixels = updateZoneSpace == 1;
        // The zone is centred and covers everything. For 256 x 128 in pixel space it has centre
        // (128, 64) and size (256, 128); in normalized space the centre is 0.5 and the size 1 on
        // each axis.
        const float w = pixels ? static_cast<float>(m_Width) : 1.0f;
        const float h = pixels ? static_cast<float>(m_Height) : 1.0f;
        const float d = pixels ? static_cast<float>(m_Depth) : 1.0f;
        zoneCenters.assign(1, ShaderVector4f{w * 0.5f, h * 0.5f, d * 0.5f, 0.0f});
        zoneSizesAndRotations.assign(1, ShaderVector4f{w, h, d, 0.0f});
        zonePrimitiveIDs.assign(1, 0.0f);
        // Pass -1 stands for the texture's own shader pass, which UpdateTarget fills in when it
        // draws.
        zoneBatches.assign(1, CustomRenderTextureZoneBatch{-1, 1, false});
        m_DefaultZone = true;
    }
    if (m_MaterialChanged || CheckMaterialChange())
    {
        // The flag is reset and the checksums are stored before queueing, so one change leads to
        // one update and not one per frame.
        m_MaterialChanged = false;
        RefreshDependencies();
        if (g_CustomRenderTextureManager != nullptr)
            g_CustomRenderTextureManager->QueueUpdate(this, 1);
    }
}

// Exchanges ids, not pixels. If the last update drew into B while A was the texture, the swap
// makes B the texture to read from and A the next draw target.
void CustomRenderTexture::SwapBuffers()
{
    if (doubleBuffered && GetSecondBuffer() != nullptr)
    {
        std::swap(m_Texture, m_SecondBuffer);
        // The names stay with the roles.
        SetName(m_Name.c_str());
    }
}

// Called by the manager for each texture marked dirty, so that the arrays are in place before a
// zone is drawn.
void CustomRenderTexture::RefreshMaterial()
{
    if (GetMaterial() != nullptr && g_CustomRenderTextureManager != nullptr)
        g_CustomRenderTextureManager->PrepareMaterialArrays(this);
}

// Checks both buffers of the other texture, because a swap can turn either one into its current
// texture. A texture does not count as reading itself, which would make it its own dependency.
bool CustomRenderTexture::ReadsTexture(const CustomRenderTexture& other) const
{
    Material* material = GetMaterial();
    if (material == nullptr || &other == this)
        return false;
    return (other.GetTexture() != nullptr && CustomRenderTextureMaterialReads(*material, other.m_Texture)) ||
           (other.GetSecondBuffer() != nullptr && CustomRenderTextureMaterialReads(*material, other.m_SecondBuffer));
}

// ---- the manager ----

CustomRenderTextureManager* GetCustomRenderTextureManager()
{
    return g_CustomRenderTextureManager;
}

namespace
{
// Shutdown destroys every object before graphics clean-up: the copy
// material goes first, through the manager.
void ReleaseCustomRenderTextureResourcesBeforeObjects()
{
    if (g_CustomRenderTextureManager != nullptr)
        g_CustomRenderTextureManager->ReleaseResources();
}

// The device made its resources again: the manager's follow, and every
// texture initialises and updates once more.
void RecreateCustomRenderTextureResources()
{
    if (g_CustomRenderTextureManager != nullptr)
        g_CustomRenderTextureManager->OnGraphicsResourcesRecreated();
}
}  // namespace

// Does nothing if the manager exists, so the callbacks are registered once for each manager.
void CreateCustomRenderTextureManager()
{
    if (g_CustomRenderTextureManager != nullptr)
        return;
    g_CustomRenderTextureManager = new CustomRenderTextureManager();
    GetEngineCallbackRegistry().beforeObjectsDestroyed.Register(&ReleaseCustomRenderTextureResourcesBeforeObjects);
    GetGfxResourcesRecreatedCallbacks().Register(&RecreateCustomRenderTextureResources);
}

void DestroyCustomRenderTextureManager()
{
    if (g_CustomRenderTextureManager == nullptr)
        return;
    // The callbacks are removed before the manager is deleted, so neither can run while it is
    // being torn down.
    GetEngineCallbackRegistry().beforeObjectsDestroyed.Unregister(&ReleaseCustomRenderTextureResourcesBeforeObjects);
    GetGfxResourcesRecreatedCallbacks().Unregister(&RecreateCustomRenderTextureResources);
    delete g_CustomRenderTextureManager;
    g_CustomRenderTextureManager = nullptr;
}

CustomRenderTextureManager::CustomRenderTextureManager()
    : m_Centers("CustomRenderTextureCenters"),
      m_SizesAndRotations("CustomRenderTextureSizesAndRotations"),
      m_PrimitiveIDs("CustomRenderTexturePrimitiveIDs"),
      m_Parameters("CustomRenderTextureParameters"),
      m_Info("_CustomRenderTextureInfo"),
      m_SelfTexture2D("_SelfTexture2D"),
      m_SelfTexture3D("_SelfTexture3D"),
      m_SelfTextureCube("_SelfTextureCube")
{
}

CustomRenderTextureManager::~CustomRenderTextureManager()
{
    ReleaseResources();
}

Material* CustomRenderTextureManager::GetBlitCopyMaterial() const
{
    return FindCustomRenderTextureMaterial(m_BlitCopyMaterialID);
}

// Can be called repeatedly: the id is cleared after the material is destroyed. Resetting
// m_ResourcesCreated makes the next UpdateFrame build everything again.
void CustomRenderTextureManager::ReleaseResources()
{
    // Only a material that still lives is destroyed here.
    DestroyCustomRenderTextureMaterial(FindCustomRenderTextureMaterial(m_BlitCopyMaterialID));
    m_BlitCopyMaterialID = 0;
    m_DepthState = nullptr;
    m_ResourcesCreated = false;
}

void CustomRenderTextureManager::CreateResources()
{
    // Drops the old copy material first, so that recreating resources does not leave a second one
    // behind.
    ReleaseResources();
    m_BlitCopyMaterialID = GetCustomRenderTextureMaterialID(CreateCustomRenderTextureResourceMaterial("Hidden/BlitCopy", kCustomRenderTextureResourceHideFlags));
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 8;  // always
    // The targets have no depth buffer, so drawing uses a state that neither tests nor writes
    // depth.
    m_DepthState = GetGfxDevice().CreateDepthState(depth);
    m_ResourcesCreated = true;
}

// Sets all three zone arrays to zeros at their full length of 16. UpdateTarget later writes just
// the entries of one batch, which may be far fewer.
void CustomRenderTextureManager::PrepareMaterialArrays(CustomRenderTexture* texture)
{
    Material* material = texture != nullptr ? texture->GetMaterial() : nullptr;
    if (material == nullptr)
        return;
    const ShaderVector4f zeros[kCustomRenderTextureMaxZonesPerBatch] = {};
    const float floats[kCustomRenderTextureMaxZonesPerBatch] = {};
    SetCustomRenderTextureVectorArray(*material, m_Centers, zeros, kCustomRenderTextureMaxZonesPerBatch);
    SetCustomRenderTextureVectorArray(*material, m_SizesAndRotations, zeros, kCustomRenderTextureMaxZonesPerBatch);
    SetCustomRenderTextureFloatArray(*material, m_PrimitiveIDs, floats, kCustomRenderTextureMaxZonesPerBatch);
}

// Device contents are gone, so every texture is queued for both steps. The queue functions turn
// away textures in mode 1, which the realtime lists already handle each frame.
void CustomRenderTextureManager::OnGraphicsResourcesRecreated()
{
    CreateResources();
    for (CustomRenderTexture* texture : m_Textures)
    {
        PrepareMaterialArrays(texture);
        QueueInitialize(texture);
        QueueUpdate(texture, 1);
    }
}

// Sorts a texture into lists by its modes at this moment. Mode 1 puts it in a realtime list that
// is visited every frame; any other initialization mode gives it one queued initialization. Null
// and already registered textures are ignored.
void CustomRenderTextureManager::AddTexture(CustomRenderTexture* texture)
{
    if (texture == nullptr || std::find(m_Textures.begin(), m_Textures.end(), texture) != m_Textures.end())
        return;
    m_Textures.push_back(texture);
    if (texture->initializationMode == 1)
        m_RealtimeInit.push_back(texture);
    else
        QueueInitialize(texture);
    if (texture->updateMode == 1)
    {
        m_RealtimeUpdate.push_back(texture);
        // A new member may read or be read by the others, so the realtime list needs sorting again
        // before its next update.
        m_RealtimeSortNeeded = true;
    }
    // The material may have been set before the manager existed, in which case SetMaterial could
    // not mark it.
    if (texture->GetMaterial() != nullptr)
        MarkMaterialDirty(texture);
}

// Clears the texture out of every list, both dirty arrays included. All its entries go, as the
// update queue may hold the same texture several times.
void CustomRenderTextureManager::RemoveTexture(CustomRenderTexture* texture)
{
    auto erase = [texture](std::vector<CustomRenderTexture*>& list) {
        list.erase(std::remove(list.begin(), list.end(), texture), list.end());
    };
    erase(m_Textures);
    erase(m_InitQueue);
    erase(m_RealtimeInit);
    erase(m_RealtimeUpdate);
    erase(m_UpdateQueue);
    erase(m_DirtyMaterials[0]);
    erase(m_DirtyMaterials[1]);
}

// Goes into the currently selected array, at most once per texture.
void CustomRenderTextureManager::MarkMaterialDirty(CustomRenderTexture* texture)
{
    std::vector<CustomRenderTexture*>& dirty = m_DirtyMaterials[m_DirtySelector];
    if (std::find(dirty.begin(), dirty.end(), texture) == dirty.end())
        dirty.push_back(texture);
}

// Unlike initialization, updates are not merged: a count of 3 adds three entries. A count of zero
// or less adds none.
void CustomRenderTextureManager::QueueUpdate(CustomRenderTexture* texture, int count)
{
    if (texture == nullptr || texture->updateMode == 1)
        return;
    for (int i = 0; i < count; ++i)
        m_UpdateQueue.push_back(texture);
}

// One entry is enough however often it is requested before the next frame.
void CustomRenderTextureManager::QueueInitialize(CustomRenderTexture* texture)
{
    if (texture == nullptr || texture->initializationMode == 1)
        return;
    if (std::find(m_InitQueue.begin(), m_InitQueue.end(), texture) == m_InitQueue.end())
        m_InitQueue.push_back(texture);
}

// Works once per frame number; a second call with the same number returns at once unless force is
// set, in which case the textures are ticked again as well.
void CustomRenderTextureManager::UpdateFrame(int64_t frame, float deltaTime, bool force)
{
    if (frame == m_LastFrame && !force)
        return;
    m_LastFrame = frame;
    if (!m_ResourcesCreated)
        CreateResources();

    // Re-reading a material may mark others dirty: those land in the other
    // array and are drained in the next round.
    while (!m_DirtyMaterials[m_DirtySelector].empty())
    {
        std::vector<CustomRenderTexture*> current;
        // Taking the array out and flipping the selector before the loop means a texture marked
        // during the refresh is added to a list that nobody is iterating. The outer loop ends once
        // the newly selected array is empty.
        current.swap(m_DirtyMaterials[m_DirtySelector]);
        m_DirtySelector ^= 1;
        for (CustomRenderTexture* texture : current)
            texture->RefreshMaterial();
    }

    // A tick may queue updates; iterate over a copy so the list may change.
    const std::vector<CustomRenderTexture*> textures = m_Textures;
    for (CustomRenderTexture* texture : textures)
        texture->Tick(deltaTime);

    // Initialization comes before updates, so a texture queued for both is drawn over its initial
    // contents and not wiped afterwards.
    InitializeList(m_InitQueue);
    InitializeList(m_RealtimeInit);
    UpdateList(m_UpdateQueue, true);
    // The realtime list persists between frames and stays sorted, so it is sorted only after it
    // has grown. The update queue is filled afresh and sorted each time.
    UpdateList(m_RealtimeUpdate, m_RealtimeSortNeeded);
    m_UpdateQueue.clear();
    m_InitQueue.clear();
    m_RealtimeSortNeeded = false;
}

// Puts the initial contents into every face or slice of each listed texture. The active target is
// remembered up front because each activation replaces it.
void CustomRenderTextureManager::InitializeList(const std::vector<CustomRenderTexture*>& list)
{
    RenderTexture* previous = RenderTexture::GetActive(0);
    bool restore = false;
    for (CustomRenderTexture* texture : list)
    {
        if (texture->GetDimension() == kTexDim3D && texture->GetVolumeDepth() < 1)
            continue;
        const int targets = CustomRenderTextureTargetCount(*texture);
        for (int target = 0; target < targets; ++target)
        {
            if (CustomRenderTextureActivate(texture->GetDrawTarget(), *texture, target))
                InitializeTarget(*texture, target);
            // The draw target above was the second buffer, so the texture itself gets the same
            // contents. Whichever buffer the first update reads after its swap is then
            // initialised.
            if (texture->doubleBuffered && texture->GetSecondBuffer() != nullptr)
            {
                if (CustomRenderTextureActivate(texture->GetTexture(), *texture, target))
                    InitializeTarget(*texture, target);
                restore = true;
            }
        }
    }
    if (restore)
        RenderTexture::SetActive(previous);
}

// Fills the active target from one of three sources: the initialization material, a plain clear
// with the colour, or a copy of the initialization texture with that colour passed along. The
// caller must have activated the target.
void CustomRenderTextureManager::InitializeTarget(CustomRenderTexture& texture, int target)
{
    // At least 1, as it divides the target index below: slice 2 of 8 gives 0.25, and a texture
    // with depth 0 does not divide by zero.
    const float depth = static_cast<float>(texture.GetVolumeDepth() > 0 ? texture.GetVolumeDepth() : 1);
    Material* initialization = texture.initializationSource == 1 ? texture.GetInitializationMaterial() : nullptr;
    if (initialization != nullptr)
    {
        Material& material = *initialization;
        SetCustomRenderTextureVector(material, m_Parameters, ShaderVector4f{texture.updateZoneSpace == 1 ? 1.0f : 0.0f, static_cast<float>(target) / depth,
                                                        texture.GetDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f});
        SetCustomRenderTextureVector(material, m_Info, ShaderVector4f{static_cast<float>(texture.GetWidth()), static_cast<float>(texture.GetHeight()),
                                                  static_cast<float>(texture.GetVolumeDepth()), static_cast<float>(target)});
        CustomRenderTextureDrawFull(material);
        return;
    }
    const GfxColor& c = texture.initializationColor;
    Texture* source = texture.GetInitializationTexture();
    if (source == nullptr)
    {
        GetGfxDevice().Clear(kCustomRenderTextureClearColor, c, 1.0f, 0);
        return;
    }
    Material* blitCopy = GetBlitCopyMaterial();
    // If the copy material is not alive, the target is left as it is.
    if (blitCopy == nullptr)
        return;
    SetCustomRenderTextureColor(*blitCopy, FastPropertyName("_Color"), ColorRGBAf(c.r, c.g, c.b, c.a));
    SetCustomRenderTextureTexture(*blitCopy, FastPropertyName("_MainTex"), source->GetInstanceID());
    CustomRenderTextureDrawFull(*blitCopy);
}

// Draws the listed textures that are due, in dependency order when sort is set. It swaps a
// texture's buffers once before its targets are drawn, so the previous result can be read while
// the new one is made.
void CustomRenderTextureManager::UpdateList(std::vector<CustomRenderTexture*>& list, bool sort)
{
    if (sort)
        SortCustomRenderTexturesByDependency(list);

    RenderTexture* previous = RenderTexture::GetActive(0);
    bool drew = false;
    // Copied after the sort, so the loop keeps the sorted order even if the list changes while
    // drawing.
    const std::vector<CustomRenderTexture*> snapshot = list;
    for (CustomRenderTexture* texture : snapshot)
    {
        // The period applies to mode 1 only; queued updates always run. With a period of 0.5 and
        // ticks of 0.2, the texture waits at 0.2 and 0.4 and draws at 0.6. The timer then restarts
        // at 0, so the extra 0.1 is not carried over.
        if (texture->updateMode == 1 && texture->updatePeriod > texture->accumulatedTime)
            continue;
        texture->accumulatedTime = 0.0f;
        texture->SwapBuffers();

        int first = 0;
        int end = CustomRenderTextureTargetCount(*texture);
        // For volumes the zones limit the slices to visit. This needs a size for every centre, as
        // the loop indexes both arrays with the same counter.
        if (texture->GetDimension() == kTexDim3D && !texture->zoneCenters.empty() &&
            texture->zoneSizesAndRotations.size() >= texture->zoneCenters.size())
        {
            const float depth = static_cast<float>(texture->GetVolumeDepth());
            // Normalized zones are scaled to slices, pixel zones already are in slices. With depth
            // 8, a normalized zone of centre 0.5 and size 0.5 starts at 0.25 * 8 = 2 and ends at
            // 0.75 * 8 = 6, so slices 2 to 5 are drawn.
            const float scale = texture->updateZoneSpace == 0 ? depth : 1.0f;
            int lowest = 0, highest = 0;
            for (size_t z = 0; z < texture->zoneCenters.size(); ++z)
            {
                const float start = texture->zoneCenters[z].z - texture->zoneSizesAndRotations[z].z * 0.5f;
                const int zoneStart = static_cast<int>(start * scale);
                const int zoneEnd = static_cast<int>((start + texture->zoneSizesAndRotations[z].z) * scale);
                // The first zone sets both bounds; starting from 0 would pull in slices that no
                // zone reaches. The result is one span, so slices lying between two separate zones
                // are visited too.
                lowest = z == 0 ? zoneStart : std::min(lowest, zoneStart);
                highest = z == 0 ? zoneEnd : std::max(highest, zoneEnd);
            }
            // Slices outside the texture are never drawn.
            first = std::max(lowest, 0);
            end = std::min(highest, texture->GetVolumeDepth());
        }
        // A volume without slices gets an empty range.
        if (texture->GetDimension() == kTexDim3D && texture->GetVolumeDepth() < 1)
            end = first;
        for (int target = first; target < end; ++target)
        {
            // One bit per face: a mask of 5 updates faces 0 and 2 and leaves the other four as
            // they are.
            if (texture->GetDimension() == kTexDimCUBE && (texture->cubeFaceMask & (1u << target)) == 0)
                continue;
            if (CustomRenderTextureActivate(texture->GetDrawTarget(), *texture, target))
            {
                UpdateTarget(*texture, target);
                drew = true;
            }
        }
        ++texture->updateCount;
    }
    // The earlier target is put back only if one was replaced by a draw.
    if (drew)
        RenderTexture::SetActive(previous);
}

// Draws all zone batches into the active target, one draw call per batch. Without a material it
// returns before touching any device state.
void CustomRenderTextureManager::UpdateTarget(CustomRenderTexture& texture, int target)
{
    Material* material = texture.GetMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt{0, 0, texture.GetWidth(), texture.GetHeight()});

    // Without double buffering the texture is itself the draw target and must not be read at the
    // same time, so no self texture is bound.
    const bool selfBound = texture.doubleBuffered && texture.GetTexture() != nullptr;
    const int32_t self = selfBound ? texture.GetTexture()->GetInstanceID() : 0;
    // All three slots are written each time, and those of the other dimensions get 0. A material
    // shared by textures of different dimensions thus keeps no binding from an earlier draw.
    SetCustomRenderTextureTexture(*material, m_SelfTexture2D, texture.GetDimension() == kTexDim2D ? self : 0);
    SetCustomRenderTextureTexture(*material, m_SelfTexture3D, texture.GetDimension() == kTexDim3D ? self : 0);
    SetCustomRenderTextureTexture(*material, m_SelfTextureCube, texture.GetDimension() == kTexDimCUBE ? self : 0);

    const float depth = static_cast<float>(texture.GetVolumeDepth() > 0 ? texture.GetVolumeDepth() : 1);
    SetCustomRenderTextureVector(*material, m_Info, ShaderVector4f{static_cast<float>(texture.GetWidth()), static_cast<float>(texture.GetHeight()),
                                               static_cast<float>(texture.GetVolumeDepth()), static_cast<float>(target)});
    SetCustomRenderTextureVector(*material, m_Parameters, ShaderVector4f{texture.updateZoneSpace == 1 ? 1.0f : 0.0f, static_cast<float>(target) / depth,
                                                     texture.GetDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f});
    device.SetDepthState(m_DepthState);

    // The three zone arrays can be set separately and may differ in length; only zones present in
    // all of them are drawn.
    const int zones = static_cast<int>(std::min({texture.zoneCenters.size(), texture.zoneSizesAndRotations.size(), texture.zonePrimitiveIDs.size()}));
    int drawn = 0;
    for (size_t b = 0; b < texture.zoneBatches.size(); ++b)
    {
        const CustomRenderTextureZoneBatch& batch = texture.zoneBatches[b];
        if (b > 0 && batch.swapBuffersFirst)
            texture.SwapBuffers();
        // Never read past the zone arrays nor past the material's 16 entries.
        const int count = std::min({batch.zoneCount, zones - drawn, kCustomRenderTextureMaxZonesPerBatch});
        // The batch is limited to the zones that are left. With 5 zones and batches of 3 and 4,
        // the first draws zones 0 to 2 and the second only 3 and 4; a further batch would get 0
        // and be skipped.
        if (count <= 0)
            continue;
        SetCustomRenderTextureVectorArray(*material, m_Centers, texture.zoneCenters.data() + drawn, count);
        SetCustomRenderTextureVectorArray(*material, m_SizesAndRotations, texture.zoneSizesAndRotations.data() + drawn, count);
        SetCustomRenderTextureFloatArray(*material, m_PrimitiveIDs, texture.zonePrimitiveIDs.data() + drawn, count);
        // A batch may name its own pass; -1 takes the one set on the texture.
        SetCustomRenderTexturePass(*material, batch.pass == -1 ? texture.GetShaderPass() : batch.pass);
        // Six vertices per zone, so a batch of 3 zones draws 18 in one call.
        device.DrawNullGeometry(kCustomRenderTextureTriangles, 6 * count, 1);
        // Batches do not store where they start: each begins where the one before it stopped, so
        // their order has to match the order of the zone arrays.
        drawn += count;
    }
}
