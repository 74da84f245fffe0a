// The scene component through which a level's runner finds its motion
// tracks by id, and a component keeping a list of scene object references.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace Game
{
struct LevelTrack;

// The authored sources of one track id: the first object marks the id as
// used.  Sources and their dictionary are stored with the scene that
// authors the library.
struct TrackSource : System::Object
{
    Ref<ZeruzEngine::Component> m_hObjectA;
    Ref<ZeruzEngine::Component> m_hObjectB;
    Ref<ZeruzEngine::Component> m_hObjectC;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    void Ctor() { m_hCurve = rt::New<ZeruzEngine::AnimationCurve>(); }
    ZERUZ_CLASS(TrackSource, System::Object, "Game.dll", "Game", "TrackSource")
    {
        b.Ctor<&TrackSource::Ctor>()
            .Flags(rt::kClassSerializable)
            .Field("m_hObjectA", &TrackSource::m_hObjectA)
            .Field("m_hObjectB", &TrackSource::m_hObjectB)
            .Field("m_hObjectC", &TrackSource::m_hObjectC)
            .Field("m_hCurve", &TrackSource::m_hCurve);
    }
};

typedef SerializedDictionary<int32_t, Ref<TrackSource>> TrackSourceDictionaryBase;
struct TrackSourceDictionary : TrackSourceDictionaryBase
{
    ZERUZ_CLASS(TrackSourceDictionary, TrackSourceDictionaryBase, "Game.dll", "Game", "TrackSourceDictionary")
    {
        b.Ctor<&TrackSourceDictionaryBase::Ctor>()
            .Flags(rt::kClassSerializable)
            .Implements<ZeruzEngine::ISerializationCallbackReceiver>();
    }
};

struct TrackLibrary : ZeruzEngine::MonoBehaviour
{
    // The level runner's table of track names has this many entries.
    static constexpr int32_t kTrackIds = 18;
    // Between the prefix and the id in a track's asset name.
    static constexpr const char kNameSeparator[] = "_";

    Ref<TrackSourceDictionary> m_hTrackSources;
    Ref<Dictionary<int32_t, Ref<LevelTrack>>> m_hTracks;

    void Ctor();
    Ref<LevelTrack> GetTrack(int32_t id);
    // Makes (once) and loads a track for each id whose source names its
    // first object.
    void BuildTracks(Ref<System::Object> prefix);
    // Destroys the renderers of every object the sources name.
    void StripRenderers();
    ZERUZ_CLASS(TrackLibrary, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TrackLibrary");
};

struct ObjectRefEntry : System::Object
{
    Ref<ZeruzEngine::Object> m_hObject;
    ZERUZ_CLASS(ObjectRefEntry, System::Object, "Game.dll", "Game", "ObjectRefEntry")
    {
        b.Field("m_hObject", &ObjectRefEntry::m_hObject);
    }
};

struct ObjectRefList : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<ObjectRefEntry>>> m_hEntries;
    void Ctor() { m_hEntries = rt::New<List<Ref<ObjectRefEntry>>>(); }
    void AddEntry() { m_hEntries->Add(rt::New<ObjectRefEntry>()); }
    // Drops entries whose object is missing or destroyed, last first.
    void Prune();
    int32_t GetCount() { return m_hEntries->get_Count(); }
    Ref<ObjectRefEntry> GetEntry(int32_t index);
    ZERUZ_CLASS(ObjectRefList, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ObjectRefList")
    {
        b.Field("m_hEntries", &ObjectRefList::m_hEntries);
    }
};
}  // namespace Game
