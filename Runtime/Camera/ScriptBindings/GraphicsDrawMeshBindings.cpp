// A script's mesh draw: one intermediate renderer for this frame.  Every
// object argument may be null; a null or destroyed mesh still makes a
// renderer, which then draws nothing.
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
struct ManagedDrawMeshMatrix
{
    float m[16];
};

// Reduces an optional managed object to an ID, so the request carries a number and not a pointer;
// 0 stands for no object.
int32_t DrawMeshBindingInstanceID(ScriptingObjectPtr object)
{
    const Object* native = BindingOptionalObject<Object>(object);
    return native != nullptr ? native->GetInstanceID() : 0;
}

void Graphics_Internal_DrawMesh_Injected(ScriptingObjectPtr mesh, int32_t subMeshIndex, const ManagedDrawMeshMatrix* matrix,
    ScriptingObjectPtr material, int32_t layer, ScriptingObjectPtr camera, ScriptingObjectPtr properties, int32_t castShadows,
    int32_t receiveShadows, ScriptingObjectPtr probeAnchor, int32_t lightProbeUsage, ScriptingObjectPtr proxyVolume)
{
    BindingCall([&](ScriptingExceptionPtr*) {
        MeshDrawRequest request;
        request.mesh = BindingOptionalObject<Mesh>(mesh);
        request.subMeshIndex = subMeshIndex;
        // Copied in the same element order, so m[i] lands in m_Data[i] with no transposition.
        // matrix must point to 16 floats; it is not one of the optional arguments.
        for (int i = 0; i < 16; ++i)
            request.matrix.m_Data[i] = matrix->m[i];
        request.materialID = DrawMeshBindingInstanceID(material);
        request.layer = layer;
        // Resolved as a Camera and not through the helper, which accepts any Object; a null camera
        // again gives 0.
        const Camera* target = BindingOptionalObject<Camera>(camera);
        request.cameraID = target != nullptr ? target->GetInstanceID() : 0;
        // The native sheet's address is kept in the managed object's first field; the request
        // holds that pointer itself.
        request.properties = static_cast<ShaderPropertySheet*>(GetFirstFieldPointer(properties));
        request.castShadows = castShadows;
        request.receiveShadows = receiveShadows != 0;
        // Only the anchor's presence goes into the request, not which object it is.
        request.hasProbeAnchor = BindingOptionalObject<Object>(probeAnchor) != nullptr;
        request.lightProbeUsage = lightProbeUsage;
        request.proxyVolumeID = DrawMeshBindingInstanceID(proxyVolume);
        DrawMeshForScripting(request);
    });
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Graphics::Internal_DrawMesh_Injected", Graphics_Internal_DrawMesh_Injected)
