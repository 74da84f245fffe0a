// The managed contact records of the physics messages: ContactPoint (a value
// type) and Collision, built from the engine's collision record for each
// receiver of "OnCollisionEnter", "OnCollisionStay" and "OnCollisionExit".
#pragma once
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

#define ZERUZ_PHYSICS_MODULE "ZeruzEngine.PhysicsModule.dll"

namespace ZeruzEngine
{
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
    float m_Separation;
    ZERUZ_STRUCT(ContactPoint, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "ContactPoint", false)
    {
        b.Field("m_Point", &ContactPoint::m_Point)
            .Field("m_Normal", &ContactPoint::m_Normal)
            .Field("m_ThisColliderInstanceID", &ContactPoint::m_ThisColliderInstanceID)
            .Field("m_OtherColliderInstanceID", &ContactPoint::m_OtherColliderInstanceID)
            .Field("m_Separation", &ContactPoint::m_Separation);
    }
};

struct Collision : System::Object
{
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    rt::Ref<Component> m_Rigidbody;
    rt::Ref<Component> m_Collider;
    int32_t m_ContactCount;
    rt::Ref<rt::Array<ContactPoint>> m_ReusedContacts;
    rt::Ref<rt::Array<ContactPoint>> m_LegacyContacts;
    ZERUZ_CLASS(Collision, System::Object, ZERUZ_PHYSICS_MODULE, "ZeruzEngine", "Collision")
    {
        b.Field("m_Impulse", &Collision::m_Impulse)
            .Field("m_RelativeVelocity", &Collision::m_RelativeVelocity)
            .Field("m_Rigidbody", &Collision::m_Rigidbody)
            .Field("m_Collider", &Collision::m_Collider)
            .Field("m_ContactCount", &Collision::m_ContactCount)
            .Field("m_ReusedContacts", &Collision::m_ReusedContacts)
            .Field("m_LegacyContacts", &Collision::m_LegacyContacts);
    }
};
}  // namespace ZeruzEngine

// The managed Collision of an engine collision record (the converter of the
// collision messages' argument); with reuse on, one object and one contact
// array serve every message.
ScriptingObjectPtr CreateCollisionObject(void* collisionRecord);
// Frees the kept objects (before the scripting domain unloads).
void ReleaseCollisionObjects();
// Installs CreateCollisionObject as the collision messages' converter.
void InstallCollisionMessageConverter();
