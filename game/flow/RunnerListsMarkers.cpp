// The marker attachers: every marker component of a kind under two roots
// gets copies of the kind's prefab, each with a trigger box child (kind B
// sizes the boxes by its prefab's marker), and the copies lose the
// prefab's own marker so they are never taken for markers.
#include <initializer_list>
#include <string>
#include <type_traits>

#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/probes/TriggerZone.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Destroy leaves the component in place until the end of the frame, while DestroyImmediate takes
// it off before returning, so with deferred set the component can still be found for the rest of
// that frame.
void Remove(Z::Object* component, bool deferred)
{
    // Callers pass GetComponent results straight in, so a component that isn't there is simply
    // skipped.
    if (component == nullptr)
        return;
    if (deferred)
        Z::Object::Destroy(component);
    else
        Z::Object::DestroyImmediate(component);
}

// What differs between the kinds besides the marker type. The three attachers at the end of the
// file each build one in place.
struct MarkerKind
{
    // Written to the name slot while that slot is still null.
    const char* defaultName;
    // Points at the kind's static slot, not at a string, so a name already stored there takes
    // precedence over the default.
    Ref<System::String>* name;
    // Copies made for each marker, not in total: three markers of a kind with 2 get six.
    int32_t copies;
    // Kind C drops the marker's own preview mesh.
    bool dropsPreview;
};

// The marker list is complete before the first copy is made, so the markers that copies bring
// along never enter the loop. Null means no marker or no prefab; otherwise the set holds one
// record per list entry. Entries aren't checked for duplicates, so roots that overlap give the
// shared markers two records.
template<class Marker>
Ref<MarkerSet> AttachMarkers(const MarkerKind& kind, Z::GameObject* root1, Z::GameObject* root2, bool deferred)
{
    Ref<List<Ref<Marker>>> markers = rt::New<List<Ref<Marker>>>();
    // Either root may be null, and the true argument takes in markers on inactive objects as well.
    for (Z::GameObject* root : {root1, root2})
        if (root != nullptr)
            if (Ref<rt::Array<Ref<Marker>>> found = root->GetComponentsInChildren<Marker>(true); found != nullptr)
                for (int32_t i = 0; i < found->get_Length(); ++i)
                    markers->Add((*found)[i]);
    // Leaves before the name slot is filled or a prefab is loaded, so a level without this kind
    // logs no error.
    if (markers->get_Count() == 0)
        return nullptr;
    Ref<MarkerSet> set = rt::New<MarkerSet>();
    set->m_hMarkers = rt::New<List<Ref<MarkerAttachment>>>();
    if (*kind.name == nullptr)
        *kind.name = rt::NewString(kind.defaultName);
    const std::string path = std::string(RunnerLists::kMarkerPrefix) + rt::ToUtf8(kind.name->Get());
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(rt::NewString(path.c_str()));
    if (prefab == nullptr)
    {
        // Nothing to copy: the markers stay bare rather than half built.
        Z::Debug::LogError(rt::NewString(("Marker prefab \"" + path + "\" is missing").c_str()));
        return nullptr;
    }
    Z::Vector3 childScale(1.0f, 1.0f, 1.0f);
    // The branch must be decided at compile time: for the other marker types it is discarded, so
    // they need no m_fSize.
    if constexpr (std::is_same_v<Marker, TriggerMarkerB>)
    {
        Ref<Marker> own = prefab->GetComponent<Marker>();
        const float s = own != nullptr ? own->m_fSize : 1.0f;
        // A size of 3 gives a box 3 wide, 3 high and 0.1 deep; a prefab without a marker counts as
        // size 1.
        childScale = Z::Vector3(s, s, 0.1f);
    }
    for (int32_t m = 0; m < markers->get_Count(); ++m)
    {
        Ref<Z::GameObject> marker = markers->get_Item(m)->get_gameObject();
        Ref<MarkerAttachment> record = rt::New<MarkerAttachment>();
        record->m_hMarker = marker;
        record->m_hInstances = rt::New<List<Ref<Z::GameObject>>>();
        record->m_hTriggers = rt::New<List<Ref<Z::GameObject>>>();
        for (int32_t c = 0; c < kind.copies; ++c)
        {
            Ref<Z::GameObject> instance = rt::Cast<Z::GameObject>(Z::Object::Instantiate(prefab.Get()));
            Ref<Z::GameObject> child = rt::New<Z::GameObject>(rt::NewString(RunnerLists::kMarkerTriggerName));
            Ref<Z::Transform> t = child->get_transform();
            // The trigger hangs from the copy, not the marker, so it follows the copy's pose and
            // scale. The lines below then centre it there.
            t->SetParent(instance->get_transform(), false);
            t->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
            t->set_localRotation(Z::Quaternion::get_identity());
            t->set_localScale(childScale);
            child->AddComponent<Z::BoxCollider>();
            child->AddComponent<TriggerZone>();
            // The copy sits at the marker with the prefab's own local pose.
            instance->get_transform()->SetParent(marker->get_transform(), false);
            // Looks at the copy's root object, where kind B's size was also read from the prefab.
            Remove(instance->GetComponent<Marker>().Get(), deferred);
            // Both lists grow together, so the trigger at an index belongs to the instance at the
            // same index.
            record->m_hInstances->Add(instance);
            record->m_hTriggers->Add(child);
        }
        // These components come off the marker object itself; the copies keep their meshes.
        if (kind.dropsPreview)
        {
            Remove(marker->GetComponent<Z::MeshRenderer>().Get(), deferred);
            Remove(marker->GetComponent<Z::MeshFilter>().Get(), deferred);
        }
        set->m_hMarkers->Add(record);
    }
    return set;
}
}  // namespace

Ref<MarkerSet> LevelRunner::AttachMarkersA(Ref<Z::GameObject> root1, Ref<Z::GameObject> root2, bool destroyDeferred)
{
    // The values follow MarkerKind's field order: default name, name slot, copies per marker,
    // preview dropped.
    return AttachMarkers<TriggerMarkerA>({"bumper", &s_hMarkerPrefabA, 2, false}, root1.Get(), root2.Get(), destroyDeferred);
}

Ref<MarkerSet> LevelRunner::AttachMarkersB(Ref<Z::GameObject> root1, Ref<Z::GameObject> root2, bool destroyDeferred)
{
    return AttachMarkers<TriggerMarkerB>({"ring", &s_hMarkerPrefabB, 2, false}, root1.Get(), root2.Get(), destroyDeferred);
}

Ref<MarkerSet> LevelRunner::AttachMarkersC(Ref<Z::GameObject> root1, Ref<Z::GameObject> root2, bool destroyDeferred)
{
    return AttachMarkers<TriggerMarkerC>({"flag", &s_hMarkerPrefabC, 1, true}, root1.Get(), root2.Get(), destroyDeferred);
}
}  // namespace Game

void Game::MarkerAttachment::rt_Describe(rt::ClassBuilder<MarkerAttachment>& b)
{
    b.Field("m_hMarker", &MarkerAttachment::m_hMarker)
        .Field("m_hInstances", &MarkerAttachment::m_hInstances)
        .Field("m_hTriggers", &MarkerAttachment::m_hTriggers);
}

void Game::MarkerSet::rt_Describe(rt::ClassBuilder<MarkerSet>& b)
{
    b.Field("m_hMarkers", &MarkerSet::m_hMarkers);
}

ZERUZ_REGISTER(Game::TriggerMarkerA)
ZERUZ_REGISTER(Game::TriggerMarkerB)
ZERUZ_REGISTER(Game::TriggerMarkerC)
ZERUZ_REGISTER(Game::MarkerAttachment)
ZERUZ_REGISTER(Game::MarkerSet)
