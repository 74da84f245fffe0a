// A record of a local transform (scale, position, rotation) that is
// captured from a Transform, applied to one, reset and blended.
#pragma once
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
struct TransformState : System::Object
{
    ZeruzEngine::Vector3 m_scale;
    ZeruzEngine::Vector3 m_position;
    ZeruzEngine::Quaternion m_rotation;

    void Ctor() { Reset(); }
    void Reset();
    void CaptureFrom(Ref<ZeruzEngine::Transform> t);
    // Scale, then position, then rotation.
    void ApplyTo(Ref<ZeruzEngine::Transform> t);
    // Between two records with t clamped to 0..1 (the rotation blended
    // linearly along the shorter way, then normalised); either source may
    // be this record.
    void Lerp(Ref<TransformState> from, Ref<TransformState> to, float t);

    ZERUZ_CLASS(TransformState, System::Object, "Game.dll", "Game", "TransformState")
    {
        b.Field("m_scale", &TransformState::m_scale)
            .Field("m_position", &TransformState::m_position)
            .Field("m_rotation", &TransformState::m_rotation)
            .Method<&TransformState::Reset>("Reset")
            .Method<&TransformState::CaptureFrom>("CaptureFrom")
            .Method<&TransformState::ApplyTo>("ApplyTo")
            .Method<&TransformState::Lerp>("Lerp");
    }
};
}  // namespace Game
