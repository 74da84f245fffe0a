// The authored lists the runner builds its switches, dual triggers and
// pads from: a source component holding items and a register flag; each
// item an authored object (carrying its settings), its model prefabs and
// its gate objects (each with a trigger zone).
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
struct TrackObjectItem : System::Object
{
    Ref<ZeruzEngine::GameObject> m_hObject;
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> m_aModels;
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> m_aGates;
    ZERUZ_CLASS(TrackObjectItem, System::Object, "Game.dll", "Game", "TrackObjectItem");
};

struct TrackObjectSource : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<TrackObjectItem>>> m_hItems;
    bool m_bRegister;
    void Ctor() { m_hItems = rt::New<List<Ref<TrackObjectItem>>>(); }
    ZERUZ_CLASS(TrackObjectSource, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TrackObjectSource");
};

// A switch's settings: its frame and track position, the two models'
// lateral positions, the gate size flag, each side's off flag (side 1's
// first), its kind, the flag and the impulse switch and value of each
// side, and optional player state names.
struct SwitchSettings : ZeruzEngine::MonoBehaviour
{
    int32_t m_iFrame;
    float m_fPosition;
    float m_fLateralA;
    float m_fLateralB;
    bool m_bAltSize;
    bool m_bOffB;
    bool m_bOffA;
    int32_t m_iType;
    bool m_bFlag;
    bool m_bSideA;
    float m_fSideA;
    bool m_bSideB;
    float m_fSideB;
    bool m_bStateHashes;
    Ref<System::String> m_sModelState;
    Ref<System::String> m_sRigState;
    ZERUZ_CLASS(SwitchSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SwitchSettings");
};

// A pad's settings: its frame, its push (two components and a third
// value), its speed curve set, its impulse, the gate size flag and
// optional player state names.
struct PadSettings : ZeruzEngine::MonoBehaviour
{
    int32_t m_iFrame;
    ZeruzEngine::Vector2 m_vValue;
    float m_fValueC;
    int32_t m_iCurveSet;
    bool m_bImpulse;
    float m_fImpulseValue;
    bool m_bAltSize;
    bool m_bStateHashes;
    Ref<System::String> m_sModelState;
    Ref<System::String> m_sRigState;
    ZERUZ_CLASS(PadSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PadSettings");
};

// A dual trigger's settings: where each side's model stands (lateral and
// height), which is also where the player is put when that side fires.
struct DualTriggerSettings : ZeruzEngine::MonoBehaviour
{
    ZeruzEngine::Vector2 m_vPointA;
    ZeruzEngine::Vector2 m_vPointB;
    ZERUZ_CLASS(DualTriggerSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DualTriggerSettings");
};
}  // namespace Game
