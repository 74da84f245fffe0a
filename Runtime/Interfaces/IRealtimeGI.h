// The realtime global-illumination manager as the rest of the engine sees
// it; null while no such module is present.  Main thread, except the four
// operations marked for the loading thread.  The operations answer nothing
// by default, so a stand-in overrides only what it uses.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Strings/String.h"

class Renderer;
struct ColorRGBAf;
struct EnlightenSceneMapping;
class Light;

class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // Fast emissive update of one renderer; false when it has no system.
    virtual bool UpdateRendererEmissiveColor(Renderer& renderer, const ColorRGBAf& color) = 0;
    virtual bool UpdateRendererAlbedo(int32_t) { return false; }
    // Loading thread.
    virtual void GetSceneGIDataFolder(int32_t, core::string&) {}
    virtual void OnSceneLoaded(int32_t) {}
    virtual void SynchronizeSystems(int32_t, const core::string&, const EnlightenSceneMapping&) {}
    // Loading thread.
    virtual bool LoadSceneGIData(int32_t, const core::string&, const EnlightenSceneMapping&) { return false; }
    // Loading thread.
    virtual void UpdateAllSystemsAlbedo() {}
    // Loading thread.
    virtual void InvalidateEnvironment() {}
    // Loading thread.
    virtual void BeginSceneLoad() {}
    virtual void Unused() {}
    virtual bool AreAllSystemsReady() { return true; }
    virtual bool GetUpdateSynchronously() const { return false; }
    virtual void SetUpdateSynchronously(bool) {}
    virtual int32_t GetEnvironmentResolution() const { return 0; }
    virtual void SetEnvironmentValues(const float*) {}
    virtual int32_t GetQueuedAlbedoSystemCount() const { return 0; }
    // Entries of the realtime-GI system list.
    virtual size_t GetSystemCount() const { return 0; }
    virtual void SetVisibleLights(const std::vector<Light*>&) {}
};

IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* manager);
