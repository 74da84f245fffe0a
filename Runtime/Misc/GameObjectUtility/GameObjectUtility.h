// The rules of adding components to game objects (requirements, conflicts,
// the single Transform) and of destroying objects immediately (the refusals
// that protect callbacks in progress, dependants, and the order in which a
// game object's hierarchy is taken apart into deletion batches).
// Refusals of the add operations come back as text; destroy checks log them.
// Main thread only.
#pragma once
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"

class Transform;

Zeruz::Component* AddComponentByName(GameObject& gameObject, const char* className, std::string* error);
// The component made for the requested type (made after the ones it needs).
Zeruz::Component* AddComponentChecked(GameObject& gameObject, const RuntimeTypeRecord* type, std::string* error);
// One component, with no rule checks but the second Transform.
Zeruz::Component* AddComponentInternal(GameObject& gameObject, const RuntimeTypeRecord* type, std::string* error);
// Produce, append, reset and awake, without any message (game object repair).
Zeruz::Component* AddComponentUnchecked(GameObject& gameObject, const RuntimeTypeRecord* type);
Zeruz::Component* ProduceComponent(const RuntimeTypeRecord* type, std::string* error);

// The refusal for a required type that is abstract: it names every concrete
// type that would answer the requirement.
std::string AbstractRequirementError(const GameObject& gameObject, const RuntimeTypeRecord* required);

bool CanAddComponentOfType(const GameObject& gameObject, const RuntimeTypeRecord* type);
Zeruz::Component* FindConflictingComponent(const GameObject& gameObject, const RuntimeTypeRecord* type);
int CountComponentsDerivedFrom(const GameObject& gameObject, const RuntimeTypeRecord* type);
// Each failure is logged as an error.
void AddComponentsByName(GameObject& gameObject, const std::vector<const char*>& classNames);
GameObject* CreateGameObjectWithComponents(const char* name, const std::vector<const char*>& classNames);
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags, const std::vector<const char*>& classNames);
void ResetObjectAndAwake(Object& object);

bool CanRemoveComponent(Zeruz::Component& component, std::string* error);
bool IsDestroyAllowedNow(Object& object);
bool CheckDestroyImmediate(Object& object, bool skipDependencyCheck);
// Immediate destruction without checks.
void DestroyObject(Object* object);
bool DestroyObjectChecked(Object* object, bool skipDependencyCheck);

// Queries.
Zeruz::Component* QueryComponentInParents(const GameObject& gameObject, const RuntimeTypeRecord* type);
void CollectComponentsInChildren(const GameObject& gameObject, bool includeInactive, const RuntimeTypeRecord* type,
    std::vector<Zeruz::Component*>& out);
Transform* GetTransformOfObject(Object* object);
std::string GetObjectDescription(Object* object);
std::string GetHierarchyPath(Object* object);
std::string GetHierarchyPathForMessage(Object* object);

// Destroys the object through the destroy rules after the delay (seconds);
// the destroy still happens when the delayed calls are cleared first.
void ScheduleDestroy(Object* object, float delay);
// Whether a destruction of the object is queued and has not run yet.
bool IsDestroyScheduled(const Object* object);
