// The Physics module's table of the managed classes and methods it reaches by
// name in "ZeruzEngine.PhysicsModule.dll": X(slot, is method, lookup, namespace, class, method).
#pragma once
#include <type_traits>

#include "Runtime/Scripting/ScriptingClassTable.h"

// The single source for both the struct's members and the rows of kSlots. Adding or removing a row
// also means changing the count in the static_assert below.
#define ZERUZ_PHYSICS_SCRIPTING_CLASSES(X) \
    X(BoxCollider, false, kRequired, "ZeruzEngine", "BoxCollider", nullptr) \
    X(CapsuleCollider, false, kRequired, "ZeruzEngine", "CapsuleCollider", nullptr) \
    X(Collider, false, kRequired, "ZeruzEngine", "Collider", nullptr) \
    X(Collision, false, kRequired, "ZeruzEngine", "Collision", nullptr) \
    X(ContactPoint, false, kOptional, "ZeruzEngine", "ContactPoint", nullptr) \
    X(ControllerColliderHit, false, kRequired, "ZeruzEngine", "ControllerColliderHit", nullptr) \
    X(MeshCollider, false, kRequired, "ZeruzEngine", "MeshCollider", nullptr) \
    X(RaycastHit, false, kOptional, "ZeruzEngine", "RaycastHit", nullptr) \
    X(SphereCollider, false, kRequired, "ZeruzEngine", "SphereCollider", nullptr)

// One pointer per row, in list order; the static members add nothing to its size.
struct PhysicsScriptingClasses
{
// The second column picks the member's type: false, as in the rows above, gives a
// ScriptingClassPtr, true a ScriptingMethodPtr.
#define ZERUZ_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    ZERUZ_PHYSICS_SCRIPTING_CLASSES(ZERUZ_TABLE_SLOT)
#undef ZERUZ_TABLE_SLOT

    static const char* const kAssembly;
    static const ScriptingClassSlot kSlots[];
    static const size_t kSlotCount;
};
// Ties the struct to bare pointers without padding: 9 slots take 72 bytes where a pointer has 8.
static_assert(sizeof(PhysicsScriptingClasses) == 9 * sizeof(void*), "9 slots");

PhysicsScriptingClasses& GetPhysicsScriptingClasses();
void BuildPhysicsScriptingClasses();
void ReleasePhysicsScriptingClasses();
bool IsPhysicsScriptingClassesBuilt();
