/*
 * Helpers that wrap a widget's object, give its renderer a private material and move its node,
 * keeping the TransformState and the Transform equal.
 */
#include "game/menu/MenuWidgetUtil.h"

#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace MenuWidget
{
Ref<SceneNode> WrapOwn(Z::Component* self) { return Services::GetObjectFactory()->GetSceneUtil()->WrapGameObject(self->get_gameObject()); }

Ref<Z::Material> OwnMaterial(Ref<Z::Renderer> renderer)
{
    if (Z::Object::op_Equality(renderer.Get(), nullptr))
        return nullptr;
    Ref<Z::Material> shared = renderer->get_sharedMaterial();
    if (Z::Object::op_Equality(shared.Get(), nullptr))
        return nullptr;
    // Each call makes another copy, so call it once per widget.
    Ref<Z::Material> copy = Z::Object::Instantiate<Z::Material>(shared.Get());
    renderer->set_sharedMaterial(copy);
    return copy;
}

void ScaleFromRecorded(Ref<SceneNode> node, float k)
{
    // A reference, so the record changes too. Scaling starts from the recorded value: calling
    // twice with 1.2 gives 1.2, not 1.44.
    Z::Vector3& s = node->m_hTransformState->m_scale;
    s.x = node->m_localScale.x * k;
    s.y = node->m_localScale.y * k;
    node->m_hTransform->set_localScale(s);
}

void OffsetFromRecorded(Ref<SceneNode> node, float x, float y)
{
    Z::Vector3& p = node->m_hTransformState->m_position;
    p.x = node->m_localPosition.x + x;
    p.y = node->m_localPosition.y + y;
    node->m_hTransform->set_localPosition(p);
}

void SetRecordedPosition(Ref<SceneNode> node, float x, float y)
{
    node->m_localPosition.x = x;
    node->m_localPosition.y = y;
    // Unlike OffsetFromRecorded this moves the base itself, so later offsets start here. Copying
    // the whole vector also drops any offset the record held, z included.
    node->m_hTransformState->m_position = node->m_localPosition;
    node->m_hTransform->set_localPosition(node->m_localPosition);
}
}  // namespace MenuWidget
}  // namespace Game
