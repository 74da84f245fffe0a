// One timed piece of a level the runner compiles from its events: it
// becomes active at its time, or, when linked, only once a trigger or cue
// releases it.  The compilation sets it up in one of its numbered modes
// with that mode's values; what each mode does each frame comes with the
// level elements' own work.
#pragma once
#include <cstdint>
#include <limits>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace ZeruzEngine
{
struct Transform;
}

namespace Game
{
struct LevelRunner;
struct LevelCue;

// The values of an overlay element (mode 12): its four state hashes (-1
// for none), two flags, four values, a size, two points and the three
// screen points it moves between.
struct ElementOverlay : System::Object
{
    int32_t m_iStateA;
    int32_t m_iStateB;
    int32_t m_iStateC;
    int32_t m_iStateD;
    bool m_bFlagA;
    bool m_bFlagB;
    float m_fValueA;
    float m_fValueB;
    float m_fValueC;
    float m_fValueD;
    ZeruzEngine::Vector2 m_vSize;
    ZeruzEngine::Vector2 m_vPointA;
    ZeruzEngine::Vector2 m_vPointB;
    ZeruzEngine::Vector2 m_vScreenA;
    ZeruzEngine::Vector2 m_vScreenB;
    ZeruzEngine::Vector2 m_vScreenC;
    ZERUZ_CLASS(ElementOverlay, System::Object, "Game.dll", "Game", "ElementOverlay");
};

struct LevelElement : System::Object
{
    static constexpr float kNever = std::numeric_limits<float>::max();
    static constexpr int32_t kNoMode = -1;
    // The modes the compilation sets up.
    enum Mode : int32_t
    {
        kSlotFlagOn = 0,
        kSlotFlagOff = 1,
        kLeadIn = 5,
        kHold = 6,
        kBoost = 7,
        kSlotCurve = 8,
        kSlotPulse = 9,
        kPrompt = 10,
        kOverlay = 12,
        kCameraOffset = 13,
        kIntList = 14,
        kTimedFlag16 = 16,
        kTimedFlag17 = 17,
        kPair = 18,
        kEffect = 22,
        kTimeWarp = 27,
        kReaction = 28,
        kMarker = 30,
        kTimedFlag31 = 31,
    };

    Ref<LevelRunner> m_hRunner;
    bool m_bLinked;
    float m_fTime;
    float m_fActivationTime;
    int32_t m_iMode;
    int32_t m_iSlot;
    int32_t m_iValueA;
    int32_t m_iValueB;
    bool m_bFlag;
    bool m_bFlagB;
    float m_fValue;
    float m_fValueB;
    float m_fDuration;
    float m_fEnd;
    ZeruzEngine::Vector3 m_vVector;
    ZeruzEngine::Vector2 m_vPoint;
    Ref<ZeruzEngine::Transform> m_hTransform;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    Ref<rt::Array<int32_t>> m_hInts;
    // The cue an unlinked element waits on.
    Ref<LevelCue> m_hCue;
    Ref<ElementOverlay> m_hOverlay;

    void Ctor(Ref<LevelRunner> runner, bool linked, float time);
    void SetMode(int32_t mode) { m_iMode = mode; }
    int32_t GetMode() { return m_iMode; }
    float GetActivationTime() { return m_fActivationTime; }
    bool IsLinked() { return m_bLinked; }
    // Only an unlinked element follows a cue: a linked one waits on its
    // triggers.
    void AttachToCue(Ref<LevelCue> cue);
    // The frame's three calls from the runner: before the players move,
    // after the props, and in the late step.  The modes' work in them
    // comes with the level elements' own issue; until then an element
    // only holds its compiled values.
    void Tick(float, bool) {}
    void LateTick(float, bool) {}
    void PostTick(float, bool) {}

    ZERUZ_CLASS(LevelElement, System::Object, "Game.dll", "Game", "LevelElement");
};

// A point a restart or seek may return to.
struct CheckpointMarker : System::Object
{
    int32_t eventId;
    float time;
    bool byDistance;
    float trackPosition;
    bool hasAltOffsets;
    float altLateral;
    float altSecondary;
    bool hasSpeedOverride;
    float overrideA;
    float overrideB;
    float overrideC;
    float savedLateral;
    float savedSecondary;
    float savedSectionAngle;
    bool hasAnimStates;
    int32_t modelState;
    float modelStateTime;
    int32_t rigState;
    float rigStateTime;
    int32_t poseIndex;
    ZeruzEngine::Vector3 sectionForward;

    void Ctor();
    ZERUZ_CLASS(CheckpointMarker, System::Object, "Game.dll", "Game", "CheckpointMarker");
};
}  // namespace Game
