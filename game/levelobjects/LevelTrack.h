// A level's motion track: the centre line, its frames, width, colour and
// wall planes as curves over [0, length], the straight entries with their
// ring-cached lookup, the platforms, the per-slot detours, the collision
// surface and the baked integer-time samples.  Filled from a track motion
// file (a text asset's bytes) or from a snapshot stored with the level.
#pragma once
#include <cstdint>

#include "game/levelobjects/TrackCollisionSurface.h"
#include "game/scene/Curves.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Collider;
struct RaycastHit;
struct TextAsset;
struct GameObject;
}  // namespace ZeruzEngine

namespace Game
{
struct TrackEntry : System::Object
{
    ZeruzEngine::Vector3 m_vPoint;
    ZeruzEngine::Vector3 m_vDirection;
    float m_fLength;
    float m_fStartDistance;
    int32_t m_iKind;

    void Ctor() { m_vDirection = ZeruzEngine::Vector3(0.0f, 0.0f, 1.0f); }
    ZERUZ_CLASS(TrackEntry, System::Object, "Game.dll", "Game", "TrackEntry")
    {
        b.Field("m_vPoint", &TrackEntry::m_vPoint)
            .Field("m_vDirection", &TrackEntry::m_vDirection)
            .Field("m_fLength", &TrackEntry::m_fLength)
            .Field("m_fStartDistance", &TrackEntry::m_fStartDistance)
            .Field("m_iKind", &TrackEntry::m_iKind);
    }
};

// One slot of the entry lookup cache: [start, end) belongs to entry index.
struct EntrySpan
{
    float start;
    float end;
    int32_t index;

    EntrySpan() : start(0.0f), end(0.0f), index(0) {}
    ZERUZ_STRUCT(EntrySpan, "Game.dll", "Game", "EntrySpan", false)
    {
        b.Field("start", &EntrySpan::start).Field("end", &EntrySpan::end).Field("index", &EntrySpan::index);
    }
};

// The track at one integer curve time; directions as the curves give them.
struct TrackSample
{
    ZeruzEngine::Vector3 position;
    ZeruzEngine::Vector3 up;
    ZeruzEngine::Vector3 forward;
    ZeruzEngine::Vector3 right;
    ZeruzEngine::Color color;

    ZERUZ_STRUCT(TrackSample, "Game.dll", "Game", "TrackSample", false)
    {
        b.Field("position", &TrackSample::position)
            .Field("up", &TrackSample::up)
            .Field("forward", &TrackSample::forward)
            .Field("right", &TrackSample::right)
            .Field("color", &TrackSample::color);
    }
};

struct TrackPlatform : System::Object
{
    float m_fWidth;
    float m_fCentre;
    float m_fRestriction;
    float m_fExtra1;
    float m_fExtra2;
    float m_fExtra3;
    float m_fStart;
    ZeruzEngine::Vector3 m_vStartPoint;
    ZeruzEngine::Vector3 m_vUp;
    ZeruzEngine::Vector3 m_vForward;
    float m_fEnd;
    ZeruzEngine::Vector3 m_vEndPoint;
    int32_t m_iTag;
    // The enabling object; a track read from a file has none.
    Ref<ZeruzEngine::GameObject> m_hObject;

    static constexpr int32_t kFileBytes = 84;
    ZERUZ_CLASS(TrackPlatform, System::Object, "Game.dll", "Game", "TrackPlatform");
};

struct TrackDetour : System::Object
{
    float m_fDuration;
    float m_fValue;
    float m_fStart;
    ZeruzEngine::Vector3 m_vStartUp;
    ZeruzEngine::Vector3 m_vStartForward;
    float m_fBlendIn;
    ZeruzEngine::Vector3 m_vUp;
    ZeruzEngine::Vector3 m_vForward;
    float m_fEnd;
    float m_fBlendOutStart;
    ZeruzEngine::Vector3 m_vEndUp;
    ZeruzEngine::Vector3 m_vEndForward;
    int32_t m_iPlatformIndex;
    Ref<CurveXYZ> m_hPositionCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hProgressCurve;

    // The fixed fields, then the two curve records' counts at the least.
    static constexpr int32_t kFixedBytes = 100;
    static constexpr int32_t kLeastFileBytes = kFixedBytes + 8;
    void Ctor();
    ZERUZ_CLASS(TrackDetour, System::Object, "Game.dll", "Game", "TrackDetour");
};

typedef List<Ref<TrackDetour>> TrackDetourList;

struct LevelTrack;

// A track's data kept with a level; it shares its lists, curves and surface
// with the track made from it.
struct TrackSnapshot : System::Object
{
    Ref<CurveXYZ> m_hPositionCurve, m_hForwardCurve, m_hRightCurve, m_hUpCurve, m_hLeftEdgeUpCurve, m_hRightEdgeUpCurve,
        m_hLeftWallNormalCurve, m_hRightWallNormalCurve, m_hWallDistanceCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hWidthCurve;
    Ref<CurveRGBA> m_hColorCurve;
    Ref<TrackCollisionSurface> m_hCollisionSurface;
    Ref<rt::Array<TrackSample>> m_hSamples;
    Ref<List<Ref<TrackEntry>>> m_hEntries;
    Ref<List<Ref<TrackPlatform>>> m_hPlatforms;
    float m_fLength;
    Ref<rt::Array<Ref<TrackDetourList>>> m_hDetourGroups;
    Ref<ZeruzEngine::GameObject> m_hGroundObject;

    void CopyTo(Ref<LevelTrack> track);
    // At least one entry (the track itself asks for more than one).
    bool IsValid();
    void Bake();
    void ClearSamples() { m_hSamples = nullptr; }
    void ClearCollisionSurface() { m_hCollisionSurface = nullptr; }
    ZERUZ_CLASS(TrackSnapshot, System::Object, "Game.dll", "Game", "TrackSnapshot");
};

struct LevelTrack : System::Object
{
    // Group 0 is shared, group p + 1 belongs to player slot p.
    static constexpr int32_t kPlayerSlots = 18;
    static constexpr int32_t kDetourGroups = kPlayerSlots + 1;
    static constexpr int32_t kMagic = 16081976;
    static constexpr int32_t kVersion = 26;
    static constexpr int32_t kEntryFileBytes = 33;
    static constexpr int32_t kEntryCacheSize = 10;

    float m_fLength;
    int32_t m_iEntryCursor;
    Ref<List<Ref<TrackEntry>>> m_hEntries;
    Ref<rt::Array<float>> m_hEntryStarts;
    Ref<rt::Array<EntrySpan>> m_hEntrySpans;
    Ref<CurveXYZ> m_hPositionCurve;
    Ref<CurveXYZ> m_hForwardCurve;
    Ref<CurveXYZ> m_hRightCurve;
    Ref<CurveXYZ> m_hUpCurve;
    Ref<CurveXYZ> m_hLeftEdgeUpCurve;
    Ref<CurveXYZ> m_hRightEdgeUpCurve;
    Ref<CurveXYZ> m_hLeftWallNormalCurve;
    Ref<CurveXYZ> m_hRightWallNormalCurve;
    Ref<CurveXYZ> m_hWallDistanceCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hWidthCurve;
    Ref<CurveRGBA> m_hColorCurve;
    Ref<TrackCollisionSurface> m_hCollisionSurface;
    Ref<List<Ref<TrackPlatform>>> m_hPlatforms;
    Ref<rt::Array<Ref<TrackDetourList>>> m_hDetourGroups;
    Ref<ZeruzEngine::Collider> m_hGroundCollider;
    Ref<rt::Array<TrackSample>> m_hSamples;
    // The ground object's name as the file gave it (empty for none).
    Ref<System::String> m_hGroundName;

    void Ctor();
    void Clear();
    // Reads a track motion file.  A wrong magic or version leaves the track
    // empty and answers true; data that ends early or holds a count it
    // cannot back raises the reader's error after emptying the track, so a
    // half-read file never looks valid.
    bool Load(Ref<ZeruzEngine::TextAsset> asset);
    bool LoadBytes(Ref<rt::Array<uint8_t>> bytes);
    // The text asset at the resource path, read as above; false (and an
    // empty track) when there is none or its data is unreadable.
    bool LoadByPath(Ref<System::String> path);
    // The track library's and the runner's older name for the above.
    bool LoadNamed(Ref<System::String> path) { return LoadByPath(path); }
    // The by-path loads asked for, for the track library's callers.
    int32_t m_iLoadRequests;
    bool LoadFromSnapshot(Ref<TrackSnapshot> snapshot);
    Ref<TrackSnapshot> CreateSnapshot();
    void Rebuild(bool bake);
    void Bake();
    // A ground collider and more than one entry.
    bool IsValid();

    float GetLength() { return m_fLength; }
    ZeruzEngine::Vector3 EvaluatePosition(float u) { return m_hPositionCurve->Evaluate(m_fLength * u); }
    ZeruzEngine::Vector3 EvaluateForward(float u) { return m_hForwardCurve->Evaluate(m_fLength * u).get_normalized(); }
    ZeruzEngine::Vector3 EvaluateRight(float u) { return m_hRightCurve->Evaluate(m_fLength * u).get_normalized(); }
    ZeruzEngine::Vector3 EvaluateUp(float u) { return m_hUpCurve->Evaluate(m_fLength * u).get_normalized(); }
    float EvaluateWidth(float u) { return m_hWidthCurve->Evaluate(m_fLength * u); }
    ZeruzEngine::Color EvaluateColor(float u) { return m_hColorCurve->Evaluate(m_fLength * u); }
    void EvaluateColorInto(float u, ZeruzEngine::Color* out) { m_hColorCurve->EvaluateInto(m_fLength * u, out); }
    ZeruzEngine::Vector3 EvaluateSurfaceUp(float u, float lateral);
    ZeruzEngine::Vector3 EvaluateSurfacePoint(float u, float lateral);
    bool GetSurfaceHeight(float* height, float u, float lateral, ZeruzEngine::Vector3 point, ZeruzEngine::Vector3 direction);
    bool GetWallHeight(float* height, float u, float lateral, ZeruzEngine::Vector3 point, ZeruzEngine::Vector3 direction);
    // False without a ground collider or without a collision surface.
    bool RaycastGround(ZeruzEngine::RaycastHit* hit, ZeruzEngine::Vector3 origin, ZeruzEngine::Vector3 direction, float maxDistance);
    bool RaycastSurface(TrackHit* hit, ZeruzEngine::Vector3 origin, ZeruzEngine::Vector3 direction, float maxDistance);

    int32_t FindEntryIndex(float distance);
    Ref<TrackEntry> GetEntryAt(float distance);
    int32_t FindEntryIndexAtParam(float u) { return FindEntryIndex(m_fLength * u); }
    Ref<TrackEntry> GetEntryAtParam(float u) { return GetEntryAt(m_fLength * u); }
    float GetDistanceAlong(ZeruzEngine::Vector3 position, int32_t entryIndex);

    ZERUZ_CLASS(LevelTrack, System::Object, "Game.dll", "Game", "LevelTrack");

private:
    void ReadFile(Ref<System::IO::BinaryReader> r);
    void NewDetourGroups();
};

// The callers' other names for the same records.
using LevelTrackData = TrackSnapshot;
}  // namespace Game
