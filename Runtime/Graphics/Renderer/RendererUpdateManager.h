// Keeps renderers' world matrices and bounds in step with their transforms:
// each renderer kind owns one transform-change system; once a frame the
// kinds' frame hooks run, then every kind's changed transforms go to its
// update function on the job workers with job data the kind made for the
// pass, which the kind's destroy function finishes and frees on the main
// thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Transform/TransformHierarchy.h"

class GameObject;
class Renderer;
class RendererScene;

// What a kind's update jobs are handed: the culling data's per-node bounds
// (null for a renderer without a scene node), then the frame index and the
// kind's system bit, written by the manager.
struct RendererJobData
{
    AABB* sceneBounds = nullptr;
    int32_t frameIndex = -1;
    uint64_t systemBit = 0;
};

// Job data with a list of renderers an update job leaves to the main thread
// (one block: the list follows the record).
struct RendererUpdatePass : RendererJobData
{
    std::atomic<uint32_t> deferredCount{0};
    uint32_t deferredCapacity = 0;
    Renderer** deferred = nullptr;

    // Safe from several jobs at once; a full list drops the renderer (its
    // transform stays up to date the next time it is asked for).
    void Defer(Renderer* renderer);
    uint32_t GetDeferredCount() const;
};

typedef void (*RendererUpdateFunction)(RendererJobData* jobData, unsigned start, const TransformAccess* accesses, const uint64_t* changeMasks,
    unsigned count);
typedef RendererJobData* (*RendererCreateAllJobDataFunction)(RendererScene& scene, MemLabelId label, int rendererType);
typedef RendererJobData* (*RendererCreateOneJobDataFunction)(RendererScene& scene, Renderer& renderer, MemLabelId label);
typedef void (*RendererDestroyJobDataFunction)(RendererJobData* jobData, MemLabelId label);
typedef void (*RendererFrameHook)(RendererScene& scene, int32_t frameIndex);

// The default job data: a bare record under the caller's label.
RendererJobData* CreateRendererJobData(RendererScene& scene, MemLabelId label, int rendererType);
RendererJobData* CreateRendererJobData(RendererScene& scene, Renderer& renderer, MemLabelId label);
void DestroyRendererJobData(RendererJobData* jobData, MemLabelId label);
void InitRendererJobData(RendererJobData& record, RendererScene& scene);
// Update-pass records with room for `capacity` deferred renderers.
RendererUpdatePass* CreateRendererUpdatePass(RendererScene& scene, MemLabelId label, uint32_t capacity);
void DestroyRendererUpdatePass(RendererUpdatePass* pass, MemLabelId label);
// Update passes sized for every registered renderer of the kind (a whole
// pass) or for the one renderer (its node bounds null without a node).
RendererJobData* CreateRendererUpdatePassForKind(RendererScene& scene, MemLabelId label, int rendererType);
RendererJobData* CreateRendererUpdatePassForOne(RendererScene& scene, Renderer& renderer, MemLabelId label);

class RendererUpdateManager
{
public:
    RendererUpdateManager() = default;
    RendererUpdateManager(const RendererUpdateManager&) = delete;
    RendererUpdateManager& operator=(const RendererUpdateManager&) = delete;
    ~RendererUpdateManager();

    // Answers the kind's system index, or -1 when no system is free. A null
    // create-all or destroy function takes the default one.
    int RegisterRendererKind(int rendererType, uint64_t extraInterestMask, RendererUpdateFunction update, RendererCreateAllJobDataFunction createAll,
        RendererCreateOneJobDataFunction createOne, RendererDestroyJobDataFunction destroy);
    int RegisterRendererType(int rendererType, uint64_t extraInterestMask, RendererUpdateFunction update, RendererCreateAllJobDataFunction createAll,
        RendererCreateOneJobDataFunction createOne, RendererDestroyJobDataFunction destroy)
    {
        return RegisterRendererKind(rendererType, extraInterestMask, update, createAll, createOne, destroy);
    }
    void UnregisterRendererType(int rendererType);
    // Further systems whose changes the kind's update takes (and clears),
    // for systems registered after the kind.
    void SetExtraInterest(int rendererType, uint64_t extraInterestMask);
    void SetFrameHook(int rendererType, RendererFrameHook hook);
    void SetPreUpdateCallback(int rendererType, RendererFrameHook hook) { SetFrameHook(rendererType, hook); }

    int GetSystemIndex(int rendererType) const { return m_Entries[rendererType].system; }
    uint64_t GetInterestMask(int rendererType) const { return m_Entries[rendererType].interestMask; }
    bool IsKindRegistered(int rendererType) const { return m_Entries[rendererType].registered; }
    // The systems that watch the renderer-mark change kind.
    uint64_t GetRendererMarkInterestMask() const { return m_RendererMarkInterest; }

    void AddRenderer(Renderer& renderer);
    // The game object is the one the renderer was added with.
    void RemoveRenderer(Renderer& renderer, GameObject* gameObject);
    void MarkTransformChanged(Renderer& renderer);
    void MarkDirty(Renderer& renderer) { MarkTransformChanged(renderer); }
    bool IsRendererUpToDate(const Renderer& renderer) const;
    // Brings one renderer up to date when its transform changed.
    void UpdateRenderer(RendererScene& scene, Renderer& renderer);
    void UpdateRendererIfDirty(Renderer& renderer);

    void RunFrameHooks(RendererScene& scene);
    // Updates every changed renderer of every kind, or of one kind.
    void UpdateAll(RendererScene& scene);
    void UpdateKind(RendererScene& scene, int rendererType);
    void IncrementFrameIndex() { ++m_FrameIndex; }
    // The render manager's step once a frame: a new frame index, the frame
    // hooks, then every kind's update over the renderer scene.
    void UpdateFrame();

    int32_t GetFrameIndex() const { return m_FrameIndex; }
    int32_t GetPassNumber() const { return m_FrameIndex; }
    uint32_t GetRegisteredCount(int rendererType) const { return m_Entries[rendererType].rendererCount; }

private:
    struct Entry
    {
        bool registered = false;
        // Taken when the first renderer arrives for kinds registered before
        // the dispatcher existed.
        bool systemPending = false;
        RendererFrameHook frameHook = nullptr;
        int system = -1;
        uint64_t extraInterest = 0;
        uint64_t interestMask = 0;
        RendererUpdateFunction update = nullptr;
        RendererCreateAllJobDataFunction createAll = nullptr;
        RendererCreateOneJobDataFunction createOne = nullptr;
        RendererDestroyJobDataFunction destroy = nullptr;
        uint32_t rendererCount = 0;
    };
    void TakeSystem(int rendererType);
    uint64_t SystemBit(const Entry& e) const { return e.system >= 0 ? 1ull << e.system : 0; }
    RendererJobData* CreatePassData(RendererScene& scene, int rendererType);
    void SweepKind(int rendererType, RendererJobData* data);

    Entry m_Entries[kRendererTypeCount];
    uint64_t m_RendererMarkInterest = 0;
    int32_t m_FrameIndex = 0;
};

RendererUpdateManager& GetRendererUpdateManager();

// The skinning of the frame's visible skinned renderers, installed by their
// class and run by the player loop's skinning step (null: nothing to skin).
typedef void (*RendererSkinningHook)();
void SetSkinningHook(RendererSkinningHook hook);
RendererSkinningHook GetSkinningHook();

// World bounds of local bounds under a matrix: centre transformed, extent
// through the absolute 3x3 part.
AABB TransformAABB(const AABB& local, const Matrix4x4f& m);
