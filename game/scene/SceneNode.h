// The game's handle on one scene object: its Transform, Renderer and shared
// mesh with the mesh's bounds, the local position and scale recorded when
// it was wrapped, its transform record, optional vertex-colour caches, and
// the pool bookkeeping that lets the object and the node come from pools.
#pragma once
#include <cstdint>

#include "game/scene/TransformState.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
struct SceneNode : System::Object
{
    ZeruzEngine::Vector3 m_boundsMin;
    ZeruzEngine::Vector3 m_boundsMax;
    Ref<rt::Array<ZeruzEngine::Color>> m_hBaseColors;
    Ref<rt::Array<ZeruzEngine::Color>> m_hColors;
    ZeruzEngine::Vector3 m_localPosition;
    ZeruzEngine::Vector3 m_localScale;
    Ref<ZeruzEngine::Mesh> m_hMesh;
    Ref<ZeruzEngine::Renderer> m_hRenderer;
    Ref<ZeruzEngine::Transform> m_hTransform;
    Ref<ZeruzEngine::GameObject> m_hGameObject;
    Ref<TransformState> m_hTransformState;
    bool m_pooled;
    int32_t m_poolSlot;

    void Ctor();
    // Back to the constructed content for reuse; the pooled flag stays.
    void Reset();
    // The object is destroyed, or handed back to its object pool; a node
    // of the node pool goes back to it, found object or not.
    void Destroy();
    // Both caches from the mesh's colours (white without colours); false
    // without a mesh.
    bool CacheVertexColors();

    ZERUZ_CLASS(SceneNode, System::Object, "Game.dll", "Game", "SceneNode")
    {
        b.Field("m_boundsMin", &SceneNode::m_boundsMin)
            .Field("m_boundsMax", &SceneNode::m_boundsMax)
            .Field("m_hBaseColors", &SceneNode::m_hBaseColors)
            .Field("m_hColors", &SceneNode::m_hColors)
            .Field("m_localPosition", &SceneNode::m_localPosition)
            .Field("m_localScale", &SceneNode::m_localScale)
            .Field("m_hMesh", &SceneNode::m_hMesh)
            .Field("m_hRenderer", &SceneNode::m_hRenderer)
            .Field("m_hTransform", &SceneNode::m_hTransform)
            .Field("m_hGameObject", &SceneNode::m_hGameObject)
            .Field("m_hTransformState", &SceneNode::m_hTransformState)
            .Field("m_pooled", &SceneNode::m_pooled)
            .Field("m_poolSlot", &SceneNode::m_poolSlot)
            .Method<&SceneNode::Reset>("Reset")
            .Method<&SceneNode::Destroy>("Destroy")
            .Method<&SceneNode::CacheVertexColors>("CacheVertexColors");
    }
};
}  // namespace Game
