/*
 * Covers the life of a node from construction through reuse to release, and copies vertex colours
 * out of its mesh. A pool slot of -1 means the object came from no prefab pool, which decides how
 * Destroy disposes of it.
 */
#include "game/scene/SceneNode.h"

#include "game/services/PrefabPool.h"

namespace Game
{
namespace Z = ZeruzEngine;

void SceneNode::Ctor()
{
    m_localScale = Z::Vector3(1.0f, 1.0f, 1.0f);
    m_poolSlot = -1;
    m_hTransformState = rt::New<TransformState>();
}

void SceneNode::Reset()
{
    m_boundsMin = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_boundsMax = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_hBaseColors = nullptr;
    m_hColors = nullptr;
    m_localPosition = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_localScale = Z::Vector3(1.0f, 1.0f, 1.0f);
    m_hMesh = nullptr;
    m_hRenderer = nullptr;
    m_hTransform = nullptr;
    m_hGameObject = nullptr;
    // The record made in Ctor is reset in place, not replaced, so Ctor must have run before.
    m_hTransformState->Reset();
    m_poolSlot = -1;
}

void SceneNode::Destroy()
{
    if (m_hGameObject != nullptr)
    {
        if (m_poolSlot == -1)
            Z::Object::Destroy(m_hGameObject.Get());
        else
        {
            PrefabPool::ReturnInstance(m_hGameObject, m_poolSlot);
            m_poolSlot = -1;
        }
        // Dropping the references keeps a second call from disposing of the object again, and
        // comes before the node itself is released.
        m_hTransform = nullptr;
        m_hGameObject = nullptr;
    }
    if (m_pooled)
        NodePool::ReleaseNode(this);
}

bool SceneNode::CacheVertexColors()
{
    if (m_hMesh == nullptr)
        return false;
    const int32_t count = m_hMesh->get_vertexCount();
    Ref<rt::Array<Z::Color>> colors = m_hMesh->get_colors();
    // Colours count only when there is one per vertex; otherwise a mesh of 4 vertices gets 4 white
    // entries.
    const bool has = colors != nullptr && colors->get_Length() == count;
    m_hBaseColors = rt::NewArray<Z::Color>(count);
    // A separate array, so changes to m_hColors leave the base colours intact.
    m_hColors = rt::NewArray<Z::Color>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Z::Color c = has ? colors->data()[i] : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
        m_hBaseColors->data()[i] = c;
        m_hColors->data()[i] = c;
    }
    return true;
}
}  // namespace Game

ZERUZ_REGISTER(Game::SceneNode)
