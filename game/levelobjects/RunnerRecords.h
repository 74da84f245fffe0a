// Small records the level runner creates and drives: handles that step a
// level's particle systems by the session's time and switch its audio
// sources by distance, the sections it registers, the timed sections'
// windows, the sets of extras it attaches to marked components, mirror
// sections of a track, its two dictionaries and plain holders.
#pragma once
#include <cstdint>

#include "game/levelobjects/ClipTimeline.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/levelobjects/SpawnedEffect.h"
#include "game/levelobjects/TrackPose.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct ParticleSystem;
struct AudioSource;
struct Animator;
}  // namespace ZeruzEngine

namespace Game
{
struct Reader;

// An entry of the runner's pooled lists is its spawned-effect record.
using PooledObjectSlot = SpawnedEffect;

// Advances a level's particle system by the session's time, so that a
// pause holds it and a seek restarts it.
struct ParticleHandle : System::Object
{
    Ref<ZeruzEngine::GameObject> owner;
    Ref<ZeruzEngine::ParticleSystem> system;
    bool restart;

    void Ctor(Ref<ZeruzEngine::ParticleSystem> particles);
    void MarkRestart() { restart = true; }
    void Step(float deltaTime);
    void StopAndClear();
    ZERUZ_CLASS(ParticleHandle, System::Object, "Game.dll", "Game", "ParticleHandle");
};

// Keeps an audio source enabled only while the listener is inside its
// maximum distance.
struct AudioSourceCuller : System::Object
{
    Ref<ZeruzEngine::AudioSource> source;
    Ref<ZeruzEngine::Transform> transform;
    float rangeSquared;
    bool audible;

    void Ctor() {}
    void Ctor(Ref<ZeruzEngine::AudioSource> audioSource);
    void Update(ZeruzEngine::Vector3 listener);
    void Release();
    ZERUZ_CLASS(AudioSourceCuller, System::Object, "Game.dll", "Game", "AudioSourceCuller");
};

// A level section object the runner registers: a copy it made, or the
// object itself.
struct SectionInstance : System::Object
{
    bool copied;
    bool direct;
    Ref<ZeruzEngine::GameObject> source;
    Ref<ZeruzEngine::GameObject> instance;
    ZERUZ_CLASS(SectionInstance, System::Object, "Game.dll", "Game", "SectionInstance");
};

// The window of one timed section, from its event's frame.
struct FrameWindowEntry : System::Object
{
    Ref<FrameWindow> window;
    void Ctor(int32_t startFrame, int32_t endFrame) { window = rt::New<FrameWindow>(startFrame, endFrame); }
    ZERUZ_CLASS(FrameWindowEntry, System::Object, "Game.dll", "Game", "FrameWindowEntry");
};

// The extras the runner's builders attach to marked components: the
// marked object alone, or with the prefab copies and the objects made
// beside them, one pair each.
struct AttachmentEntry : System::Object
{
    Ref<ZeruzEngine::GameObject> target;
    ZERUZ_CLASS(AttachmentEntry, System::Object, "Game.dll", "Game", "AttachmentEntry");
};

struct AttachmentPairEntry : AttachmentEntry
{
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> copies;
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> extras;
    void Ctor();
    ZERUZ_CLASS(AttachmentPairEntry, AttachmentEntry, "Game.dll", "Game", "AttachmentPairEntry");
};

template<class Entry>
struct AttachmentSetOf : System::Object
{
    Ref<List<Ref<Entry>>> entries;
    // The builder's flag.
    int32_t flag;
    void Ctor(int32_t builderFlag)
    {
        entries = rt::New<List<Ref<Entry>>>();
        flag = builderFlag;
    }
};

struct AttachmentSet : AttachmentSetOf<AttachmentEntry>
{
    ZERUZ_CLASS(AttachmentSet, System::Object, "Game.dll", "Game", "AttachmentSet");
};
struct AttachmentPairSet : AttachmentSetOf<AttachmentPairEntry>
{
    ZERUZ_CLASS(AttachmentPairSet, System::Object, "Game.dll", "Game", "AttachmentPairSet");
};
struct AttachmentPairSetB : AttachmentSetOf<AttachmentPairEntry>
{
    ZERUZ_CLASS(AttachmentPairSetB, System::Object, "Game.dll", "Game", "AttachmentPairSetB");
};

// A stretch of a track whose riders see it mirrored: its start distance
// (also the mirror plane's place) and its end distance.
struct MirrorSection : System::Object
{
    ZeruzEngine::Vector2 range;
    void ApplyTo(Reader& reader);
    ZERUZ_CLASS(MirrorSection, System::Object, "Game.dll", "Game", "MirrorSection");
};

// The clip timeline of each animated object of the level.
typedef SerializedDictionary<Ref<ZeruzEngine::Animator>, Ref<ClipTimeline>> ClipTimelineDictionaryBase;
struct ClipTimelineDictionary : ClipTimelineDictionaryBase
{
    ZERUZ_CLASS(ClipTimelineDictionary, ClipTimelineDictionaryBase, "Game.dll", "Game", "ClipTimelineDictionary") {}
};

// Named level objects the level's tools look up.
typedef SerializedDictionary<Ref<System::String>, Ref<ZeruzEngine::GameObject>> NamedObjectDictionaryBase;
struct NamedObjectDictionary : NamedObjectDictionaryBase
{
    ZERUZ_CLASS(NamedObjectDictionary, NamedObjectDictionaryBase, "Game.dll", "Game", "NamedObjectDictionary") {}
};

// Plain holders of the runner's data and the level tools.
struct NamedScaleHolder : System::Object
{
    Ref<System::String> name;
    int32_t count;
    float scale;
    ZeruzEngine::Vector2 extent;
    void Ctor()
    {
        name = rt::NewString("");
        count = 1;
        scale = 1.0f;
    }
    ZERUZ_CLASS(NamedScaleHolder, System::Object, "Game.dll", "Game", "NamedScaleHolder");
};

struct IndexHolder : System::Object
{
    int32_t index;
    int32_t valueA;
    int32_t valueB;
    void Ctor() { index = -1; }
    void Reset()
    {
        index = -1;
        valueA = valueB = 0;
    }
    ZERUZ_CLASS(IndexHolder, System::Object, "Game.dll", "Game", "IndexHolder");
};

struct TripleHolder : System::Object
{
    int32_t a;
    int32_t b;
    int32_t c;
    void Reset() { a = b = c = 0; }
    ZERUZ_CLASS(TripleHolder, System::Object, "Game.dll", "Game", "TripleHolder");
};
}  // namespace Game
