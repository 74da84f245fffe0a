/*
 * Turns a pointer position into a ray and reports what it hits in the 3D or 2D physics scene.
 * Raycasters join a shared registry when enabled and leave it when disabled. For a cast,
 * ComputeRay picks camera, display and length, CastIntoHits runs a query from PhysicsQueryCache,
 * and the hits are appended to the caller's list. The cache finds the physics functions by name at
 * run time, so an unbound query yields no hits instead of an error. Registry and cache are created
 * on first use.
 */
#include "ui/EventSystem/Raycasters.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace ZeruzUI
{
// --- raycaster base and registry -----------------------------------------------

IndexedUniqueList<Ref<RaycasterBase>>* RaycasterRegistry::Raycasters()
{
    // The static reference owns the list; callers get a bare pointer. Creating it on the first
    // call avoids allocating a managed object during static initialisation.
    static Ref<IndexedUniqueList<Ref<RaycasterBase>>> s_Raycasters;
    if (s_Raycasters.Get() == nullptr)
        s_Raycasters = rt::New<IndexedUniqueList<Ref<RaycasterBase>>>();
    return s_Raycasters.Get();
}

// Membership follows the enabled state, so a derived raycaster that overrides OnEnable or
// OnDisable must call the base version too.
void RaycasterBase::OnEnable() { RaycasterRegistry::AddRaycaster(this); }

void RaycasterBase::OnDisable() { RaycasterRegistry::RemoveRaycaster(this); }

Ref<System::String> RaycasterBase::ToString()
{
    Ref<GameObject> go = get_gameObject();
    // May be null, which the text below allows for. On a physics raycaster this call can also look
    // up and store the camera.
    Ref<Camera> camera = get_eventCamera();
    std::string s = "object: " + ObjectName(go) + "\n";
    s += "eventCamera: " + (camera.IsNull() ? std::string("Null") : rt::ToUtf8(camera->get_name().Get())) + "\n";
    s += "sortOrderPriority: " + std::to_string(get_sortOrderPriority()) + "\n";
    s += "renderOrderPriority: " + std::to_string(get_renderOrderPriority());
    return rt::NewString(s.c_str());
}

// --- query cache ------------------------------------------------------------------

namespace
{
// Counts cache constructions, not casts: with get_Shared alone it reaches 1 and stays there.
int32_t g_Lookups = 0;

// Searches the images in order and returns the first match, or null when no loaded image has the
// class.
rt::RuntimeClass* FindClass(const char* ns, const char* name)
{
    for (int32_t i = 0; i < RuntimeGetImageCount(); ++i)
        if (rt::RuntimeClass* k = RuntimeClassFromName(RuntimeGetImage(i), ns, name))
            return k;
    return nullptr;
}

// The function pointer serves type deduction only and is never called, which is why Bind can pass
// null. References are stripped from the parameter types, but const is left.
template<class R, class... A>
std::vector<const rt::RuntimeType*> ParamsOf(R (*)(A...))
{
    return {rt::TypeOf<std::remove_reference_t<A>>()...};
}

// A public static function of the class with this name and exactly these
// parameter types, as a function object of that type; null when absent.
template<class Fn>
Fn Bind(rt::RuntimeClass* klass, const char* name)
{
    if (klass == nullptr)
        return nullptr;
    const std::vector<const rt::RuntimeType*> wanted = ParamsOf(static_cast<Fn>(nullptr));
    void* iter = nullptr;
    while (rt::RuntimeMethod* m = RuntimeClassGetMethods(klass, &iter))
    {
        // Raycast and its relatives have overloads, so a name match is not enough. The equal count
        // checked here also keeps the index into m->params within bounds below.
        if (m->name != name || !(m->flags & rt::kMethodStatic) || m->native == nullptr || m->params.size() != wanted.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < wanted.size() && same; ++i)
            same = RuntimeTypeEqual(m->params[i], wanted[i]);
        // Only parameters are compared. The return type in Fn must be right by itself, since the
        // cast would not notice a difference.
        if (same)
            return reinterpret_cast<Fn>(const_cast<void*>(m->native));
    }
    return nullptr;
}
}  // namespace

void PhysicsQueryCache::Ctor()
{
    ++g_Lookups;
    rt::RuntimeClass* physics3D = FindClass("ZeruzEngine", "Physics");
    rt::RuntimeClass* physics2D = FindClass("ZeruzEngine", "Physics2D");
    m_SingleRaycast3D = Bind<SingleRaycast3DFn>(physics3D, "Raycast");
    m_SegmentCast2D = Bind<SegmentCast2DFn>(physics2D, "Raycast");
    m_RaycastAll3D = Bind<RaycastAll3DFn>(physics3D, "RaycastAll");
    m_RayIntersectAll2D = Bind<RayIntersectAll2DFn>(physics2D, "GetRayIntersectionAll");
    m_RayIntersectIntoBuffer2D = Bind<RayIntersectIntoBuffer2DFn>(physics2D, "GetRayIntersectionNonAlloc");
    m_RaycastIntoBuffer3D = Bind<RaycastIntoBuffer3DFn>(physics3D, "RaycastNonAlloc");
}

// Lookup happens once. A function that was not found at that moment stays null in the shared
// cache, as nothing retries it.
Ref<PhysicsQueryCache> PhysicsQueryCache::get_Shared()
{
    static Ref<PhysicsQueryCache> s_Shared;
    if (s_Shared.Get() == nullptr)
        s_Shared = rt::New<PhysicsQueryCache>();
    return s_Shared;
}

int32_t PhysicsQueryCache::LookupCount() { return g_Lookups; }

// --- physics raycasters ------------------------------------------------------------

Ref<Camera> PhysicsRaycaster::get_eventCamera()
{
    if (m_EventCamera.IsNull())
        m_EventCamera = GetComponent<Camera>();
    // The fallback to the main camera is not stored, so a later change of main camera is followed,
    // and a Camera component added later is still found.
    return !m_EventCamera.IsNull() ? m_EventCamera : Camera::get_main();
}

int32_t PhysicsRaycaster::get_depth()
{
    Ref<Camera> camera = get_eventCamera();
    // The cast drops the fraction: depths 1.2 and 1.9 both give 1. Without a camera the result is
    // 16777215.
    return !camera.IsNull() ? static_cast<int32_t>(camera->get_depth()) : 0xFFFFFF;
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    Ref<Camera> camera = get_eventCamera();
    // A layer must be in both masks: culling mask 0111 and event mask 0101 leave 0101, so objects
    // the camera does not draw are not hit.
    return !camera.IsNull() ? (camera->get_cullingMask() & m_EventMask) : kNoEventMask;
}

// On false, ray and distance are left unwritten, but displayIndex may already have changed;
// callers must not use the outputs then.
bool PhysicsRaycaster::ComputeRay(PointerEventInfo* eventInfo, Ray* ray, int32_t* displayIndex, float* distance)
{
    Ref<Camera> camera = get_eventCamera();
    if (camera.IsNull())
        return false;
    const Vector3 pointer(eventInfo->position.x, eventInfo->position.y, 0.0f);
    const Vector3 p = ZeruzEngine::Display::RelativeMouseAt(pointer);
    Vector3 cast = pointer;
    *displayIndex = 0;
    // A zero vector means no display-relative position, so the event's own position and display 0
    // are kept. Otherwise z carries the display index, and a camera that targets another display
    // gets no ray.
    if (p.x != 0.0f || p.y != 0.0f || p.z != 0.0f)
    {
        *displayIndex = static_cast<int32_t>(p.z);
        if (*displayIndex != camera->get_targetDisplay())
            return false;
        cast = p;
    }
    if (!camera->get_pixelRect().Contains(cast))
        return false;
    *ray = camera->ScreenPointToRay(cast);
    // Clip planes 0.3 and 1000 with dz = -0.5 give 999.7 / -0.5, and fabs makes it 1999.4. A dz
    // near 0 would make the division blow up, so the length becomes infinite.
    const float dz = ray->get_direction().z;
    *distance = ZeruzEngine::Mathf::Approximately(0.0f, dz)
                    ? std::numeric_limits<float>::infinity()
                    : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);
    return true;
}

int32_t PhysicsRaycaster::CompareHitDistance(const RaycastHit& a, const RaycastHit& b)
{
    return a.get_distance() < b.get_distance() ? -1 : (b.get_distance() < a.get_distance() ? 1 : 0);
}

namespace
{
// In place and allocation-free; hit counts under a pointer are small.
template<class Hit, class Compare>
void SortHits(Hit* hits, int32_t count, Compare compare)
{
    // Insertion sort: 5, 2, 3 becomes 2, 5, 3 and then 2, 3, 5. Equal distances keep their order,
    // because only a negative comparison moves an element.
    for (int32_t i = 1; i < count; ++i)
    {
        Hit v = hits[i];
        int32_t j = i - 1;
        while (j >= 0 && compare(v, hits[j]) < 0)
        {
            hits[j + 1] = hits[j];
            --j;
        }
        hits[j + 1] = v;
    }
}

// The hits of one cast: through the cache's all-hits query, or into the
// raycaster's own buffer, made again when its size changed.  -1 when the
// query the size asks for is not bound.  The all-hits answer takes the
// buffer's place, so no buffer of the limit's size is left to reuse.
template<class Hit, class AllFn, class BufferFn>
int32_t CastIntoHits(AllFn all, BufferFn intoBuffer, Ref<rt::Array<Hit>>& hits, int32_t maxHits, int32_t& lastMaxHits, const Ray& ray,
                     float distance, int32_t mask)
{
    if (maxHits == 0)
    {
        if (all == nullptr)
            return -1;
        hits = all(ray, distance, mask);
        // Forces a new buffer when a limit returns. With limits 8, 0, 8 a remembered 8 would let
        // the last query write into an array of whatever length the all-hits call returned.
        lastMaxHits = 0;
        return hits.Get() != nullptr ? hits->get_Length() : 0;
    }
    if (intoBuffer == nullptr)
        return -1;
    if (lastMaxHits != maxHits)
    {
        hits = rt::NewArray<Hit>(maxHits);
        lastMaxHits = maxHits;
    }
    // The count may be below the array length; entries past it can be left from earlier casts, so
    // callers loop to the count.
    return intoBuffer(ray, hits, distance, mask);
}
}  // namespace

void PhysicsRaycaster::Raycast(Ref<PointerEventInfo> eventInfo, Ref<RaycastResultList> results)
{
    Ray ray;
    int32_t displayIndex = 0;
    float distance = 0.0f;
    if (!ComputeRay(eventInfo.Get(), &ray, &displayIndex, &distance))
        return;
    Ref<PhysicsQueryCache> cache = PhysicsQueryCache::get_Shared();
    const int32_t count = CastIntoHits(cache->m_RaycastAll3D, cache->m_RaycastIntoBuffer3D, m_Hits, m_MaxRayIntersections,
                                       m_LastMaxRayIntersections, ray, distance, get_finalEventMask());
    if (count < 0)
        return;
    // With no hits m_Hits may be null, so it must not be touched before the count is known to be
    // positive.
    if (count > 1)
        SortHits(m_Hits->data(), count, &PhysicsRaycaster::CompareHitDistance);
    for (int32_t i = 0; i < count; ++i)
    {
        const RaycastHit& hit = m_Hits->data()[i];
        Ref<ZeruzEngine::Collider> collider = hit.get_collider();
        RaycastResult r{};
        r.m_GameObject = collider.IsNull() ? nullptr : collider->get_gameObject();
        r.module = this;
        r.distance = hit.get_distance();
        // Position in the shared list, not in this cast: if four results are already there, the
        // first hit gets 4.
        r.index = static_cast<float>(results->get_Count());
        r.worldPosition = hit.get_point();
        r.worldNormal = hit.get_normal();
        r.screenPosition = eventInfo->position;
        r.displayIndex = displayIndex;
        results->Add(r);
    }
}

void Physics2DRaycaster::Raycast(Ref<PointerEventInfo> eventInfo, Ref<RaycastResultList> results)
{
    Ray ray;
    int32_t displayIndex = 0;
    float distance = 0.0f;
    if (!ComputeRay(eventInfo.Get(), &ray, &displayIndex, &distance))
        return;
    Ref<PhysicsQueryCache> cache = PhysicsQueryCache::get_Shared();
    const int32_t count = CastIntoHits(cache->m_RayIntersectAll2D, cache->m_RayIntersectIntoBuffer2D, m_Hits2D, m_MaxRayIntersections,
                                       m_LastMaxRayIntersections, ray, distance, get_finalEventMask());
    if (count < 0)
        return;
    // Not tested for null, since ComputeRay returns true only when there is a camera.
    Ref<Camera> camera = get_eventCamera();
    for (int32_t i = 0; i < count; ++i)
    {
        const RaycastHit2D& hit = m_Hits2D->data()[i];
        Ref<ZeruzEngine::Collider2D> collider = hit.get_collider();
        Ref<GameObject> go = collider.IsNull() ? nullptr : collider->get_gameObject();
        Ref<ZeruzEngine::Renderer> renderer = go.IsNull() ? nullptr : go->GetComponent<ZeruzEngine::Renderer>();
        RaycastResult r{};
        r.m_GameObject = go;
        r.module = this;
        const Vector3 point(hit.m_Point.x, hit.m_Point.y, 0.0f);
        // Measured from the camera to the hit point at z = 0: a camera at (0, 0, -10) and a hit at
        // (3, 4) give about 11.18. Unlike the 3D version, hits keep the order of the query.
        r.distance = Vector3::Distance(camera->get_transform()->get_position(), point);
        r.index = static_cast<float>(results->get_Count());
        // Hits without a renderer fall back to layer 0 and order 0, so they still enter the list
        // with defined sorting values.
        r.sortingLayer = renderer.IsNull() ? 0 : renderer->get_sortingLayerID();
        r.sortingOrder = renderer.IsNull() ? 0 : renderer->get_sortingOrder();
        r.worldPosition = point;
        r.worldNormal = Vector3(hit.m_Normal.x, hit.m_Normal.y, 0.0f);
        r.screenPosition = eventInfo->position;
        r.displayIndex = displayIndex;
        results->Add(r);
    }
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::RaycasterBase)
ZERUZ_REGISTER(ZeruzUI::PhysicsQueryCache)
ZERUZ_REGISTER(ZeruzUI::PhysicsRaycaster)
ZERUZ_REGISTER(ZeruzUI::Physics2DRaycaster)
