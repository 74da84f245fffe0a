// Small pieces serving other subsystems: the front end's playback component
// (inert on this platform), a loader that fills textures from text-asset
// bytes at start-up, a player's achievement-bits record, and the spawn-state
// table the data registry fills.
#pragma once
#include <cstdint>

#include "game/services/PlatformProfile.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

namespace ZeruzEngine
{
struct Texture2D;
struct TextAsset;
}  // namespace ZeruzEngine

namespace Game
{
struct PlaybackComponent : ZeruzEngine::MonoBehaviour
{
    void Reset() {}
    bool IsPlaying() { return false; }
    float GetDuration() { return 0.0f; }
    void Play() {}
    void SetColor(ZeruzEngine::Color) {}
    void Prepare() {}
    void Stop() {}
    ZERUZ_CLASS(PlaybackComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PlaybackComponent")
    {
        b.Method<&PlaybackComponent::IsPlaying>("IsPlaying").Method<&PlaybackComponent::GetDuration>("GetDuration");
    }
};

struct TextureBytesEntry : System::Object
{
    Ref<ZeruzEngine::Texture2D> m_hTexture;
    Ref<ZeruzEngine::TextAsset> m_hBytes;
    ZERUZ_CLASS(TextureBytesEntry, System::Object, "Game.dll", "Game", "TextureBytesEntry");
};

struct TextureBytesLoader : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<TextureBytesEntry>>> m_hEntries;
    void Ctor() { m_hEntries = rt::New<List<Ref<TextureBytesEntry>>>(); }
    // At start-up: each entry with both a texture and bytes decodes them
    // into the texture (readable copy dropped); then the loader goes.
    void Load();
    ZERUZ_CLASS(TextureBytesLoader, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TextureBytesLoader");
};

// A spawned effect's mesh sequence: its meshes, shown one after another
// over its own length in frames.
struct SpawnState : System::Object
{
    Ref<List<Ref<System::Object>>> m_hEntries;
    int32_t m_iFrames;
    void Ctor() { m_hEntries = rt::New<List<Ref<System::Object>>>(); }
    ZERUZ_CLASS(SpawnState, System::Object, "Game.dll", "Game", "SpawnState")
    {
        b.Ctor<&SpawnState::Ctor>().Field("m_hEntries", &SpawnState::m_hEntries).Field("m_iFrames", &SpawnState::m_iFrames);
    }
};

typedef SerializedDictionary<int32_t, Ref<SpawnState>> SpawnStateDictionaryBase;
struct SpawnStateDictionary : SpawnStateDictionaryBase
{
    ZERUZ_CLASS(SpawnStateDictionary, SpawnStateDictionaryBase, "Game.dll", "Game", "SpawnStateDictionary") {}
};

struct SpawnStateTable : ZeruzEngine::MonoBehaviour
{
    Ref<SpawnStateDictionary> m_hStates;
    void Ctor() { m_hStates = rt::New<SpawnStateDictionary>(); }
    ZERUZ_CLASS(SpawnStateTable, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SpawnStateTable")
    {
        // A component the engine makes (a loaded prefab's) gets its
        // dictionary from the constructor: the field is not serialized.
        b.Ctor<&SpawnStateTable::Ctor>().Field("m_hStates", &SpawnStateTable::m_hStates);
    }
};
}  // namespace Game
