// The XR module's table of the managed classes and methods it reaches by
// name in "ZeruzEngine.XRModule.dll": X(slot, is method, lookup, namespace, class, method).
#pragma once
#include <type_traits>

#include "Runtime/Scripting/ScriptingClassTable.h"

// The list is expanded twice, into the struct's fields below and into the rows of kSlots, so one
// edit here changes both in the same order. The slot name becomes a field name and must be unique.
// Rows marked true name a method and are all kRequired. Rows marked false pass nullptr as the
// method and are kOptional, except MeshGenerationResult, MeshGenerationStatus and InputTracking.
// Every row but the last ends in a backslash; a line comment inside the list would swallow the
// rows after it.
#define ZERUZ_XR_SCRIPTING_CLASSES(X) \
    X(IntegratedSubsystem, false, kOptional, "ZeruzEngine.Experimental", "IntegratedSubsystem", nullptr) \
    X(IntegratedSubsystem_1, false, kOptional, "ZeruzEngine.Experimental", "IntegratedSubsystem`1", nullptr) \
    X(IntegratedSubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental", "IntegratedSubsystemDescriptor", nullptr) \
    X(IntegratedSubsystemDescriptor_1, false, kOptional, "ZeruzEngine.Experimental", "IntegratedSubsystemDescriptor`1", nullptr) \
    X(Internal_SubsystemDescriptors_Internal_AddDescriptor, true, kRequired, "ZeruzEngine.Experimental", "Internal_SubsystemDescriptors", "Internal_AddDescriptor") \
    X(Internal_SubsystemDescriptors_Internal_ClearManagedDescriptors, true, kRequired, "ZeruzEngine.Experimental", "Internal_SubsystemDescriptors", "Internal_ClearManagedDescriptors") \
    X(Internal_SubsystemDescriptors_Internal_InitializeManagedDescriptor, true, kRequired, "ZeruzEngine.Experimental", "Internal_SubsystemDescriptors", "Internal_InitializeManagedDescriptor") \
    X(Internal_SubsystemInstances_Internal_ClearManagedInstances, true, kRequired, "ZeruzEngine.Experimental", "Internal_SubsystemInstances", "Internal_ClearManagedInstances") \
    X(Internal_SubsystemInstances_Internal_InitializeManagedInstance, true, kRequired, "ZeruzEngine.Experimental", "Internal_SubsystemInstances", "Internal_InitializeManagedInstance") \
    X(Internal_SubsystemInstances_Internal_RemoveInstanceByPtr, true, kRequired, "ZeruzEngine.Experimental", "Internal_SubsystemInstances", "Internal_RemoveInstanceByPtr") \
    X(BoundedPlane, false, kOptional, "ZeruzEngine.Experimental.XR", "BoundedPlane", nullptr) \
    X(MeshChangeState, false, kOptional, "ZeruzEngine.Experimental.XR", "MeshChangeState", nullptr) \
    X(MeshGenerationResult, false, kRequired, "ZeruzEngine.Experimental.XR", "MeshGenerationResult", nullptr) \
    X(MeshGenerationStatus, false, kRequired, "ZeruzEngine.Experimental.XR", "MeshGenerationStatus", nullptr) \
    X(MeshInfo, false, kOptional, "ZeruzEngine.Experimental.XR", "MeshInfo", nullptr) \
    X(MeshVertexAttributes, false, kOptional, "ZeruzEngine.Experimental.XR", "MeshVertexAttributes", nullptr) \
    X(PlaneAlignment, false, kOptional, "ZeruzEngine.Experimental.XR", "PlaneAlignment", nullptr) \
    X(ReferencePoint, false, kOptional, "ZeruzEngine.Experimental.XR", "ReferencePoint", nullptr) \
    X(TrackableId, false, kOptional, "ZeruzEngine.Experimental.XR", "TrackableId", nullptr) \
    X(TrackableType, false, kOptional, "ZeruzEngine.Experimental.XR", "TrackableType", nullptr) \
    X(TrackingState, false, kOptional, "ZeruzEngine.Experimental.XR", "TrackingState", nullptr) \
    X(XRCameraSubsystem, false, kOptional, "ZeruzEngine.Experimental.XR", "XRCameraSubsystem", nullptr) \
    X(XRCameraSubsystem_InvokeFrameReceivedEvent, true, kRequired, "ZeruzEngine.Experimental.XR", "XRCameraSubsystem", "InvokeFrameReceivedEvent") \
    X(XRCameraSubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental.XR", "XRCameraSubsystemDescriptor", nullptr) \
    X(XRDepthSubsystem, false, kOptional, "ZeruzEngine.Experimental.XR", "XRDepthSubsystem", nullptr) \
    X(XRDepthSubsystem_InvokePointCloudUpdatedEvent, true, kRequired, "ZeruzEngine.Experimental.XR", "XRDepthSubsystem", "InvokePointCloudUpdatedEvent") \
    X(XRDepthSubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental.XR", "XRDepthSubsystemDescriptor", nullptr) \
    X(XRDisplaySubsystem, false, kOptional, "ZeruzEngine.Experimental.XR", "XRDisplaySubsystem", nullptr) \
    X(XRDisplaySubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental.XR", "XRDisplaySubsystemDescriptor", nullptr) \
    X(XRExampleSubsystem, false, kOptional, "ZeruzEngine.Experimental.XR", "XRExampleSubsystem", nullptr) \
    X(XRExampleSubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental.XR", "XRExampleSubsystemDescriptor", nullptr) \
    X(XRInputSubsystem, false, kOptional, "ZeruzEngine.Experimental.XR", "XRInputSubsystem", nullptr) \
    X(XRInputSubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental.XR", "XRInputSubsystemDescriptor", nullptr) \
    X(XRMeshSubsystem, false, kOptional, "ZeruzEngine.Experimental.XR", "XRMeshSubsystem", nullptr) \
    X(XRMeshSubsystem_InvokeMeshReadyDelegate, true, kRequired, "ZeruzEngine.Experimental.XR", "XRMeshSubsystem", "InvokeMeshReadyDelegate") \
    X(XRMeshSubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental.XR", "XRMeshSubsystemDescriptor", nullptr) \
    X(XRPlaneSubsystem, false, kOptional, "ZeruzEngine.Experimental.XR", "XRPlaneSubsystem", nullptr) \
    X(XRPlaneSubsystem_InvokePlaneAddedEvent, true, kRequired, "ZeruzEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneAddedEvent") \
    X(XRPlaneSubsystem_InvokePlaneRemovedEvent, true, kRequired, "ZeruzEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneRemovedEvent") \
    X(XRPlaneSubsystem_InvokePlaneUpdatedEvent, true, kRequired, "ZeruzEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneUpdatedEvent") \
    X(XRPlaneSubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental.XR", "XRPlaneSubsystemDescriptor", nullptr) \
    X(XRRaycastHit, false, kOptional, "ZeruzEngine.Experimental.XR", "XRRaycastHit", nullptr) \
    X(XRRaycastSubsystem, false, kOptional, "ZeruzEngine.Experimental.XR", "XRRaycastSubsystem", nullptr) \
    X(XRRaycastSubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental.XR", "XRRaycastSubsystemDescriptor", nullptr) \
    X(XRReferencePointSubsystem, false, kOptional, "ZeruzEngine.Experimental.XR", "XRReferencePointSubsystem", nullptr) \
    X(XRReferencePointSubsystem_InvokeReferencePointUpdatedEvent, true, kRequired, "ZeruzEngine.Experimental.XR", "XRReferencePointSubsystem", "InvokeReferencePointUpdatedEvent") \
    X(XRReferencePointSubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental.XR", "XRReferencePointSubsystemDescriptor", nullptr) \
    X(XRSessionSubsystem, false, kOptional, "ZeruzEngine.Experimental.XR", "XRSessionSubsystem", nullptr) \
    X(XRSessionSubsystem_InvokeTrackingStateChangedEvent, true, kRequired, "ZeruzEngine.Experimental.XR", "XRSessionSubsystem", "InvokeTrackingStateChangedEvent") \
    X(XRSessionSubsystemDescriptor, false, kOptional, "ZeruzEngine.Experimental.XR", "XRSessionSubsystemDescriptor", nullptr) \
    X(InputDevice, false, kOptional, "ZeruzEngine.XR", "InputDevice", nullptr) \
    X(InputTracking, false, kRequired, "ZeruzEngine.XR", "InputTracking", nullptr) \
    X(InputTracking_InvokeTrackingEvent, true, kRequired, "ZeruzEngine.XR", "InputTracking", "InvokeTrackingEvent") \
    X(XRNodeState, false, kOptional, "ZeruzEngine.XR", "XRNodeState", nullptr)

// Holds nothing but one pointer per row, in row order, so it has the layout of an array of 54
// pointers. The static members take no room in it. A virtual function or a further data member
// would change the size and trip the assertion below.
struct XRScriptingClasses
{
// The isMethod value picks the field's type. InputDevice passes false and becomes a
// ScriptingClassPtr, while InputTracking_InvokeTrackingEvent passes true and becomes a
// ScriptingMethodPtr. The lookup, namespace, class and method arguments are dropped here, as only
// the rows of kSlots need them.
#define ZERUZ_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    // Declares all the fields in one go. The helper macro is undefined right after, but the list
    // macro must stay defined because the source file expands it again for kSlots.
    ZERUZ_XR_SCRIPTING_CLASSES(ZERUZ_TABLE_SLOT)
#undef ZERUZ_TABLE_SLOT

    static const char* const kAssembly;
    // Declared without a size, so code that sees only this header cannot apply sizeof to it and
    // has to take the length from kSlotCount. Entry i describes the i-th field above: entry 0
    // belongs to IntegratedSubsystem.
    static const ScriptingClassSlot kSlots[];
    // Worked out from the expanded rows, so it follows the list by itself, unlike the number in
    // the assertion.
    static const size_t kSlotCount;
};
// Adding or removing a row means changing this number as well, or the build stops. With 8-byte
// pointers the expected size is 432 bytes. The check also proves that both slot types are as large
// as a plain pointer and that no padding separates them, which reading the struct as an array of
// slots depends on.
static_assert(sizeof(XRScriptingClasses) == 54 * sizeof(void*), "54 slots");

// Gives a reference to the one shared table, so a change made through it is seen by every user. A
// slot value copied out of it is not refreshed by a later build.
XRScriptingClasses& GetXRScriptingClasses();
void BuildXRScriptingClasses();
void ReleaseXRScriptingClasses();
bool IsXRScriptingClassesBuilt();

namespace Internal_SubsystemDescriptorsProxy
{
// The namespace carries the managed class's name, so the call reads as it would in managed code.
// Without an argument the exception pointer is null and is handed on as null to the invocation.
ScriptingObjectPtr Internal_ClearManagedDescriptors(ScriptingExceptionPtr* exception = nullptr);
}
namespace Internal_SubsystemInstancesProxy
{
// The default argument stands only in this declaration; repeating it at the definition would not
// compile.
ScriptingObjectPtr Internal_ClearManagedInstances(ScriptingExceptionPtr* exception = nullptr);
}
