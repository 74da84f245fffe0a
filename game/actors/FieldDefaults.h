// Small records and components whose behaviour lives with their users but
// whose starting values are fixed here: for components placed in scenes
// these are only a new component's values (the scene data replaces them);
// records made at run time use them as they are.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
using FieldCurve = Ref<ZeruzEngine::AnimationCurve>;

// The camera rig's tint: a full and a faded colour over a duration.
struct CameraRigTint : ZeruzEngine::MonoBehaviour
{
    ZeruzEngine::Color m_cColour;
    ZeruzEngine::Color m_cFadedColour;
    float m_fDuration;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hTargets;
    void Ctor();
    ZERUZ_CLASS(CameraRigTint, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CameraRigTint");
};

// The camera rig's settings object; its values belong to the rig.
struct CameraRigSettings : System::Object
{
    ZERUZ_CLASS(CameraRigSettings, System::Object, "Game.dll", "Game", "CameraRigSettings");
};

// The camera rig's colour pulse: a colour held over a duration along a
// curve, with the rig settings it applies to.
struct CameraRigColour : ZeruzEngine::MonoBehaviour
{
    ZeruzEngine::Color m_cColour;
    float m_fDuration;
    FieldCurve m_hCurve;
    Ref<CameraRigSettings> m_hSettings;
    void Ctor();
    ZERUZ_CLASS(CameraRigColour, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CameraRigColour");
};

// The names of the camera rig's parts, shared by every rig.
struct CameraRigNames
{
    static constexpr const char* kNames[4] = {"CameraRig", "CameraPivot", "CameraArm", "CameraTarget"};
};

struct CameraRigLists : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hFirst;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hSecond;
    void Ctor();
    ZERUZ_CLASS(CameraRigLists, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CameraRigLists");
};

// Where a pickup sits: its distance and three offsets.
struct PickupPlacement : System::Object
{
    float m_fDistance;
    ZeruzEngine::Vector3 m_vOffset;
    ZeruzEngine::Vector3 m_vNearOffset;
    ZeruzEngine::Vector3 m_vFarOffset;
    void Ctor();
    ZERUZ_CLASS(PickupPlacement, System::Object, "Game.dll", "Game", "PickupPlacement");
};

struct NamedRunnerRecord : System::Object
{
    Ref<System::String> m_hName;
    void Ctor();
    ZERUZ_CLASS(NamedRunnerRecord, System::Object, "Game.dll", "Game", "NamedRunnerRecord");
};

struct TriggerParameters : System::Object
{
    Ref<System::String> m_hName;
    ZeruzEngine::Vector2 m_vTiming;
    void Ctor();
    ZERUZ_CLASS(TriggerParameters, System::Object, "Game.dll", "Game", "TriggerParameters");
};

// A level actor's curves sampled at one step per frame.
struct ActorCurveRecordA : System::Object
{
    float m_fStep;
    Ref<rt::Array<FieldCurve>> m_hCurves;  // 6 curves
    bool m_bEnabled;
    Ref<List<float>> m_hValues;
    void Ctor();
    ZERUZ_CLASS(ActorCurveRecordA, System::Object, "Game.dll", "Game", "ActorCurveRecordA");
};

struct ActorCurveRecordB : System::Object
{
    float m_fStep;
    Ref<rt::Array<FieldCurve>> m_hCurves;  // 7 curves
    void Ctor();
    ZERUZ_CLASS(ActorCurveRecordB, System::Object, "Game.dll", "Game", "ActorCurveRecordB");
};

// Two code points of right-to-left shaping, set by whoever makes it.
struct TextShapingPair : System::Object
{
    int32_t m_iFirst;
    int32_t m_iSecond;
    void Ctor(int32_t first, int32_t second);
    ZERUZ_CLASS(TextShapingPair, System::Object, "Game.dll", "Game", "TextShapingPair");
};

struct RangeComponent : ZeruzEngine::MonoBehaviour
{
    float m_fMin;
    float m_fMax;
    Ref<System::String> m_hFirstName;
    Ref<System::String> m_hSecondName;
    void Ctor();
    ZERUZ_CLASS(RangeComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "RangeComponent");
};

struct SpawnListComponent : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hPrefabs;
    ZeruzEngine::Vector2 m_vDelay;
    float m_fSpread;
    int32_t m_iSpreadCount;
    int32_t m_iLimit;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hActive;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hFree;
    void Ctor();
    ZERUZ_CLASS(SpawnListComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SpawnListComponent");
};

struct ColourCurveComponent : ZeruzEngine::MonoBehaviour
{
    Ref<rt::Array<FieldCurve>> m_hCurves;  // 3 curves
    ZeruzEngine::Vector2 m_vScale;
    ZeruzEngine::Vector2 m_vFade;
    ZeruzEngine::Color m_cColour;
    FieldCurve m_hColourCurve;
    ZeruzEngine::Vector2 m_vSize;
    ZeruzEngine::Vector2 m_vTiling;
    ZeruzEngine::Vector2 m_vRange;
    ZeruzEngine::Vector3 m_vExtent;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hObjects;
    void Ctor();
    ZERUZ_CLASS(ColourCurveComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ColourCurveComponent");
};

struct SwitchComponent : ZeruzEngine::MonoBehaviour
{
    bool m_bOn;
    ZeruzEngine::Vector4 m_vTimes;
    float m_fDuration;
    void Ctor();
    ZERUZ_CLASS(SwitchComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SwitchComponent");
};

struct WeightComponent : ZeruzEngine::MonoBehaviour
{
    float m_fWeight;
    void Ctor();
    ZERUZ_CLASS(WeightComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "WeightComponent");
};

struct CountComponent : ZeruzEngine::MonoBehaviour
{
    int32_t m_iCount;
    ZeruzEngine::Vector2 m_vFirst;
    int32_t m_iSecondCount;
    ZeruzEngine::Vector2 m_vSecond;
    float m_fWeight;
    Ref<rt::Array<FieldCurve>> m_hCurves;  // 5 curves
    void Ctor();
    ZERUZ_CLASS(CountComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CountComponent");
};

struct DistanceComponent : ZeruzEngine::MonoBehaviour
{
    float m_fDistance;
    void Ctor();
    ZERUZ_CLASS(DistanceComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DistanceComponent");
};

struct LimitComponent : ZeruzEngine::MonoBehaviour
{
    float m_fMin;
    float m_fMax;
    void Ctor();
    ZERUZ_CLASS(LimitComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LimitComponent");
};

struct SmallCountComponent : ZeruzEngine::MonoBehaviour
{
    float m_fValue;
    int32_t m_iValueCount;
    int32_t m_iCount;
    void Ctor();
    ZERUZ_CLASS(SmallCountComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SmallCountComponent");
};
// Two named groups of objects sharing one list.
struct NamedListsComponent : ZeruzEngine::MonoBehaviour
{
    Ref<System::String> m_hFirstName;
    Ref<System::String> m_hSecondName;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hObjects;
    void Ctor();
    ZERUZ_CLASS(NamedListsComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "NamedListsComponent");
};

// A lookup table made with room for its usual handful of entries.
struct LookupRecord : System::Object
{
    static constexpr int32_t kInitialRoom = 8;
    Ref<System::Collections::Generic::Dictionary<int32_t, Ref<System::Object>>> m_hTable;
    void Ctor();
    ZERUZ_CLASS(LookupRecord, System::Object, "Game.dll", "Game", "LookupRecord");
};

// A component of timed curves: three scaled curves, a pair, then groups of
// curves, some starting flat at 1.
struct CurveSetComponent : ZeruzEngine::MonoBehaviour
{
    float m_fFirstScale;
    FieldCurve m_hFirstCurve;
    float m_fSecondScale;
    FieldCurve m_hSecondCurve;
    float m_fThirdScale;
    FieldCurve m_hThirdCurve;
    ZeruzEngine::Vector2 m_vRange;
    Ref<rt::Array<FieldCurve>> m_hRangeCurves;  // 2 curves
    float m_fFourthScale;
    FieldCurve m_hFourthCurve;
    FieldCurve m_hFlatCurve;
    FieldCurve m_hFifthCurve;
    Ref<rt::Array<FieldCurve>> m_hMiddleCurves;  // 3 curves
    float m_fWeight;
    FieldCurve m_hWeightCurve;
    FieldCurve m_hSecondFlatCurve;
    Ref<rt::Array<FieldCurve>> m_hGroupCurves;  // 5 curves, the first flat
    FieldCurve m_hLastCurve;
    Ref<rt::Array<FieldCurve>> m_hTailCurves;  // 3 curves
    void Ctor();
    ZERUZ_CLASS(CurveSetComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CurveSetComponent");
};
}  // namespace Game
