// Shell scenarios on the Metal stand-in that build the main display's
// surface without launching the application.
#pragma once
#include "Classes/MetalRenderingSurface.h"
#include "Classes/ShellViews.h"
#include "Classes/ZeruzAppController.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "platform/metal/Metal.h"

#include <memory>

// A controller whose rendering API is the Metal stand-in's.
inline std::unique_ptr<ZeruzAppController> MakeMetalStandInController()
{
    GetBuildSettings().m_GraphicsAPIs = {16};
    SetMetalStandInEnabled(true);
    auto controller = std::make_unique<ZeruzAppController>();
    controller->init(WithdrawnHooksOf<ZeruzAppController>());
    controller->selectRenderingAPI();
    return controller;
}

// The main display's Metal surface, built at the screen's size with one
// sample; null when the main display has no Metal surface.
inline ZeruzDisplaySurfaceMTL* BuildMainMetalSurface(bool srgb)
{
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    if (main == nullptr)
        return nullptr;
    main->createWithWindow(nullptr, nullptr);
    RenderingSurfaceParams params;
    params.sampleCount = 1;
    params.srgb = srgb ? 1 : 0;
    main->recreateSurface(params);
    ZeruzDisplaySurfaceBase* surface = main->surface();
    return surface != nullptr && surface->api == apiMetal ? static_cast<ZeruzDisplaySurfaceMTL*>(surface) : nullptr;
}
