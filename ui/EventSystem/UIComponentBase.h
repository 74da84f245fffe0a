// The base of every component of the UI package: the engine's per-object
// messages as virtual operations, and the two tests the whole package uses
// (taking part, and the engine object being gone).
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "ui/Core/UIAssembly.h"

namespace ZeruzUI
{
struct UIComponentBase : ZeruzEngine::MonoBehaviour
{
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual bool IsActive() { return get_isActiveAndEnabled(); }
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}
    virtual bool IsDestroyed() { return ScriptingEqualsNull(); }

    // The messages reach the overrides through the virtual calls above.
    ZERUZ_CLASS(UIComponentBase, ZeruzEngine::MonoBehaviour, ZERUZ_UI_ASSEMBLY, "ZeruzEngine.EventSystems", "UIComponentBase")
    {
        b.Method<&UIComponentBase::Awake>("Awake")
            .Method<&UIComponentBase::OnEnable>("OnEnable")
            .Method<&UIComponentBase::Start>("Start")
            .Method<&UIComponentBase::OnDisable>("OnDisable")
            .Method<&UIComponentBase::OnDestroy>("OnDestroy")
            .Method<&UIComponentBase::IsActive>("IsActive")
            .Method<&UIComponentBase::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange")
            .Method<&UIComponentBase::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged")
            .Method<&UIComponentBase::OnTransformParentChanged>("OnTransformParentChanged")
            .Method<&UIComponentBase::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties")
            .Method<&UIComponentBase::OnCanvasGroupChanged>("OnCanvasGroupChanged")
            .Method<&UIComponentBase::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged")
            .Method<&UIComponentBase::IsDestroyed>("IsDestroyed");
    }
};
}  // namespace ZeruzUI
