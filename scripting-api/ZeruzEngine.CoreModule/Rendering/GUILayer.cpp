/*
 * Passes a hit test to the engine with the position by address.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GUILayer.h"

namespace ZeruzEngine
{
namespace
{
typedef void* GUILayerHitTestFn(void*, Vector2*);
}  // namespace

Ref<GUIElement> GUILayer::HitTest(Vector2 screenPosition)
{
    void* hit = ZERUZ_INTERNAL_CALL(GUILayerHitTestFn, "ZeruzEngine.GUILayer::HitTest_Injected(ZeruzEngine.Vector2&)")(this, &screenPosition);
    // The untyped pointer becomes an object pointer before the downcast; null stays null through
    // both casts.
    return static_cast<GUIElement*>(static_cast<System::Object*>(hit));
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::GUIElement)
ZERUZ_REGISTER(ZeruzEngine::GUILayer)
