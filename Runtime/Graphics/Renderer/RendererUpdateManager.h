// Keeps renderers' world matrices and bounds in step with their transforms:
// each renderer kind owns one transform-change system, and an update pass
// hands the changed transforms of every kind to that kind's update
// function on the job workers, then its finish function on the main thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Transform/TransformHierarchy.h"

class GameObject;
class Renderer;

// One pass: its number, and the renderers a kind put off to the main thread.
struct RendererUpdatePass
{
    int32_t passNumber = 0;
    std::vector<Renderer*> deferred;
    std::atomic<uint32_t> deferredCount{0};
};

typedef void (*RendererUpdateFunction)(RendererUpdatePass& pass, const TransformAccess* accesses, unsigned count);
typedef void (*RendererFinishFunction)(RendererUpdatePass& pass);
typedef void (*RendererSingleUpdateFunction)(Renderer& renderer, int32_t passNumber);
typedef void (*RendererPreUpdateFunction)();

class RendererUpdateManager
{
public:
    // Answers the kind's system index, or -1 when no system is free.
    int RegisterRendererType(int rendererType, RendererUpdateFunction update, RendererFinishFunction finish, RendererSingleUpdateFunction single);
    void UnregisterRendererType(int rendererType);
    void SetPreUpdateCallback(int rendererType, RendererPreUpdateFunction callback);
    int GetSystemIndex(int rendererType) const { return m_Types[rendererType].system; }

    void AddRenderer(Renderer& renderer);
    // The game object is the one the renderer was added with.
    void RemoveRenderer(Renderer& renderer, GameObject* gameObject);
    void MarkDirty(Renderer& renderer);
    bool IsDirty(const Renderer& renderer) const;
    // Brings one renderer up to date when its transform changed.
    void UpdateRendererIfDirty(Renderer& renderer);
    // Updates every changed renderer of every kind.
    void UpdateAll();
    int32_t GetPassNumber() const { return m_PassNumber; }
    uint32_t GetRegisteredCount(int rendererType) const { return m_Types[rendererType].registered; }

private:
    struct TypeEntry
    {
        int system = -1;
        bool systemPending = false;
        RendererUpdateFunction update = nullptr;
        RendererFinishFunction finish = nullptr;
        RendererSingleUpdateFunction single = nullptr;
        RendererPreUpdateFunction preUpdate = nullptr;
        uint32_t registered = 0;
    };
    static void SweepCallback(void* userData, unsigned jobIndex, const TransformAccess* accesses, const uint64_t* changedMasks, unsigned count);
    TypeEntry m_Types[kRendererTypeCount];
    RendererUpdatePass m_Passes[kRendererTypeCount];
    int32_t m_PassNumber = 0;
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
