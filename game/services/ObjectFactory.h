// The service that owns the game's long-lived scene helpers (animator state
// tracker, sound channels, scene utilities), caches colour-ramp curves per
// texture, keeps the glyph quad buffers, and carries the game's small
// maths helpers and the binary curve and string records.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Texture;
struct Texture2D;
struct Material;
struct Mesh;
struct BoxCollider;
struct GameObject;
struct Transform;
struct Animator;
struct RaycastHit;
struct CharacterInfo;
}  // namespace ZeruzEngine

namespace Game
{
struct AnimatorStateTracker;
struct SoundChannelManager;
struct SceneUtil;
struct CurveXYZ;
struct CurveRGBA;

// A buffer of floats and their byte images through which binary curve
// data moves in blocks (128 floats in the factory's two).
struct FloatBlock : System::Object
{
    int32_t m_iCount;
    int32_t m_iCapacity;
    Ref<rt::Array<float>> m_hValues;
    Ref<rt::Array<uint8_t>> m_hBytes;

    void Ctor(int32_t capacity);
    int32_t GetCapacity() { return m_iCapacity; }
    ZERUZ_CLASS(FloatBlock, System::Object, "Game.dll", "Game", "FloatBlock")
    {
        b.Field("m_iCount", &FloatBlock::m_iCount)
            .Field("m_iCapacity", &FloatBlock::m_iCapacity)
            .Field("m_hValues", &FloatBlock::m_hValues)
            .Field("m_hBytes", &FloatBlock::m_hBytes);
    }
};

struct FloatBlockWriter : FloatBlock
{
    // Writes the block whenever it fills.
    void Write(Ref<System::IO::BinaryWriter> w, float value);
    void Flush(Ref<System::IO::BinaryWriter> w);
    ZERUZ_CLASS(FloatBlockWriter, FloatBlock, "Game.dll", "Game", "FloatBlockWriter") {}
};

struct FloatBlockReader : FloatBlock
{
    // n floats in one read; bytes past the end of the data keep their
    // previous contents.  n above the capacity raises an argument error.
    void Read(Ref<System::IO::BinaryReader> r, int32_t n);
    float Value(int32_t i) { return (*m_hValues)[i]; }
    ZERUZ_CLASS(FloatBlockReader, FloatBlock, "Game.dll", "Game", "FloatBlockReader") {}
};

// Bytes the reader's stream still holds, and the reader's own end-of-data
// error for the game's record readers that refuse counts the data cannot
// hold.
int64_t BytesLeft(System::IO::BinaryReader* r);
[[noreturn]] void RaiseEndOfData();
bool IsEndOfData(System::Exception* e);
// The bytes written to the file (created or truncated); an IOException
// when it cannot be written.
bool WriteBytesToFile(Ref<System::String> path, Ref<rt::Array<uint8_t>> bytes);

// Colour-ramp curves by texture.
struct RampCurveCache : System::Object
{
    Ref<Dictionary<Ref<ZeruzEngine::Texture>, Ref<CurveRGBA>>> m_hCurves;
    void Ctor();
    Ref<CurveRGBA> Get(Ref<ZeruzEngine::Texture2D> texture);
    void Set(Ref<ZeruzEngine::Texture> texture, Ref<CurveRGBA> curve);
    ZERUZ_CLASS(RampCurveCache, System::Object, "Game.dll", "Game", "RampCurveCache");
};

struct ObjectFactory : System::Object
{
    static constexpr int32_t kFloatBlock = 128;
    static constexpr int32_t kSoundVoices = 96;
    static constexpr float kDegreesPerRadian = 57.29578f;
    static constexpr float kRadiansPerDegree = 0.017453292f;
    // The path separator of hierarchy paths.
    static constexpr const char kPathSeparator[] = "/";
    // The quad's two triangles over top-left, top-right, bottom-right,
    // bottom-left, clockwise seen from the front.
    static constexpr int32_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

    Ref<AnimatorStateTracker> m_hAnimatorStates;
    Ref<SoundChannelManager> m_hSoundChannels;
    Ref<SceneUtil> m_hSceneUtil;
    Ref<rt::Array<ZeruzEngine::Vector2>> m_hQuadUVs;
    Ref<rt::Array<ZeruzEngine::Vector3>> m_hQuadVertices;
    Ref<rt::Array<int32_t>> m_hQuadIndices;
    Ref<RampCurveCache> m_hRampCurves;
    Ref<List<Ref<ZeruzEngine::Animator>>> m_hAnimatorScratch;

    static inline Ref<FloatBlockWriter> s_hFloatWriter;
    static inline Ref<FloatBlockReader> s_hFloatReader;
    static FloatBlockWriter* FloatWriter();
    static FloatBlockReader* FloatReader();

    void Ctor();
    // Idempotent: makes what is missing, then finds or makes the scene root.
    void Init();
    Ref<AnimatorStateTracker> GetAnimatorStates() { return m_hAnimatorStates; }
    Ref<SoundChannelManager> GetSoundChannels() { return m_hSoundChannels; }
    Ref<SceneUtil> GetSceneUtil() { return m_hSceneUtil; }
    void SetAnimatorStates(Ref<AnimatorStateTracker> v) { m_hAnimatorStates = v; }
    void SetSoundChannels(Ref<SoundChannelManager> v) { m_hSoundChannels = v; }
    void SetSceneUtil(Ref<SceneUtil> v) { m_hSceneUtil = v; }
    // The sound channels with the audio service's voice distance settings.
    void InitAudio(float maxDistance, Ref<ZeruzEngine::AnimationCurve> rolloff);
    void UpdateSoundChannels(float dt);
    void UpdateSoundFollowers();
    // Null without a live texture; cached for (texture, 0, 0), new otherwise.
    Ref<CurveRGBA> GetRampCurve(Ref<ZeruzEngine::Texture2D> texture, int32_t start, int32_t count);
    void SetRampCurve(Ref<ZeruzEngine::Texture> texture, Ref<CurveRGBA> curve);
    void FillGlyphQuad(Ref<ZeruzEngine::Mesh> mesh, const ZeruzEngine::CharacterInfo& glyph, float x, float y);
    Ref<ZeruzEngine::Mesh> CreateGlyphMesh(const ZeruzEngine::CharacterInfo& glyph, float x, float y);
    // Makes freshly posed animators under root evaluate at once.
    void RefreshAnimators(Ref<ZeruzEngine::GameObject> root);

    static ZeruzEngine::Color LerpColor(ZeruzEngine::Color a, ZeruzEngine::Color b, float t);
    // The level runner's form: red, green and blue move by Clamp01(t), the
    // alpha of a stays.
    static ZeruzEngine::Color LerpColor(ZeruzEngine::Color a, ZeruzEngine::Color b, float t, bool keepAlpha);
    static bool IsPointInBox(Ref<ZeruzEngine::BoxCollider> box, ZeruzEngine::Vector3 point);
    static float SineEase(float t);
    static ZeruzEngine::Vector2 Rotate2D(float x, float y, float degrees);
    static ZeruzEngine::Vector3 ProjectOnPlane(ZeruzEngine::Vector3 normal, ZeruzEngine::Vector3 v);
    static float Pulse(bool raw, float t, float period);
    static float PulseWidth(bool raw, float t, float period, float width);
    static float BearingDegrees(float x1, float y1, float x2, float y2);
    static int32_t SplitDigits(int32_t value, Ref<rt::Array<int32_t>> digits);
    static int32_t SplitDigitsReversed(int32_t value, Ref<rt::Array<int32_t>> digits);
    static void MultiplyMatrix(const ZeruzEngine::Matrix4x4& a, const ZeruzEngine::Matrix4x4& b, ZeruzEngine::Matrix4x4* result);
    static void MultiplyMatrix3(const ZeruzEngine::Matrix4x4& a, const ZeruzEngine::Matrix4x4& b, const ZeruzEngine::Matrix4x4& c,
                                ZeruzEngine::Matrix4x4* result);
    static ZeruzEngine::Vector3 GetInterpolatedNormal(const ZeruzEngine::RaycastHit& hit);
    static Ref<ZeruzEngine::Material> CreateMaterial(Ref<System::String> shaderName);
    static Ref<CurveRGBA> BuildRampCurve(Ref<ZeruzEngine::Texture2D> texture, int32_t start, int32_t count);
    static bool CurvesEqual(Ref<ZeruzEngine::AnimationCurve> a, Ref<ZeruzEngine::AnimationCurve> b);
    static void RemoveFlatKeys(Ref<ZeruzEngine::AnimationCurve> curve, float tolerance);
    static void CollapseFlatRuns(Ref<ZeruzEngine::AnimationCurve> curve, float tolerance);
    // The scene utilities' name for the same walk.
    static void SimplifyCurve(Ref<ZeruzEngine::AnimationCurve> curve, float tolerance) { CollapseFlatRuns(curve, tolerance); }
    static bool IsEmptyCurveXYZ(Ref<CurveXYZ> c);
    static bool IsEmptyCurveRGBA(Ref<CurveRGBA> c);
    static Ref<System::String> GetHierarchyPath(Ref<ZeruzEngine::GameObject> go);
    static Ref<System::String> GetHierarchyPath(Ref<ZeruzEngine::Transform> t);
    static int32_t FlippedHash(Ref<System::Object> o);

    // The binary records of the game's data files.
    static void WriteCurve(Ref<System::IO::BinaryWriter> w, Ref<ZeruzEngine::AnimationCurve> curve);
    // The count and string length are checked against the bytes left, so
    // an impossible one raises the reader's end-of-data error before
    // anything is made for it.
    static void ReadCurve(Ref<System::IO::BinaryReader> r, Ref<ZeruzEngine::AnimationCurve>* curve);
    static void WriteString(Ref<System::IO::BinaryWriter> w, Ref<System::String> text);
    static void ReadString(Ref<System::IO::BinaryReader> r, Ref<System::String>* text);

    ZERUZ_CLASS(ObjectFactory, System::Object, "Game.dll", "Game", "ObjectFactory");
};
}  // namespace Game
