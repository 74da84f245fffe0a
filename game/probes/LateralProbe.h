// How far a rider may move sideways at a point of its track before it meets
// a collider of the obstacle layer, for one point or a look-ahead window of
// track samples.  Every query reuses fixed buffers and empties them again.
#pragma once
#include <cstdint>

#include "game/levelobjects/LevelTrack.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
struct LateralProbe : System::Object
{
    static constexpr int32_t kBufferSize = 16;
    // Position, up, side, and the base track's up from its up curve.
    static constexpr int32_t kSampleMask = TrackFrame::kPosition | TrackFrame::kUp | TrackFrame::kRight | TrackFrame::kCurveUp;

    // One obstacle along the lateral axis.
    struct LateralInterval
    {
        // 0 merged away, 1 below the offset, 2 above it.
        int32_t side;
        float limit;
        float low;
        float high;

        LateralInterval() : side(0), limit(0.0f), low(0.0f), high(0.0f) {}
        void Classify(float x);
        ZERUZ_STRUCT(LateralInterval, "Game.dll", "Game", "LateralProbe/LateralInterval", false)
        {
            b.Field("side", &LateralInterval::side).Field("limit", &LateralInterval::limit).Field("low", &LateralInterval::low).Field("high", &LateralInterval::high);
        }
    };

    // The free lateral range one probe found.
    struct LateralLimits
    {
        float min;
        float max;
        float carryZ;
        float carryW;
        // Bit 0: an obstacle limits the low side; bit 1: the high side.
        int32_t blocked;
        float stamp;
        float farMax;
        float farMin;
        // Bit 1: a low-side obstacle folded in; bit 0: a high-side one.
        int32_t facing;

        LateralLimits() : min(0.0f), max(0.0f), carryZ(0.0f), carryW(0.0f), blocked(0), stamp(0.0f), farMax(0.0f), farMin(0.0f), facing(0) {}
        // The bounds themselves, nothing blocked.
        void StartFrom(ZeruzEngine::Vector4 bounds);
        ZERUZ_STRUCT(LateralLimits, "Game.dll", "Game", "LateralProbe/LateralLimits", false)
        {
            b.Field("min", &LateralLimits::min)
                .Field("max", &LateralLimits::max)
                .Field("carryZ", &LateralLimits::carryZ)
                .Field("carryW", &LateralLimits::carryW)
                .Field("blocked", &LateralLimits::blocked)
                .Field("stamp", &LateralLimits::stamp)
                .Field("farMax", &LateralLimits::farMax)
                .Field("farMin", &LateralLimits::farMin)
                .Field("facing", &LateralLimits::facing);
        }
    };

    // One evaluated point of a track with what the probe found there.
    struct TrackProbeSample
    {
        ZeruzEngine::Vector3 position;
        ZeruzEngine::Vector3 up;
        ZeruzEngine::Vector3 side;
        ZeruzEngine::Vector3 forward;
        int32_t requested;
        int32_t pending;
        ZeruzEngine::Vector4 bounds;
        LateralLimits limits;
        float frame;
        float lateral;
        float parameter;
        // The platform holding the sample; -1 asks the track.
        int32_t segment;

        TrackProbeSample() : requested(0), pending(0), frame(0.0f), lateral(0.0f), parameter(0.0f), segment(-1) {}
        ZeruzEngine::Vector3 GetProbePoint() const { return position + up + side * lateral; }
        bool IsBlockedLow() const { return (limits.blocked & 1) != 0; }
        bool IsBlockedHigh() const { return (limits.blocked & 2) != 0; }
        void InitDirect(LevelTrack* track, float t, float lateralOffset);
        void InitNoScratch(LevelTrack* track, int32_t segmentHint, float t, float lateralOffset);
        void InitAtParameter(LevelTrack* track, int32_t segmentHint, Ref<TrackPlatformList> entries, Ref<TrackDetourList> links, float t,
                             float lateralOffset);
        void InitAtFrame(LevelTrack* track, int32_t wholeFrame, int32_t segmentHint, Ref<TrackPlatformList> entries,
                         Ref<TrackDetourList> links, float lateralOffset);
        ZERUZ_STRUCT(TrackProbeSample, "Game.dll", "Game", "LateralProbe/TrackProbeSample", false)
        {
            b.Field("position", &TrackProbeSample::position)
                .Field("up", &TrackProbeSample::up)
                .Field("side", &TrackProbeSample::side)
                .Field("forward", &TrackProbeSample::forward)
                .Field("requested", &TrackProbeSample::requested)
                .Field("pending", &TrackProbeSample::pending)
                .Field("bounds", &TrackProbeSample::bounds)
                .Field("limits", &TrackProbeSample::limits)
                .Field("frame", &TrackProbeSample::frame)
                .Field("lateral", &TrackProbeSample::lateral)
                .Field("parameter", &TrackProbeSample::parameter)
                .Field("segment", &TrackProbeSample::segment);
        }

    private:
        void TakeFrame(const TrackFrame& f);
    };

    Ref<rt::Array<Ref<ZeruzEngine::Collider>>> overlap;
    Ref<rt::Array<Ref<ZeruzEngine::Collider>>> single;
    Ref<rt::Array<LateralInterval>> intervals;
    Ref<TrackPlatformList> entryScratch;
    Ref<TrackDetourList> linkScratch;
    // -1 until resolved from the layer's name.
    int32_t layerMask;
    // 0 a sphere overlap per probe, 1 one overlap per look-ahead window,
    // 2 a lateral raycast.
    int32_t mode;
    bool occupancyCheck;
    float bodyRadius;
    Ref<rt::Array<ZeruzEngine::RaycastHit>> hits;
    // The obstacle layer's name, and the collider class the shared window
    // overlap keeps.
    Ref<System::String> layerName;
    rt::RuntimeClass* filterClass;

    static constexpr const char kDefaultLayer[] = "Obstacles";

    void Ctor();
    int32_t ResolveLayerMask();
    bool ProbeAt(LateralLimits* limits, ZeruzEngine::Vector3 position, ZeruzEngine::Vector3 side, ZeruzEngine::Vector3 up,
                 ZeruzEngine::Vector4 bounds, float lateral);
    bool ProbeAtByRay(LateralLimits* limits, ZeruzEngine::Vector3 position, ZeruzEngine::Vector3 side, ZeruzEngine::Vector3 up,
                      ZeruzEngine::Vector4 bounds, float lateral);
    ZeruzEngine::Vector4 ProbeLimits(ZeruzEngine::Vector3 position, ZeruzEngine::Vector3 side, ZeruzEngine::Vector3 up, ZeruzEngine::Vector4 bounds,
                                     float lateral);
    bool ProbeColliders(ZeruzEngine::Vector3 point, ZeruzEngine::Vector3 position, ZeruzEngine::Vector3 side, ZeruzEngine::Vector3 up,
                        ZeruzEngine::Vector4 bounds, int32_t count, LateralLimits* limits, float lateral);
    bool ProbeHits(int32_t count, LateralLimits* limits, ZeruzEngine::Vector3 position, ZeruzEngine::Vector3 side, ZeruzEngine::Vector3 up,
                   ZeruzEngine::Vector4 bounds, float lateral);
    bool IsOccupied(ZeruzEngine::Vector3 point);
    bool MeasureCollider(ZeruzEngine::Collider* collider, const ZeruzEngine::Plane& plane, ZeruzEngine::Vector3 side, ZeruzEngine::Ray low,
                         ZeruzEngine::Ray high, float* lowEdge, float* highEdge, float lateral);
    bool MeasureHit(const ZeruzEngine::RaycastHit& hit, const ZeruzEngine::Plane& plane, ZeruzEngine::Vector3 side, ZeruzEngine::Ray high,
                    float* lowEdge, float* highEdge, float lateral);
    // Within 5 degrees of perpendicular to the axis.
    static bool IsSideOn(ZeruzEngine::Vector3 normal, ZeruzEngine::Vector3 axis);
    static float Angle(ZeruzEngine::Vector3 a, ZeruzEngine::Vector3 b);
    void MergeIntervals(int32_t count, float lateral);
    void FoldIntervals(int32_t count, LateralLimits* limits);

    // Look-ahead windows over the caller's samples, filled from index 0.
    bool ProbeWindowByFrame(Ref<rt::Array<TrackProbeSample>> samples, int32_t count, Ref<LevelTrack> track, int32_t startFrame,
                            int32_t segmentHint, float lateral);
    bool ProbeWindowByTime(Ref<rt::Array<TrackProbeSample>> samples, int32_t count, Ref<LevelTrack> track, int32_t segmentHint, float t0,
                           float lateral, float frameStep);
    bool ProbeSamples(Ref<rt::Array<TrackProbeSample>> samples, int32_t count);

    ZERUZ_CLASS(LateralProbe, System::Object, "Game.dll", "Game", "LateralProbe");

private:
    // The shared overlap of a mode-1 window, compacted to the filter
    // class; the number kept.
    int32_t WindowOverlap(ZeruzEngine::Vector3 centre, float radius, int32_t* found);
    void ProbeOneSample(TrackProbeSample* s, int32_t kept, bool* any);
    // The window's active platforms and detours, and in mode 1 its first
    // sample and shared overlap; the colliders kept.
    int32_t BeginWindow(rt::Array<TrackProbeSample>* samples, int32_t count, LevelTrack* track, int32_t segmentHint, float t0, float t1,
                        float radius, float lateral, int32_t* found);
    void EndWindow(int32_t found);
};
}  // namespace Game
