// The base of every scripted actor of a level.  It adds no data: sixteen
// hooks with empty bodies after the level object's, through which the
// runner and the session reach the level's main actor.  The order below is
// the slot order in the class's method table.
#pragma once
#include <cstdint>

#include "game/levelobjects/LevelObject.h"
#include "game/services/DataRegistry.h"
#include "game/services/Effect2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
struct CameraReaction;
struct PlayerReaction;
struct ObjectSnapshot;
struct CameraPathState;
struct SpawnedEffect;
struct LevelTrigger;

// The runner's records the main actor's hooks carry (filled by the level
// runner).
struct CameraShot : System::Object
{
    ZERUZ_CLASS(CameraShot, System::Object, "Game.dll", "Game", "CameraShot") {}
};
struct TrackedObject : System::Object
{
    // --- ride actors: the offset a main actor adds to the track's frame
    // and the track's state (2: offset this frame, as an object track's
    // offset channel marks it).
    ZeruzEngine::Vector3 m_vAdditiveOffset;
    int32_t m_iState;
    // The sideways and forward distances the runner adds along the
    // object's own axes when it places the object, from the local position
    // it had when the runner began to track it.
    float m_fLateralOffset;
    float m_fForwardOffset;
    Ref<ZeruzEngine::Transform> m_hTransform;
    ZeruzEngine::Vector3 m_vRestPosition;
    ZERUZ_CLASS(TrackedObject, System::Object, "Game.dll", "Game", "TrackedObject")
    {
        b.Field("m_vAdditiveOffset", &TrackedObject::m_vAdditiveOffset)
            .Field("m_iState", &TrackedObject::m_iState)
            .Field("m_fLateralOffset", &TrackedObject::m_fLateralOffset)
            .Field("m_fForwardOffset", &TrackedObject::m_fForwardOffset)
            .Field("m_hTransform", &TrackedObject::m_hTransform)
            .Field("m_vRestPosition", &TrackedObject::m_vRestPosition);
    }
};
struct ObjectTrack : System::Object
{
    // --- ride actors: the track's id in the level's object-track table.
    int32_t m_iId;
    int32_t GetId() { return m_iId; }
    // Three offset vectors and their three modes, which a main actor may
    // change once the track applied its frame.
    ZeruzEngine::Vector3 m_vOffsetA;
    ZeruzEngine::Vector3 m_vOffsetB;
    ZeruzEngine::Vector3 m_vOffsetC;
    int32_t m_iModeA;
    int32_t m_iModeB;
    int32_t m_iModeC;
    ZERUZ_CLASS(ObjectTrack, System::Object, "Game.dll", "Game", "ObjectTrack") { b.Field("m_iId", &ObjectTrack::m_iId); }
};
struct PropInstanceRecord : System::Object
{
    ZERUZ_CLASS(PropInstanceRecord, System::Object, "Game.dll", "Game", "PropInstanceRecord") {}
};

struct LevelActor : LevelObject
{
    virtual void OnScreenLayout() {}
    virtual void TickCamera(float /*dt*/, float /*levelTime*/, Ref<CameraShot> /*shot*/) {}
    virtual void OnTracksUpdated(Ref<TrackedObject> /*cameraTrack*/, Ref<TrackedObject> /*playerTrack*/) {}
    virtual void OnPause(bool /*paused*/) {}
    virtual void OnPropAttached(int32_t /*propId*/, Ref<ZeruzEngine::GameObject> /*prop*/, bool /*listed*/) {}
    virtual void OnPropSpawned(Ref<SpawnDefinition> /*entry*/, Ref<PropInstanceRecord> /*instance*/, int32_t /*index*/,
                               float /*elapsed*/)
    {
    }
    virtual void OnEffect2DSpawned(Effect2DHandle /*handle*/) {}
    virtual void OnObjectTrackApplied(Ref<ObjectTrack> /*track*/) {}
    virtual void OnTriggerVolume(Ref<ZeruzEngine::Transform> /*volume*/, int32_t /*value*/) {}
    virtual void OnSessionEvent(int32_t /*grade*/, int32_t /*actionId*/, int32_t /*value*/) {}
    virtual void OnCharacterAnimation(int32_t /*kind*/, int32_t /*stateHash*/, int32_t /*flag*/, float /*time*/) {}
    virtual void OnZoneChanged(int32_t /*zoneId*/, bool /*inside*/) {}
    virtual void OnScriptCommand(Ref<System::Object> /*target*/, int32_t /*value*/, float /*time*/) {}
    virtual void OnFlowTick(float /*unscaledDt*/, float /*levelTime*/) {}
    virtual void OnPresentationTick(float /*unscaledDt*/, float /*levelTime*/) {}
    virtual void OnPropDetached(Ref<ZeruzEngine::GameObject> /*prop*/) {}
    // An object the runner registered while playing (pooled or made for
    // the run), and a pooled one it hands back; the answer is the level's.
    // The registration is what a level element's attached prop reports, so
    // by default it reaches the actor as the attached prop, pooled ones as
    // kept in the runner's attached list.
    virtual bool OnObjectSpawned(int32_t id, Ref<ZeruzEngine::GameObject> object, bool pooled)
    {
        OnPropAttached(id, object, pooled);
        return false;
    }
    virtual void OnObjectReleased(Ref<ZeruzEngine::GameObject> /*object*/) {}
    // An id and object the session passes on, a level trigger that fired,
    // and an object's event; the answer is the level's.
    virtual bool OnLevelEvent(int32_t /*id*/, Ref<System::Object> /*object*/) { return false; }
    virtual bool OnTriggerFired(Ref<LevelTrigger> /*trigger*/) { return false; }
    virtual bool OnObjectEvent(Ref<System::Object> /*object*/, int32_t /*value*/) { return false; }
    // An effect the runner spawned from a spawn definition, with the flag
    // and lateness it was asked with.
    virtual bool OnEffectSpawned(Ref<SpawnDefinition> /*definition*/, Ref<SpawnedEffect> /*effect*/, bool /*flag*/, float /*offset*/)
    {
        return false;
    }
    // Each running frame, the runner's camera and player reaction records
    // after the collected rows added theirs.
    virtual void OnRunnerRecords(Ref<CameraReaction> /*camera*/, Ref<PlayerReaction> /*player*/) {}
    // Each running frame, the camera's and the main player's offset sums
    // before the frame's hit effects add theirs, for the level to adjust.
    virtual void AdjustSnapshots(Ref<ObjectSnapshot> /*camera*/, Ref<ObjectSnapshot> /*player*/) {}
    // Each running frame, the evaluated camera path before the camera
    // follows it.
    virtual void ApplyCameraState(Ref<CameraPathState> /*state*/, float /*dt*/, float /*levelTime*/) {}

    // --- ride actors: the level's drive value, which moves a ridden
    // animal while nobody rides it (a level without one does not drive).
    virtual float GetDriveValue() { return 0.0f; }

    ZERUZ_CLASS(LevelActor, LevelObject, "Game.dll", "Game", "LevelActor")
    {
        constexpr uint32_t v = rt::kMethodPublic | rt::kMethodVirtual;
        b.Method<&LevelActor::OnScreenLayout>("OnScreenLayout", v)
            .Method<&LevelActor::TickCamera>("TickCamera", v)
            .Method<&LevelActor::OnTracksUpdated>("OnTracksUpdated", v)
            .Method<&LevelActor::OnPause>("OnPause", v)
            .Method<&LevelActor::OnPropAttached>("OnPropAttached", v)
            .Method<&LevelActor::OnPropSpawned>("OnPropSpawned", v)
            .Method<&LevelActor::OnEffect2DSpawned>("OnEffect2DSpawned", v)
            .Method<&LevelActor::OnObjectTrackApplied>("OnObjectTrackApplied", v)
            .Method<&LevelActor::OnTriggerVolume>("OnTriggerVolume", v)
            .Method<&LevelActor::OnSessionEvent>("OnSessionEvent", v)
            .Method<&LevelActor::OnCharacterAnimation>("OnCharacterAnimation", v)
            .Method<&LevelActor::OnZoneChanged>("OnZoneChanged", v)
            .Method<&LevelActor::OnScriptCommand>("OnScriptCommand", v)
            .Method<&LevelActor::OnFlowTick>("OnFlowTick", v)
            .Method<&LevelActor::OnPresentationTick>("OnPresentationTick", v)
            .Method<&LevelActor::OnPropDetached>("OnPropDetached", v);
    }
};
}  // namespace Game
