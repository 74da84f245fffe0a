/*
 * Holds shared helpers for building game objects: binary curve and text records, curves made from
 * ramp textures, glyph quads, curve clean-up and small maths functions. Curve records pass through
 * one static writer block and one static reader block, made on first use, so that floats reach the
 * stream in runs. Each record begins with a count, and the readers test it against the bytes left
 * before they make room for the data. Ctor makes the scratch arrays and calls Init; InitAudio can
 * later supply the sound settings. The glyph and animator helpers reuse the same scratch storage
 * from call to call, so one call must finish before the next starts.
 */
#include "game/services/ObjectFactory.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/scene/Curves.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameServices.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Z::Color;
using Z::Vector2;
using Z::Vector3;

// --- buffered float stream ---------------------------------------------------

void FloatBlock::Ctor(int32_t capacity)
{
    m_iCapacity = capacity;
    m_hValues = rt::NewArray<float>(capacity);
    // Four bytes per float, so a block of 16 floats gets 64 bytes. The product is taken in 64 bits
    // so that a large capacity does not overflow in the multiplication.
    m_hBytes = rt::NewArray<uint8_t>(4 * static_cast<int64_t>(capacity));
}

// Collects values and flushes as soon as the block is full, so there is room for one more value on
// every entry. Values after the last full block reach the stream only when the caller flushes,
// which WriteCurve does at its end.
void FloatBlockWriter::Write(Ref<System::IO::BinaryWriter> w, float value)
{
    (*m_hValues)[m_iCount++] = value;
    if (m_iCount == m_iCapacity)
        Flush(w);
}

void FloatBlockWriter::Flush(Ref<System::IO::BinaryWriter> w)
{
    // Nothing is pending when the last Write has just filled the block, or when a curve without
    // keys was written.
    if (m_iCount <= 0)
        return;
    // Little-endian images, as the machine holds them.
    std::memcpy(m_hBytes->data(), m_hValues->data(), 4 * static_cast<size_t>(m_iCount));
    w->OutStream->Write(m_hBytes->data(), 4 * m_iCount);
    // The same block serves the next record; without the reset its old values would be written
    // again.
    m_iCount = 0;
}

// Replaces the block's contents with the next n floats, found at indices 0 to n - 1. The caller
// makes sure that 4 * n bytes are left in the stream, as ReadCurve does with its test of the key
// count.
void FloatBlockReader::Read(Ref<System::IO::BinaryReader> r, int32_t n)
{
    if (n < 0 || n > m_iCapacity)
        rt::RaiseNamed("System", "ArgumentOutOfRangeException", "count");
    m_iCount = n;
    r->m_stream->Read(m_hBytes->data(), 4 * n);
    std::memcpy(m_hValues->data(), m_hBytes->data(), 4 * static_cast<size_t>(n));
}

// --- ramp cache ----------------------------------------------------------------

void RampCurveCache::Ctor()
{
    m_hCurves = rt::New<Dictionary<Ref<Z::Texture>, Ref<CurveRGBA>>>();
}

// Builds the curve from the full bottom row on the first request and hands out the same object
// afterwards. A change made to a returned curve is therefore seen by later callers, and pixels
// changed after the first request are not picked up. GetRampCurve keeps null textures from getting
// here.
Ref<CurveRGBA> RampCurveCache::Get(Ref<Z::Texture2D> texture)
{
    Ref<CurveRGBA> curve;
    if (m_hCurves->TryGetValue(Ref<Z::Texture>(texture), &curve))
        return curve;
    curve = ObjectFactory::BuildRampCurve(texture, 0, 0);
    m_hCurves->Add(Ref<Z::Texture>(texture), curve);
    return curve;
}

void RampCurveCache::Set(Ref<Z::Texture> texture, Ref<CurveRGBA> curve)
{
    // Assigning replaces a curve already held for the texture, where Add would refuse the
    // duplicate key.
    m_hCurves->set_Item(texture, curve);
}

// --- the service ---------------------------------------------------------------

FloatBlockWriter* ObjectFactory::FloatWriter()
{
    // One writer is shared by all records, so a record has to be flushed before one for another
    // stream begins.
    if (s_hFloatWriter.Get() == nullptr)
        s_hFloatWriter = rt::New<FloatBlockWriter>(kFloatBlock);
    return s_hFloatWriter.Get();
}

FloatBlockReader* ObjectFactory::FloatReader()
{
    // ReadCurve asks for up to 16 floats at a time, so kFloatBlock must not be smaller than 16.
    if (s_hFloatReader.Get() == nullptr)
        s_hFloatReader = rt::New<FloatBlockReader>(kFloatBlock);
    return s_hFloatReader.Get();
}

void ObjectFactory::Ctor()
{
    m_hQuadUVs = rt::NewArray<Vector2>(4);
    m_hQuadVertices = rt::NewArray<Vector3>(4);
    m_hQuadIndices = rt::NewArray<int32_t>(6);
    // FillGlyphQuad lays out the corners in a fixed order, so the indices are filled once and
    // serve each glyph.
    for (int32_t i = 0; i < 6; ++i)
        (*m_hQuadIndices)[i] = kQuadIndices[i];
    m_hRampCurves = rt::New<RampCurveCache>();
    m_hAnimatorScratch = rt::New<List<Ref<Z::Animator>>>(64);
    Init();
}

// Can be called again: services already made are kept, and only the root set-up is repeated.
// Outside play mode neither the animator tracker nor the sound channels are made, so a later call
// during play can still add them.
void ObjectFactory::Init()
{
    if (Z::Application::get_isPlaying())
    {
        if (m_hAnimatorStates.Get() == nullptr)
            m_hAnimatorStates = rt::New<AnimatorStateTracker>();
        // Distance 0 and the null rolloff stand in until InitAudio passes the real settings.
        if (m_hSoundChannels.Get() == nullptr)
            m_hSoundChannels = rt::New<SoundChannelManager>(kSoundVoices, 0.0f, Ref<Z::AnimationCurve>());
    }
    if (m_hSceneUtil.Get() == nullptr)
        m_hSceneUtil = rt::New<SceneUtil>();
    m_hSceneUtil->InitRoot();
}

// Brings the sound settings in whether or not the channels exist. Existing channels are kept and
// only given the new distance and rolloff, so the object held in the field stays the same.
void ObjectFactory::InitAudio(float maxDistance, Ref<Z::AnimationCurve> rolloff)
{
    if (Z::Application::get_isPlaying())
    {
        if (m_hSoundChannels.Get() == nullptr)
            m_hSoundChannels = rt::New<SoundChannelManager>(kSoundVoices, maxDistance, rolloff);
        else
            // Made by the factory's own start before the sound table was read.
            m_hSoundChannels->SetVoiceDistance(maxDistance, rolloff);
    }
    if (m_hSceneUtil.Get() == nullptr)
        m_hSceneUtil = rt::New<SceneUtil>();
    m_hSceneUtil->InitRoot();
}

// Needs Init or InitAudio to have run in play mode, since the sound channels are not made
// otherwise. The same holds for UpdateSoundFollowers.
void ObjectFactory::UpdateSoundChannels(float dt)
{
    m_hSoundChannels->Update(dt);
}

void ObjectFactory::UpdateSoundFollowers()
{
    m_hSoundChannels->UpdateFollow();
}

Ref<CurveRGBA> ObjectFactory::GetRampCurve(Ref<Z::Texture2D> texture, int32_t start, int32_t count)
{
    if (texture == nullptr)
        return nullptr;
    // The cache is keyed by texture alone, so only the request for the whole row (0, 0) may use
    // it. A partial range such as start 8, count 16 is built anew on each call.
    if (start != 0 || count != 0)
        return BuildRampCurve(texture, start, count);
    return m_hRampCurves->Get(texture);
}

void ObjectFactory::SetRampCurve(Ref<Z::Texture> texture, Ref<CurveRGBA> curve)
{
    m_hRampCurves->Set(texture, curve);
}

// Places the glyph's box relative to the pen position and writes the corners clockwise from the
// top left, with the texture coordinates in the same order. With x = 10, minX = 2 and maxX = 8 the
// quad spans 12 to 18. The shared arrays are overwritten on each call.
void ObjectFactory::FillGlyphQuad(Ref<Z::Mesh> mesh, const Z::CharacterInfo& glyph, float x, float y)
{
    const float minX = static_cast<float>(glyph.get_minX()), maxX = static_cast<float>(glyph.get_maxX());
    const float minY = static_cast<float>(glyph.get_minY()), maxY = static_cast<float>(glyph.get_maxY());
    (*m_hQuadVertices)[0] = Vector3(x + minX, y + maxY, 0.0f);
    (*m_hQuadVertices)[1] = Vector3(x + maxX, y + maxY, 0.0f);
    (*m_hQuadVertices)[2] = Vector3(x + maxX, y + minY, 0.0f);
    (*m_hQuadVertices)[3] = Vector3(x + minX, y + minY, 0.0f);
    (*m_hQuadUVs)[0] = glyph.get_uvTopLeft();
    (*m_hQuadUVs)[1] = glyph.get_uvTopRight();
    (*m_hQuadUVs)[2] = glyph.get_uvBottomRight();
    (*m_hQuadUVs)[3] = glyph.get_uvBottomLeft();
    // The indices refer to vertices, so the vertices are set first.
    mesh->set_vertices(m_hQuadVertices);
    mesh->set_triangles(m_hQuadIndices);
    mesh->set_uv(m_hQuadUVs);
    mesh->UploadMeshData(false);
}

Ref<Z::Mesh> ObjectFactory::CreateGlyphMesh(const Z::CharacterInfo& glyph, float x, float y)
{
    Ref<Z::Mesh> mesh = rt::New<Z::Mesh>();
    FillGlyphQuad(mesh, glyph, x, y);
    return mesh;
}

void ObjectFactory::RefreshAnimators(Ref<Z::GameObject> root)
{
    root->GetComponentsInChildren<Z::Animator>(false, m_hAnimatorScratch.Get());
    // A step of Epsilon makes the animators evaluate their current state with practically no
    // advance in time.
    for (int32_t i = 0; i < m_hAnimatorScratch->get_Count(); ++i)
        m_hAnimatorScratch->get_Item(i)->Update(Z::Mathf::Epsilon);
    // The list lives as long as the factory; clearing it keeps it from holding on to animators
    // between calls.
    m_hAnimatorScratch->Clear();
}

// --- helpers -------------------------------------------------------------------

Color ObjectFactory::LerpColor(Color a, Color b, float t)
{
    // Outside 0 to 1 the result is one of the end colours: from 0.2 to 0.6 with t = 1.5 gives 0.6,
    // not 0.8.
    const float k = Z::Mathf::Clamp01(t);
    return Color(a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k);
}

Color ObjectFactory::LerpColor(Color a, Color b, float t, bool keepAlpha)
{
    Color c = LerpColor(a, b, t);
    if (keepAlpha)
        c.a = a.a;
    return c;
}

// Tests in the collider's local space, so its rotation and scale are taken into account.
// Subtracting the centre leaves a comparison with half the size on each axis: size 2 around centre
// 1 accepts local 0 to 2. Points on a face count as inside, and the absolute values let a negative
// size work like a positive one.
bool ObjectFactory::IsPointInBox(Ref<Z::BoxCollider> box, Vector3 point)
{
    const Vector3 local = box->get_transform()->InverseTransformPoint(point) - box->get_center();
    const Vector3 size = box->get_size();
    return std::fabs(local.x) <= std::fabs(size.x * 0.5f) && std::fabs(local.y) <= std::fabs(size.y * 0.5f) &&
           std::fabs(local.z) <= std::fabs(size.z * 0.5f);
}

// Maps t to the rising half of a sine wave, slow at both ends: 0 gives about 0, 0.5 gives 0.5 and
// 1 gives about 1. Values outside 0 to 1 are clamped first.
float ObjectFactory::SineEase(float t)
{
    // The fixed constants 3.14159 and its half, not full-precision pi.
    return (std::sin(Z::Mathf::Clamp01(t) * 3.14159f - 1.570795f) + 1.0f) * 0.5f;
}

// Turns from the x axis towards the y axis: (1, 0) by 90 degrees becomes about (0, 1).
Vector2 ObjectFactory::Rotate2D(float x, float y, float degrees)
{
    const float r = degrees * kRadiansPerDegree, c = std::cos(r), s = std::sin(r);
    return Vector2(x * c - y * s, x * s + y * c);
}

// The normal must have unit length, as the result is not divided by its squared length. With
// normal (0, 2, 0), the vector (0, 1, 0) would become (0, -3, 0) instead of zero.
Vector3 ObjectFactory::ProjectOnPlane(Vector3 normal, Vector3 v)
{
    return v - Vector3::Dot(v, normal) * normal;
}

namespace
{
float PulsePhase(float t, float period)
{
    const float a = std::fabs(t);
    return (a - std::trunc(a / period) * period) / period;
}
float PulseShape(bool raw, float t, float phase)
{
    if (raw)
        return phase;
    // Mirroring only the positive side makes the value fall within each period as t rises, on both
    // sides of zero. With period 2, t = 2.5 gives 0.75 and t = -2.5 gives 0.25.
    return t >= 0.0f ? 1.0f - phase : phase;
}
}  // namespace

float ObjectFactory::Pulse(bool raw, float t, float period)
{
    return PulseShape(raw, t, Z::Mathf::Clamp01(PulsePhase(t, period)));
}

// Dividing by width squeezes the ramp into the first part of the period, and the clamp holds its
// end value for the rest. With period 2 and width 0.25 the ramp is over at t = 0.5, and the result
// stays 0 until t = 2 unless raw is set. The width must not be zero.
float ObjectFactory::PulseWidth(bool raw, float t, float period, float width)
{
    return PulseShape(raw, t, Z::Mathf::Clamp01(PulsePhase(t, period) / width));
}

// Direction from the first point to the second, in degrees clockwise from the positive y axis.
// Adding 0.1 to the horizontal distance avoids a division by zero and pulls the angle slightly
// towards 90 or 270: a step of (1, 1) gives about 47.7, and (0, 1) gives about 354.3. The effect
// shrinks as the distance grows. Two equal points give 270.
float ObjectFactory::BearingDegrees(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx > 0.0f)
        return dy > 0.0f ? 90.0f - std::atan(dy / (dx + 0.1f)) * kDegreesPerRadian : 90.0f + std::atan(-dy / (dx + 0.1f)) * kDegreesPerRadian;
    return dy > 0.0f ? 270.0f + std::atan(dy / (0.1f - dx)) * kDegreesPerRadian : 270.0f - std::atan(-dy / (0.1f - dx)) * kDegreesPerRadian;
}

// Stores the lowest digit first and returns the number of digits: 407 becomes 7, 0, 4 with count
// 3, and 0 becomes a single 0. A negative value returns 0 and leaves the array untouched. The
// array needs ten entries to take the largest int32_t.
int32_t ObjectFactory::SplitDigits(int32_t value, Ref<rt::Array<int32_t>> digits)
{
    if (value < 0)
        return 0;
    int32_t i = 0;
    for (;;)
    {
        (*digits)[i++] = value % 10;
        if (value <= 9)
            break;
        value /= 10;
    }
    return i;
}

int32_t ObjectFactory::SplitDigitsReversed(int32_t value, Ref<rt::Array<int32_t>> digits)
{
    const int32_t count = SplitDigits(value, digits);
    // Only the digits just written are swapped, so the rest of a longer array keeps its contents:
    // 407 ends as 4, 0, 7. A count of 0 starts with k = -1 and skips the loop.
    for (int32_t j = 0, k = count - 1; j < k; ++j, --k)
    {
        const int32_t t = (*digits)[j];
        (*digits)[j] = (*digits)[k];
        (*digits)[k] = t;
    }
    return count;
}

void ObjectFactory::MultiplyMatrix(const Z::Matrix4x4& a, const Z::Matrix4x4& b, Z::Matrix4x4* result)
{
    *result = a * b;
}

void ObjectFactory::MultiplyMatrix3(const Z::Matrix4x4& a, const Z::Matrix4x4& b, const Z::Matrix4x4& c, Z::Matrix4x4* result)
{
    *result = a * (b * c);
}

// Blends the normals of the hit triangle's three corners by the barycentric weights and turns the
// result into world space. A collider without a mesh gives the up vector.
Vector3 ObjectFactory::GetInterpolatedNormal(const Z::RaycastHit& hit)
{
    Ref<Z::MeshCollider> collider = rt::Cast<Z::MeshCollider>(hit.get_collider());
    if (collider == nullptr)
        return Vector3(0.0f, 1.0f, 0.0f);
    Ref<Z::Mesh> mesh = rt::Cast<Z::Mesh>(collider->get_sharedMesh());
    if (mesh == nullptr)
        return Vector3(0.0f, 1.0f, 0.0f);
    Ref<rt::Array<Vector3>> normals = mesh->get_normals();
    Ref<rt::Array<int32_t>> triangles = mesh->get_triangles();
    const int32_t t = hit.get_triangleIndex();
    const Vector3 w = hit.get_barycentricCoordinate();
    // Each triangle owns three consecutive indices: triangle 4 uses entries 12, 13 and 14. The
    // weighted sum of unit vectors can be shorter than one, hence the normalising that follows.
    Vector3 n = (*normals)[(*triangles)[3 * t]] * w.x + (*normals)[(*triangles)[3 * t + 1]] * w.y + (*normals)[(*triangles)[3 * t + 2]] * w.z;
    n = n.get_normalized();
    return collider->get_transform()->TransformDirection(n);
}

// Returns null for a shader that is not found, so callers have to test the result. Each successful
// call makes a new material.
Ref<Z::Material> ObjectFactory::CreateMaterial(Ref<System::String> shaderName)
{
    Ref<Z::Shader> shader = Z::Shader::Find(shaderName);
    if (shader == nullptr)
        return nullptr;
    return rt::New<Z::Material>(shader);
}

// Reads one row of pixels at height 0 and passes them on with a step of 1 / n, so 4 pixels give
// 0.25. A null texture gives an empty curve here, whereas GetRampCurve answers null.
Ref<CurveRGBA> ObjectFactory::BuildRampCurve(Ref<Z::Texture2D> texture, int32_t start, int32_t count)
{
    Ref<CurveRGBA> curve = rt::New<CurveRGBA>();
    if (texture == nullptr)
        return curve;
    if (count <= 0)
        count = texture->get_width();
    Ref<rt::Array<Color>> row = texture->GetPixels(start, 0, count, 1);
    const int32_t n = row->get_Length();
    if (n > 0)
        curve->SetFromColors(row, 1.0f / static_cast<float>(n));
    return curve;
}

bool ObjectFactory::CurvesEqual(Ref<Z::AnimationCurve> a, Ref<Z::AnimationCurve> b)
{
    // A missing curve equals nothing, not even another missing curve.
    if (a.Get() == nullptr || b.Get() == nullptr || a->get_length() != b->get_length())
        return false;
    for (int32_t i = 0; i < a->get_length(); ++i)
    {
        const Z::Keyframe p = a->GetKey(i), q = b->GetKey(i);
        // Written as a negated "all close" test so that a NaN difference, for instance between two
        // infinite tangents, counts as unequal.
        if (!(std::fabs(p.m_Time - q.m_Time) < 0.001f && std::fabs(p.m_Value - q.m_Value) < 0.001f &&
              std::fabs(p.m_InTangent - q.m_InTangent) < 0.001f && std::fabs(p.m_OutTangent - q.m_OutTangent) < 0.001f))
            return false;
    }
    return true;
}

// Drops inner keys whose two neighbours both lie within the tolerance. The first and last keys
// stay, so the curve keeps its time span, and the tangents of the remaining keys are not touched
// here.
void ObjectFactory::RemoveFlatKeys(Ref<Z::AnimationCurve> curve, float tolerance)
{
    if (curve->get_length() < 3)
        return;
    int32_t i = 1, last = curve->get_length() - 1;
    while (i < last)
    {
        const float prev = curve->GetKey(i - 1).m_Value, here = curve->GetKey(i).m_Value, next = curve->GetKey(i + 1).m_Value;
        if (std::fabs(prev - here) <= tolerance && std::fabs(next - here) <= tolerance)
        {
            // The next key moves into slot i, so i stays put and only the end moves: four equal
            // keys lose the one at index 1 twice and end as two.
            curve->RemoveKey(i);
            --last;
        }
        else
            ++i;
    }
}

// Thins level stretches down to their two end keys and flattens the tangents between them. The
// values 0, 5, 5, 5, 0 keep keys 0, 1, 3 and 4. The anchor is the last key kept, so a slow drift
// is measured from there and not from the key just dropped.
void ObjectFactory::CollapseFlatRuns(Ref<Z::AnimationCurve> curve, float tolerance)
{
    const int32_t count = curve->get_length();
    if (count < 4)
        return;
    Ref<Z::KeyframeArray> keys = curve->get_keys();
    int32_t anchor = 0;
    for (int32_t i = 1; i <= count - 2; ++i)
    {
        Z::Keyframe& k = (*keys)[i];
        if (std::fabs((*keys)[anchor].m_Value - k.m_Value) > tolerance || std::fabs((*keys)[i + 1].m_Value - k.m_Value) > tolerance)
        {
            anchor = i;
            continue;
        }
        // Time -1 marks a key as dropped, and the rebuild below skips any later key with a
        // negative time. The curve's own times must therefore not be negative.
        k.m_Time = -1.0f;
        (*keys)[anchor].m_OutTangent = 0.0f;
        (*keys)[i + 1].m_InTangent = 0.0f;
    }
    // The first key is never marked, so the curve can restart from it alone and take the surviving
    // keys one by one.
    Ref<Z::KeyframeArray> first = rt::NewArray<Z::Keyframe>(1);
    (*first)[0] = (*keys)[0];
    curve->set_keys(first);
    for (int32_t i = 1; i < count; ++i)
        if ((*keys)[i].m_Time >= 0.0f)
            curve->AddKey((*keys)[i]);
}

bool ObjectFactory::IsEmptyCurveXYZ(Ref<CurveXYZ> c)
{
    return c.Get() == nullptr || !c->HasKeys();
}

bool ObjectFactory::IsEmptyCurveRGBA(Ref<CurveRGBA> c)
{
    return c.Get() == nullptr || !c->HasKeys();
}

Ref<System::String> ObjectFactory::GetHierarchyPath(Ref<Z::GameObject> go)
{
    return GetHierarchyPath(go->get_transform());
}

// Walks up to the root and puts each parent's name in front: Hand, then Arm and Hand, then Root,
// Arm and Hand. The path has no separator before the first name.
Ref<System::String> ObjectFactory::GetHierarchyPath(Ref<Z::Transform> t)
{
    std::string path = Z::Api::Text(t->get_name().Get());
    for (Ref<Z::Transform> p = t->get_parent(); p.Get() != nullptr; p = p->get_parent())
        path = Z::Api::Text(p->get_name().Get()) + kPathSeparator + path;
    return Z::Api::Str(path);
}

// Flips only the sign bit, so different hashes stay different and a second flip restores the first
// value: 5 becomes -2147483643.
int32_t ObjectFactory::FlippedHash(Ref<System::Object> o)
{
    return static_cast<int32_t>(static_cast<uint32_t>(o->GetHashCode()) ^ 0x80000000u);
}

// --- binary records ------------------------------------------------------------

int64_t BytesLeft(System::IO::BinaryReader* r)
{
    // The reader's stream is treated as a memory stream, whose length and position are known
    // without reading.
    System::IO::MemoryStream* s = r->m_stream.operator->();
    return static_cast<int64_t>(s->_length) - s->_position;
}

void RaiseEndOfData()
{
    rt::RaiseNamed("System.IO", "EndOfStreamException", "Unable to read beyond the end of the stream.");
}

// Compares the class name without its namespace; an exception of a derived class has another name
// and does not match.
bool IsEndOfData(System::Exception* e)
{
    return std::strcmp(e->rt_class->name.c_str(), "EndOfStreamException") == 0;
}

// Returns true or raises, so there is no false result to handle. An empty array creates an empty
// file.
bool WriteBytesToFile(Ref<System::String> path, Ref<rt::Array<uint8_t>> bytes)
{
    const std::string file = rt::ToUtf8(path.Get());
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr)
        rt::RaiseNamed("System.IO", "IOException", ("Could not open " + file + " for writing.").c_str());
    const size_t size = static_cast<size_t>(bytes->get_Length());
    const bool written = std::fwrite(bytes->data(), 1, size, f) == size;
    // Buffered bytes may fail to reach the file only on closing, so that result counts too. fclose
    // stands first in the condition so that the file is also closed after a short write.
    if (std::fclose(f) != 0 || !written)
        rt::RaiseNamed("System.IO", "IOException", ("Could not write " + file + ".").c_str());
    return true;
}

namespace
{
// One UTF-8 sequence as UTF-16 units (U+FFFD for a malformed one); false
// at the end of the data.
bool ReadUtf8Char(System::IO::MemoryStream* s, char16_t out[2], int& units)
{
    uint8_t lead;
    if (s->Read(&lead, 1) != 1)
        return false;
    // The number of continuation bytes to follow, or -1 for a byte that cannot start a sequence
    // (0x80 to 0xC1 and above 0xF4). The lead keeps only its payload bits: E2 82 AC starts as 2,
    // grows to 0x82 and ends as 0x20AC.
    int more = 0;
    uint32_t cp = lead;
    if (lead >= 0xF0 && lead <= 0xF4)
        more = 3, cp = lead & 0x07;
    else if (lead >= 0xE0)
        more = lead <= 0xEF ? 2 : -1, cp = lead & 0x0F;
    else if (lead >= 0xC2)
        more = 1, cp = lead & 0x1F;
    else if (lead >= 0x80)
        more = -1;
    bool ok = more >= 0;
    for (int i = 0; ok && i < more; ++i)
    {
        uint8_t c;
        if (s->Read(&c, 1) != 1 || (c & 0xC0) != 0x80)
        {
            ok = false;
            break;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses values written with more bytes than they need, lone surrogates and values above
    // 0x10FFFF. Overlong two-byte forms are already excluded by the lead test, which starts at
    // 0xC2.
    if (ok && ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
        ok = false;
    if (!ok)
        cp = 0xFFFD;
    if (cp >= 0x10000)
    {
        // Splits the remaining 20 bits into two halves: 0x1F600 becomes 0xF600 and then the pair
        // 0xD83D, 0xDE00.
        cp -= 0x10000;
        out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
        out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        units = 2;
    }
    else
    {
        out[0] = static_cast<char16_t>(cp);
        units = 1;
    }
    return true;
}
}  // namespace

// Writes the key count, then time, value and both tangents of each key. A null curve is written as
// count 0 and so reads back as an empty curve.
void ObjectFactory::WriteCurve(Ref<System::IO::BinaryWriter> w, Ref<Z::AnimationCurve> curve)
{
    const int32_t n = curve.Get() != nullptr ? curve->get_length() : 0;
    w->WriteInt32(n);
    FloatBlockWriter* floats = FloatWriter();
    for (int32_t i = 0; i < n; ++i)
    {
        const Z::Keyframe k = curve->GetKey(i);
        floats->Write(w, k.m_Time);
        floats->Write(w, k.m_Value);
        floats->Write(w, k.m_InTangent);
        floats->Write(w, k.m_OutTangent);
    }
    // Sends the last, partly filled block. Without it those floats would land after whatever is
    // written to the stream next.
    floats->Flush(w);
}

void ObjectFactory::ReadCurve(Ref<System::IO::BinaryReader> r, Ref<Z::AnimationCurve>* curve)
{
    *curve = rt::New<Z::AnimationCurve>();
    const int32_t n = r->ReadInt32();
    if (n <= 0)
        return;
    // Sixteen bytes a key: a count the data cannot hold is refused.
    if (static_cast<int64_t>(n) * 16 > BytesLeft(r.Get()))
        RaiseEndOfData();
    FloatBlockReader* floats = FloatReader();
    Z::AnimationCurve* c = curve->Get();
    // The keys as the file holds them, singles first, then blocks of four.
    Ref<Z::KeyframeArray> keys = rt::NewArray<Z::Keyframe>(n);
    Z::Keyframe* k = keys->data();
    // With 6 keys, two are read singly and the block loop then covers indices 2 to 5 in one read.
    const int32_t singles = n % 4;
    for (int32_t i = 0; i < singles; ++i)
    {
        floats->Read(r, 4);
        k[i] = Z::Keyframe(floats->Value(0), floats->Value(1), floats->Value(2), floats->Value(3));
    }
    for (int32_t i = singles; i < n; i += 4)
    {
        floats->Read(r, 16);
        for (int32_t j = 0; j < 4; ++j)
            k[i + j] = Z::Keyframe(floats->Value(4 * j), floats->Value(4 * j + 1), floats->Value(4 * j + 2), floats->Value(4 * j + 3));
    }
    // Inserting keys one by one keeps them sorted by time and refuses a
    // time already held.  Keys already in strictly rising time with finite
    // times and values give exactly the curve that setting them all at once
    // gives, without a search and a move per key; any other run is inserted
    // key by key.
    bool inOrder = true;
    for (int32_t i = 0; i < n && inOrder; ++i)
        inOrder = std::isfinite(k[i].m_Time) && std::isfinite(k[i].m_Value) && (i == 0 || k[i - 1].m_Time < k[i].m_Time);
    if (inOrder)
    {
        c->set_keys(keys);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        c->AddKey(k[i]);
}

// The stored length counts UTF-16 units, not the bytes that follow: a text of one "é" stores 1 and
// then two bytes. ReadString must count the same way. The text must not be null, as its length is
// read first.
void ObjectFactory::WriteString(Ref<System::IO::BinaryWriter> w, Ref<System::String> text)
{
    const int32_t length = text->get_Length();
    w->WriteInt32(length);
    if (length <= 0)
        return;
    const std::string bytes = rt::ToUtf8(text.Get());
    w->OutStream->Write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

void ObjectFactory::ReadString(Ref<System::IO::BinaryReader> r, Ref<System::String>* text)
{
    *text = rt::NewString("");
    const int32_t length = r->ReadInt32();
    if (length <= 0)
        return;
    // Every character takes at least one byte.
    if (length > BytesLeft(r.Get()))
        RaiseEndOfData();
    std::u16string chars;
    chars.reserve(static_cast<size_t>(length));
    System::IO::MemoryStream* s = r->m_stream.operator->();
    char16_t unit[2];
    int units = 0;
    // Counts decoded units and also stops when the data ends, which can leave a shorter text. A
    // character outside the basic plane adds two units, so the size can pass the length by one:
    // with length 3, "ab" and such a character reach 4 and are cut back to 2.
    while (static_cast<int32_t>(chars.size()) < length && ReadUtf8Char(s, unit, units))
        chars.append(unit, static_cast<size_t>(units));
    // A count ending inside a surrogate pair drops the whole pair: half of
    // one would not write back as the same text.
    if (static_cast<int32_t>(chars.size()) > length)
        chars.resize(static_cast<size_t>(length) - 1);
    *text = rt::NewStringUtf16(chars.data(), static_cast<int32_t>(chars.size()));
}
}  // namespace Game

void Game::RampCurveCache::rt_Describe(rt::ClassBuilder<RampCurveCache>& b)
{
    b.Field("m_hCurves", &RampCurveCache::m_hCurves, rt::kFieldPrivate);
}

// The names are plain strings that the compiler does not compare with the members, so renaming a
// member leaves its string here unchanged until it is edited too.
void Game::ObjectFactory::rt_Describe(rt::ClassBuilder<ObjectFactory>& b)
{
    b.Field("m_hAnimatorStates", &ObjectFactory::m_hAnimatorStates, rt::kFieldPrivate)
        .Field("m_hSoundChannels", &ObjectFactory::m_hSoundChannels, rt::kFieldPrivate)
        .Field("m_hSceneUtil", &ObjectFactory::m_hSceneUtil, rt::kFieldPrivate)
        .Field("m_hQuadUVs", &ObjectFactory::m_hQuadUVs, rt::kFieldPrivate)
        .Field("m_hQuadVertices", &ObjectFactory::m_hQuadVertices, rt::kFieldPrivate)
        .Field("m_hQuadIndices", &ObjectFactory::m_hQuadIndices, rt::kFieldPrivate)
        .Field("m_hRampCurves", &ObjectFactory::m_hRampCurves, rt::kFieldPrivate)
        .Field("m_hAnimatorScratch", &ObjectFactory::m_hAnimatorScratch, rt::kFieldPrivate)
        .StaticField("s_hFloatWriter", &s_hFloatWriter, rt::kFieldPrivate)
        .StaticField("s_hFloatReader", &s_hFloatReader, rt::kFieldPrivate)
        .Method<&ObjectFactory::Init>("Init")
        .Method<&ObjectFactory::SineEase>("SineEase")
        .Method<&ObjectFactory::BearingDegrees>("BearingDegrees")
        .Method<&ObjectFactory::CreateMaterial>("CreateMaterial");
}

ZERUZ_REGISTER(Game::FloatBlock)
ZERUZ_REGISTER(Game::FloatBlockWriter)
ZERUZ_REGISTER(Game::FloatBlockReader)
ZERUZ_REGISTER(Game::RampCurveCache)
ZERUZ_REGISTER(Game::ObjectFactory)
