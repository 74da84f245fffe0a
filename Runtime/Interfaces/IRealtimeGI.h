// The realtime global-illumination manager as the renderers see it; null
// while no such module is present.  Main thread.
#pragma once

class Renderer;
struct ColorRGBAf;

class IRealtimeGIManager
{
public:
    virtual ~IRealtimeGIManager() = default;
    // Updates the renderer's dynamic emission in the realtime GI systems;
    // false when the renderer has no system.
    virtual bool UpdateDynamicEmission(Renderer& renderer, const ColorRGBAf& color) = 0;
};

IRealtimeGIManager* GetRealtimeGIManager();
void SetRealtimeGIManager(IRealtimeGIManager* manager);
