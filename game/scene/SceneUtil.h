// The game's toolbox for the scene graph: the persistent root object that
// outlives scene loads; hierarchy searches through two class-wide scratch
// lists; wrapping objects as scene nodes; loading and instantiating
// prefabs; material copies; layers and hide flags over hierarchies; the
// node colour operations; and the mesh operations.
#pragma once
#include <cstdint>

#include "game/scene/SceneNode.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace ZeruzEngine
{
struct Material;
struct Mesh;
struct MeshFilter;
}  // namespace ZeruzEngine

namespace Game
{
struct SceneUtil : System::Object
{
    typedef ZeruzEngine::GameObject GameObject;
    typedef ZeruzEngine::Transform Transform;
    typedef ZeruzEngine::Vector3 Vector3;
    typedef List<Ref<GameObject>> ObjectList;

    // The persistent root's object name.
    static constexpr const char kRootName[] = "GameRoot";
    // Where prefabs and the typed resources sit under the resources.
    static constexpr const char kPrefabFolder[] = "Prefabs/";
    static constexpr const char kMaterialFolder[] = "Materials/";
    // The name given to merged meshes.
    static constexpr const char kCombinedMeshName[] = "CombinedMesh";
    static constexpr int32_t kSearchListCapacity = 64;
    // The layers of the level's geometry, in mask order.
    static constexpr const char* kGeometryLayers[8] = {"Track", "Ground", "Walls", "Ceiling", "Obstacles", "Rails", "Ramps", "Props"};
    // The quad sort's first order and its two triangles over bottom-left,
    // bottom-right, top-left, top-right, clockwise seen from the front.
    static constexpr int32_t kQuadStartOrder[4] = {0, 1, 2, 3};
    static constexpr int32_t kSortedQuadTriangles[6] = {0, 2, 3, 3, 1, 0};

    Ref<GameObject> m_hRoot;

    static inline Ref<List<Ref<Transform>>> s_hNameSearchList;
    static inline Ref<List<Ref<Transform>>> s_hSearchList;
    static inline int32_t s_geometryMask = -1;

    // While playing: finds the root by name, or makes it and keeps it
    // across scene loads.
    void InitRoot();
    Ref<GameObject> GetRoot() { return m_hRoot; }

    // Searches over the root's hierarchy list (the root first, then its
    // descendants depth first; inactive objects only when asked).  The
    // list forms append and never clear.
    static Ref<GameObject> FindChildByName(Ref<GameObject> root, Ref<System::String> name, bool includeInactive);
    Ref<GameObject> FindChild(Ref<GameObject> root, Ref<System::String> name, bool includeInactive)
    {
        return FindChildByName(root, name, includeInactive);
    }
    Ref<GameObject> FindChildWithTag(Ref<GameObject> root, Ref<System::String> tag, bool includeInactive);
    Ref<GameObject> FindChildWithLayer(Ref<GameObject> root, int32_t layer, bool includeInactive);
    Ref<ZeruzEngine::Component> FindComponentInChildren(Ref<GameObject> root, Ref<System::Type> type, bool includeInactive);
    void FindChildrenWithTag(Ref<GameObject> root, Ref<System::String> tag, Ref<ObjectList> results, bool includeInactive);
    void FindChildrenWithLayer(Ref<GameObject> root, int32_t layer, Ref<ObjectList> results, bool includeInactive);
    void FindChildrenNameContains(Ref<GameObject> root, Ref<System::String> text, Ref<ObjectList> results, bool includeInactive);
    void FindNodesWithTag(Ref<GameObject> root, Ref<System::String> tag, Ref<List<Ref<SceneNode>>> results, bool includeInactive);
    // Level by level through the engine's child-or-path lookup; the root's
    // own name never matches, and a match that is inactive itself ends the
    // search with null unless inactive objects are asked for.
    Ref<GameObject> FindDescendant(Ref<GameObject> root, Ref<System::String> path, bool includeInactive);

    // Wrapping: a node over an existing object, left where it is.
    Ref<SceneNode> WrapExisting(Ref<System::String> name, Ref<GameObject> go);
    Ref<SceneNode> WrapByName(Ref<System::String> name) { return WrapExisting(name, nullptr); }
    Ref<SceneNode> WrapGameObject(Ref<GameObject> go) { return WrapExisting(rt::NewString(""), go); }
    Ref<SceneNode> FindNode(Ref<GameObject> root, Ref<System::String> name, bool includeInactive);
    // A node over the object, re-parented under the parent when given and
    // placed at exactly this local transform.
    Ref<SceneNode> WrapNode(Ref<GameObject> go, Ref<GameObject> parent, Vector3 position, Vector3 scale, Vector3 euler);
    // A new empty object; under a parent it is placed at the identity.
    Ref<SceneNode> CreateNode(Ref<System::String> name, Ref<GameObject> parent);
    static Ref<ZeruzEngine::Mesh> GetSharedMesh(Ref<GameObject> go);

    // Prefabs and resources.
    Ref<GameObject> LoadPrefab(Ref<System::String> name);
    Ref<SceneNode> InstantiatePrefab(Ref<GameObject> prefab, Ref<GameObject> parent, Vector3 position, Vector3 scale, Vector3 euler);
    Ref<SceneNode> InstantiatePrefab(Ref<GameObject> prefab, Vector3 position, Vector3 scale, Vector3 euler)
    {
        return InstantiatePrefab(prefab, nullptr, position, scale, euler);
    }
    Ref<SceneNode> InstantiatePrefabAtRoot(Ref<GameObject> prefab);
    Ref<SceneNode> InstantiateNamedPrefab(Ref<System::String> name);
    Ref<SceneNode> InstantiateNamedPrefab(Ref<System::String> name, Ref<GameObject> parent);
    Ref<SceneNode> InstantiateNamedPrefab(Ref<System::String> name, Vector3 position, Vector3 scale, Vector3 euler);
    Ref<SceneNode> InstantiateNamedPrefab(Ref<System::String> name, Ref<GameObject> parent, Vector3 position, Vector3 scale, Vector3 euler);
    // At the identity under the parent's object.
    Ref<SceneNode> InstantiateNamedPrefabUnder(Ref<System::String> name, Ref<Transform> parent);
    // The component of that type on the prefab loaded by name, or null.
    static Ref<ZeruzEngine::Component> GetPrefabComponent(Ref<System::String> prefabName, Ref<System::String> componentType);
    // The prefab renderer's shared material, else its own instance.
    Ref<ZeruzEngine::Material> GetPrefabMaterial(Ref<System::String> prefabName);
    // A material under the second folder, or null for anything else.
    Ref<ZeruzEngine::Material> LoadTypedResource(Ref<System::String> name);

    // Materials.
    Ref<ZeruzEngine::Material> CloneMaterial(Ref<GameObject> target, Ref<GameObject> source);
    Ref<ZeruzEngine::Material> MakeNodeMaterialUnique(Ref<SceneNode> node);

    // Layers and hide flags, the object before its children.
    void SetLayerRecursively(Ref<Transform> t, int32_t layer);
    void SetHideFlagsRecursively(Ref<Transform> t, ZeruzEngine::HideFlags flags);
    // The level geometry's layers as one mask, resolved once.
    static int32_t GetGeometryMask();

    // Node colours: false without colour caches; the working colours go to
    // the node's mesh when it has one.
    static bool SetNodeColor(Ref<SceneNode> node, ZeruzEngine::Color color);
    static bool SetNodeColor(Ref<SceneNode> node, float r, float g, float b, float a)
    {
        return SetNodeColor(node, ZeruzEngine::Color(r, g, b, a));
    }
    static bool SetNodeColor(Ref<SceneNode> node, int32_t r, int32_t g, int32_t b);
    static bool SetNodeVertexColours(Ref<SceneNode> node, ZeruzEngine::Color color) { return SetNodeColor(node, color); }
    static bool SetNodeGrey(Ref<SceneNode> node, float value);
    static bool SetNodeAlpha(Ref<SceneNode> node, bool absolute, float value);
    static bool SetNodeAlpha(Ref<SceneNode> node, float value) { return SetNodeAlpha(node, true, value); }

    // Meshes.
    void ReplaceMesh(Ref<GameObject> go, Ref<ZeruzEngine::Mesh> mesh, bool keepPrevious);
    Ref<ZeruzEngine::Mesh> CloneMesh(Ref<GameObject> target, Ref<GameObject> source, bool mirrorX);
    Ref<ZeruzEngine::Mesh> CloneMesh(Ref<GameObject> target, Ref<GameObject> source) { return CloneMesh(target, source, false); }
    Ref<ZeruzEngine::Mesh> MakeNodeMeshUnique(Ref<SceneNode> node);
    void CombineChildMeshes(Ref<GameObject> parent);
    bool OffsetMesh(Ref<ZeruzEngine::Mesh> mesh, Vector3 offset);
    bool OffsetMeshVertices(Ref<ZeruzEngine::Mesh> mesh, Vector3 offset) { return OffsetMesh(mesh, offset); }
    bool OffsetMeshX(Ref<ZeruzEngine::Mesh> mesh, float x) { return OffsetMesh(mesh, Vector3(x, 0.0f, 0.0f)); }
    bool OffsetMeshY(Ref<ZeruzEngine::Mesh> mesh, float y) { return OffsetMesh(mesh, Vector3(0.0f, y, 0.0f)); }
    bool OffsetMeshZ(Ref<ZeruzEngine::Mesh> mesh, float z) { return OffsetMesh(mesh, Vector3(0.0f, 0.0f, z)); }
    bool MarkMeshDynamic(Ref<ZeruzEngine::Mesh> mesh);
    // Four-vertex quads only; anything else is refused unchanged.
    bool SetQuadUVs(Ref<ZeruzEngine::Mesh> mesh, bool turned, float width, float height, float u, float v);
    bool SetQuadUVs(Ref<ZeruzEngine::Mesh> mesh, float width, float height, float u, float v)
    {
        return SetQuadUVs(mesh, false, width, height, u, v);
    }
    bool SortQuadVertices(Ref<ZeruzEngine::Mesh> mesh);

    ZERUZ_CLASS(SceneUtil, System::Object, "Game.dll", "Game", "SceneUtil")
    {
        b.Field("m_hRoot", &SceneUtil::m_hRoot, rt::kFieldPrivate)
            .StaticField("s_hNameSearchList", &s_hNameSearchList, rt::kFieldPrivate)
            .StaticField("s_hSearchList", &s_hSearchList, rt::kFieldPrivate)
            .StaticField("s_geometryMask", &s_geometryMask, rt::kFieldPrivate)
            .Method<&SceneUtil::InitRoot>("InitRoot");
    }
};
}  // namespace Game
