// Raycasters: components that answer which objects of their kind lie under
// a pointer.  The base registers itself while enabled; the physics
// raycasters reach the physics queries only through the query cache, so a
// build without a physics module finds nothing.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "ui/Core/Collections.h"
#include "ui/EventSystem/EventRecords.h"
#include "ui/EventSystem/UIComponentBase.h"

namespace ZeruzUI
{
using ZeruzEngine::Camera;
using ZeruzEngine::Ray;
using ZeruzEngine::RaycastHit;
using ZeruzEngine::RaycastHit2D;

typedef System::Collections::Generic::List<RaycastResult> RaycastResultList;

// A concrete raycaster has to supply Raycast and get_eventCamera; the rest has defaults. The
// enabling and disabling messages arrive through the virtuals that UIComponentBase registers, so
// they are not registered again here.
struct RaycasterBase : UIComponentBase
{
    // Hits go back through results, since nothing is returned. The list is shared by reference, so
    // an override that emptied it would drop entries put there earlier.
    virtual void Raycast(Ref<PointerEventInfo> eventInfo, Ref<RaycastResultList> results) = 0;
    virtual Ref<Camera> get_eventCamera() = 0;
    [[deprecated("Please use sortOrderPriority and renderOrderPriority")]]
    virtual int32_t get_priority() { return 0; }
    // INT32_MIN is the smallest int32_t, so a raycaster that overrides neither order can tie with
    // another but not rank above it.
    virtual int32_t get_sortOrderPriority() { return INT32_MIN; }
    virtual int32_t get_renderOrderPriority() { return INT32_MIN; }
    // A subclass that overrides OnEnable or OnDisable must call the base version too, or it would
    // not enter or leave the registry.
    void OnEnable() override;
    void OnDisable() override;
    Ref<System::String> ToString();
    ZERUZ_CLASS(RaycasterBase, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "RaycasterBase")
    {
        b.Method<&RaycasterBase::get_sortOrderPriority>("get_sortOrderPriority")
            .Method<&RaycasterBase::get_renderOrderPriority>("get_renderOrderPriority")
            .Method<&RaycasterBase::ToString>("ToString");
    }
};

// Adding, removing and reading all go through Raycasters(). GetRaycasters hands out that list
// itself, not a copy, so a caller walking it sees raycasters that come or go meanwhile.
struct RaycasterRegistry
{
    static IndexedUniqueList<Ref<RaycasterBase>>* Raycasters();
    static void AddRaycaster(RaycasterBase* raycaster) { Raycasters()->AddUnique(raycaster); }
    static void RemoveRaycaster(RaycasterBase* raycaster) { Raycasters()->Remove(raycaster); }
    static IndexedUniqueList<Ref<RaycasterBase>>* GetRaycasters() { return Raycasters(); }
};

// The six physics queries, bound once by name and argument types; an entry
// whose query is absent stays null.
struct PhysicsQueryCache : System::Object
{
    // Each pointer type has to match its query's signature exactly, because a call through a
    // mismatched function pointer is undefined behaviour.
    typedef bool (*SingleRaycast3DFn)(Ray ray, RaycastHit* hit, float maxDistance, int32_t layerMask);
    typedef Ref<rt::Array<RaycastHit>> (*RaycastAll3DFn)(Ray ray, float maxDistance, int32_t layerMask);
    typedef RaycastHit2D (*SegmentCast2DFn)(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    typedef Ref<rt::Array<RaycastHit2D>> (*RayIntersectAll2DFn)(Ray ray, float distance, int32_t layerMask);
    typedef int32_t (*RayIntersectIntoBuffer2DFn)(Ray ray, Ref<rt::Array<RaycastHit2D>> hits, float distance, int32_t layerMask);
    typedef int32_t (*RaycastIntoBuffer3DFn)(Ray ray, Ref<rt::Array<RaycastHit>> hits, float maxDistance, int32_t layerMask);

    // Test an entry for null before calling through it; null is its normal state when the query
    // was not found.
    SingleRaycast3DFn m_SingleRaycast3D;
    RaycastAll3DFn m_RaycastAll3D;
    SegmentCast2DFn m_SegmentCast2D;
    RayIntersectAll2DFn m_RayIntersectAll2D;
    RayIntersectIntoBuffer2DFn m_RayIntersectIntoBuffer2D;
    RaycastIntoBuffer3DFn m_RaycastIntoBuffer3D;

    void Ctor();
    static Ref<PhysicsQueryCache> get_Shared();
    // How many times the lookups ran (once per process).
    static int32_t LookupCount();

    ZERUZ_CLASS(PhysicsQueryCache, System::Object, ZERUZ_UI_ASSEMBLY, "ZeruzEngine.UI", "PhysicsQueryCache") {}
};

struct PhysicsRaycaster : RaycasterBase
{
    // -1 has all 32 bits set, so combining it with a layer mask by AND changes nothing: -1 & 0x20
    // is still 0x20.
    static constexpr int32_t kNoEventMask = -1;

    Ref<Camera> m_EventCamera;
    int32_t m_EventMask;
    // The limit is serialized, while m_LastMaxRayIntersections and m_Hits are working state and
    // are not.
    int32_t m_MaxRayIntersections;
    int32_t m_LastMaxRayIntersections;
    Ref<rt::Array<RaycastHit>> m_Hits;

    void Ctor() { m_EventMask = kNoEventMask; }
    Ref<Camera> get_eventCamera() override;
    virtual int32_t get_depth();
    virtual int32_t get_finalEventMask();
    virtual int32_t get_eventMask() { return m_EventMask; }
    virtual void set_eventMask(int32_t value) { m_EventMask = value; }
    virtual int32_t get_maxRayIntersections() { return m_MaxRayIntersections; }
    virtual void set_maxRayIntersections(int32_t value) { m_MaxRayIntersections = value; }
    // (ok, ray, display index, distance)
    bool ComputeRay(PointerEventInfo* eventInfo, Ray* ray, int32_t* displayIndex, float* distance);
    void Raycast(Ref<PointerEventInfo> eventInfo, Ref<RaycastResultList> results) override;
    static int32_t CompareHitDistance(const RaycastHit& a, const RaycastHit& b);

    ZERUZ_CLASS(PhysicsRaycaster, RaycasterBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "PhysicsRaycaster")
    {
        b.Field("m_EventCamera", &PhysicsRaycaster::m_EventCamera, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_EventMask", &PhysicsRaycaster::m_EventMask, rt::kFieldFamily).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_MaxRayIntersections", &PhysicsRaycaster::m_MaxRayIntersections, rt::kFieldFamily).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_LastMaxRayIntersections", &PhysicsRaycaster::m_LastMaxRayIntersections, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_Hits", &PhysicsRaycaster::m_Hits, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Ctor<&PhysicsRaycaster::Ctor>();
    }
};

// Replaces just the cast itself; the camera, event mask, intersection limit and ComputeRay come
// from PhysicsRaycaster.
struct Physics2DRaycaster : PhysicsRaycaster
{
    // RaycastHit2D is a different element type from RaycastHit, so the inherited m_Hits cannot
    // hold these results and each object carries both arrays.
    Ref<rt::Array<RaycastHit2D>> m_Hits2D;

    void Raycast(Ref<PointerEventInfo> eventInfo, Ref<RaycastResultList> results) override;
    ZERUZ_CLASS(Physics2DRaycaster, PhysicsRaycaster, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_EVENTS_NS, "Physics2DRaycaster")
    {
        // Registered as "m_Hits" although the C++ member is m_Hits2D. The base class registers a
        // private field of the same name, but each belongs to its own class; in C++ a second
        // m_Hits would hide the inherited one.
        b.Field("m_Hits", &Physics2DRaycaster::m_Hits2D, rt::kFieldPrivate | rt::kFieldNotSerialized);
    }
};
}  // namespace ZeruzUI
