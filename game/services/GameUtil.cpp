/*
 * Writes and reads vectors and arrays in a count-prefixed binary form, with small helpers for
 * audio volume and component lookup and a start-time mark. An array writer puts a four-byte
 * element count first and then the elements; the reader of the same type takes that count through
 * ReadCount, which checks it against the stream, and only then allocates. Writer and reader must
 * change together, since the data names neither the element type nor its size. The mark's fields
 * are static, so all callers of TimeMark share one mark.
 */
#include "game/services/GameUtil.h"

#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The count of an array whose elements take elementBytes each, checked
// against the bytes left before anything is made for it.
int32_t ReadCount(GameUtil::Reader* r, int64_t elementBytes)
{
    const int32_t count = r->ReadInt32();
    System::IO::MemoryStream* s = r->m_stream.operator->();
    // Taken after the count was read, so the count's own four bytes are no longer included. The
    // product below is formed in 64 bits because a large count times 16 would overflow an int32.
    // With 20 bytes left and 12-byte elements, a count of 1 passes while a count of 2 needs 24 and
    // raises; a count of 0 passes.
    const int64_t left = static_cast<int64_t>(s->_length) - s->_position;
    if (count < 0 || static_cast<int64_t>(count) * elementBytes > left)
        rt::RaiseNamed("System.IO", "EndOfStreamException", "Unable to read beyond the end of the stream.");
    return count;
}

template<class T>
void WriteCount(GameUtil::Writer* w, rt::Array<T>* values)
{
    w->WriteInt32(values->get_Length());
}
}  // namespace

void GameUtil::SetAudioVolume(Ref<Z::AudioSource> source, float volume)
{
    // A volume of 1.5 is set as 1 and one of -0.2 as 0.
    source->set_volume(Z::Mathf::Clamp01(volume));
}

Ref<Z::Animator> GameUtil::GetAnimator(Ref<Z::GameObject> go)
{
    return go->GetComponent<Z::Animator>();
}

Ref<Z::Renderer> GameUtil::GetRenderer(Ref<Z::GameObject> go)
{
    return go->GetComponent<Z::Renderer>();
}

Ref<Z::MeshFilter> GameUtil::GetMeshFilter(Ref<Z::GameObject> go)
{
    return go->GetComponent<Z::MeshFilter>();
}

void GameUtil::WriteVector3(Ref<Writer> w, Z::Vector3 v)
{
    w->WriteSingle(v.x);
    w->WriteSingle(v.y);
    w->WriteSingle(v.z);
}

void GameUtil::WriteVector3Array(Ref<Writer> w, Ref<rt::Array<Z::Vector3>> values)
{
    WriteCount(w.Get(), values.operator->());
    for (int32_t i = 0; i < values->get_Length(); ++i)
        WriteVector3(w, (*values)[i]);
}

void GameUtil::WriteVector4Array(Ref<Writer> w, Ref<rt::Array<Z::Vector4>> values)
{
    WriteCount(w.Get(), values.operator->());
    for (int32_t i = 0; i < values->get_Length(); ++i)
    {
        const Z::Vector4 v = (*values)[i];
        for (float f : {v.x, v.y, v.z, v.w})
            w->WriteSingle(f);
    }
}

void GameUtil::WriteIntArray(Ref<Writer> w, Ref<rt::Array<int32_t>> values)
{
    WriteCount(w.Get(), values.operator->());
    for (int32_t i = 0; i < values->get_Length(); ++i)
        w->WriteInt32((*values)[i]);
}

void GameUtil::WriteUInt16Array(Ref<Writer> w, Ref<rt::Array<uint16_t>> values)
{
    WriteCount(w.Get(), values.operator->());
    for (int32_t i = 0; i < values->get_Length(); ++i)
    {
        const uint16_t v = (*values)[i];
        // Low byte first, as ReadUInt16Array expects: 0x1234 goes out as 0x34, then 0x12.
        w->WriteByte(static_cast<uint8_t>(v & 0xFF));
        w->WriteByte(static_cast<uint8_t>(v >> 8));
    }
}

Z::Vector3 GameUtil::ReadVector3(Ref<Reader> r)
{
    // Declarators are evaluated left to right. Reads placed directly in the constructor's
    // arguments would have no fixed order and could swap the components.
    const float x = r->ReadSingle(), y = r->ReadSingle(), z = r->ReadSingle();
    return Z::Vector3(x, y, z);
}

// The target is assigned only after all three reads have returned, so a read that raises leaves
// its old value in place.
void GameUtil::ReadVector3Into(Ref<Reader> r, Z::Vector3* v)
{
    *v = ReadVector3(r);
}

Ref<rt::Array<Z::Vector3>> GameUtil::ReadVector3Array(Ref<Reader> r)
{
    // 12 is the three four-byte floats WriteVector3 emits per element; if that layout changes,
    // this size must follow or the count check no longer fits the data.
    const int32_t n = ReadCount(r.Get(), 12);
    Ref<rt::Array<Z::Vector3>> a = rt::NewArray<Z::Vector3>(n);
    for (int32_t i = 0; i < n; ++i)
        (*a)[i] = ReadVector3(r);
    return a;
}

Ref<rt::Array<Z::Vector4>> GameUtil::ReadVector4Array(Ref<Reader> r)
{
    const int32_t n = ReadCount(r.Get(), 16);
    Ref<rt::Array<Z::Vector4>> a = rt::NewArray<Z::Vector4>(n);
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = r->ReadSingle(), y = r->ReadSingle(), z = r->ReadSingle(), w = r->ReadSingle();
        (*a)[i] = Z::Vector4(x, y, z, w);
    }
    return a;
}

Ref<rt::Array<int32_t>> GameUtil::ReadIntArray(Ref<Reader> r)
{
    const int32_t n = ReadCount(r.Get(), 4);
    Ref<rt::Array<int32_t>> a = rt::NewArray<int32_t>(n);
    for (int32_t i = 0; i < n; ++i)
        (*a)[i] = r->ReadInt32();
    return a;
}

Ref<rt::Array<uint16_t>> GameUtil::ReadUInt16Array(Ref<Reader> r)
{
    const int32_t n = ReadCount(r.Get(), 2);
    Ref<rt::Array<uint16_t>> a = rt::NewArray<uint16_t>(n);
    for (int32_t i = 0; i < n; ++i)
    {
        // Two declarators again keep the order low, then high: 0x34 and 0x12 join to 0x1234.
        const uint8_t lo = r->ReadByte(), hi = r->ReadByte();
        (*a)[i] = static_cast<uint16_t>(lo | (hi << 8));
    }
    return a;
}

void TimeMark::Begin(Ref<System::Object> context)
{
    // A second Begin overwrites the first mark. Clear puts only the time back to -1, so the
    // context stays referenced until the next Begin.
    m_fStartTime = Z::Time::get_realtimeSinceStartup();
    m_hContext = context;
}
}  // namespace Game

ZERUZ_REGISTER(Game::GameUtil)
ZERUZ_REGISTER(Game::TimeMark)
ZERUZ_REGISTER(Game::MarkerComponent)
