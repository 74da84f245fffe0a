// Small helpers other subsystems lean on: clamped audio volume, component
// lookups, count-prefixed binary vectors and arrays; the start-time mark;
// a component without behaviour that marks objects.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct AudioSource;
struct Animator;
struct Renderer;
struct MeshFilter;
struct GameObject;
}  // namespace ZeruzEngine

namespace Game
{
struct GameUtil : System::Object
{
    typedef System::IO::BinaryWriter Writer;
    typedef System::IO::BinaryReader Reader;

    static void SetAudioVolume(Ref<ZeruzEngine::AudioSource> source, float volume);
    static Ref<ZeruzEngine::Animator> GetAnimator(Ref<ZeruzEngine::GameObject> go);
    static Ref<ZeruzEngine::Renderer> GetRenderer(Ref<ZeruzEngine::GameObject> go);
    static Ref<ZeruzEngine::MeshFilter> GetMeshFilter(Ref<ZeruzEngine::GameObject> go);

    static void WriteVector3(Ref<Writer> w, ZeruzEngine::Vector3 v);
    static void WriteVector3Array(Ref<Writer> w, Ref<rt::Array<ZeruzEngine::Vector3>> values);
    static void WriteVector4Array(Ref<Writer> w, Ref<rt::Array<ZeruzEngine::Vector4>> values);
    static void WriteIntArray(Ref<Writer> w, Ref<rt::Array<int32_t>> values);
    static void WriteUInt16Array(Ref<Writer> w, Ref<rt::Array<uint16_t>> values);
    static ZeruzEngine::Vector3 ReadVector3(Ref<Reader> r);
    static void ReadVector3Into(Ref<Reader> r, ZeruzEngine::Vector3* v);
    // Each reader allocates exactly the count it reads; a negative count, or
    // one whose elements the bytes left cannot hold, raises the reader's
    // end-of-data error first.
    static Ref<rt::Array<ZeruzEngine::Vector3>> ReadVector3Array(Ref<Reader> r);
    static Ref<rt::Array<ZeruzEngine::Vector4>> ReadVector4Array(Ref<Reader> r);
    static Ref<rt::Array<int32_t>> ReadIntArray(Ref<Reader> r);
    static Ref<rt::Array<uint16_t>> ReadUInt16Array(Ref<Reader> r);

    ZERUZ_CLASS(GameUtil, System::Object, "Game.dll", "Game", "GameUtil") {}
};

struct TimeMark : System::Object
{
    static inline float m_fStartTime = -1.0f;
    static inline Ref<System::Object> m_hContext;
    static void Begin(Ref<System::Object> context);
    static void Clear() { m_fStartTime = -1.0f; }
    ZERUZ_CLASS(TimeMark, System::Object, "Game.dll", "Game", "TimeMark")
    {
        b.StaticField("m_fStartTime", &m_fStartTime).StaticField("m_hContext", &m_hContext);
    }
};

struct MarkerComponent : ZeruzEngine::MonoBehaviour
{
    ZERUZ_CLASS(MarkerComponent, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MarkerComponent") {}
};
}  // namespace Game
