// The typed parameter records a level event carries, one of each type; a
// kind reads the ones it needs.  All are plain serializable data with the
// defaults a fresh event holds, a deep copy and a tolerant equality for the
// level's editing tools.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace ZeruzEngine
{
struct Mesh;
}

namespace Game
{
struct GameSessionState;

// What the records' copies and equalities share: floats within 0.001,
// objects by the engine's identity (a destroyed object equals null),
// strings by value, curves key by key, and curves and lists copied fresh.
namespace LevelData
{
constexpr float kTolerance = 0.001f;
bool Near(float a, float b);
bool Near(const ZeruzEngine::Vector3& a, const ZeruzEngine::Vector3& b);
bool Near(const ZeruzEngine::Vector2& a, const ZeruzEngine::Vector2& b);
bool SameObject(ZeruzEngine::Object* a, ZeruzEngine::Object* b);
bool SameText(System::String* a, System::String* b);
bool SameCurve(Ref<ZeruzEngine::AnimationCurve> a, Ref<ZeruzEngine::AnimationCurve> b);
// A new curve with the other's keys (an empty one for none).
Ref<ZeruzEngine::AnimationCurve> CopyCurve(Ref<ZeruzEngine::AnimationCurve> other);

template<class T>
Ref<List<T>> CopyList(Ref<List<T>> other)
{
    Ref<List<T>> copy = rt::New<List<T>>();
    for (int32_t i = 0; other != nullptr && i < other->get_Count(); ++i)
        copy->Add(other->get_Item(i));
    return copy;
}

template<class T, class Same>
bool SameList(List<T>* a, List<T>* b, Same same)
{
    const int32_t n = a != nullptr ? a->get_Count() : 0;
    if (n != (b != nullptr ? b->get_Count() : 0))
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (!same(a->get_Item(i), b->get_Item(i)))
            return false;
    return true;
}
}  // namespace LevelData

// Path and placement parameters, read by the runner's path following.
struct TransformCueParams : System::Object
{
    ZeruzEngine::Vector3 m_vFirst;
    ZeruzEngine::Vector3 m_vSecond;
    ZeruzEngine::Vector3 m_vThird;
    int32_t m_iStyle;
    // 9 moves to the next event by m_hCurve.
    int32_t m_iInterpolation;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    int32_t m_iValueA;
    int32_t m_iValueB;
    bool m_bFlagA;
    bool m_bFlagB;
    float m_fValue;
    // 2: the target is the object of player m_iPlayer.
    int32_t m_iMode;
    int32_t m_iPlayer;
    Ref<ZeruzEngine::Object> m_hTarget;
    Ref<System::String> m_sName;

    void Ctor();
    void CopyFrom(Ref<TransformCueParams> other);
    using System::Object::Equals;
    bool Equals(Ref<TransformCueParams> other);
    ZERUZ_CLASS(TransformCueParams, System::Object, "Game.dll", "Game", "TransformCueParams");
};

// The timed input action of a kind-2 or kind-13 event and its prompt.
struct TimedActionParams : System::Object
{
    bool m_bEnabled;
    int32_t m_iPromptParam;
    bool m_bAltLead;
    int32_t m_iFramesA;
    // Frames from the action's opening to the event, and open after it.
    int32_t m_iFramesB;
    int32_t m_iFramesC;
    int32_t m_iPromptId;
    int32_t m_iValueA;
    int32_t m_iValueB;
    bool m_bFlagA;
    bool m_bFlagB;
    ZeruzEngine::Vector2 m_vPrompt;
    bool m_bPromptFlag;
    // The angle of a 2D shot cue.
    int32_t m_iValue;

    void Ctor();
    void CopyFrom(Ref<TimedActionParams> other);
    using System::Object::Equals;
    bool Equals(Ref<TimedActionParams> other);
    ZERUZ_CLASS(TimedActionParams, System::Object, "Game.dll", "Game", "TimedActionParams");
};

// Handed whole to the session by the session-cue element.
struct SessionCueParams : System::Object
{
    int32_t m_iId;
    Ref<System::String> m_sText;
    // The cue's length in frames.
    int32_t m_iFrames;
    int32_t m_iValueA;
    int32_t m_iValueB;
    bool m_bFlag;
    ZeruzEngine::Vector2 m_vValue;
    int32_t m_iValueC;
    int32_t m_iValueD;
    int32_t m_iValueE;
    Ref<ZeruzEngine::Object> m_hObject;
    Ref<System::String> m_sNameA;
    Ref<System::String> m_sNameB;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveA;
    Ref<System::String> m_sNameC;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveB;
    Ref<List<int32_t>> m_aInts;
    Ref<List<Ref<System::String>>> m_aNames;

    void Ctor();
    void CopyFrom(Ref<SessionCueParams> other);
    using System::Object::Equals;
    bool Equals(Ref<SessionCueParams> other);
    ZERUZ_CLASS(SessionCueParams, System::Object, "Game.dll", "Game", "SessionCueParams");
};

// A 2D spawn, read by the 2D level controller.
struct Level2DSpawnParams : System::Object
{
    int32_t m_iKind;
    bool m_bLeave;
    int32_t m_iLeaveFrames;
    float m_fRotation;
    // Position and velocity in whole pixels.
    int32_t m_iPositionX;
    int32_t m_iPositionY;
    int32_t m_iVelocityX;
    int32_t m_iVelocityY;
    Ref<ZeruzEngine::AnimationCurve> m_hPathCurveX;
    float m_fPathFrequency;
    Ref<ZeruzEngine::AnimationCurve> m_hPathCurveY;
    float m_fKindParamA;
    int32_t m_iKindParamB;
    float m_fKindParamC;
    float m_fKindParamD;
    float m_fSpeedFactor;
    bool m_bFlag;

    void Ctor();
    void CopyFrom(Ref<Level2DSpawnParams> other);
    using System::Object::Equals;
    bool Equals(Ref<Level2DSpawnParams> other);
    ZERUZ_CLASS(Level2DSpawnParams, System::Object, "Game.dll", "Game", "Level2DSpawnParams");
};

// The meshes a mesh-sequence element shows on an object, in order.
struct MeshSequenceParams : System::Object
{
    Ref<ZeruzEngine::GameObject> m_hObject;
    int32_t m_iFrames;
    Ref<ZeruzEngine::Object> m_hBaseMesh;
    Ref<List<Ref<ZeruzEngine::Object>>> m_aMeshes;

    void Ctor();
    void CopyFrom(Ref<MeshSequenceParams> other);
    using System::Object::Equals;
    bool Equals(Ref<MeshSequenceParams> other);
    ZERUZ_CLASS(MeshSequenceParams, System::Object, "Game.dll", "Game", "MeshSequenceParams");
};

// Gates an event's elements on a timed action.
struct ActionLink : System::Object
{
    bool m_bEnabled;
    int32_t m_iActionId;
    // Kept for the editing tools: neither copied nor compared.
    Ref<List<int32_t>> m_aListA;
    Ref<List<int32_t>> m_aListB;
    Ref<List<int32_t>> m_aListC;
    Ref<List<int32_t>> m_aListD;

    void Ctor();
    void CopyFrom(Ref<ActionLink> other);
    using System::Object::Equals;
    bool Equals(Ref<ActionLink> other);
    void RenameAction(int32_t from, int32_t to);
    bool IsSatisfied(Ref<GameSessionState> session);
    ZERUZ_CLASS(ActionLink, System::Object, "Game.dll", "Game", "ActionLink");
};

// A sound played by the sound-cue element.
struct SoundCueParams : System::Object
{
    float m_fVolume;
    float m_fPitch;
    bool m_bRandomPitch;
    float m_fPitchMin;
    float m_fPitchMax;
    int32_t m_iFadeInFrames;
    int32_t m_iFadeOutFrames;
    // 0 plays the clip's own length.
    int32_t m_iLengthFrames;
    // 0 keeps the sound's own audible distance.
    int32_t m_iMaxDistance;
    ZeruzEngine::Vector3 m_vOffset;

    void Ctor();
    void CopyFrom(Ref<SoundCueParams> other);
    using System::Object::Equals;
    bool Equals(Ref<SoundCueParams> other);
    ZERUZ_CLASS(SoundCueParams, System::Object, "Game.dll", "Game", "SoundCueParams");
};

// Level data without a run-time reader, kept so the level files load.
struct VectorKeyRecord : System::Object
{
    int32_t m_iA;
    ZeruzEngine::Vector3 m_vA;
    ZeruzEngine::Vector3 m_vB;
    ZeruzEngine::Vector3 m_vC;
    int32_t m_iB;
    int32_t m_iC;
    Ref<ZeruzEngine::Object> m_hObject;
    bool m_bA;
    bool m_bB;
    int32_t m_iD;

    void Ctor() { m_iC = 1; }
    void Reset();
    void CopyFrom(Ref<VectorKeyRecord> other);
    ZERUZ_CLASS(VectorKeyRecord, System::Object, "Game.dll", "Game", "VectorKeyRecord");
};

struct NamedValueRecord : System::Object
{
    int32_t m_iA;
    bool m_bA;
    bool m_bB;
    float m_fA;
    Ref<System::String> m_sA;
    float m_fB;
    Ref<System::String> m_sB;
    float m_fC;
    ZeruzEngine::Vector3 m_vA;
    int32_t m_iB;

    void Ctor();
    void CopyFrom(Ref<NamedValueRecord> other);
    using System::Object::Equals;
    bool Equals(Ref<NamedValueRecord> other);
    ZERUZ_CLASS(NamedValueRecord, System::Object, "Game.dll", "Game", "NamedValueRecord");
};

struct TextPairRecord : System::Object
{
    int32_t m_iA;
    Ref<System::String> m_sA;
    Ref<System::String> m_sB;
    float m_fA;
    bool m_bA;

    void Ctor();
    ZERUZ_CLASS(TextPairRecord, System::Object, "Game.dll", "Game", "TextPairRecord");
};
// A timed HUD item's settings (kind 35): which of the HUD's four item
// lists it joins and how many frames it stands from the event's frame;
// the item counts as done once they have run.
struct HudSettingsParams : System::Object
{
    int32_t m_iItemKind;
    int32_t m_iFrames;

    void Ctor() {}
    void CopyFrom(Ref<HudSettingsParams> other);
    using System::Object::Equals;
    bool Equals(Ref<HudSettingsParams> other);
    ZERUZ_CLASS(HudSettingsParams, System::Object, "Game.dll", "Game", "HudSettingsParams");
};
}  // namespace Game
