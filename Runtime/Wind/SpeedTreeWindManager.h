// The tree-wind state: each tree's wind model follows the global wind (the
// directional zones) and, for trees with a wind of their own, the spherical
// zones around them.  Updated once a frame.  No tree renderer exists in this
// system, so the lists stay empty in the player; the updates are what a tree
// would be given.  Main thread only.
#pragma once
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class WindManager;

// A tree's wind model as the manager drives it.
struct TreeWind
{
    Vector3f direction{1.0f, 0.0f, 0.0f};
    float strength = 0.0f;
    float time = 0.0f;
    bool updated = false;

    void SetDirectionAndStrength(float x, float y, float z, float newStrength)
    {
        direction = Vector3f(x, y, z);
        strength = newStrength;
    }
    void Advance(bool update, float seconds)
    {
        updated = update;
        time = seconds;
    }
    void SetTime(float seconds) { time = seconds; }
};

struct TreeLocalWind
{
    AABB bounds;
    TreeWind* wind = nullptr;
    bool needsUpdate = true;
};

class SpeedTreeWindManager
{
public:
    struct TreeWindEntry
    {
        TreeWind* wind;
        bool dirty;
    };

    explicit SpeedTreeWindManager(const WindManager* windManager) : m_WindManager(windManager) {}

    // The trees are the caller's; they stay listed until removed.
    void AddTreeWind(TreeWind* wind) { m_TreeWinds.push_back({wind, true}); }
    void AddLocalWind(const TreeLocalWind& local) { m_LocalWinds.push_back(local); }
    dynamic_array<TreeWindEntry>& GetTreeWinds() { return m_TreeWinds; }
    dynamic_array<TreeLocalWind>& GetLocalWinds() { return m_LocalWinds; }

    // The directional zones' sum, recomputed once per update time.
    Vector3f GetGlobalWind();
    void Update(float time);

private:
    const WindManager* m_WindManager;
    dynamic_array<TreeWindEntry> m_TreeWinds{kMemTerrain};
    dynamic_array<TreeLocalWind> m_LocalWinds{kMemTerrain};
    Vector3f m_GlobalWind{0.0f, 0.0f, 0.0f};
    float m_GlobalWindTime = -1.0f;
    float m_LastUpdateTime = 0.0f;
};

// The engine's tree-wind state (null before start-up and after clean-up),
// and the layout hashes of the two tree-wind property sets.
SpeedTreeWindManager* GetSpeedTreeWindManager();
uint32_t GetTreeWindFullLayoutHash();
uint32_t GetTreeWindReducedLayoutHash();
