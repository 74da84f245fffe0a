/*
 * Builds the managed Collision a script receives from the engine's native collision record, told
 * from the receiver's side. Start-up code installs CreateCollisionObject as the message converter
 * and the script object maker, and hooks ReleaseCollisionObjects to the domain unload. With the
 * manager's reuse setting on, conversions share one Collision and one contact array held in file
 * statics, so a script that keeps the object sees the next message overwrite it. With the setting
 * off, each conversion allocates its own pair.
 */
#include "scripting-api/ZeruzEngine.PhysicsModule/Collision.h"

#include <algorithm>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MessageParameters.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

ZERUZ_REGISTER(ZeruzEngine::ContactPoint)
ZERUZ_REGISTER(ZeruzEngine::Collision)

namespace
{
using ZeruzEngine::Collision;
using ZeruzEngine::ContactPoint;

// Strong handles of the reuse path, empty until the first reused message and again after
// ReleaseCollisionObjects.
ScriptingGCHandle s_KeptCollision;
ScriptingGCHandle s_KeptContacts;

ZeruzEngine::Vector3 ManagedVector(const Vector3f& v)
{
    return ZeruzEngine::Vector3(v.x, v.y, v.z);
}

rt::Ref<ZeruzEngine::Component> WrapperOf(Object* object)
{
    // A missing object gives a null reference, so a collider without a body leaves m_Rigidbody
    // null.
    return rt::Ref<ZeruzEngine::Component>(static_cast<ZeruzEngine::Component*>(object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr));
}

void FillContacts(const CollisionMessageRecord& r, rt::Array<ContactPoint>& out)
{
    int32_t i = 0;
    // Stops at the end of the list or of the array, whichever comes first. Slots past the last
    // contact keep what an earlier message left there, so readers must go by m_ContactCount.
    for (const ContactPointRecord* c = r.firstContact; c != nullptr && i < out.get_Length(); c = c->next, ++i)
    {
        ContactPoint& p = out[i];
        p.m_Point = ManagedVector(c->point);
        p.m_Separation = c->separation;
        // When swapped, the receiver is side 1: the colliders trade places and the normal turns
        // round, so (0, 1, 0) becomes (0, -1, 0).
        Collider* self = r.swapped ? c->collider1 : c->collider0;
        Collider* other = r.swapped ? c->collider0 : c->collider1;
        p.m_ThisColliderInstanceID = self != nullptr ? self->GetInstanceID() : 0;
        p.m_OtherColliderInstanceID = other != nullptr ? other->GetInstanceID() : 0;
        p.m_Normal = ManagedVector(r.swapped ? -c->normal : c->normal);
    }
}
}

ScriptingObjectPtr CreateCollisionObject(void* collisionRecord)
{
    if (collisionRecord == nullptr)
        return nullptr;
    const CollisionMessageRecord& r = *static_cast<const CollisionMessageRecord*>(collisionRecord);
    // The receiver sees the other side: its body, its collider.
    Object* body = r.swapped ? static_cast<Object*>(r.rigidbody0) : static_cast<Object*>(r.rigidbody1);
    Object* collider = r.swapped ? static_cast<Object*>(r.collider0) : static_cast<Object*>(r.collider1);
    // The sign rule is opposite to that of the normals: the unswapped side gets the negated
    // velocity.
    const Vector3f velocity = r.swapped ? r.relativeVelocity : -r.relativeVelocity;
    const int64_t count = static_cast<int64_t>(r.contactCount);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    Collision* collision = nullptr;
    if (manager != nullptr && manager->GetReuseCollisionCallbacks())
    {
        rt::Array<ContactPoint>* contacts = reinterpret_cast<rt::Array<ContactPoint>*>(s_KeptContacts.HasTarget() ? s_KeptContacts.target : nullptr);
        // The kept array only grows. A first message with 10 contacts allocates 64 slots, a later
        // one with 70 allocates exactly 70, and one with 5 after that still uses the 70.
        if (contacts == nullptr || contacts->get_Length() < count)
        {
            if (s_KeptContacts.HasTarget())
                ScriptingGCHandleRelease(s_KeptContacts);
            contacts = rt::NewArray<ContactPoint>(contacts == nullptr ? std::max<int64_t>(count, 64) : count);
            ScriptingGCHandleAcquireStrong(s_KeptContacts, reinterpret_cast<ScriptingObjectPtr>(contacts));
        }
        FillContacts(r, *contacts);
        if (!s_KeptCollision.HasTarget())
            ScriptingGCHandleAcquireStrong(s_KeptCollision, rt::New<Collision>());
        collision = static_cast<Collision*>(s_KeptCollision.target);
        // One of the two array fields is set and the other is null, which tells the two modes
        // apart.
        collision->m_ReusedContacts = rt::Ref<rt::Array<ContactPoint>>(contacts);
        collision->m_LegacyContacts = nullptr;
    }
    else
    {
        rt::Array<ContactPoint>* contacts = rt::NewArray<ContactPoint>(count);
        FillContacts(r, *contacts);
        collision = rt::New<Collision>();
        collision->m_ReusedContacts = nullptr;
        collision->m_LegacyContacts = rt::Ref<rt::Array<ContactPoint>>(contacts);
    }
    collision->m_Impulse = ManagedVector(r.impulse);
    collision->m_RelativeVelocity = ManagedVector(velocity);
    collision->m_Rigidbody = WrapperOf(body);
    collision->m_Collider = WrapperOf(collider);
    collision->m_ContactCount = static_cast<int32_t>(count);
    return collision;
}

void ReleaseCollisionObjects()
{
    if (s_KeptCollision.HasTarget())
        ScriptingGCHandleRelease(s_KeptCollision);
    if (s_KeptContacts.HasTarget())
        ScriptingGCHandleRelease(s_KeptContacts);
}

void InstallCollisionMessageConverter()
{
    // Static, because its address is handed over and must outlive this call.
    static const NativeMessageArgumentConverters converters = {&CreateCollisionObject, nullptr};
    SetNativeMessageArgumentConverters(&converters);
}

namespace
{
// A program that carries the managed physics module converts collision
// messages from start-up and lets go of the kept objects before the
// scripting domain goes.
void InstallCollisionObjectsAtStartUp(void*)
{
    InstallCollisionMessageConverter();
    SetCollisionScriptObjectMaker(&CreateCollisionObject);
    CallbackArray& unload = GetEngineCallbackRegistry().beforeDomainUnload;
    // The check keeps a repeated start-up from registering the callback twice.
    if (!unload.IsRegistered(&ReleaseCollisionObjects))
        unload.Register(&ReleaseCollisionObjects);
}

void RemoveCollisionObjectsAtShutdown(void*)
{
    GetEngineCallbackRegistry().beforeDomainUnload.Unregister(&ReleaseCollisionObjects);
    SetCollisionScriptObjectMaker(nullptr);
    SetNativeMessageArgumentConverters(nullptr);
}
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_CollisionMessageConverter, InstallCollisionObjectsAtStartUp, RemoveCollisionObjectsAtShutdown, 0, nullptr);
