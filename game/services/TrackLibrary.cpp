/*
 * Turns the authored sources of a scene's library into motion tracks that are looked up by id.
 * BuildTracks reads the source dictionary and fills the track table, so GetTrack finds nothing
 * until it has run. StripRenderers works from the same sources but leaves the tracks alone. The
 * list component's methods at the end are independent of the library.
 */
#include "game/services/TrackLibrary.h"

#include <string>
#include <vector>

#include "game/levelobjects/LevelTrack.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;

void TrackLibrary::Ctor()
{
    m_hTrackSources = rt::New<TrackSourceDictionary>();
    m_hTracks = rt::New<Dictionary<int32_t, Ref<LevelTrack>>>();
}

Ref<LevelTrack> TrackLibrary::GetTrack(int32_t id)
{
    Ref<LevelTrack> track;
    m_hTracks->TryGetValue(id, &track);
    return track;
}

void TrackLibrary::BuildTracks(Ref<System::Object> prefix)
{
    const std::string text = Z::Api::ObjectToText(prefix.Get());
    for (int32_t id = 0; id < kTrackIds; ++id)
    {
        Ref<TrackSource> source;
        // Ids may have gaps: one without a first object is skipped, and gets no table entry.
        if (!m_hTrackSources->TryGetValue(id, &source) || source == nullptr || source->m_hObjectA == nullptr)
            continue;
        Ref<LevelTrack> track;
        // A second call reloads the existing track object, so references handed out by GetTrack
        // stay current.
        if (!m_hTracks->TryGetValue(id, &track))
        {
            track = rt::New<LevelTrack>();
            m_hTracks->Add(id, track);
        }
        // With prefix text "Ride", id 3 loads "Ride_3".
        track->LoadNamed(Z::Api::Str(text + kNameSeparator + std::to_string(id)));
    }
}

void TrackLibrary::StripRenderers()
{
    std::vector<Ref<Z::GameObject>> objects;
    m_hTrackSources->ForEach([&](int32_t, const Ref<TrackSource>& s) {
        if (s == nullptr)
            return;
        // Unlike BuildTracks, this also takes the second and third objects of a source whose first
        // is null.
        for (const Ref<Z::Component>& c : {s->m_hObjectA, s->m_hObjectB, s->m_hObjectC})
            if (c != nullptr)
                objects.push_back(c->get_gameObject());
    });
    for (const Ref<Z::GameObject>& go : objects)
        if (Ref<Z::Renderer> renderer = go->GetComponent<Z::Renderer>(); renderer != nullptr)
            Z::Object::Destroy(renderer.Get());
}

void ObjectRefList::Prune()
{
    // Going backwards, RemoveAt shifts only entries already checked: removing index 2 of 4 moves
    // entry 3 to 2, and the loop continues at 1.
    for (int32_t i = m_hEntries->get_Count() - 1; i >= 0; --i)
    {
        Ref<ObjectRefEntry> e = m_hEntries->get_Item(i);
        if (e == nullptr || e->m_hObject == nullptr)
            m_hEntries->RemoveAt(i);
    }
}

Ref<ObjectRefEntry> ObjectRefList::GetEntry(int32_t index)
{
    // An index out of range gives null, not an error.
    if (index < 0 || index >= m_hEntries->get_Count())
        return nullptr;
    return m_hEntries->get_Item(index);
}
}  // namespace Game

void Game::TrackLibrary::rt_Describe(rt::ClassBuilder<TrackLibrary>& b)
{
    // A library the engine makes (a loaded scene's) gets its built-track
    // table from the constructor: the table is not serialized.
    b.Ctor<&TrackLibrary::Ctor>()
        .Field("m_hTrackSources", &TrackLibrary::m_hTrackSources)
        .Field("m_hTracks", &TrackLibrary::m_hTracks, rt::kFieldPrivate | rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::TrackSource)
ZERUZ_REGISTER(Game::TrackSourceDictionary)
ZERUZ_REGISTER(Game::TrackLibrary)
ZERUZ_REGISTER(Game::ObjectRefEntry)
ZERUZ_REGISTER(Game::ObjectRefList)
