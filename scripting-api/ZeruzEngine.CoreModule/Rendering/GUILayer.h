// A camera's layer of legacy GUI elements and its hit test, which the
// mouse-event dispatch asks for the element under the mouse.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
// A screen-space element a GUI layer draws and hit-tests.
struct GUIElement : Behaviour
{
    ZERUZ_CLASS(GUIElement, Behaviour, ZERUZ_CORE_MODULE, "ZeruzEngine", "GUIElement") {}
};

struct GUILayer : Behaviour
{
    // The element at a screen position, or null (also outside the camera's
    // viewport); a position's z is ignored.
    Ref<GUIElement> HitTest(Vector2 screenPosition);
    Ref<GUIElement> HitTest(Vector3 screenPosition) { return HitTest(Vector2(screenPosition.x, screenPosition.y)); }

    ZERUZ_CLASS(GUILayer, Behaviour, ZERUZ_CORE_MODULE, "ZeruzEngine", "GUILayer")
    {
        b.Method<static_cast<Ref<GUIElement> (GUILayer::*)(Vector3)>(&GUILayer::HitTest)>("HitTest")
            .Method<static_cast<Ref<GUIElement> (GUILayer::*)(Vector2)>(&GUILayer::HitTest)>("HitTest");
    }
};
}  // namespace ZeruzEngine
