// The lateral bands and limits that level objects declare for a detour,
// kept by the runner per detour index for the player's movement, and a few
// small records of the level objects that stand apart from the track.
#pragma once
#include <cstdint>

#include "game/scene/RendererPropertyBlock.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
// A blocked stretch of a detour's width: [centre - width / 2, centre + width / 2].
struct LateralBand : System::Object
{
    float centre;
    float width;
    bool flag;

    void Ctor() { width = 0.5f; }
    void Ctor(Ref<LateralBand> other);
    void Set(float c, float w, bool f);
    float GetMin() { return centre - width / 2.0f; }
    float GetMax() { return centre + width / 2.0f; }
    bool Contains(float x) { return centre - width / 2.0f <= x && x <= centre + width / 2.0f; }
    // The character's name for the same test.
    bool Covers(float x) { return Contains(x); }
    ZERUZ_CLASS(LateralBand, System::Object, "Game.dll", "Game", "LateralBand")
    {
        b.Flags(rt::kClassSerializable).Field("centre", &LateralBand::centre).Field("width", &LateralBand::width).Field("flag", &LateralBand::flag);
    }
};

// The lateral range a detour allows while active is non-zero.
struct LateralLimits : System::Object
{
    int32_t active;
    ZeruzEngine::Vector2 range;

    void Ctor() { range = ZeruzEngine::Vector2(-50.0f, 50.0f); }
    void CopyFrom(Ref<LateralLimits> other);
    ZERUZ_CLASS(LateralLimits, System::Object, "Game.dll", "Game", "LateralLimits")
    {
        b.Flags(rt::kClassSerializable).Field("active", &LateralLimits::active).Field("range", &LateralLimits::range);
    }
};

typedef List<Ref<LateralBand>> LateralBandList;

struct DetourObstacleEntry
{
    Ref<LateralLimits> limits;
    Ref<LateralBandList> bands;
    int32_t detourIndex;

    DetourObstacleEntry() : detourIndex(0) {}
    ZERUZ_STRUCT(DetourObstacleEntry, "Game.dll", "Game", "DetourObstacleEntry", true)
    {
        b.Field("limits", &DetourObstacleEntry::limits)
            .Field("bands", &DetourObstacleEntry::bands)
            .Field("detourIndex", &DetourObstacleEntry::detourIndex);
    }
};

// At most one entry per detour index, searched in insertion order.
struct DetourObstacleRegistry : System::Object
{
    Ref<List<DetourObstacleEntry>> entries;

    void Ctor() { entries = rt::New<List<DetourObstacleEntry>>(); }
    int32_t IndexOf(int32_t detourIndex);
    Ref<LateralBandList> GetBands(int32_t detourIndex);
    Ref<LateralLimits> GetLimits(int32_t detourIndex);
    Ref<LateralBandList> GetOrCreateBands(int32_t detourIndex);
    // Drops the entry once it has no bands and its limits are not active.
    void RemoveBand(int32_t detourIndex, int32_t bandIndex);
    // The character's names: an override is the detour's limits, blockers
    // its bands.
    Ref<LateralLimits> GetOverride(int32_t detourIndex) { return GetLimits(detourIndex); }
    Ref<LateralBandList> GetBlockers(int32_t detourIndex) { return GetBands(detourIndex); }
    ZERUZ_CLASS(DetourObstacleRegistry, System::Object, "Game.dll", "Game", "DetourObstacleRegistry")
    {
        b.Field("entries", &DetourObstacleRegistry::entries);
    }
};

using SegmentBlocker = LateralBand;
using SegmentTable = DetourObstacleRegistry;

// A property block handed out by index; -1 while unused.
struct PropertyBlockSlot : System::Object
{
    Ref<RendererPropertyBlock> block;
    Ref<System::Object> reference;
    int32_t index;
    float valueA;
    float valueB;
    bool flagA;
    bool flagB;

    void Ctor();
    static void Reset(Ref<PropertyBlockSlot> slot);
    ZERUZ_CLASS(PropertyBlockSlot, System::Object, "Game.dll", "Game", "PropertyBlockSlot")
    {
        b.Field("block", &PropertyBlockSlot::block)
            .Field("reference", &PropertyBlockSlot::reference)
            .Field("index", &PropertyBlockSlot::index)
            .Field("valueA", &PropertyBlockSlot::valueA)
            .Field("valueB", &PropertyBlockSlot::valueB)
            .Field("flagA", &PropertyBlockSlot::flagA)
            .Field("flagB", &PropertyBlockSlot::flagB);
    }
};

struct NamedTag : System::Object
{
    Ref<System::String> name;
    void Ctor() { name = rt::NewString(""); }
    ZERUZ_CLASS(NamedTag, System::Object, "Game.dll", "Game", "NamedTag") { b.Field("name", &NamedTag::name); }
};

// Holds the one object it was made with.
struct ObjectHolder : System::Object
{
    Ref<System::Object> held;
    void Ctor() {}
    void Ctor(Ref<System::Object> o) { held = o; }
    ZERUZ_CLASS(ObjectHolder, System::Object, "Game.dll", "Game", "ObjectHolder") { b.Field("held", &ObjectHolder::held); }
};

typedef SerializedDictionary<Ref<System::Object>, Ref<System::Object>> RunnerObjectMapBase;
// The level runner's map from objects to objects.
struct RunnerObjectMap : RunnerObjectMapBase
{
    ZERUZ_CLASS(RunnerObjectMap, RunnerObjectMapBase, "Game.dll", "Game", "RunnerObjectMap") {}
};
}  // namespace Game
