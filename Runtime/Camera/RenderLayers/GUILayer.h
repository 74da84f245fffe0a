// The camera component that draws screen-space GUI elements after the
// camera's scene and answers which element lies under a screen point.
// Elements register their instance ids with one process-wide registry;
// changes wait until the next draw applies them.
//
// Thread rule: main thread only.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"

class Camera;

struct GUIElementRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

// The abstract element type: derived types draw themselves and answer their
// screen rectangle for a camera's pixel rectangle.
class GUIElement : public Behaviour
{
    ZERUZ_OBJECT_TYPE(GUIElement)
    ZERUZ_DECLARE_TRANSFER(GUIElement)
public:
    explicit GUIElement(MemLabelId label) : Behaviour(label) {}

    // An active, enabled element is in the GUI layers' registry.
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void RenderGUIElement(const GUIElementRect& screenRect, Camera* camera) = 0;
    virtual GUIElementRect GetScreenRect(const GUIElementRect& cameraRect) = 0;
};

class GUILayer : public Behaviour
{
    ZERUZ_OBJECT_TYPE(GUILayer)
    ZERUZ_DECLARE_TRANSFER(GUILayer)
public:
    explicit GUILayer(MemLabelId label) : Behaviour(label) {}

    // A GUI layer updates with no behaviour manager.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void AddElement(int32_t instanceID);
    static void RemoveElement(int32_t instanceID);
    static void ApplyPendingChanges();
    static size_t GetElementCount();

    static void RenderGUIElements(uint32_t cullingMask, Camera* camera, const GUIElementRect& rect);
    // The element under the screen point, or null.
    GUIElement* HitTest(float screenX, float screenY);
};

void RegisterGUIElementClass();
void RegisterGUILayerClass();
