// Bundles of engine curves: three for a vector, four for a colour.  A
// bundle has keys when its first curve has one.
#pragma once
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

namespace Game
{
struct CurveXYZ : System::Object
{
    Ref<ZeruzEngine::AnimationCurve> m_hX;
    Ref<ZeruzEngine::AnimationCurve> m_hY;
    Ref<ZeruzEngine::AnimationCurve> m_hZ;

    void Ctor();
    bool HasKeys() { return m_hX->get_length() > 0; }
    ZERUZ_CLASS(CurveXYZ, System::Object, "Game.dll", "Game", "CurveXYZ")
    {
        b.Field("m_hX", &CurveXYZ::m_hX).Field("m_hY", &CurveXYZ::m_hY).Field("m_hZ", &CurveXYZ::m_hZ);
    }
};

struct CurveRGBA : System::Object
{
    Ref<ZeruzEngine::AnimationCurve> m_hR;
    Ref<ZeruzEngine::AnimationCurve> m_hG;
    Ref<ZeruzEngine::AnimationCurve> m_hB;
    Ref<ZeruzEngine::AnimationCurve> m_hA;

    void Ctor();
    bool HasKeys() { return m_hR->get_length() > 0; }
    ZeruzEngine::Color Evaluate(float t);
    // Key i at time i * step on each channel, tangents along the straight
    // lines between neighbours.
    void SetFromColors(Ref<rt::Array<ZeruzEngine::Color>> colors, float step);
    ZERUZ_CLASS(CurveRGBA, System::Object, "Game.dll", "Game", "CurveRGBA")
    {
        b.Field("m_hR", &CurveRGBA::m_hR)
            .Field("m_hG", &CurveRGBA::m_hG)
            .Field("m_hB", &CurveRGBA::m_hB)
            .Field("m_hA", &CurveRGBA::m_hA)
            .Method<&CurveRGBA::Evaluate>("Evaluate");
    }
};
}  // namespace Game
