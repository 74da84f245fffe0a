/*
 * Keeps ready-made copies of prefabs in named pools so that spawning reuses an object instead of
 * instantiating one. A name leads through the registry to a slot index, the slot holds a pool, and
 * the pool hands out copies from its free list, growing when that is empty. How a copy is kept
 * quiet while parked depends on a mode worked out from the prefab's components: under an inactive
 * parent, or under an active one with its parts switched off from a snapshot. Scene nodes are
 * recycled in the same way and wrap the objects taken. Slot indices are stored in several places,
 * so slots are emptied or refilled but not removed.
 */
#include "game/services/PrefabPool.h"

#include <string>

#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Z::GameObject;

namespace
{
const char* const kInactiveRootName = "PoolRoot (parked)";
const char* const kActiveRootName = "PoolRoot (animated)";
const char* const kTemplateRootName = "PoolTemplates";
// Indexed by the mode that GetMode returns, so the order here must follow its values 0 to 3. The
// text ends up in the holder's name, for example "Tree (animated)" for mode 2.
const char* const kModeNames[4] = {"plain", "animated root", "animated", "animated children"};

Ref<System::String> Concat(Ref<System::String> a, const char* b)
{
    return rt::NewString((rt::ToUtf8(a.Get()) + b).c_str());
}

// The engine's own object test is false for a null reference and also for an object that was
// destroyed while a reference to it remained. A plain comparison with nullptr would catch just the
// first case.
bool Alive(Z::Object* o)
{
    return Z::Object::op_Implicit(o);
}

template<class T>
int32_t CountOn(Ref<GameObject> go, bool hierarchy)
{
    // The argument true includes components on inactive children, so a child that is switched off
    // in the prefab still counts towards the mode.
    return hierarchy ? go->GetComponentsInChildren<T>(true)->get_Length() : go->GetComponents<T>()->get_Length();
}

// Components of kinds that may stay active while parked (a Renderer is
// switched off, an Animator disabled; a Transform and a MeshFilter do
// nothing on their own) against all of them.
bool HasForeignOn(Ref<GameObject> go, bool hierarchy)
{
    // The four permitted kinds do not overlap, so the sums can be compared. A root with Transform,
    // MeshFilter, Renderer and Animator gives 4 against 4 and is not foreign; one script more
    // gives 5 against 4 and is.
    const int32_t all = CountOn<Z::Component>(go, hierarchy);
    const int32_t permitted = CountOn<Z::Transform>(go, hierarchy) + CountOn<Z::Renderer>(go, hierarchy) + CountOn<Z::MeshFilter>(go, hierarchy) +
                              CountOn<Z::Animator>(go, hierarchy);
    return all > permitted;
}
}  // namespace

// --- registry ------------------------------------------------------------------------------

void PoolRegistry::Ensure()
{
    // s_hPools stands for all five containers, which are created together. Entry points call this
    // first, so no separate start-up step is needed.
    if (s_hPools != nullptr)
        return;
    s_hPools = rt::New<List<Ref<PrefabPool>>>();
    s_hIndexByName = rt::New<Dictionary<Ref<System::String>, int32_t>>();
    s_hIndexByInstance = rt::New<Dictionary<Ref<GameObject>, int32_t>>();
    s_hFreeNodes = rt::New<List<Ref<SceneNode>>>(128);
    s_hUsedNodes = rt::New<List<Ref<SceneNode>>>(128);
}

void PoolRegistry::AddFreeNodes(int32_t count)
{
    Ensure();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<SceneNode> node = rt::New<SceneNode>();
        // Marks the node as one that belongs to the free and used lists here, as opposed to one
        // made elsewhere with a plain New.
        node->m_pooled = true;
        s_hFreeNodes->Add(node);
    }
}

void PoolRegistry::ClearLevelPools()
{
    Ensure();
    for (int32_t i = 0; i < s_hPools->get_Count(); ++i)
    {
        Ref<PrefabPool> pool = s_hPools->get_Item(i);
        if (pool != nullptr && pool->m_bLevelScoped)
        {
            pool->DestroyAll();
            // The slot is emptied rather than removed, because names, tracked copies and nodes
            // hold slot indices. With pools in slots 0, 1 and 2, clearing slot 1 leaves index 2
            // valid, and CreatePool later refills slot 1 for the same name.
            s_hPools->set_Item(i, nullptr);
        }
    }
}

// Appends to the caller's list and skips templates it already holds, so passing the same list
// again does not repeat them. Emptied slots are passed over.
void PoolRegistry::CollectTemplates(Ref<List<Ref<GameObject>>> templates)
{
    Ensure();
    for (int32_t i = 0; i < s_hPools->get_Count(); ++i)
    {
        Ref<PrefabPool> pool = s_hPools->get_Item(i);
        if (pool == nullptr)
            continue;
        Ref<GameObject> t = pool->m_hTemplate;
        if (PoolDetail::IndexOf(templates.Get(), t) < 0)
            templates->Add(t);
    }
}

// --- snapshots -----------------------------------------------------------------------------

void PoolSnapshot::Ctor(Ref<GameObject> copy, int32_t mode)
{
    m_iMode = mode;
    m_hAnimator = copy->GetComponent<Z::Animator>();
    // In mode 3 the direct children get deactivated as whole objects, which hides everything below
    // them. So just the root's own renderer and each child's active flag need recording; the other
    // modes record the renderers of the whole hierarchy.
    if (mode == 3)
    {
        Ref<Z::Renderer> own = copy->GetComponent<Z::Renderer>();
        m_hRenderers = rt::NewArray<Ref<Z::Renderer>>(own != nullptr ? 1 : 0);
        if (own != nullptr)
            (*m_hRenderers)[0] = own;
        Ref<Z::Transform> root = copy->get_transform();
        const int32_t n = root->get_childCount();
        m_hChildren = rt::NewArray<Ref<GameObject>>(n);
        // Holds the child's own flag, not its state in the hierarchy, so a copy whose parent is
        // inactive is still recorded correctly.
        m_hChildActive = rt::NewArray<bool>(n);
        for (int32_t i = 0; i < n; ++i)
        {
            (*m_hChildren)[i] = root->GetChild(i)->get_gameObject();
            (*m_hChildActive)[i] = (*m_hChildren)[i]->get_activeSelf();
        }
    }
    else
        m_hRenderers = copy->GetComponentsInChildren<Z::Renderer>(true);
    m_hRendererEnabled = rt::NewArray<bool>(m_hRenderers->get_Length());
    for (int32_t i = 0; i < m_hRenderers->get_Length(); ++i)
        (*m_hRendererEnabled)[i] = (*m_hRenderers)[i]->get_enabled();
    m_hEffects = nullptr;
}

// Switches off what the snapshot recorded. Parts may have been destroyed while the copy was in
// play, so each is tested before use and the arrays keep their length and indices.
void PoolSnapshot::Park()
{
    for (int32_t i = 0; i < m_hRenderers->get_Length(); ++i)
        if (Alive((*m_hRenderers)[i].Get()))
            (*m_hRenderers)[i]->set_enabled(false);
    if (m_iMode == 3)
        for (int32_t i = 0; i < m_hChildren->get_Length(); ++i)
            if (Alive((*m_hChildren)[i].Get()))
                (*m_hChildren)[i]->SetActive(false);
    // In mode 1 the Animator is left enabled, because such a copy is parked below the inactive
    // root, which stops it anyway. Modes 2 and 3 stay below an active root and need it disabled.
    if (m_iMode >= 2 && Alive(m_hAnimator.Get()))
        m_hAnimator->set_enabled(false);
}

// Puts back the recorded flags instead of turning everything on, so a renderer or child that was
// off in the prefab stays off. The Animator is the exception: it is enabled whatever its state was
// when the snapshot was taken.
void PoolSnapshot::Restore()
{
    for (int32_t i = 0; i < m_hRenderers->get_Length(); ++i)
        if (Alive((*m_hRenderers)[i].Get()))
            (*m_hRenderers)[i]->set_enabled((*m_hRendererEnabled)[i]);
    if (m_iMode == 3)
        for (int32_t i = 0; i < m_hChildren->get_Length(); ++i)
            if (Alive((*m_hChildren)[i].Get()))
                (*m_hChildren)[i]->SetActive((*m_hChildActive)[i]);
    if (m_iMode >= 2 && Alive(m_hAnimator.Get()))
        m_hAnimator->set_enabled(true);
}

// --- pools ---------------------------------------------------------------------------------

bool PrefabPool::HasForeignComponents(Ref<GameObject> go, bool hierarchy)
{
    return HasForeignOn(go, hierarchy);
}

// Picks the parking method. 0: no Animator on the root. 1: an Animator, with foreign components
// beside it on the root. 2: an Animator and nothing foreign anywhere. 3: foreign components on
// children but not on the root. For example, an animated root with a script on a child passes the
// first check and fails the second, giving 3.
int32_t PrefabPool::GetMode(Ref<GameObject> prefab)
{
    if (prefab->GetComponent<Z::Animator>() == nullptr)
        return 0;
    if (HasForeignComponents(prefab, false))
        return 1;
    return HasForeignComponents(prefab, true) ? 3 : 2;
}

void PrefabPool::Ctor(int32_t count, Ref<System::String> name, Ref<GameObject> prefab, PoolCallback onTake, PoolCallback onReturn)
{
    m_hFree = rt::New<List<Ref<GameObject>>>(16);
    m_hSnapshots = rt::New<Dictionary<Ref<GameObject>, Ref<PoolSnapshot>>>();
    // The inactive root stands for all three roots, so they are rebuilt together if it has been
    // destroyed. DontDestroyOnLoad keeps them across scene loads; the template root is covered
    // through its parent.
    if (!Alive(s_hInactiveRoot.Get()))
    {
        s_hInactiveRoot = rt::New<GameObject>(rt::NewString(kInactiveRootName));
        s_hInactiveRoot->SetActive(false);
        Z::Object::DontDestroyOnLoad(s_hInactiveRoot.Get());
        s_hActiveRoot = rt::New<GameObject>(rt::NewString(kActiveRootName));
        Z::Object::DontDestroyOnLoad(s_hActiveRoot.Get());
        s_hTemplateRoot = rt::New<GameObject>(rt::NewString(kTemplateRootName));
        s_hTemplateRoot->get_transform()->SetParent(s_hInactiveRoot->get_transform(), true);
    }
    // A missing prefab gives a pool without a template: taking from it
    // fails on the null template.
    m_iMode = prefab != nullptr ? GetMode(prefab) : 0;
    m_hPrefabName = prefab != nullptr ? prefab->get_name() : name;
    if (prefab != nullptr)
    {
        Ref<Z::Transform> t = prefab->get_transform();
        m_vPrefabScale = t->get_localScale();
        m_vPrefabPosition = t->get_localPosition();
        m_qPrefabRotation = t->get_localRotation();
    }
    else
    {
        m_vPrefabScale = Z::Vector3(1.0f, 1.0f, 1.0f);
        m_qPrefabRotation = Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    }
    m_hHolder = rt::New<GameObject>(Concat(Concat(Concat(m_hPrefabName, " ("), kModeNames[m_iMode]), ")"));
    // Modes 0 and 1 park below the inactive root, which makes the whole copy inactive. Modes 2 and
    // 3 park below the active root, so the Animator's object does not get deactivated and
    // reactivated on each use.
    m_hHolder->get_transform()->SetParent((m_iMode >= 2 ? s_hActiveRoot : s_hInactiveRoot)->get_transform(), true);
    if (prefab != nullptr)
    {
        m_hTemplate = Z::Api::Cast<GameObject>(Z::Object::Instantiate(prefab.Get()).Get());
        m_hTemplate->set_name(Concat(m_hPrefabName, " (template)"));
        if (m_iMode != 0)
        {
            Ref<Z::Animator> animator = m_hTemplate->GetComponent<Z::Animator>();
            // Without this, deactivating the object would discard the Animator's state. Copies are
            // instantiated from the template and take the setting with them.
            animator->set_keepAnimatorControllerStateOnDisable(true);
            // The smallest step puts every layer in its default state.
            animator->Update(1.4e-45f);
            const int32_t layers = animator->get_layerCount();
            m_hLayerStates = rt::NewArray<int32_t>(layers);
            // Records one state hash per layer. The result is read from the template once and
            // shared by all copies; Restore uses it to rewind them.
            for (int32_t i = 0; i < layers; ++i)
                (*m_hLayerStates)[i] = animator->GetCurrentAnimatorStateInfo(i).get_fullPathHash();
        }
        // Moved below the inactive root after the Animator has been stepped, as the step needs an
        // active object.
        m_hTemplate->get_transform()->SetParent(s_hTemplateRoot->get_transform(), true);
    }
    m_hName = name;
    m_hOnTake = onTake;
    m_hOnReturn = onReturn;
    // Comes last because Prewarm uses the template, holder, mode and prefab name set above.
    if (m_hTemplate != nullptr)
        Prewarm(count);
}

// Gives -1 for an unknown name, an emptied slot or a pool whose holder is gone. Callers treat the
// three alike and create the pool.
int32_t PrefabPool::IndexOf(Ref<System::String> name)
{
    PoolRegistry::Ensure();
    int32_t index = -1;
    if (!PoolRegistry::s_hIndexByName->TryGetValue(name, &index))
        return -1;
    // A pool whose holder was destroyed (its copies with it) is gone; its
    // name's slot takes the next pool made.
    Ref<PrefabPool> pool = PoolRegistry::s_hPools->get_Item(index);
    return pool != nullptr && Alive(pool->m_hHolder.Get()) ? index : -1;
}

// Returns the existing index if the name already has a live pool; count and prefab are then
// ignored. A name seen before gets its old slot back, so its index stays the same. The pool must
// be stored and its name known before the warming Spawn, which looks the pool up by that name.
int32_t PrefabPool::CreatePool(Ref<System::String> name, int32_t count, Ref<GameObject> prefab)
{
    PoolRegistry::Ensure();
    if (PoolRegistry::s_hFreeNodes->get_Count() == 0)
        PoolRegistry::AddFreeNodes(128);
    const int32_t live = IndexOf(name);
    if (live >= 0)
        return live;
    Ref<PrefabPool> pool = rt::New<PrefabPool>(count, name, prefab, nullptr, nullptr);
    int32_t index = -1;
    if (PoolRegistry::s_hIndexByName->TryGetValue(name, &index))
        PoolRegistry::s_hPools->set_Item(index, pool);
    else
    {
        index = PoolRegistry::s_hPools->get_Count();
        PoolRegistry::s_hPools->Add(pool);
        PoolRegistry::s_hIndexByName->Add(name, index);
    }
    // The very first pool warms the whole spawn path once.
    if (PoolRegistry::s_hPools->get_Count() == 1 && pool->m_hTemplate != nullptr)
        NodePool::Spawn(name)->Destroy();
    return index;
}

int32_t PrefabPool::EnsurePool(Ref<System::String> name, Ref<GameObject> prefab, int32_t count)
{
    const int32_t index = IndexOf(name);
    return index >= 0 ? index : CreatePool(name, count, prefab);
}

// A pool that already exists is returned as it is and does not become level scoped. Note that
// prefab and count are in the opposite order to CreatePool.
int32_t PrefabPool::EnsureLevelPool(Ref<System::String> name, Ref<GameObject> prefab, int32_t count)
{
    int32_t index = IndexOf(name);
    if (index >= 0)
        return index;
    index = CreatePool(name, count, prefab);
    PoolRegistry::s_hPools->get_Item(index)->MarkLevelScoped();
    return index;
}

namespace
{
Ref<GameObject> LoadPooledPrefab(Ref<System::String> name)
{
    Ref<Z::Object> loaded = Z::Resources::Load(rt::NewString((std::string(PrefabPool::kResourcePrefix) + rt::ToUtf8(name.Get())).c_str()));
    // The cast yields null when nothing was loaded or the asset is not a GameObject. CreatePool
    // then builds a pool without a template.
    return Ref<GameObject>(dynamic_cast<GameObject*>(loaded.Get()));
}
}  // namespace

int32_t PrefabPool::EnsurePoolFromResources(Ref<System::String> name, int32_t count)
{
    const int32_t index = IndexOf(name);
    return index >= 0 ? index : CreatePool(name, count, LoadPooledPrefab(name));
}

int32_t PrefabPool::EnsureLevelPoolFromResources(Ref<System::String> name, int32_t count)
{
    // Checked here, although EnsureLevelPool checks again, so that the resource is not loaded when
    // the pool is already there.
    const int32_t index = IndexOf(name);
    return index >= 0 ? index : EnsureLevelPool(name, LoadPooledPrefab(name), count);
}

Ref<GameObject> PrefabPool::TakeByName(Ref<System::String> name, int32_t* index)
{
    *index = EnsurePoolFromResources(name, kFirstTakeCount);
    return PoolRegistry::s_hPools->get_Item(*index)->Take();
}

// Remembers which slot the copy came from, so that it can later be returned without an index.
// set_Item rather than Add lets a copy that is already recorded be recorded again.
Ref<GameObject> PrefabPool::TakeTracked(Ref<System::String> name)
{
    int32_t index = -1;
    Ref<GameObject> copy = TakeByName(name, &index);
    PoolRegistry::s_hIndexByInstance->set_Item(copy, index);
    return copy;
}

// An index of -1 means the copy was tracked: its slot is looked up and the record removed, so a
// second return of it gives false. If the slot is empty or out of range, the copy is destroyed
// instead of parked, and the result is still true.
bool PrefabPool::ReturnInstance(Ref<GameObject> copy, int32_t index)
{
    PoolRegistry::Ensure();
    if (index == -1)
    {
        if (copy == nullptr || !PoolRegistry::s_hIndexByInstance->TryGetValue(copy, &index))
            return false;
        PoolRegistry::s_hIndexByInstance->Remove(copy);
    }
    Ref<PrefabPool> pool = index >= 0 && index < PoolRegistry::s_hPools->get_Count() ? PoolRegistry::s_hPools->get_Item(index) : nullptr;
    if (pool == nullptr)
    {
        if (Alive(copy.Get()))
            Z::Object::Destroy(copy.Get());
    }
    else
        pool->Return(copy);
    return true;
}

Ref<GameObject> PrefabPool::GetPoolRoot()
{
    return s_hInactiveRoot;
}

void PrefabPool::NotifyReturn(Ref<GameObject> copy)
{
    copy->SendMessage(rt::NewString(kReturnMessage), nullptr, Z::SendMessageOptions::DontRequireReceiver);
}

// Take does not send this message, so a caller that wants the copy told about its spawn has to
// call this itself.
void PrefabPool::NotifySpawn(Ref<GameObject> copy)
{
    copy->SendMessage(rt::NewString(kSpawnMessage), nullptr, Z::SendMessageOptions::DontRequireReceiver);
}

// Counts slots, including emptied ones, so a loop over GetPool must expect null entries.
int32_t PrefabPool::GetPoolCount()
{
    PoolRegistry::Ensure();
    return PoolRegistry::s_hPools->get_Count();
}

Ref<PrefabPool> PrefabPool::GetPool(int32_t index)
{
    PoolRegistry::Ensure();
    return PoolRegistry::s_hPools->get_Item(index);
}

void PrefabPool::Prewarm(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GameObject> copy =
            Z::Object::Instantiate<GameObject>(m_hTemplate.Get(), Z::Vector3(0.0f, 0.0f, 0.0f), Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
        copy->set_name(Concat(m_hPrefabName, " (pooled)"));
        copy->get_transform()->SetParent(m_hHolder->get_transform(), false);
        // Taken before Park below, while the renderers, children and Animator still have the
        // template's settings. Mode 0 needs no snapshot, as the inactive holder is enough.
        if (m_iMode != 0)
            m_hSnapshots->set_Item(copy, rt::New<PoolSnapshot>(copy, m_iMode));
        Park(copy);
        m_hFree->Add(copy);
    }
    m_iTotal += count;
}

// Detaching comes first, so the copy has left the holder by the time its parts are restored and
// the callback sees it ready for use. The false argument keeps the local transform values.
Ref<GameObject> PrefabPool::Take()
{
    if (m_hFree->get_Count() == 0)
        Prewarm(kGrowBy);
    Ref<GameObject> copy = PoolDetail::PopLast(m_hFree.Get());
    copy->get_transform()->SetParent(nullptr, false);
    Restore(copy);
    if (m_hOnTake != nullptr)
        m_hOnTake(copy);
    return copy;
}

// The message and callback go out before parking, while the copy still has its in-play parent and
// state. A destroyed copy is dropped, and m_iTotal is not lowered for it. Return a copy once per
// take, since each call appends it to the free list.
void PrefabPool::Return(Ref<GameObject> copy)
{
    if (!Alive(copy.Get()))
        return;
    NotifyReturn(copy);
    if (m_hOnReturn != nullptr)
        m_hOnReturn(copy);
    Park(copy);
    Ref<Z::Transform> t = copy->get_transform();
    t->SetParent(m_hHolder->get_transform(), false);
    // Undoes whatever scale, position and rotation the user applied. It follows SetParent, so the
    // values are local to the holder.
    t->set_localScale(m_vPrefabScale);
    t->set_localPosition(m_vPrefabPosition);
    t->set_localRotation(m_qPrefabRotation);
    m_hFree->Add(copy);
}

void PrefabPool::Park(Ref<GameObject> copy)
{
    Ref<PoolSnapshot> snapshot;
    if (m_iMode != 0 && m_hSnapshots->TryGetValue(copy, &snapshot))
        snapshot->Park();
}

void PrefabPool::Restore(Ref<GameObject> copy)
{
    Ref<PoolSnapshot> snapshot;
    if (m_iMode == 0 || !m_hSnapshots->TryGetValue(copy, &snapshot))
        return;
    snapshot->Restore();
    // The Animator keeps its state while disabled, so it would otherwise resume where it was
    // parked. Playing each layer's recorded state at time 0 starts it afresh: with two layers,
    // that is one call for layer 0 and one for layer 1.
    if (m_hLayerStates != nullptr && Alive(snapshot->m_hAnimator.Get()))
        for (int32_t i = 0; i < m_hLayerStates->get_Length(); ++i)
            snapshot->m_hAnimator->Play((*m_hLayerStates)[i], i, 0.0f);
}

// Copies in play are not in the free list and are left alone; once the slot is emptied,
// ReturnInstance destroys them as they come back. The template has its own parent, so destroying
// the holder would not remove it.
void PrefabPool::DestroyAll()
{
    while (m_hFree->get_Count() > 0)
    {
        Ref<GameObject> copy = PoolDetail::PopLast(m_hFree.Get());
        if (Alive(copy.Get()))
            Z::Object::Destroy(copy.Get());
    }
    if (Alive(m_hTemplate.Get()))
        Z::Object::Destroy(m_hTemplate.Get());
    if (Alive(m_hHolder.Get()))
        Z::Object::Destroy(m_hHolder.Get());
}

void PrefabPool::MarkLevelScoped()
{
    m_bLevelScoped = true;
    m_hHolder->set_name(Concat(m_hPrefabName, " (level)"));
}

// Shows free copies against copies made. With 3 free of 10, a level pool reads "Tree [level] 3/10"
// and another "Tree 3/10". This replaces the mode or level suffix set earlier.
void PrefabPool::RefreshHolderName()
{
    const std::string text = rt::ToUtf8(m_hPrefabName.Get()) + (m_bLevelScoped ? " [level]" : "") + " " + std::to_string(m_hFree->get_Count()) + "/" +
                             std::to_string(m_iTotal);
    m_hHolder->set_name(rt::NewString(text.c_str()));
}

// --- scene nodes ---------------------------------------------------------------------------

Ref<SceneNode> NodePool::TakeNode()
{
    PoolRegistry::Ensure();
    if (PoolRegistry::s_hFreeNodes->get_Count() == 0)
        PoolRegistry::AddFreeNodes(4);
    Ref<SceneNode> node = PoolDetail::PopLast(PoolRegistry::s_hFreeNodes.Get());
    PoolRegistry::s_hUsedNodes->Add(node);
    return node;
}

void NodePool::ReleaseNode(Ref<SceneNode> node)
{
    PoolRegistry::Ensure();
    // Reset runs before the node joins the free list, so the next TakeNode does not see the old
    // object. A node missing from the used list is still added to the free one.
    node->Reset();
    PoolRegistry::s_hFreeNodes->Add(node);
    const int32_t used = PoolDetail::IndexOf(PoolRegistry::s_hUsedNodes.Get(), node);
    if (used >= 0)
        PoolRegistry::s_hUsedNodes->RemoveAt(used);
}

namespace
{
void FillFromObject(SceneNode* node, Ref<GameObject> go)
{
    node->m_hGameObject = go;
    node->m_hRenderer = go->GetComponent<Z::Renderer>();
    node->m_hTransform = go->get_transform();
    // Without a MeshFilter or a mesh, the node's bounds are not written and keep the values they
    // had. The shared mesh is read because the per-object accessor would make a copy of it.
    if (Ref<Z::MeshFilter> filter = go->GetComponent<Z::MeshFilter>(); filter != nullptr)
    {
        node->m_hMesh = filter->get_sharedMesh();
        if (node->m_hMesh != nullptr)
        {
            const Z::Bounds bounds = node->m_hMesh->get_bounds();
            node->m_boundsMin = bounds.get_min();
            node->m_boundsMax = bounds.get_max();
        }
    }
}
}  // namespace

// Reads the object's present local transform into the node and does not move the object.
// m_poolSlot is not set, as the object was not taken from a pool.
Ref<SceneNode> NodePool::WrapObject(Ref<GameObject> go)
{
    Ref<SceneNode> node = TakeNode();
    FillFromObject(node.Get(), go);
    Ref<Z::Transform> t = node->m_hTransform;
    node->m_localScale = t->get_localScale();
    node->m_localPosition = t->get_localPosition();
    node->m_hTransformState->m_scale = t->get_localScale();
    node->m_hTransformState->m_position = t->get_localPosition();
    node->m_hTransformState->m_rotation = t->get_localRotation();
    return node;
}

Ref<SceneNode> NodePool::SpawnNode(Ref<System::String> name, Ref<GameObject> parent, Z::Vector3 position, Z::Vector3 scale, Z::Vector3 eulerDegrees)
{
    Ref<SceneNode> node = TakeNode();
    int32_t index = -1;
    Ref<GameObject> go = PrefabPool::TakeByName(name, &index);
    // The copy is not tracked by instance here, so this index is what ReturnInstance needs to find
    // the pool.
    node->m_poolSlot = index;
    FillFromObject(node.Get(), go);
    if (parent != nullptr)
        node->m_hTransform->SetParent(parent->get_transform(), false);
    TransformState* state = node->m_hTransformState.Get();
    state->m_scale = scale;
    state->m_position = position;
    state->m_rotation = Z::Quaternion::Euler(eulerDegrees.x, eulerDegrees.y, eulerDegrees.z);
    node->m_localScale = scale;
    node->m_localPosition = position;
    // Applied after parenting, so position, scale and rotation are meant relative to the parent,
    // or to the world when there is none.
    state->ApplyTo(node->m_hTransform);
    return node;
}

Ref<SceneNode> NodePool::Spawn(Ref<System::String> name)
{
    return SpawnNode(name, nullptr, Z::Vector3(0.0f, 0.0f, 0.0f), Z::Vector3(1.0f, 1.0f, 1.0f), Z::Vector3(0.0f, 0.0f, 0.0f));
}

int32_t NodePool::GetFreeCount()
{
    PoolRegistry::Ensure();
    return PoolRegistry::s_hFreeNodes->get_Count();
}

int32_t NodePool::GetUsedCount()
{
    PoolRegistry::Ensure();
    return PoolRegistry::s_hUsedNodes->get_Count();
}

// --- pooled object lists -------------------------------------------------------------------

Ref<GameObject> PooledObjectList::Spawn(Ref<System::String> name)
{
    Ref<GameObject> copy = PrefabPool::TakeTracked(name);
    m_hItems->Add(copy);
    return copy;
}

// The range check precedes both steps, so a bad index changes nothing. The object is returned
// first because the list is where its reference is read from.
void PooledObjectList::RemoveAt(int32_t i)
{
    // An index of -1 (an object not in the list) is the list's own error.
    if (i < 0 || i >= m_hItems->get_Count())
        rt::RaiseNamed("System", "ArgumentOutOfRangeException", "index");
    PrefabPool::ReturnInstance(m_hItems->get_Item(i), -1);
    m_hItems->RemoveAt(i);
}

// The result of ReturnInstance is ignored: an object that is no longer tracked is simply dropped
// from the list.
void PooledObjectList::Clear()
{
    for (int32_t i = 0; i < m_hItems->get_Count(); ++i)
        PrefabPool::ReturnInstance(m_hItems->get_Item(i), -1);
    m_hItems->Clear();
}
}  // namespace Game

// Each entry pairs a name with a member pointer, so renaming or adding a field means changing both
// here.
void Game::PoolSnapshot::rt_Describe(rt::ClassBuilder<PoolSnapshot>& b)
{
    b.Field("m_hAnimator", &PoolSnapshot::m_hAnimator)
        .Field("m_hRenderers", &PoolSnapshot::m_hRenderers)
        .Field("m_hRendererEnabled", &PoolSnapshot::m_hRendererEnabled)
        .Field("m_hChildren", &PoolSnapshot::m_hChildren)
        .Field("m_hChildActive", &PoolSnapshot::m_hChildActive)
        .Field("m_hEffects", &PoolSnapshot::m_hEffects)
        .Field("m_iMode", &PoolSnapshot::m_iMode);
}

void Game::PoolRegistry::rt_Describe(rt::ClassBuilder<PoolRegistry>& b)
{
    b.StaticField("s_hPools", &PoolRegistry::s_hPools)
        .StaticField("s_hIndexByName", &PoolRegistry::s_hIndexByName)
        .StaticField("s_hIndexByInstance", &PoolRegistry::s_hIndexByInstance)
        .StaticField("s_hFreeNodes", &PoolRegistry::s_hFreeNodes)
        .StaticField("s_hUsedNodes", &PoolRegistry::s_hUsedNodes);
}

void Game::PrefabPool::rt_Describe(rt::ClassBuilder<PrefabPool>& b)
{
    b.Field("m_hHolder", &PrefabPool::m_hHolder)
        .Field("m_hTemplate", &PrefabPool::m_hTemplate)
        .Field("m_hName", &PrefabPool::m_hName)
        .Field("m_hPrefabName", &PrefabPool::m_hPrefabName)
        .Field("m_hFree", &PrefabPool::m_hFree)
        .Field("m_bLevelScoped", &PrefabPool::m_bLevelScoped)
        .Field("m_iTotal", &PrefabPool::m_iTotal)
        .Field("m_vPrefabScale", &PrefabPool::m_vPrefabScale)
        .Field("m_vPrefabPosition", &PrefabPool::m_vPrefabPosition)
        .Field("m_qPrefabRotation", &PrefabPool::m_qPrefabRotation)
        .Field("m_hLayerStates", &PrefabPool::m_hLayerStates)
        .Field("m_iMode", &PrefabPool::m_iMode)
        .Field("m_hSnapshots", &PrefabPool::m_hSnapshots)
        .StaticField("s_hInactiveRoot", &PrefabPool::s_hInactiveRoot)
        .StaticField("s_hActiveRoot", &PrefabPool::s_hActiveRoot)
        .StaticField("s_hTemplateRoot", &PrefabPool::s_hTemplateRoot);
}

// Empty because the node lists live in PoolRegistry, which describes them itself.
void Game::NodePool::rt_Describe(rt::ClassBuilder<NodePool>&) {}

void Game::PooledObjectList::rt_Describe(rt::ClassBuilder<PooledObjectList>& b)
{
    b.Field("m_hItems", &PooledObjectList::m_hItems);
}

// One registration for each class with an rt_Describe above. They stand outside the namespace,
// hence the qualified names.
ZERUZ_REGISTER(Game::PoolSnapshot)
ZERUZ_REGISTER(Game::PoolRegistry)
ZERUZ_REGISTER(Game::PrefabPool)
ZERUZ_REGISTER(Game::NodePool)
ZERUZ_REGISTER(Game::PooledObjectList)
