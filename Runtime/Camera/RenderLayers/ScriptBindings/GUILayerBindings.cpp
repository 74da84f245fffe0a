// GUILayer.HitTest: the element under a screen point, or null.
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Export/BindingFrame.h"

namespace
{
// The managed Vector2 the position arrives as.
struct ManagedGUILayerPoint
{
    float x, y;
};

ScriptingObjectPtr GUILayer_HitTest_Injected(ScriptingObjectPtr self, const ManagedGUILayerPoint* screenPosition)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        GUILayer* layer = BindingSelf<GUILayer>(self, exception);
        if (layer == nullptr || screenPosition == nullptr)
            return nullptr;
        return BindingObjectResult(layer->HitTest(screenPosition->x, screenPosition->y));
    });
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUILayer::HitTest_Injected", GUILayer_HitTest_Injected)
