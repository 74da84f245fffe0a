/*
 * Walks object hierarchies, turns GameObjects into SceneNode records and edits the materials,
 * layers, colours and meshes behind them. The searches that visit a whole hierarchy go through
 * WalkTransforms, which borrows one of two static lists and empties it again, so a visitor must
 * not start a second walk on the same list. The prefab overloads narrow down to InstantiatePrefab,
 * which makes the copy and passes it to WrapNode for parenting and placement. WrapExisting goes
 * the other way and reads the transform an object already has. The colour setters share
 * EditNodeColors, which changes the node's working array and then uploads it, while the mesh
 * helpers change Mesh objects directly, so other users of the same mesh see the change too.
 */
#include "game/scene/SceneUtil.h"

#include <string>

#include "game/services/GameUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
typedef List<Ref<Z::Transform>> TransformList;

// Compares exactly, with no folding of case. Two null strings count as equal and a null never
// equals a real string, so a search may pass names on without testing them first.
bool SameText(const System::String* a, const System::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    const int32_t n = a->get_Length();
    if (n != b->get_Length())
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (a->Chars()[i] != b->Chars()[i])
            return false;
    return true;
}

// Ordinal substring test; the empty text is in every name.
bool ContainsText(const System::String* text, const System::String* part)
{
    // Both strings must exist, unlike in SameText. A part longer than the text never enters the
    // loop and gives false.
    const int32_t n = text->get_Length(), m = part->get_Length();
    // The last start tried is n - m, which keeps start + k inside the text. For "Wall" in
    // "LeftWall", n is 8 and m is 4, so starts 0 to 4 are tried and the match comes at 4.
    for (int32_t start = 0; start + m <= n; ++start)
    {
        int32_t k = 0;
        while (k < m && text->Chars()[start + k] == part->Chars()[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

// Joins through UTF-8 so that the narrow constant folders in the header can precede a managed
// string: "Prefabs/" and "Coin" give "Prefabs/Coin".
Ref<System::String> Prefixed(const char* prefix, Ref<System::String> name)
{
    return rt::NewString((std::string(prefix) + rt::ToUtf8(name.Get())).c_str());
}

// Both lists come with the class's first use, whichever search that is.
TransformList* ScratchList(Ref<TransformList>* list)
{
    // Tested on each call but allocated only while null, so later searches reuse the same two
    // lists.
    for (Ref<TransformList>* each : {&SceneUtil::s_hNameSearchList, &SceneUtil::s_hSearchList})
        if (*each == nullptr)
            *each = rt::New<TransformList>(SceneUtil::kSearchListCapacity);
    return list->Get();
}

// Fills the list with the root's hierarchy through the engine, walks it
// with the visitor until it answers true, and empties it again so that no
// search keeps objects alive.
template<class Visit>
void WalkTransforms(Ref<TransformList>* scratch, Z::GameObject* root, bool includeInactive, Visit&& visit)
{
    // The list is shared by the whole class. A visitor that searched again through the same list
    // would refill and clear it under this loop. Name searches have a list of their own, so
    // FindChildByName may run inside a tag or layer walk.
    TransformList* list = ScratchList(scratch);
    root->GetComponentsInChildren<Z::Transform>(includeInactive, list);
    const int32_t count = list->get_Count();
    for (int32_t i = 0; i < count; ++i)
        if (visit(list->_items->data()[i].Get()))
            break;
    // Reached after an early stop as well, because the break leaves only the loop.
    list->Clear();
}

// Adapts the walk to visitors that need the GameObject, at the cost of one lookup for each
// Transform visited.
template<class Visit>
void WalkHierarchy(Ref<TransformList>* scratch, Z::GameObject* root, bool includeInactive, Visit&& visit)
{
    WalkTransforms(scratch, root, includeInactive, [&](Z::Transform* t) { return visit(t->get_gameObject()); });
}

// Asks the engine for the path below t first, and then repeats the question from each child in
// turn, so a match near the top wins over one deeper in an earlier branch.
Ref<Z::GameObject> FindDescendantFrom(Ref<Z::Transform> t, Ref<System::String> path, bool includeInactive)
{
    Ref<Z::Transform> found = t->Find(path);
    if (found != nullptr)
    {
        Ref<Z::GameObject> go = found->get_gameObject();
        // Only the match's own active flag counts, not that of its parents. An inactive match
        // gives null for this call without descending further, but a calling level then goes on to
        // its next child: if A holds an inactive "Arm" and its sibling B an active one, a search
        // from their parent returns B's.
        return includeInactive || go->get_activeSelf() ? go : nullptr;
    }
    const int32_t children = t->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        Ref<Z::GameObject> go = FindDescendantFrom(t->GetChild(i), path, includeInactive);
        if (go != nullptr)
            return go;
    }
    return nullptr;
}

// Renderer, Transform, mesh and bounds of the object into the node.
void FillNode(SceneNode* node, Ref<Z::GameObject> go)
{
    node->m_hGameObject = go;
    node->m_hRenderer = GameUtil::GetRenderer(go);
    node->m_hTransform = go->get_transform();
    node->m_hMesh = SceneUtil::GetSharedMesh(go);
    // Without a mesh the node's bounds keep whatever values they had before.
    if (node->m_hMesh != nullptr)
    {
        const Z::Bounds bounds = node->m_hMesh->get_bounds();
        node->m_boundsMin = bounds.get_min();
        node->m_boundsMax = bounds.get_max();
    }
}

// Writes the working colours to the node's mesh after the edit changed
// them; false when the node has no colour caches.
template<class Edit>
bool EditNodeColors(Ref<SceneNode> node, Edit&& edit)
{
    // The edit receives the index as well as the colour, so that it can look up a matching entry
    // in another array, as SetNodeAlpha does.
    if (node->m_hColors == nullptr)
        return false;
    rt::Array<Z::Color>* colors = node->m_hColors.Get();
    const int32_t count = colors->get_Length();
    for (int32_t i = 0; i < count; ++i)
        edit(i, colors->data()[i]);
    // The whole array goes to the mesh in one call after the loop. A node without a mesh still has
    // its working colours changed, and the answer is still true.
    if (node->m_hMesh != nullptr)
        node->m_hMesh->set_colors(node->m_hColors);
    return true;
}

// Only the vertex count is tested, so any four-vertex mesh passes, whatever its shape. A null mesh
// is no quad, which lets the callers skip a null test of their own.
bool IsQuad(Z::Mesh* mesh)
{
    return mesh != nullptr && mesh->get_vertexCount() == 4;
}
}  // namespace

void SceneUtil::InitRoot()
{
    if (!Z::Application::get_isPlaying())
        return;
    Ref<System::String> name = rt::NewString(kRootName);
    // An object already bearing the root's name ends the call, so repeated calls do not pile up
    // roots.
    if (Z::GameObject::Find(name.Get()).Get() != nullptr)
        return;
    Ref<Z::GameObject> root = rt::New<Z::GameObject>(name);
    m_hRoot = root;
    Z::Object::DontDestroyOnLoad(root.Get());
}

// --- searches -------------------------------------------------------------------------

Ref<Z::GameObject> SceneUtil::FindChildByName(Ref<Z::GameObject> root, Ref<System::String> name, bool includeInactive)
{
    // A Transform answers its object's name, so only the match is asked
    // for its object.
    Ref<Z::GameObject> result;
    // The first match in list order wins when several objects share the name, and the result stays
    // null when none has it.
    WalkTransforms(&s_hNameSearchList, root.Get(), includeInactive, [&](Z::Transform* t) {
        if (!SameText(t->get_name().Get(), name.Get()))
            return false;
        result = t->get_gameObject();
        return true;
    });
    return result;
}

Ref<Z::GameObject> SceneUtil::FindChildWithTag(Ref<Z::GameObject> root, Ref<System::String> tag, bool includeInactive)
{
    Ref<Z::GameObject> result;
    WalkHierarchy(&s_hSearchList, root.Get(), includeInactive, [&](Ref<Z::GameObject> go) {
        // Answering false moves on to the next object; answering true ends the walk with the first
        // match.
        if (!go->CompareTag(tag.Get()))
            return false;
        result = go;
        return true;
    });
    return result;
}

Ref<Z::GameObject> SceneUtil::FindChildWithLayer(Ref<Z::GameObject> root, int32_t layer, bool includeInactive)
{
    Ref<Z::GameObject> result;
    WalkHierarchy(&s_hSearchList, root.Get(), includeInactive, [&](Ref<Z::GameObject> go) {
        if (go->get_layer() != layer)
            return false;
        result = go;
        return true;
    });
    return result;
}

Ref<Z::Component> SceneUtil::FindComponentInChildren(Ref<Z::GameObject> root, Ref<System::Type> type, bool includeInactive)
{
    Ref<Z::Component> result;
    WalkHierarchy(&s_hSearchList, root.Get(), includeInactive, [&](Ref<Z::GameObject> go) {
        // Each visit overwrites the result. A walk without a match therefore ends on null, since
        // the last lookup gave null too.
        result = go->GetComponent(type.Get());
        return result != nullptr;
    });
    return result;
}

void SceneUtil::FindChildrenWithTag(Ref<Z::GameObject> root, Ref<System::String> tag, Ref<ObjectList> results, bool includeInactive)
{
    WalkHierarchy(&s_hSearchList, root.Get(), includeInactive, [&](Ref<Z::GameObject> go) {
        if (go->CompareTag(tag.Get()))
            results->Add(go);
        // Always false, so the walk covers the whole hierarchy and collects each match instead of
        // stopping at the first.
        return false;
    });
}

void SceneUtil::FindChildrenWithLayer(Ref<Z::GameObject> root, int32_t layer, Ref<ObjectList> results, bool includeInactive)
{
    WalkHierarchy(&s_hSearchList, root.Get(), includeInactive, [&](Ref<Z::GameObject> go) {
        if (go->get_layer() == layer)
            results->Add(go);
        return false;
    });
}

void SceneUtil::FindChildrenNameContains(Ref<Z::GameObject> root, Ref<System::String> text, Ref<ObjectList> results, bool includeInactive)
{
    WalkHierarchy(&s_hSearchList, root.Get(), includeInactive, [&](Ref<Z::GameObject> go) {
        if (ContainsText(go->get_name().Get(), text.Get()))
            results->Add(go);
        return false;
    });
}

void SceneUtil::FindNodesWithTag(Ref<Z::GameObject> root, Ref<System::String> tag, Ref<List<Ref<SceneNode>>> results, bool includeInactive)
{
    // Wrapping does no search, so it may run inside the walk.
    WalkHierarchy(&s_hSearchList, root.Get(), includeInactive, [&](Ref<Z::GameObject> go) {
        if (go->CompareTag(tag.Get()))
            results->Add(WrapGameObject(go));
        return false;
    });
}

// Starts at the root's Transform and uses neither scratch list, so it may be called from inside a
// walk.
Ref<Z::GameObject> SceneUtil::FindDescendant(Ref<Z::GameObject> root, Ref<System::String> path, bool includeInactive)
{
    return FindDescendantFrom(root->get_transform(), path, includeInactive);
}

// --- wrapping ------------------------------------------------------------------------------

Ref<SceneNode> SceneUtil::WrapExisting(Ref<System::String> name, Ref<Z::GameObject> go)
{
    Ref<SceneNode> node = rt::New<SceneNode>();
    // The name matters only when no object is given; with an object it is ignored.
    if (go == nullptr)
        go = Z::GameObject::Find(name.Get());
    if (go == nullptr)
        return nullptr;
    FillNode(node.Get(), go);
    // Scale, position and the saved state are all read from the live Transform, so the node starts
    // in agreement with the object. WrapNode works in the opposite direction and writes to it.
    node->m_localScale = node->m_hTransform->get_localScale();
    node->m_localPosition = node->m_hTransform->get_localPosition();
    node->m_hTransformState->CaptureFrom(node->m_hTransform);
    return node;
}

Ref<SceneNode> SceneUtil::FindNode(Ref<Z::GameObject> root, Ref<System::String> name, bool includeInactive)
{
    Ref<Z::GameObject> go = FindChildByName(root, name, includeInactive);
    // The null test has to come before WrapExisting, which would take a null object as a request
    // to look one up by name.
    return go != nullptr ? WrapExisting(rt::NewString(""), go) : nullptr;
}

Ref<SceneNode> SceneUtil::WrapNode(Ref<Z::GameObject> go, Ref<Z::GameObject> parent, Vector3 position, Vector3 scale, Vector3 euler)
{
    Ref<SceneNode> node = rt::New<SceneNode>();
    node->m_hGameObject = go;
    node->m_hRenderer = GameUtil::GetRenderer(go);
    node->m_hTransform = go->get_transform();
    // A null parent means that the present parent is kept, not that the object moves to the root.
    // InstantiatePrefab depends on this when its copy already hangs under the right object.
    if (parent != nullptr)
        node->m_hTransform->set_parent(parent->get_transform());
    FillNode(node.Get(), go);
    TransformState* state = node->m_hTransformState.Get();
    state->m_scale = scale;
    state->m_position = position;
    state->m_rotation = Z::Quaternion::Euler(euler.x, euler.y, euler.z);
    node->m_localScale = scale;
    node->m_localPosition = position;
    // Applied after set_parent, so the given local values have the last word over anything
    // re-parenting did to the Transform.
    state->ApplyTo(node->m_hTransform);
    return node;
}

Ref<SceneNode> SceneUtil::CreateNode(Ref<System::String> name, Ref<Z::GameObject> parent)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(name);
    // Without a parent the node gets just its object and Transform; renderer, mesh and saved
    // transform state are not filled in, and no placement is applied.
    if (parent == nullptr)
    {
        Ref<SceneNode> node = rt::New<SceneNode>();
        node->m_hGameObject = go;
        node->m_hTransform = go->get_transform();
        return node;
    }
    return WrapNode(go, parent, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f));
}

// Gives null both for a missing object and for one without a MeshFilter, so FillNode and
// SetHideFlagsRecursively can test the mesh alone.
Ref<Z::Mesh> SceneUtil::GetSharedMesh(Ref<Z::GameObject> go)
{
    if (go == nullptr)
        return nullptr;
    Ref<Z::MeshFilter> filter = GameUtil::GetMeshFilter(go);
    return filter != nullptr ? filter->get_sharedMesh() : nullptr;
}

// --- prefabs and resources -----------------------------------------------------------------

Ref<Z::GameObject> SceneUtil::LoadPrefab(Ref<System::String> name)
{
    return Z::Resources::Load<Z::GameObject>(Prefixed(kPrefabFolder, name));
}

Ref<SceneNode> SceneUtil::InstantiatePrefab(Ref<Z::GameObject> prefab, Ref<Z::GameObject> parent, Vector3 position, Vector3 scale, Vector3 euler)
{
    // Under an active parent the copy is made in its place: its components
    // wake there as they would at the root, and its hierarchy is not walked
    // a second time to move it (the front end makes over a thousand digit
    // quads this way).  Under an inactive parent it is made at the root
    // first, so that it wakes before it goes inactive there.
    if (parent != nullptr && parent->get_activeInHierarchy())
        return WrapNode(Z::Object::Instantiate<Z::GameObject>(prefab.Get(), parent->get_transform().Get(), false), nullptr, position, scale, euler);
    // The zero position and identity rotation are only a starting pose. WrapNode replaces them
    // with the requested local transform once the parent is set.
    Ref<Z::GameObject> instance =
        Z::Object::Instantiate<Z::GameObject>(prefab.Get(), Vector3(0.0f, 0.0f, 0.0f), Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    return WrapNode(instance, parent, position, scale, euler);
}

// The explicit zero position, unit scale and zero rotation replace whatever transform the prefab
// was saved with.
Ref<SceneNode> SceneUtil::InstantiatePrefabAtRoot(Ref<Z::GameObject> prefab)
{
    return InstantiatePrefab(prefab, nullptr, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f));
}

Ref<SceneNode> SceneUtil::InstantiateNamedPrefab(Ref<System::String> name)
{
    return InstantiateNamedPrefab(name, nullptr);
}

Ref<SceneNode> SceneUtil::InstantiateNamedPrefab(Ref<System::String> name, Ref<Z::GameObject> parent)
{
    return InstantiateNamedPrefab(name, parent, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f));
}

Ref<SceneNode> SceneUtil::InstantiateNamedPrefab(Ref<System::String> name, Vector3 position, Vector3 scale, Vector3 euler)
{
    return InstantiateNamedPrefab(name, nullptr, position, scale, euler);
}

// The other overloads taking a name end here. The name must resolve to a prefab, because the
// loaded object goes straight on to be instantiated.
Ref<SceneNode> SceneUtil::InstantiateNamedPrefab(Ref<System::String> name, Ref<Z::GameObject> parent, Vector3 position, Vector3 scale,
                                                 Vector3 euler)
{
    return InstantiatePrefab(LoadPrefab(name), parent, position, scale, euler);
}

// A null Transform is passed on as a null parent, which leaves the new object at the scene root.
Ref<SceneNode> SceneUtil::InstantiateNamedPrefabUnder(Ref<System::String> name, Ref<Z::Transform> parent)
{
    return InstantiateNamedPrefab(name, parent != nullptr ? parent->get_gameObject() : nullptr);
}

Ref<Z::Component> SceneUtil::GetPrefabComponent(Ref<System::String> prefabName, Ref<System::String> componentType)
{
    // The name is the prefab's whole resource path: callers join their own
    // folder to it (the tunables' records live outside the prefab folder).
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(prefabName);
    // Nothing is instantiated here, so the component returned belongs to the loaded prefab itself,
    // and writing to it changes the prefab rather than a copy.
    if (prefab == nullptr)
        return nullptr;
    return prefab->GetComponent(componentType.Get());
}

Ref<Z::Material> SceneUtil::GetPrefabMaterial(Ref<System::String> prefabName)
{
    Ref<Z::GameObject> prefab = LoadPrefab(prefabName);
    if (prefab == nullptr)
        return nullptr;
    Ref<Z::Renderer> renderer = GameUtil::GetRenderer(prefab);
    if (renderer == nullptr)
        return nullptr;
    // The shared material is asked for first, and get_material is reached only when there is none.
    Ref<Z::Material> shared = renderer->get_sharedMaterial();
    return shared != nullptr ? shared : renderer->get_material();
}

Ref<Z::Material> SceneUtil::LoadTypedResource(Ref<System::String> name)
{
    return Z::Resources::Load<Z::Material>(Prefixed(kMaterialFolder, name));
}

// --- materials -----------------------------------------------------------------------------

Ref<Z::Material> SceneUtil::CloneMaterial(Ref<Z::GameObject> target, Ref<Z::GameObject> source)
{
    // Target and source may be the same object, since the copy is finished before the target's
    // renderer is assigned. Both objects need a renderer.
    if (target == nullptr || source == nullptr)
        return nullptr;
    Ref<Z::Material> copy = Z::Object::Instantiate<Z::Material>(GameUtil::GetRenderer(source)->get_sharedMaterial().Get());
    GameUtil::GetRenderer(target)->set_sharedMaterial(copy);
    return copy;
}

Ref<Z::Material> SceneUtil::MakeNodeMaterialUnique(Ref<SceneNode> node)
{
    // Copying the node's material onto its own object detaches it from other users of that
    // material, so later edits stay with this node.
    return CloneMaterial(node->m_hGameObject, node->m_hGameObject);
}

// --- layers and hide flags -----------------------------------------------------------------

void SceneUtil::SetLayerRecursively(Ref<Z::Transform> t, int32_t layer)
{
    // Children are reached by index and not through the search lists, so inactive ones are changed
    // as well.
    t->get_gameObject()->set_layer(layer);
    const int32_t children = t->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        SetLayerRecursively(t->GetChild(i), layer);
}

void SceneUtil::SetHideFlagsRecursively(Ref<Z::Transform> t, Z::HideFlags flags)
{
    Ref<Z::GameObject> go = t->get_gameObject();
    go->set_hideFlags(flags);
    // The flags land on the shared mesh, and so hold for any other object that uses the same mesh.
    if (Ref<Z::Mesh> mesh = GetSharedMesh(go))
        mesh->set_hideFlags(flags);
    const int32_t children = t->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        SetHideFlagsRecursively(t->GetChild(i), flags);
}

int32_t SceneUtil::GetGeometryMask()
{
    // -1 marks a mask not yet resolved. Eight layers can set at most eight bits, so no real result
    // equals it, and even a mask of 0 is cached and not looked up again.
    if (s_geometryMask == -1)
    {
        int32_t mask = 0;
        for (const char* name : kGeometryLayers)
        {
            const int32_t layer = Z::LayerMask::NameToLayer(rt::NewString(name));
            // A name without a layer answers a negative index and adds no bit; shifting by it
            // would be undefined. Layers 8 and 10 give 256 + 1024 = 1280. The shift is unsigned so
            // that layer 31 does not overflow a signed int.
            if (layer >= 0)
                mask |= static_cast<int32_t>(1u << layer);
        }
        s_geometryMask = mask;
    }
    return s_geometryMask;
}

// --- node colours --------------------------------------------------------------------------

bool SceneUtil::SetNodeColor(Ref<SceneNode> node, Z::Color color)
{
    // Replaces all four channels, so an alpha set earlier is lost.
    return EditNodeColors(node, [&](int32_t, Z::Color& c) { c = color; });
}

bool SceneUtil::SetNodeColor(Ref<SceneNode> node, int32_t r, int32_t g, int32_t b)
{
    // Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2. Values outside that range are not clamped, and
    // alpha is set to fully opaque.
    return SetNodeColor(node, Z::Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
}

bool SceneUtil::SetNodeGrey(Ref<SceneNode> node, float value)
{
    // Leaves alpha alone, so a fade set through SetNodeAlpha survives.
    return EditNodeColors(node, [&](int32_t, Z::Color& c) { c.r = c.g = c.b = value; });
}

bool SceneUtil::SetNodeAlpha(Ref<SceneNode> node, bool absolute, float value)
{
    // The base colours are read only in relative mode, and must then have at least as many entries
    // as the working colours.
    rt::Array<Z::Color>* base = node->m_hBaseColors.Get();
    // Relative mode scales the base alpha and not the working one, so repeated calls do not add
    // up: a base of 0.8 with value 0.5 gives 0.4 each time, not 0.2 on the second call.
    return EditNodeColors(node, [&](int32_t i, Z::Color& c) { c.a = absolute ? value : base->data()[i].a * value; });
}

// --- meshes --------------------------------------------------------------------------------

void SceneUtil::ReplaceMesh(Ref<Z::GameObject> go, Ref<Z::Mesh> mesh, bool keepPrevious)
{
    Ref<Z::MeshFilter> filter = GameUtil::GetMeshFilter(go);
    if (filter == nullptr)
        return;
    // The old mesh is destroyed at once for all its users. Pass keepPrevious as true when another
    // object shares it, or when the new mesh is the one already in place.
    if (!keepPrevious)
        Z::Object::DestroyImmediate(filter->get_sharedMesh().Get());
    filter->set_sharedMesh(mesh);
}

Ref<Z::Mesh> SceneUtil::CloneMesh(Ref<Z::GameObject> target, Ref<Z::GameObject> source, bool mirrorX)
{
    Ref<Z::MeshFilter> filter = GameUtil::GetMeshFilter(target);
    if (filter == nullptr)
        return nullptr;
    // Read before the target changes: source and target may be one object.
    Ref<Z::Mesh> original = GetSharedMesh(source);
    // The target's earlier mesh is only detached here, not destroyed as in ReplaceMesh, so it
    // remains available to other users.
    filter->set_sharedMesh(nullptr);
    filter->set_mesh(nullptr);
    Ref<Z::Mesh> copy = Z::Object::Instantiate<Z::Mesh>(original.Get());
    filter->set_sharedMesh(copy);
    if (mirrorX)
    {
        // The negated positions are handed back through set_vertices, and the bounds must follow:
        // a mesh spanning x from 1 to 3 now spans -3 to -1.
        Ref<rt::Array<Vector3>> vertices = copy->get_vertices();
        for (int32_t i = 0; i < vertices->get_Length(); ++i)
            vertices->data()[i].x = -vertices->data()[i].x;
        copy->set_vertices(vertices);
        copy->RecalculateBounds();
    }
    return filter->get_sharedMesh();
}

Ref<Z::Mesh> SceneUtil::MakeNodeMeshUnique(Ref<SceneNode> node)
{
    // The node's reference has to move to the copy, or EditNodeColors would go on writing colours
    // to the shared original. It becomes null when the object has no MeshFilter.
    node->m_hMesh = CloneMesh(node->m_hGameObject, node->m_hGameObject, false);
    return node->m_hMesh;
}

void SceneUtil::CombineChildMeshes(Ref<Z::GameObject> parent)
{
    // Passing false leaves inactive children out, so they are neither merged nor destroyed.
    Ref<rt::Array<Ref<Z::MeshFilter>>> filters = parent->GetComponentsInChildren<Z::MeshFilter>(false);
    const int32_t count = filters->get_Length();
    Ref<rt::Array<Z::CombineInstance>> combine = rt::NewArray<Z::CombineInstance>(count);
    if (count < 2)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        Z::MeshFilter* filter = filters->data()[i].Get();
        combine->data()[i].set_mesh(filter->get_sharedMesh());
        // World matrices bake each piece's placement into the merged vertices, so the result lies
        // where the pieces were when the parent's own transform is the identity.
        combine->data()[i].set_transform(filter->get_transform()->get_localToWorldMatrix());
    }
    // A filter added here is not in the array gathered above, so it takes no part in the merge or
    // in the clean-up at the end.
    Ref<Z::MeshFilter> own = GameUtil::GetMeshFilter(parent);
    if (own == nullptr)
        own = parent->AddComponent<Z::MeshFilter>();
    Ref<Z::Renderer> renderer = GameUtil::GetRenderer(parent);
    if (renderer == nullptr)
        renderer = parent->AddComponent<Z::MeshRenderer>();
    Ref<Z::Mesh> merged = rt::New<Z::Mesh>();
    own->set_sharedMesh(merged);
    merged->set_name(rt::NewString(kCombinedMeshName));
    merged->CombineMeshes(combine.Get());
    // The merged mesh is drawn with the first piece's material alone, so the pieces should share
    // one. It has to be read before the loop below destroys that piece.
    renderer->set_sharedMaterial(GameUtil::GetRenderer(filters->data()[0]->get_gameObject())->get_sharedMaterial());
    for (int32_t i = 0; i < count; ++i)
        Z::Object::DestroyImmediate(filters->data()[i]->get_gameObject().Get());
}

// Moves the vertices in the mesh itself and not the Transform, so each object sharing the mesh
// shifts; MakeNodeMeshUnique beforehand confines it to one node. Bounds already copied into a
// SceneNode are not refreshed.
bool SceneUtil::OffsetMesh(Ref<Z::Mesh> mesh, Vector3 offset)
{
    if (mesh == nullptr)
        return false;
    Ref<rt::Array<Vector3>> vertices = mesh->get_vertices();
    for (int32_t i = 0; i < vertices->get_Length(); ++i)
        vertices->data()[i] = vertices->data()[i] + offset;
    mesh->set_vertices(vertices);
    mesh->RecalculateBounds();
    return true;
}

bool SceneUtil::MarkMeshDynamic(Ref<Z::Mesh> mesh)
{
    if (mesh == nullptr)
        return false;
    mesh->MarkDynamic();
    return true;
}

bool SceneUtil::SetQuadUVs(Ref<Z::Mesh> mesh, bool turned, float width, float height, float u, float v)
{
    if (!IsQuad(mesh.Get()))
        return false;
    // The corners run in the vertex order that SortQuadVertices leaves behind, so a quad with
    // another order should be sorted first. With u 0.5, v 0, width 0.25 and height 0.5, vertex 0
    // gets (0.5, 0), or (0.75, 0.5) when turned.
    const Z::Vector2 corners[4] = {{u, v}, {u + width, v}, {u, v + height}, {u + width, v + height}};
    Ref<rt::Array<Z::Vector2>> uvs = rt::NewArray<Z::Vector2>(4);
    // Turned half way round, each vertex takes the opposite corner.
    for (int32_t i = 0; i < 4; ++i)
        uvs->data()[i] = corners[turned ? 3 - i : i];
    mesh->set_uv(uvs);
    return true;
}

bool SceneUtil::SortQuadVertices(Ref<Z::Mesh> mesh)
{
    if (!IsQuad(mesh.Get()))
        return false;
    Ref<rt::Array<Vector3>> vertices = mesh->get_vertices();
    Ref<rt::Array<Z::Vector2>> uvs = mesh->get_uv();
    // Points into the array that vertices keeps alive. The sort permutes only the indices, so
    // positions and UVs can be moved together afterwards.
    const Vector3* p = vertices->data();
    int32_t order[4];
    for (int32_t i = 0; i < 4; ++i)
        order[i] = kQuadStartOrder[i];
    // Orders the indices by height, which puts the two lowest vertices first; the two swaps after
    // it set left before right within each pair. For (1,1), (0,0), (0,1), (1,0) the loops give 1,
    // 3, 2, 0, which is already bottom-left, bottom-right, top-left, top-right.
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t k = i + 1; k < 4; ++k)
            if (p[order[i]].y > p[order[k]].y)
                std::swap(order[i], order[k]);
    if (p[order[0]].x > p[order[1]].x)
        std::swap(order[0], order[1]);
    if (p[order[2]].x > p[order[3]].x)
        std::swap(order[2], order[3]);
    Ref<rt::Array<Vector3>> sortedVertices = rt::NewArray<Vector3>(4);
    Ref<rt::Array<Z::Vector2>> sortedUVs = rt::NewArray<Z::Vector2>(4);
    // Missing or mismatched UVs are replaced by zeros, so the mesh still ends up with one UV per
    // vertex.
    const bool hasUVs = uvs != nullptr && uvs->get_Length() == 4;
    for (int32_t i = 0; i < 4; ++i)
    {
        sortedVertices->data()[i] = p[order[i]];
        sortedUVs->data()[i] = hasUVs ? uvs->data()[order[i]] : Z::Vector2(0.0f, 0.0f);
    }
    mesh->set_uv(sortedUVs);
    mesh->set_vertices(sortedVertices);
    // The old indices refer to the old vertex order, so the triangles must be rewritten along with
    // the vertices.
    Ref<rt::Array<int32_t>> triangles = rt::NewArray<int32_t>(6);
    for (int32_t i = 0; i < 6; ++i)
        triangles->data()[i] = kSortedQuadTriangles[i];
    mesh->set_triangles(triangles);
    return true;
}
}  // namespace Game

ZERUZ_REGISTER(Game::SceneUtil)
