// The engine's native messages.  Each exists once, as a static identifier
// that joins the global message list at start-up.
#pragma once
#include "Runtime/BaseClasses/MessageHandler.h"

// Argument classes of modules that are not part of this build (or not
// written yet) stay unregistered records; the unit that brings the class
// points its messages at its own record instead.
struct UnbuiltMessageParameterTypes
{
    // Table rows hold the addresses of these records, not copies, so the records must stay where
    // they are once the identifiers are built. OnTriggerEnter, OnTriggerExit and OnTriggerStay
    // share collider, OnDidModifyMeshDelete uses mesh and OnDidChangeMotionEvents uses
    // animationClip. The other rows that use this struct, such as those for 2D triggers, tilemaps,
    // composite colliders and the controller hit, point at moduleClass, so comparing parameter
    // type pointers cannot tell the argument classes of those messages apart.
    RuntimeTypeRecord collider, mesh, animationClip, moduleClass;
};
// A function and not a plain global, because the message identifiers are themselves static objects
// whose constructor arguments call it. C++ leaves the order of dynamic initialisation between
// source files unspecified, so a global defined elsewhere might not be constructed yet at that
// point; a static inside the function is built by whichever call comes first. Each call returns
// the same object, so the three rows that use collider get one address. The reference is not
// const, so a caller can also write to the records.
UnbuiltMessageParameterTypes& GetUnbuiltMessageParameterTypes();

// (identifier, name, options, parameter type, script parameter type name)
#define ZERUZ_ENGINE_MESSAGES(X) \
    X(kForceRecreateCollider, "ForceRecreateCollider", 0, nullptr, nullptr) \
    X(kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", 0, &GetMessageParameterTypes().rootMotionDataType, nullptr) \
    X(kOnCompositeColliderAdded, "OnCompositeColliderAdded", 0, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnCompositeColliderRemoved, "OnCompositeColliderRemoved", 0, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnDidAddComponent, "OnDidAddComponent", 0, TypeOf<Zeruz::Component>(), nullptr) \
    X(kOnDidChangeMotionEvents, "OnDidChangeMotionEvents", 0, &GetUnbuiltMessageParameterTypes().animationClip, nullptr) \
    X(kOnDidDeleteMotion, "OnDidDeleteMotion", 0, nullptr, nullptr) \
    X(kOnDidModifyAnimatorController, "OnDidModifyAnimatorController", 0, nullptr, nullptr) \
    X(kOnDidModifyAvatar, "OnDidModifyAvatar", 0, nullptr, nullptr) \
    X(kOnDidModifyMesh, "OnDidModifyMesh", 0, nullptr, nullptr) \
    X(kOnDidModifyMeshBounds, "OnDidModifyMeshBounds", 0, nullptr, nullptr) \
    X(kOnDidModifyMeshDelete, "OnDidModifyMeshDelete", 0, &GetUnbuiltMessageParameterTypes().mesh, nullptr) \
    X(kOnDidModifyMotion, "OnDidModifyMotion", 0, nullptr, nullptr) \
    X(kOnDidModifyOverrideClip, "OnDidModifyOverrideClip", 0, nullptr, nullptr) \
    X(kOnDidRemoveComponent, "OnDidRemoveComponent", 0, TypeOf<Zeruz::Component>(), nullptr) \
    X(kOnGridDimensionsChanged, "OnGridDimensionsChanged", 0, nullptr, nullptr) \
    X(kOnLayersChanged, "OnLayersChanged", 0, nullptr, nullptr) \
    X(kOnMeshFilterChanged, "OnMeshFilterChanged", 0, nullptr, nullptr) \
    X(kOnSetPolygon2D, "OnSetPolygon2D", 0, &GetMessageParameterTypes().polygon2DType, nullptr) \
    X(kOnSpriteTilingPropertyChange, "OnSpriteTilingPropertyChange", 0, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnTilemapChanged, "OnTilemapChanged", 0, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnTilemapTileChanged, "kOnTilemapTileChanged", 0, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnTilemapTilePreChange, "kOnTilemapTilePreChange", 0, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnApplicationFocus, "OnApplicationFocus", 1, &GetMessageParameterTypes().boolType, nullptr) \
    X(kOnApplicationPause, "OnApplicationPause", 1, &GetMessageParameterTypes().boolType, nullptr) \
    X(kOnApplicationQuit, "OnApplicationQuit", 1, nullptr, nullptr) \
    X(kOnBecameInvisible, "OnBecameInvisible", 1, nullptr, nullptr) \
    X(kOnBecameVisible, "OnBecameVisible", 1, nullptr, nullptr) \
    X(kOnBeforeTransformParentChanged, "OnBeforeTransformParentChanged", 1, nullptr, nullptr) \
    X(kOnCanvasGroupChanged, "OnCanvasGroupChanged", 1, nullptr, nullptr) \
    X(kOnCanvasHierarchyChanged, "OnCanvasHierarchyChanged", 1, nullptr, nullptr) \
    X(kOnControllerColliderHit, "OnControllerColliderHit", 1, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnJointBreak, "OnJointBreak", 1, &GetMessageParameterTypes().floatType, nullptr) \
    X(kOnJointBreak2D, "OnJointBreak2D", 1, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnLevelWasLoaded, "OnLevelWasLoaded", 1, &GetMessageParameterTypes().intType, nullptr) \
    X(kOnParticleCollision, "OnParticleCollision", 1, TypeOf<GameObject>(), nullptr) \
    X(kOnParticleSystemStopped, "OnParticleSystemStopped", 1, nullptr, nullptr) \
    X(kOnParticleTrigger, "OnParticleTrigger", 1, nullptr, nullptr) \
    X(kOnRectTransformDimensionsChange, "OnRectTransformDimensionsChange", 1, nullptr, nullptr) \
    X(kOnRectTransformRemoved, "OnRectTransformRemoved", 1, nullptr, nullptr) \
    X(kOnTerrainChanged, "OnTerrainChanged", 1, &GetMessageParameterTypes().intType, "TerrainChangedFlags") \
    X(kOnTransformChildrenChanged, "OnTransformChildrenChanged", 1, nullptr, nullptr) \
    X(kOnTransformParentChanged, "OnTransformParentChanged", 1, nullptr, nullptr) \
    X(kOnTriggerEnter, "OnTriggerEnter", 1, &GetUnbuiltMessageParameterTypes().collider, nullptr) \
    X(kOnTriggerEnter2D, "OnTriggerEnter2D", 1, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnTriggerExit, "OnTriggerExit", 1, &GetUnbuiltMessageParameterTypes().collider, nullptr) \
    X(kOnTriggerExit2D, "OnTriggerExit2D", 1, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnTriggerStay2D, "OnTriggerStay2D", 1, &GetUnbuiltMessageParameterTypes().moduleClass, nullptr) \
    X(kOnPostRender, "OnPostRender", 5, nullptr, nullptr) \
    X(kOnPreCull, "OnPreCull", 5, nullptr, nullptr) \
    X(kOnPreRender, "OnPreRender", 5, nullptr, nullptr) \
    X(kOnCollisionEnter, "OnCollisionEnter", 9, &GetMessageParameterTypes().collisionType, nullptr) \
    X(kOnCollisionExit, "OnCollisionExit", 9, &GetMessageParameterTypes().collisionType, nullptr) \
    X(kOnCollisionStay, "OnCollisionStay", 9, &GetMessageParameterTypes().collisionType, nullptr) \
    X(kOnCollisionEnter2D, "OnCollisionEnter2D", 9, &GetMessageParameterTypes().collision2DType, nullptr) \
    X(kOnCollisionExit2D, "OnCollisionExit2D", 9, &GetMessageParameterTypes().collision2DType, nullptr) \
    X(kOnCollisionStay2D, "OnCollisionStay2D", 9, &GetMessageParameterTypes().collision2DType, nullptr) \
    X(kOnTriggerStay, "OnTriggerStay", 9, &GetUnbuiltMessageParameterTypes().collider, nullptr) \
    X(kOnDidVelocityChange, "OnDidVelocityChange", 12, &GetMessageParameterTypes().vector3fType, nullptr) \
    X(kOnAnimatorIK, "OnAnimatorIK", 13, &GetMessageParameterTypes().intType, nullptr) \
    X(kOnAnimatorMove, "OnAnimatorMove", 13, nullptr, nullptr) \
    X(kOnWillRenderObject, "OnWillRenderObject", 13, nullptr, nullptr)

// Uses the first of the five row arguments and drops the rest, yet must accept all five because
// the table passes them to whatever macro it is given. The row for kOnTriggerEnter becomes "extern
// MessageIdentifier kOnTriggerEnter;" and nothing more. The dropped arguments are not compiled
// here, so the GameObject type named in the OnParticleCollision row has to be known only where the
// identifiers are defined, and this header can do without GameObject.h.
#define ZERUZ_DECLARE_ENGINE_MESSAGE(identifier, name, options, parameterType, scriptTypeName) extern MessageIdentifier identifier;
// The same table yields these declarations, the definitions in EngineMessages.cpp and the array
// that FindEngineMessageByName searches, so a new row reaches all three. Row order is also the
// construction order of the identifiers, since such objects in one source file are initialised in
// the order of their definitions; moving a row changes when its identifier joins the message list.
// Static initialisers of other source files cannot count on an identifier being constructed yet.
ZERUZ_ENGINE_MESSAGES(ZERUZ_DECLARE_ENGINE_MESSAGE)
#undef ZERUZ_DECLARE_ENGINE_MESSAGE

// The identifier of a listed engine message by name, or null.
MessageIdentifier* FindEngineMessageByName(const char* name);
