// Bundles of engine curves evaluated together: three for a vector, four for
// a colour.  A bundle has keys when its first curve has one.  Built from
// points sampled at a fixed step or at given times, and kept in the game's
// data files as a marker then one curve record per channel (older files
// pack every channel's key side by side).
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
// The first int32 of the current binary form; any other value is the key
// count of the older packed form.
constexpr int32_t kCurveBundleMarker = -1;

struct CurveXYZ : System::Object
{
    static constexpr int32_t kChannels = 3;
    Ref<ZeruzEngine::AnimationCurve> m_hX;
    Ref<ZeruzEngine::AnimationCurve> m_hY;
    Ref<ZeruzEngine::AnimationCurve> m_hZ;

    void Ctor() { Clear(); }
    void Clear();
    // Every channel's flat runs collapsed with the one tolerance.
    void Simplify(float tolerance);
    bool HasKeys() { return m_hX->get_length() > 0; }
    static ZeruzEngine::Keyframe MakeKey(float time, float value, float inTangent, float outTangent)
    {
        return ZeruzEngine::Keyframe(time, value, inTangent, outTangent);
    }
    // Key i at time i * step, piecewise linear through the points.
    void BuildFromPoints(Ref<List<ZeruzEngine::Vector3>> points, float step);
    // Keys at the given times (remapped through remap over 0..1 of the
    // duration when given); the last value's key sits at the duration.
    // Stepped makes every tangent infinite: each value holds to the next.
    void BuildFromTimedPoints(Ref<List<float>> times, Ref<List<ZeruzEngine::Vector3>> values, bool stepped,
                              Ref<ZeruzEngine::AnimationCurve> remap, float duration);
    // As above, with a held segment into each value whose flag is set.
    void BuildFromTimedPointsStepped(Ref<List<float>> times, Ref<List<ZeruzEngine::Vector3>> values, Ref<List<bool>> flags,
                                     Ref<ZeruzEngine::AnimationCurve> remap, float duration);
    ZeruzEngine::Vector3 Evaluate(float t) { return ZeruzEngine::Vector3(m_hX->Evaluate(t), m_hY->Evaluate(t), m_hZ->Evaluate(t)); }
    void EvaluateInto(float t, ZeruzEngine::Vector3* out)
    {
        out->x = m_hX->Evaluate(t);
        out->y = m_hY->Evaluate(t);
        out->z = m_hZ->Evaluate(t);
    }
    void Write(Ref<System::IO::BinaryWriter> w);
    // Either form; a key count the bytes left cannot hold raises the
    // reader's end-of-data error before anything is made for it.
    void Read(Ref<System::IO::BinaryReader> r);

    ZERUZ_CLASS(CurveXYZ, System::Object, "Game.dll", "Game", "CurveXYZ")
    {
        b.Field("m_hX", &CurveXYZ::m_hX)
            .Field("m_hY", &CurveXYZ::m_hY)
            .Field("m_hZ", &CurveXYZ::m_hZ)
            .Method<&CurveXYZ::Clear>("Clear")
            .Method<&CurveXYZ::Simplify>("Simplify")
            .Method<&CurveXYZ::HasKeys>("HasKeys")
            .Method<&CurveXYZ::BuildFromPoints>("BuildFromPoints")
            .Method<&CurveXYZ::Evaluate>("Evaluate")
            .Method<&CurveXYZ::Write>("Write")
            .Method<&CurveXYZ::Read>("Read");
    }
};

struct CurveRGBA : System::Object
{
    static constexpr int32_t kChannels = 4;
    Ref<ZeruzEngine::AnimationCurve> m_hR;
    Ref<ZeruzEngine::AnimationCurve> m_hG;
    Ref<ZeruzEngine::AnimationCurve> m_hB;
    Ref<ZeruzEngine::AnimationCurve> m_hA;

    void Ctor() { Clear(); }
    void Clear();
    void Simplify(float tolerance);
    bool HasKeys() { return m_hR->get_length() > 0; }
    static bool IsNullOrEmpty(Ref<CurveRGBA> c) { return c.Get() == nullptr || !c->HasKeys(); }
    static ZeruzEngine::Keyframe MakeKey(float time, float value, float inTangent, float outTangent)
    {
        return ZeruzEngine::Keyframe(time, value, inTangent, outTangent);
    }
    // x, y, z, w of each point to r, g, b, a.
    void BuildFromPoints(Ref<List<ZeruzEngine::Vector4>> points, float step);
    void BuildFromTimedPoints(Ref<List<float>> times, Ref<List<ZeruzEngine::Vector4>> values, bool stepped,
                              Ref<ZeruzEngine::AnimationCurve> remap, float duration);
    void BuildFromTimedPointsStepped(Ref<List<float>> times, Ref<List<ZeruzEngine::Vector4>> values, Ref<List<bool>> flags,
                                     Ref<ZeruzEngine::AnimationCurve> remap, float duration);
    // BuildFromPoints over colours: key i at time i * step.
    void SetFromColors(Ref<rt::Array<ZeruzEngine::Color>> colors, float step);
    ZeruzEngine::Color Evaluate(float t)
    {
        return ZeruzEngine::Color(m_hR->Evaluate(t), m_hG->Evaluate(t), m_hB->Evaluate(t), m_hA->Evaluate(t));
    }
    void EvaluateInto(float t, ZeruzEngine::Color* out) { *out = Evaluate(t); }
    // Every channel, alpha included, times the factor.
    void EvaluateScaled(float t, float factor, ZeruzEngine::Color* out)
    {
        *out = ZeruzEngine::Color(m_hR->Evaluate(t) * factor, m_hG->Evaluate(t) * factor, m_hB->Evaluate(t) * factor,
                                  m_hA->Evaluate(t) * factor);
    }
    // The time of the red curve's last key, 0 without keys.
    float GetDuration();
    void Write(Ref<System::IO::BinaryWriter> w);
    void Read(Ref<System::IO::BinaryReader> r);

    // Level content authors ramps, and the ramp cache is stored with its
    // set: the class loads as a nested record, its four curves made first.
    ZERUZ_CLASS(CurveRGBA, System::Object, "Game.dll", "Game", "CurveRGBA")
    {
        b.Ctor<&CurveRGBA::Ctor>()
            .Flags(rt::kClassSerializable)
            .Field("m_hR", &CurveRGBA::m_hR)
            .Field("m_hG", &CurveRGBA::m_hG)
            .Field("m_hB", &CurveRGBA::m_hB)
            .Field("m_hA", &CurveRGBA::m_hA)
            .Method<&CurveRGBA::Clear>("Clear")
            .Method<&CurveRGBA::Simplify>("Simplify")
            .Method<&CurveRGBA::HasKeys>("HasKeys")
            .Method<&CurveRGBA::BuildFromPoints>("BuildFromPoints")
            .Method<&CurveRGBA::Evaluate>("Evaluate")
            .Method<&CurveRGBA::GetDuration>("GetDuration")
            .Method<&CurveRGBA::Write>("Write")
            .Method<&CurveRGBA::Read>("Read");
    }
};
}  // namespace Game
