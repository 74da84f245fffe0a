// Decides, for every texture that streams its mip levels, which level is its
// largest resident one, so that texture memory stays within the quality
// level's budget while textures near a camera keep their detail.  Main
// thread only; the budget computation runs as a job on a snapshot.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Graphics/TextureStreaming/TextureStreamingData.h"
#include "Runtime/Jobs/JobTypes.h"

class Texture2D;
class Renderer;
class Material;

// One texture a renderer samples: its instance id, the material's tiling and
// the mesh's UV metric for the channel it reads, already scaled by the
// renderer's transform.
struct StreamingTextureUse
{
    int32_t textureID;
    float tilingX, tilingY;
    float scaledUVMetric;
};

// What the manager reads of renderers and cameras.  The default reads the
// engine's renderers, meshes, materials, lightmaps and cameras.
struct TextureStreamingSceneSource
{
    bool (*isActive)(Renderer* renderer);
    void (*getBounds)(Renderer* renderer, float centre[3], float extents[3]);
    // False when the renderer has no mesh (its references stay).
    bool (*collect)(Renderer* renderer, std::vector<StreamingTextureUse>& out);
    int32_t (*getIndex)(const Renderer* renderer);
    void (*setIndex)(Renderer* renderer, int32_t index);
    Renderer* (*fromInstanceID)(int32_t instanceID);
    void (*sceneRenderers)(std::vector<Renderer*>& out);
    void (*sceneCameras)(dynamic_array<StreamingCamera>& out);
};
const TextureStreamingSceneSource& GetEngineStreamingSceneSource();
// Installs (or removes) the materials' call into the process's manager when
// their textures change.
void InstallMaterialStreamingRefresh(bool install);

class TextureStreamingManager
{
public:
    explicit TextureStreamingManager(const TextureStreamingSceneSource& source = GetEngineStreamingSceneSource());
    ~TextureStreamingManager();
    TextureStreamingManager(const TextureStreamingManager&) = delete;
    TextureStreamingManager& operator=(const TextureStreamingManager&) = delete;

    void AddTexture(Texture2D* texture);
    void AddTextureIfInitialised(Texture2D* texture);
    void RemoveTexture(Texture2D* texture);
    bool RemoveTextureIfRegistered(Texture2D* texture);
    void AddRenderer(Renderer* renderer);
    void AddRendererIfInitialised(Renderer* renderer);
    bool RemoveRenderer(Renderer* renderer);
    void OnMaterialTexturesChanged(int32_t ownerRendererID);

    void SetActive(bool active);
    void SetMemoryBudget(float megabytes);
    void SetRenderersPerFrame(int32_t count);
    int32_t GetRenderersPerFrame() const { return m_RenderersPerFrame; }
    void Update();

    // The slots as a texture's threaded awake reads them, copied by the main
    // thread at the last update or settings change: the loading thread never
    // touches the manager's own records, which the main thread changes.
    struct LoaderView
    {
        // Per slot: the texture holding it and its loaded, desired and
        // requested mips as the main-thread queries gave them.
        struct Slot
        {
            const Texture2D* texture;
            int loaded, desired, requested;
        };
        std::vector<Slot> slots;
    };
    std::shared_ptr<const LoaderView> GetLoaderView() const;
    // The slot of `texture` in `view`; null when the texture held no slot
    // when the view was made.
    static const LoaderView::Slot* FindLoaderSlot(const LoaderView& view, const Texture2D* texture);

    bool IsStreamingActive() const;
    int GetDesiredMip(const Texture2D* texture) const;
    int GetLoadedMip(const Texture2D* texture);
    int GetRequestedMip(const Texture2D* texture);
    int GetMipReductionLimit() const;

    // Memory figures in bytes (current is all ones while unknown) and the
    // number of accepted mip requests.
    uint64_t GetFigure(StreamingFigure figure) const { return m_Figures[figure]; }
    uint64_t GetMipRequestCount() const { return m_MipRequests; }
    uint64_t GetPendingLoads() const { return m_PendingLoads; }
    int32_t GetBatchCount() const { return m_Results->batchCount; }
    int32_t GetBatchCounter() const { return m_BatchCounter; }
    uint64_t GetMemoryBudget() const { return m_MemoryBudget; }

    // Cameras seen for the next update only (emptied by every update).
    dynamic_array<StreamingCamera>& GetExtraCameras() { return m_ExtraCameras; }
    const TextureStreamingData& GetData() const { return *m_Data; }
    const TextureStreamingResults& GetResults() const { return *m_Results; }
    const std::vector<Texture2D*>& GetNonStreamingTextures() const { return m_NonStreamingTextures; }
    uint64_t GetNonStreamingMemory() const { return m_NonStreamingMemory; }
    // The (desired, target) pairs copied at the last active update.
    const dynamic_array<uint8_t>& GetLastTargets() const { return m_LastTargets; }
    // Waits for the running budget job, if any.
    void WaitForJob();

    static bool TextureStreams(const Texture2D& texture);
    static void ComputeMipSizes(int width, int height, int format, int32_t sizes[kStreamingSizeLevels]);

private:
    void MakeDataPrivate();
    void UpdateRendererRecord(Renderer* renderer, StreamingRenderer& record, bool force);
    void CollectRendererTextures(Renderer* renderer, int32_t index);
    void ReleaseBlock(StreamingRenderer& record);
    int32_t TakeBlock(const StreamingTextureRef* refs, uint32_t count);
    void CompactData(float threshold);
    void CompactResults(float threshold);
    void ApplyRenderersPerFrame();
    void ResizeBatches(int32_t count);
    void RecountPendingLoads();
    void IssueMipRequests();
    bool RequestMip(int32_t slot, int mip);
    void RequestFullResolution();
    void StartJob();
    void ResetTargets();
    void RefreshRegistration();
    void CopyResults();
    void ResizeResultsForSlots(size_t slots);
    void PublishLoaderView();

    const TextureStreamingSceneSource& m_Source;
    dynamic_array<StreamingCamera> m_ExtraCameras{kMemTextureStreaming};
    uint64_t m_MemoryBudget = 0;
    TextureStreamingData* m_Data;
    TextureStreamingResults* m_Results;
    dynamic_array<uint8_t> m_LastTargets{kMemTextureStreaming};
    int32_t m_LastLoadCount = 0;
    std::vector<Texture2D*> m_NonStreamingTextures;
    uint64_t m_NonStreamingMemory = 0;
    uint64_t m_Figures[kFigureCount] = {};
    uint64_t m_MipRequests = 0;
    bool m_Dirty = true;
    int32_t m_StreamingTextureCount = 0;
    std::vector<Texture2D*> m_StreamingTextures;
    std::vector<Renderer*> m_Renderers;
    TextureStreamingJobInput m_JobInput;
    JobWaitHandle m_JobFence;
    bool m_JobRunning = false;
    int32_t m_BatchCounter = 0;
    int32_t m_RenderersPerFrame = 512;
    uint64_t m_PendingLoads = 0;
    bool m_NeedsReset = false;
    bool m_Active = false;
    bool m_Suspended = false;
    bool m_UseAllCameras = true;
    bool m_DiscardUnusedMips = false;
    bool m_Initialised = false;
    bool m_InUseStale = true;
    mutable std::mutex m_LoaderViewMutex;
    std::shared_ptr<const LoaderView> m_LoaderView = std::make_shared<LoaderView>();
};

// The process's manager (null before the texture classes register it and
// after their clean-up).
TextureStreamingManager* GetTextureStreamingManager();
// Creates the manager and installs its hooks into textures, renderers,
// materials and the quality settings; the texture class clean-up destroys it.
void RegisterTextureStreamingManager();
