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
    void Ctor();
    // Over [start, end] of u and within half its width of the lateral offset.
    bool Covers(float u, float lateral);
    // Without an enabling object, or while that object is active.
    bool IsEnabled();
    bool IsRestricted() { return m_fRestriction > 0.0f; }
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
    bool Covers(int32_t platformIndex, float u) { return m_fStart <= u && u <= m_fEnd && m_iPlatformIndex == platformIndex; }
    // The detour's own time at u: duration * (u - start) / (end - start).
    float LocalTime(float u);
    // The weights of the turn from the start vectors to the middle ones and
    // from those to the end vectors, at a local time.
    void GetBlendWeightsAt(float localTime, float* inWeight, float* outWeight);
    void GetBlendWeights(float u, float* inWeight, float* outWeight) { GetBlendWeightsAt(LocalTime(u), inWeight, outWeight); }
    // The track parameter the progress curve gives at u's local time; u
    // itself without a progress curve.
    float RemapParam(float u);
    ZERUZ_CLASS(TrackDetour, System::Object, "Game.dll", "Game", "TrackDetour");
};

typedef List<Ref<TrackDetour>> TrackDetourList;
typedef List<Ref<TrackPlatform>> TrackPlatformList;

// The vectors a frame query fills, with the parts asked for and those no
// stage has filled yet.
struct TrackFrame
{
    static constexpr int32_t kPosition = 1;
    static constexpr int32_t kUp = 2;
    static constexpr int32_t kRight = 4;
    static constexpr int32_t kForward = 8;
    static constexpr int32_t kAll = 15;
    // The base track's up from its up curve instead of across the width.
    static constexpr int32_t kCurveUp = 0x10000000;

    ZeruzEngine::Vector3 position;
    ZeruzEngine::Vector3 up;
    ZeruzEngine::Vector3 right;
    ZeruzEngine::Vector3 forward;
    int32_t request;
    int32_t flags;

    TrackFrame() : request(0), flags(0) {}
    ZERUZ_STRUCT(TrackFrame, "Game.dll", "Game", "TrackFrame", false)
    {
        b.Field("position", &TrackFrame::position)
            .Field("up", &TrackFrame::up)
            .Field("right", &TrackFrame::right)
            .Field("forward", &TrackFrame::forward)
            .Field("request", &TrackFrame::request)
            .Field("flags", &TrackFrame::flags);
    }
};

// Where a rider is inside the detour that covers it.
struct DetourProgress : System::Object
{
    int32_t detourIndex;
    float duration;
    bool pastBlendIn;
    float localTime;
    float timeSinceBlendIn;
    float value;
    float weight;

    void Ctor() { detourIndex = -1; }
    void Reset();
    ZERUZ_CLASS(DetourProgress, System::Object, "Game.dll", "Game", "DetourProgress")
    {
        b.Field("detourIndex", &DetourProgress::detourIndex)
            .Field("duration", &DetourProgress::duration)
            .Field("pastBlendIn", &DetourProgress::pastBlendIn)
            .Field("localTime", &DetourProgress::localTime)
            .Field("timeSinceBlendIn", &DetourProgress::timeSinceBlendIn)
            .Field("value", &DetourProgress::value)
            .Field("weight", &DetourProgress::weight);
    }
};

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
    // The longest track the data builder writes.
    static constexpr float kMaxLength = 100000.0f;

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

    // The colour curve read as four bounds: lateral min and max, height
    // min and max.
    ZeruzEngine::Vector4 EvaluateBounds(float u);
    void EvaluateBounds(float u, float* lateralMin, float* lateralMax, float* heightMin, float* heightMax);

    // Platforms.  Index -1 asks for the first unrestricted, enabled
    // platform that covers (u, lateral); another index for that platform.
    Ref<TrackPlatform> FindPlatform(Ref<TrackPlatformList> list, int32_t index, float u, float lateral);
    Ref<TrackPlatform> FindPlatformAt(int32_t index, float u, float lateral) { return FindPlatform(m_hPlatforms, index, u, lateral); }
    int32_t IndexOfPlatform(Ref<TrackPlatform> platform);
    int32_t SelectPlatform(int32_t slot, bool useDetours, bool allowRestricted, float u, float lateral);
    int32_t SelectPlatformFrom(Ref<TrackPlatformList> list, Ref<TrackDetourList> detours, bool allowRestricted, float u, float lateral);
    // Not above the plane through the platform's start point along its up.
    bool IsBelowPlatform(int32_t index, ZeruzEngine::Vector3 point);
    Ref<TrackPlatform> GetPlatform(int32_t index);
    Ref<TrackPlatformList> GetPlatformsCopy();
    // (min, max) of the lateral offset: the platform's own band while on
    // it, else the sides of the platforms above the point.
    ZeruzEngine::Vector2 GetLateralLimits(int32_t index, ZeruzEngine::Vector3 point, float u, float lateral);

    // Detours.  Group 0 is shared; the player forms take slot p, group p + 1.
    Ref<TrackDetourList> GetDetourGroup(int32_t group) { return (*m_hDetourGroups)[group]; }
    int32_t FindDetourIndexIn(Ref<TrackDetourList> list, int32_t platformIndex, float u);
    Ref<TrackDetour> FindDetourIn(Ref<TrackDetourList> list, int32_t platformIndex, float u);
    Ref<TrackDetour> FindDetour(int32_t group, int32_t platformIndex, float u) { return FindDetourIn(GetDetourGroup(group), platformIndex, u); }
    bool HasDetourIn(Ref<TrackDetourList> list, int32_t platformIndex, float u) { return FindDetourIndexIn(list, platformIndex, u) != -1; }
    bool HasDetour(int32_t group, int32_t platformIndex, float u) { return HasDetourIn(GetDetourGroup(group), platformIndex, u); }
    bool HasDetourForPlayer(int32_t slot, int32_t platformIndex, float u) { return HasDetour(slot + 1, platformIndex, u); }
    bool HasSharedDetour(float u) { return HasDetour(0, -1, u); }
    int32_t FindDetourForPlatform(int32_t slot, int32_t platformIndex);
    bool GetDetourRange(int32_t slot, int32_t detourIndex, float* start, float* end);
    // margin in curve units.
    bool IsNearDetourEnd(int32_t slot, int32_t detourIndex, float u, float margin);
    float RemapParam(int32_t group, int32_t platformIndex, float u);
    float RemapParamForPlayer(int32_t slot, int32_t platformIndex, float u) { return RemapParam(slot + 1, platformIndex, u); }
    bool UpdateDetourProgress(int32_t platformIndex, Ref<TrackDetourList> list, Ref<DetourProgress> progress, float u);
    bool UpdateDetourProgressInGroup(int32_t group, int32_t platformIndex, Ref<DetourProgress> progress, float u)
    {
        return UpdateDetourProgress(platformIndex, GetDetourGroup(group), progress, u);
    }
    bool UpdateDetourProgressForPlayer(int32_t slot, int32_t platformIndex, Ref<DetourProgress> progress, float u)
    {
        return UpdateDetourProgressInGroup(slot + 1, platformIndex, progress, u);
    }
    Ref<DetourProgress> GetDetourProgress(int32_t group, int32_t platformIndex, float u);
    Ref<DetourProgress> GetDetourProgressForPlayer(int32_t slot, int32_t platformIndex, float u) { return GetDetourProgress(slot + 1, platformIndex, u); }
    Ref<DetourProgress> GetSharedDetourProgress(float u) { return GetDetourProgress(0, -1, u); }
    // Appends the enabled platforms and the group's detours whose ranges
    // overlap [u0, u1]; the lists are not cleared.
    void CollectInRange(int32_t group, Ref<TrackPlatformList> platformsOut, Ref<TrackDetourList> detoursOut, float u0, float u1);
    void CollectForPlayer(int32_t slot, Ref<TrackPlatformList> platformsOut, Ref<TrackDetourList> detoursOut, float u0, float u1)
    {
        CollectInRange(slot + 1, platformsOut, detoursOut, u0, u1);
    }

    // The path: the platform the rider is on, else the detour that covers
    // u, else the base track.
    ZeruzEngine::Vector3 EvaluatePathPosition(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral);
    ZeruzEngine::Vector3 EvaluatePathUp(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral);
    ZeruzEngine::Vector3 EvaluatePathForward(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral);
    ZeruzEngine::Vector3 EvaluatePathRight(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral);
    ZeruzEngine::Vector3 EvaluatePlayerPathPosition(int32_t slot, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
    {
        return EvaluatePathPosition(slot + 1, platformIndex, skipPlatforms, u, lateral);
    }
    ZeruzEngine::Vector3 EvaluatePlayerPathUp(int32_t slot, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
    {
        return EvaluatePathUp(slot + 1, platformIndex, skipPlatforms, u, lateral);
    }
    ZeruzEngine::Vector3 EvaluatePlayerPathForward(int32_t slot, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
    {
        return EvaluatePathForward(slot + 1, platformIndex, skipPlatforms, u, lateral);
    }
    ZeruzEngine::Vector3 EvaluatePlayerPathRight(int32_t slot, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
    {
        return EvaluatePathRight(slot + 1, platformIndex, skipPlatforms, u, lateral);
    }
    ZeruzEngine::Vector3 EvaluateSharedPathPosition(float u) { return EvaluatePathPosition(0, -1, true, u, 0.0f); }
    ZeruzEngine::Vector3 EvaluateSharedPathUp(float u) { return EvaluatePathUp(0, -1, true, u, 0.0f); }
    ZeruzEngine::Vector3 EvaluateSharedPathForward(float u) { return EvaluatePathForward(0, -1, true, u, 0.0f); }

    // Fills the asked parts of a frame stage by stage (platform, detour,
    // base track); frame->flags keeps what was asked and not filled.
    void EvaluateFrame(int32_t flags, TrackFrame* frame, Ref<TrackPlatformList> platforms, Ref<TrackDetourList> detours,
                       int32_t platformIndex, bool skipPlatforms, float u, float lateral);
    void EvaluateFrameInGroup(int32_t flags, TrackFrame* frame, int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
    {
        EvaluateFrame(flags, frame, m_hPlatforms, GetDetourGroup(group), platformIndex, skipPlatforms, u, lateral);
    }
    void EvaluateFrameForPlayer(int32_t flags, TrackFrame* frame, int32_t slot, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
    {
        EvaluateFrameInGroup(flags, frame, slot + 1, platformIndex, skipPlatforms, u, lateral);
    }
    // The same over a baked sample (index clamped to the samples), its u
    // the index over the length.
    void EvaluateSampleFrame(int32_t flags, TrackFrame* frame, int32_t sampleIndex, Ref<TrackPlatformList> platforms,
                             Ref<TrackDetourList> detours, int32_t platformIndex, bool skipPlatforms, float lateral);
    void EvaluateSampleFrameInGroup(int32_t flags, TrackFrame* frame, int32_t sampleIndex, int32_t group, int32_t platformIndex,
                                    bool skipPlatforms, float lateral)
    {
        EvaluateSampleFrame(flags, frame, sampleIndex, m_hPlatforms, GetDetourGroup(group), platformIndex, skipPlatforms, lateral);
    }
    void EvaluateSampleFrameForPlayer(int32_t flags, TrackFrame* frame, int32_t sampleIndex, int32_t slot, int32_t platformIndex,
                                      bool skipPlatforms, float lateral)
    {
        EvaluateSampleFrameInGroup(flags, frame, sampleIndex, slot + 1, platformIndex, skipPlatforms, lateral);
    }
    ZeruzEngine::Color GetSampleColor(int32_t sampleIndex) { return (*m_hSamples)[sampleIndex].color; }

    // 0 on a platform or detour (they carry the rider), else the ground's.
    bool GetGroundHeight(int32_t group, int32_t platformIndex, bool skipPlatforms, float* height, float u, float lateral,
                         ZeruzEngine::Vector3 point, ZeruzEngine::Vector3 direction);
    bool GetGroundHeightForPlayer(int32_t slot, int32_t platformIndex, bool skipPlatforms, float* height, float u, float lateral,
                                  ZeruzEngine::Vector3 point, ZeruzEngine::Vector3 direction)
    {
        return GetGroundHeight(slot + 1, platformIndex, skipPlatforms, height, u, lateral, point, direction);
    }

    // The shared blend curves of every detour.
    static Ref<ZeruzEngine::AnimationCurve> DetourBlendInCurve();
    static Ref<ZeruzEngine::AnimationCurve> DetourBlendOutCurve();

    // Other callers' names for the operations above: zones are platforms,
    // route segments detours, the time scale the length, the bounds curve
    // the colour curve.
    float GetTimeScale() { return GetLength(); }
    ZeruzEngine::Vector3 EvaluateRotationA(float u) { return EvaluateForward(u); }
    ZeruzEngine::Vector3 EvaluateRotationB(float u) { return EvaluateUp(u); }
    ZeruzEngine::Vector3 EvaluateDirection(float u) { return EvaluateRight(u); }
    ZeruzEngine::Vector3 EvaluateSideDirection(float u) { return EvaluateRight(u); }
    ZeruzEngine::Vector4 EvaluateBoundsCurve(float u) { return EvaluateBounds(u); }
    bool FillFromData(Ref<TrackSnapshot> snapshot) { return LoadFromSnapshot(snapshot); }
    bool LoadFromPath(Ref<System::String> path) { return LoadByPath(path); }
    bool IsUsable() { return IsValid(); }
    int32_t FindZone(int32_t route, bool withSegments, bool includeExclusive, float u, float lateral)
    {
        return SelectPlatform(route, withSegments, includeExclusive, u, lateral);
    }
    int32_t FindSegmentAll(int32_t group, bool useLinks, bool includeExclusive, float u, float lateral)
    {
        return SelectPlatform(group, useLinks, includeExclusive, u, lateral);
    }
    ZeruzEngine::Vector3 GetPathPosition(int32_t route, int32_t zone, bool ignoreZones, float u, float lateral)
    {
        return EvaluatePlayerPathPosition(route, zone, ignoreZones, u, lateral);
    }
    ZeruzEngine::Vector3 GetPathForward(int32_t route, int32_t zone, bool ignoreZones, float u, float lateral)
    {
        return EvaluatePlayerPathForward(route, zone, ignoreZones, u, lateral);
    }
    ZeruzEngine::Vector3 GetPathUp(int32_t route, int32_t zone, bool ignoreZones, float u, float lateral)
    {
        return EvaluatePlayerPathUp(route, zone, ignoreZones, u, lateral);
    }
    bool GetSegmentProgress(int32_t route, int32_t zone, Ref<DetourProgress> progress, float u)
    {
        return UpdateDetourProgressForPlayer(route, zone, progress, u);
    }
    ZeruzEngine::Vector2 GetZoneLimits(int32_t zone, ZeruzEngine::Vector3 point, float u, float lateral)
    {
        return GetLateralLimits(zone, point, u, lateral);
    }
    Ref<TrackPlatform> GetZoneRecord(int32_t index) { return GetPlatform(index); }
    bool HasRouteSegment(int32_t route, int32_t zone, float u) { return HasDetourForPlayer(route, zone, u); }
    bool IsOnOrBelowZoneSurface(int32_t zone, ZeruzEngine::Vector3 point) { return IsBelowPlatform(zone, point); }
    bool MeasureSurfaceHeight(int32_t route, int32_t zone, bool ignoreZones, float* height, float u, float lateral,
                              ZeruzEngine::Vector3 point, ZeruzEngine::Vector3 up)
    {
        return GetGroundHeightForPlayer(route, zone, ignoreZones, height, u, lateral, point, up);
    }
    float RemapSegmentTime(int32_t route, int32_t zone, float u) { return RemapParamForPlayer(route, zone, u); }
    void CollectActive(int32_t slot, Ref<TrackPlatformList> platformsOut, Ref<TrackDetourList> detoursOut, float u0, float u1)
    {
        CollectForPlayer(slot, platformsOut, detoursOut, u0, u1);
    }
    void EvaluateSample(int32_t flags, TrackFrame* frame, Ref<TrackPlatformList> platforms, Ref<TrackDetourList> detours,
                        int32_t platformIndex, bool skipPlatforms, float u, float lateral)
    {
        EvaluateFrame(flags, frame, platforms, detours, platformIndex, skipPlatforms, u, lateral);
    }
    void EvaluateSampleAtFrame(int32_t flags, TrackFrame* frame, int32_t sampleIndex, Ref<TrackPlatformList> platforms,
                               Ref<TrackDetourList> detours, int32_t platformIndex, bool skipPlatforms, float lateral)
    {
        EvaluateSampleFrame(flags, frame, sampleIndex, platforms, detours, platformIndex, skipPlatforms, lateral);
    }
    void GetBakedBounds(int32_t sampleIndex, float* lateralMin, float* lateralMax, float* heightMin, float* heightMax);

    ZERUZ_CLASS(LevelTrack, System::Object, "Game.dll", "Game", "LevelTrack");

private:
    void ReadFile(Ref<System::IO::BinaryReader> r);
    void NewDetourGroups();
};

// The callers' other names for the same records.
using LevelTrackData = TrackSnapshot;
using SegmentProgress = DetourProgress;
}  // namespace Game
