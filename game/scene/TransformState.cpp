/*
 * Keeps a local scale, position and rotation in plain fields, so that a pose can be worked out
 * there and pushed to the engine's Transform with one ApplyTo call.
 */
#include "game/scene/TransformState.h"

namespace Game
{
namespace Z = ZeruzEngine;

void TransformState::Reset()
{
    m_scale = Z::Vector3(1.0f, 1.0f, 1.0f);
    m_position = Z::Vector3(0.0f, 0.0f, 0.0f);
    // The identity rotation has w = 1; four zeros would not describe a rotation at all.
    m_rotation = Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
}

void TransformState::CaptureFrom(Ref<Z::Transform> t)
{
    // Local values are read, to match the local setters in ApplyTo.
    m_scale = t->get_localScale();
    m_position = t->get_localPosition();
    m_rotation = t->get_localRotation();
}

void TransformState::ApplyTo(Ref<Z::Transform> t)
{
    t->set_localScale(m_scale);
    t->set_localPosition(m_position);
    t->set_localRotation(m_rotation);
}

void TransformState::Lerp(Ref<TransformState> from, Ref<TransformState> to, float t)
{
    // Read both sources before writing: this record may be one of them.
    const Z::Vector3 scale = Z::Vector3::Lerp(from->m_scale, to->m_scale, t);
    const Z::Vector3 position = Z::Vector3::Lerp(from->m_position, to->m_position, t);
    const Z::Quaternion rotation = Z::Quaternion::Lerp(from->m_rotation, to->m_rotation, t);
    m_scale = scale;
    m_position = position;
    m_rotation = rotation;
}
}  // namespace Game

ZERUZ_REGISTER(Game::TransformState)
